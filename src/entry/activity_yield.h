// The yield of an economic activity as its entry screen works it out while
// the user types (sections "D1", "D2", "D4", "D5"): the provision for
// hard-to-justify expenses, the module yields with their correcting
// indices, the agricultural yield indices, the 30 % reduction and the
// small-income reduction of article 32.2.3.  Pure functions over the
// element's columns; the screens only place what they return.
//
// Each recompute is told which column was just left (`left`, 0 on the
// first call when the element opens) and works out only what depends on
// it, so a computed column the user overwrote keeps the typed value until
// a field it depends on is left again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/elements.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::entry {

// Article 32.2.3: the reduction for small activity income, from the sum of
// the taxpayer's other income S: 1,620.00 up to 8,000.00, then 0.405 less
// per euro, nothing at or below 0 or above 12,000.00.
double SmallIncomeReduction(double other_income);

// D5: what the recompute is told when one of the seven indices was left.
inline constexpr int kLeftIndex = 100;

// What the D1/D2 screen shows beside the stored columns.
struct DirectFigures {
  double income = 0;           // columns 1, 2, 3 and 31
  double expenses = 0;         // columns 5 to 20
  double difference = 0;       // D2: income - expenses
  int rate = 0;                // D2: provision rate, 5 or 10 (0 without a yield)
  double after_provision = 0;  // the yield after the provision
};

// D1 ("normal", `simplified` false) and D2: the provision (D2), the 30 %
// reduction and the net yield in column 30.  `key` is the activity key
// (text position 60) and `raised` the flag of position 58.
DirectFigures F_EMPRD1(Element& e, bool simplified, int left, std::string_view key,
                       std::string_view raised);

// One activity heading of the module records (RENTABLA kind "3").
struct ModuleHeading {
  std::string iae;
  double threshold = 0;              // EXCESO
  std::vector<std::string> labels;   // the modules the heading has, in slot order
  std::vector<double> unit_amounts;  // their amounts per unit
};

// The reference data of the activity screens, read from RENTABLA.
struct ActivityReference {
  std::vector<ModuleHeading> modules;  // kind "3", in table order
  // Kind "7": per product group, its index for natural and for transformed
  // products; 0 where no figure is confirmed.
  std::vector<double> natural;
  std::vector<double> transformed;
};

// Reads the module headings and the product groups of RENTABLA (kind "3"
// and kind "7" records, in table order) into `out`; the activity screens
// and the official files' activity pages read them through here.
store::Status ReadActivityReference(store::Table& rentabla, ActivityReference* out);

// The heading as the modules are sought by it: left-justified in six
// characters; a dot the picture left without sub-heading digits goes; the
// groups 314, 315, 463 and 468 share the first record of their group.
std::string ModuleSearchKey(std::string_view heading);
// The first heading whose code begins with the key, nullptr when none (or
// the heading is blank).
const ModuleHeading* FindHeading(const ActivityReference& ref, std::string_view heading);

// D4: A_BASE is the threshold followed by the unit amounts.  What the
// screen shows beside the stored columns.
struct ModuleFigures {
  double module_sum = 0;    // columns 11 to 17
  double reduced_sum = 0;   // less columns 19 and 20
  bool excess = false;      // the excess index (1.30) applied
  double before_final = 0;  // the yield before the final reductions
};
ModuleFigures F_EMPRS1(Element& e, int left);
// The columns fixed when a heading's modules are taken: the modules the
// heading lacks and the indices out of their values.
void ModuleDefaults(Element& e);

// D5: the indices of the product groups (A_COEF, 17 entries) for the
// element's flags; `unconfirmed` gets the groups (1-based) whose index has
// no confirmed figure.
std::vector<double> AgriculturalIndices(const ActivityReference& ref, bool transformed,
                                        bool reduced, double modified,
                                        std::vector<int>* unconfirmed = nullptr);
// The seven correcting indices of a D5 element, as numbers, in screen
// order (outside means, staff, leased land, feed, ecological, low yield,
// forestry).  Text parts of four characters.
inline constexpr int kD5IndexParts[7] = {5, 6, 7, 8, 12, 9, 13};
double D5Index(const Element& e, int which);  // which 0..6
// Every index whose value is 0 becomes "1.00".
void D5DefaultIndices(Element& e);

// What the D5 screen says of a product group whose index has no confirmed
// figure (CP850): income typed on its line is refused rather than counted
// at an index of 0.
std::string UnconfirmedIndex(int group);

struct AgriculturalFigures {
  double income_sum = 0;   // the 16 incomes
  double reduced = 0;      // the reduced previous yield
  double after_young = 0;  // after the young-farmer reduction and column 22
};
// `left` 0: the first call; 1-16 an income line; 18, 19, 20, 22, 23, 25,
// 26, 29, 31 that column; kLeftIndex an index.
AgriculturalFigures F_EMPRD51(Element& e, int left);

}  // namespace libratex::entry
