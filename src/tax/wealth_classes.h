// The classes of assets, rights and debts of the wealth-tax return as data:
// for each class its key as form 714 letters it (shown) and as RENTA17's
// CLAVE holds it (stored), its title, form number, column heading, the
// RENTEXTO run of its labels and the layout of an item's text.  Shared by
// the wealth items entry, the wealth key step of the income elements and
// the review pages, so that a class is described once.
//
// Texts are UTF-8; screens take them through Cp850.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::tax {

// How an item's 70-character text is cut into the parts a line edits.
enum class ItemLayoutId {
  kUrban,             // urban property
  kRural,             // rural property
  kBusinessAsset,     // asset of a business or professional activity
  kBusinessProperty,  // property of an activity
  kAccount,           // bank account
  kDescription,       // one description
  kAnnuity,           // temporary or life annuity
  kRightOfUse,        // right of use or enjoyment
};

// One edited part of an item's text.
struct ItemPart {
  int from = 1;                  // first text position, 1-based
  int length = 1;                // text positions
  int col = 2;                   // screen column of the line
  bool amount = false;           // a whole amount right-aligned in the positions
  std::string_view accepted{};   // the characters the part may hold ("" any)
  std::string_view help{};       // its help on row 23 in the item list
  std::string_view link_help{};  // its help in the income element's window
};

struct ItemLayout {
  ItemLayoutId id;
  std::span<const ItemPart> parts;  // the first is the line's key: blank deletes
  std::string_view key_help;        // after "En blanco borra. " in the item list
};

// The screen column of an item's value, and its picture.
inline constexpr int kItemValueCol = 65;
inline constexpr std::string_view kItemValuePicture = "99,999,999.99";

// A class of assets.  The declaration-wide data ("DC") are no class.
struct WealthClass {
  std::string_view shown;        // form 714 letters, two characters
  std::string_view stored;       // CLAVE, two characters
  std::string_view title;        // row 3
  std::string_view form_number;  // (19, 62)
  std::string_view heading;      // (6, 8) in the list, (9, 8) in the window; "" none
  ItemLayoutId layout;
  std::string_view texts;  // RENTEXTO code of its labels and help lines
};

// Every class, in the order of the menu.
std::span<const WealthClass> WealthClasses();
const ItemLayout& LayoutOf(ItemLayoutId id);

// The class by its shown or stored key; nullptr outside the table.
const WealthClass* ClassByShown(std::string_view shown);
const WealthClass* ClassByStored(std::string_view stored);

// F_ADAPPA / F_DEVUPA: shown to stored and back; keys outside the table
// convert to themselves.
std::string F_ADAPPA(std::string_view shown);
std::string F_DEVUPA(std::string_view stored);

// F_TITULPAT: "1" the class title, "2" the column heading, "3" the form
// number of the stored key; "" for a key outside the table or another
// `what`.
std::string F_TITULPAT(std::string_view stored, char what);

// The RENTEXTO code of the labels of a stored key ("a " for "A ", "e " for
// every description class, "c " for "C2" and "C3", ...).
std::string_view ClassTextsCode(std::string_view stored);

// The parts of `text` by `layout` (each of its length); amount parts as
// their ten positions.
std::vector<std::string> CutItem(const ItemLayout& layout, std::string_view text);
// The parts written back into `text` (padded or cut to 70): positions the
// layout does not edit keep what they held.
std::string JoinItem(const ItemLayout& layout, const std::vector<std::string>& parts,
                     std::string_view text);

// An amount kept in ten text positions: the whole number right-aligned
// (rounded to units, half away from zero), ten blanks for 0; read back as
// a number (0 for blanks or anything else).
std::string ItemAmountText(double amount, int width = 10);
double ItemAmount(std::string_view positions);

// Whether `value` is one of the characters `accepted` (a blank is accepted
// only when listed).
bool ItemPartAccepts(const ItemPart& part, std::string_view value);

}  // namespace libratex::tax
