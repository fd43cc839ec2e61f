// Income from capital: real estate ("B "), movable capital ("C1", "C2") and
// capital gains and losses ("F2"-"F5").  Each section is a declaration on
// the element engine (entry/elements.h); what its screen works out is a pure
// function of the element's columns, here, so that it can be checked
// without a screen.  The tax engine only adds the columns these store.
#pragma once

#include <string>
#include <string_view>

#include "base/date.h"
#include "entry/elements.h"

namespace libratex::entry {

const SectionScreen& DATOSB();
const SectionScreen& DATOSC1();
const SectionScreen& DATOSC2();
// Gains and losses: "F2", "F3", "F4" or "F5".
const SectionScreen& DATOSH(std::string_view code);

// ---------------------------------------------------------------------------
// Real estate.

// The imputed income of a property at the owner's disposal (F_CALCUINM):
// `value` the value for the imputation, `percent` the computable part,
// `days` the days computable, `key` 1 cadastral value of 1-1-1994 at 2 %,
// 2 revised cadastral value at 1.1 %, 3 half the purchase price at 1.1 %, 0
// (habitual dwelling) nothing.  Each step rounded to cents as it is formed.
double ImputedIncome(double value, double percent, double days, int key);

// The interest and upkeep pending from the four previous years (cols 30-33).
double PendingInterest(const Element& e);

// F_INMO2: the rental figures after leaving column `left` (0: none).  The
// pending interest applied (col 22) and the year's (col 12) are capped by the
// rental income, the rest of the year's left for the next four years (col
// 11); then the other expenses, the reductions and the addition up to the
// minimum computable income give the net reduced rental income (col 19).
void F_INMO2(Element& e, int left);

// ---------------------------------------------------------------------------
// Movable capital.

// The rate of the withholding Ins works out from the income.
inline constexpr double kCapitalWithholdingRate = 0.19;
// Withholding of an income at that rate, to the cent.
double CapitalWithholding(double income);

struct CapitalFigures {
  double withholdings = 0;
  double income = 0;
  double less_expenses = 0;  // income less the expenses
  double net = 0;            // and less the reductions
};
// F_MOB1 ("C1", income lines 1-9) and F_MOB2 ("C2", lines 1-5).
CapitalFigures SavingsCapitalFigures(const Element& e);
CapitalFigures GeneralCapitalFigures(const Element& e);

// ---------------------------------------------------------------------------
// Gains and losses.

// What F_INCRE is told was just left, besides a column number: nothing (the
// screen's first showing) or the asset type.
inline constexpr int kLeftNothing = 0;
inline constexpr int kLeftAssetType = -1;

// The acquisition and transfer dates of an F3 element (cols 17 and 18).
Date AcquisitionDate(const Element& e);
Date TransferDate(const Element& e);

// Whole years an asset was held: 1 when acquired on or after the transfer;
// otherwise the difference of the years, plus 1 when the anniversary in the
// transfer year falls before the transfer.
int YearsHeld(const Date& acquired, const Date& transferred);

// Years held up to 31-12-1994 for the transitional reduction: 1994 less the
// year of acquisition, plus 1 unless acquired on a 31 December; never below
// 0.
int YearsTo1994(const Date& acquired);

// F_REDUCIR: the part of the gain less exempt parts `gain` that the
// transitional reduction reaches (sets col 20): for a transfer after
// 19-01-2006 only the part generated up to that day (listed shares, funds
// and rights by their 2005 wealth-tax value, the rest by days), and of that
// only the share of the transfer value still within the limit (col 2).
double F_REDUCIR(Element& e, double gain);

// F_REDUCI2: the transitional reduction of `part` for asset type `type`
// held `years` years up to 1994.
double F_REDUCI2(double part, int years, char type);

// F_INCRE for "F3": the gain or loss and its reduction after leaving
// `left` (a column, kLeftAssetType, or kLeftNothing).  `editing` false (the
// display pass) works out only what the field left gives.  Returns the
// reason for refusing the value just left ("" accepts): a reducible part
// or a reduction above the gain.
std::string F_INCRE(Element& e, int left, bool editing = true);
// F_INCRE for "F2": the three net figures of its lines.
void F_INCRE_F2(Element& e);

}  // namespace libratex::entry
