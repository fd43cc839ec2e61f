// What the capital-income screens work out, without a screen: the imputed
// income and the rental figures of a property, the withholding of movable
// capital, and the gain or loss of a transfer with its transitional
// reduction.
#include "entry/capital_income.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/tax_year.h"
#include "entry/capital_fields.h"
#include "entry/checks.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

// Each element starts as the empty element of the section that tax::FindSection finds by code. The
// result is dereferenced without a check, so only codes the section table holds can be passed.
Element Empty(std::string_view code) { return EmptyElement(*tax::FindSection(code)); }

using Columns = std::vector<std::pair<int, double>>;

// The listed columns are set in order on top of the empty element, so a column listed twice keeps
// its last value. Columns not listed keep what EmptyElement gave them.
Element With(std::string_view code, const Columns& columns) {
  Element e = Empty(code);
  for (auto [k, v] : columns) e.Col(k) = v;
  return e;
}

// ---------------------------------------------------------------------------
// Real estate.

TEST(RealEstateTest, ImputedIncomeByKeyDaysAndShare) {
  struct Case {
    double value, percent, days;
    int key;
    double expected;
  };
  // Worked values: key 1 takes 100000 at 2 %, which is 2000; the 50 % share is 1000; 73 of 365
  // days of that is 200. Key 2 gives 100000 at 1.1 %, which is 1100. Key 3 halves 200000 before
  // the same 1.1 %. Zero days or key 0 give 0 whatever the value.
  const Case cases[] = {
      {100000, 50, 365, 1, 1000.00},
      {100000, 50, 73, 1, 200.00},
      {200000, 100, 365, 3, 1100.00},  // half the price at 1.1 %
      {100000, 100, 365, 2, 1100.00},
      // Each step is rounded: 135.80237 becomes 135.80 before the days.
      {12345.67, 100, 200, 2, 74.41},
      {150000, 100, 0, 1, 0},
      {150000, 100, 365, 0, 0},  // the habitual dwelling imputes nothing
  };
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, so each step's rounding to cents
  // must land on the exact figure. For example, 135.80 × 200 / 365 = 74.4109… must come out as
  // 74.41.
  for (const Case& k : cases)
    EXPECT_DOUBLE_EQ(ImputedIncome(k.value, k.percent, k.days, k.key), k.expected)
        << k.value << " " << k.percent << "% " << k.days << " days, key " << k.key;
}

// Each case types columns of a "B " element and runs F_INMO2 as if column `left` had just been
// left. Only the columns the case lists are checked.
TEST(RealEstateTest, InterestAndUpkeepCappedByTheRentWithTheEarlierYearsFirst) {
  namespace c = tax::col::B;
  struct Case {
    const char* what;
    Columns typed;
    int left;
    Columns expected;
  };
  // In the first case the pending applied, typed as 3000, is cut to the 2000 of rent, so none of
  // the year's 500 fits and all of it is left for later. In the third case, 1000 pending leaves
  // 200 of the 1200 rent for the year's 700, so 500 is left. The fourth case is 10000 − 1000 −
  // 2000 − 3000 = 4000.
  const Case cases[] = {
      {"pending of earlier years above the rent",
       {{c::kPendingFirst, 1000},
        {c::kPendingFirst + 1, 2000},
        {c::kPendingApplied, 3000},
        {c::kRentalGross, 2000},
        {c::kInterestUpkeep, 500}},
       0,
       {{c::kPendingApplied, 2000},
        {c::kInterestUpkeepApplied, 0},
        {c::kInterestUpkeepLeft, 500},
        {c::kNetReducedRental, 0}}},
      {"the year's interest takes what the pending leave",
       {{c::kPendingApplied, 500}, {c::kRentalGross, 2000}, {c::kInterestUpkeep, 2000}},
       0,
       {{c::kPendingApplied, 500},
        {c::kInterestUpkeepApplied, 1500},
        {c::kInterestUpkeepLeft, 500},
        {c::kNetReducedRental, 0}}},
      {"four years pending, part of the year's left for later",
       {{c::kPendingApplied, 1000}, {c::kRentalGross, 1200}, {c::kInterestUpkeep, 700}},
       0,
       {{c::kInterestUpkeepApplied, 200},
        {c::kInterestUpkeepLeft, 500},
        {c::kNetReducedRental, 0}}},
      {"expenses and the reduction for letting a dwelling",
       {{c::kRentalGross, 10000},
        {c::kInterestUpkeep, 1000},
        {c::kOtherExpenses, 2000},
        {c::kDwellingLetReduction, 3000}},
       0,
       {{c::kInterestUpkeepApplied, 1000},
        {c::kInterestUpkeepLeft, 0},
        {c::kNetReducedRental, 4000}}},
      {"income of more than two years reduced by 30 %",
       {{c::kRentalGross, 5000}, {c::kIrregularIncome, 1000}},
       c::kIrregularIncome,
       {{c::kIrregularReduction, 300}, {c::kNetReducedRental, 4700}}},
      {"a reduction typed over stays while its income is not left",
       {{c::kRentalGross, 5000}, {c::kIrregularIncome, 1000}, {c::kIrregularReduction, 100}},
       c::kRentalGross,
       {{c::kIrregularReduction, 100}, {c::kNetReducedRental, 4900}}},
      {"minimum computable income above the net",
       {{c::kRentalGross, 1000}, {c::kMinimumIncome, 1500}},
       0,
       {{c::kAdditionToMinimum, 500}, {c::kNetReducedRental, 1500}}},
      {"minimum computable income below the net",
       {{c::kRentalGross, 1000}, {c::kMinimumIncome, 800}, {c::kAdditionToMinimum, 99}},
       0,
       {{c::kAdditionToMinimum, 0}, {c::kNetReducedRental, 1000}}},
      {"expenses above the rent give a negative net, raised to the minimum",
       {{c::kRentalGross, 1000}, {c::kOtherExpenses, 1500}, {c::kMinimumIncome, 200}},
       0,
       {{c::kAdditionToMinimum, 700}, {c::kNetReducedRental, 200}}},
  };
  // At 30 %, 1000 of irregular income gives 300 and a net of 4700, but only when that income is
  // the column left; leaving the rental gross keeps a typed 100. The addition is the minimum less
  // the net: 1500 − 1000 = 500, and 200 − (1000 − 1500) = 700. A minimum below the net clears a
  // stale 99 to 0.
  for (const Case& k : cases) {
    Element e = With("B ", k.typed);
    F_INMO2(e, k.left);
    for (auto [col, v] : k.expected) EXPECT_DOUBLE_EQ(e.Col(col), v) << k.what << ", col " << col;
  }
}

TEST(RealEstateTest, PendingInterestAddsTheFourYears) {
  namespace c = tax::col::B;
  // PendingInterest sums the four pending columns: 0.1 + 0.2 + 100 + 1000 = 1100.30. The odd cents
  // show that the sum meets 1100.30 within EXPECT_DOUBLE_EQ's tolerance.
  const Element e = With("B ", {{c::kPendingFirst, 0.1},
                                {c::kPendingFirst + 1, 0.2},
                                {c::kPendingFirst + 2, 100},
                                {c::kPendingLast, 1000}});
  EXPECT_DOUBLE_EQ(PendingInterest(e), 1100.30);
}

// ---------------------------------------------------------------------------
// Movable capital.

TEST(MovableCapitalTest, WithholdingIsNineteenPerCentOfTheIncome) {
  // The rate is checked as well as the amounts because the screen's help line shows it as "19%
  // s/Ingreso".
  EXPECT_DOUBLE_EQ(kCapitalWithholdingRate, 0.19);
  EXPECT_DOUBLE_EQ(CapitalWithholding(1000), 190.00);
  // 0.05 × 0.19 = 0.0095 goes up to 0.01, and 123.45 × 0.19 = 23.4555 goes to 23.46. Both
  // fractions of a cent above a half round up.
  EXPECT_DOUBLE_EQ(CapitalWithholding(0.05), 0.01);  // 0.0095
  EXPECT_DOUBLE_EQ(CapitalWithholding(123.45), 23.46);
}

TEST(MovableCapitalTest, FiguresOfBothSections) {
  namespace c1 = tax::col::C1;
  namespace c2 = tax::col::C2;
  struct Case {
    std::string_view code;
    Columns typed;
    CapitalFigures expected;
  };
  // For C2, cols 1 and 5 add to the withholdings (190 + 10 = 200) and cols 8 and 12 to the income
  // (1000 + 50 = 1050); with no expenses or reductions, the three later figures equal the income.
  // For C1, the withholdings are 19 + 5 + 1 = 25 and the income is 100 + 10 − 20 = 90. Less 30 of
  // expenses that is 60, and less 10 of reductions it is 50.
  const Case cases[] = {
      {"C2", {{8, 1000}, {c2::kExpenses, 100}, {c2::kReductions, 50}}, {0, 1000, 900, 850}},
      {"C2", {{1, 190}, {5, 10}, {8, 1000}, {12, 50}}, {200, 1050, 1050, 1050}},
      // Lines 8 and 9 count with the first seven; col 3 is a withholding too.
      {"C1",
       {{1, 19},
        {3, 5},
        {8, 100},
        {c1::kLine8Withholding, 1},
        {c1::kLine8Income, 10},
        {c1::kLine9Income, -20},
        {c1::kExpenses, 30},
        {c1::kReductions, 10}},
       {25, 90, 60, 50}},
  };
  for (const Case& k : cases) {
    const Element e = With(k.code, k.typed);
    // Only "C1" goes to SavingsCapitalFigures; every other code in these cases is "C2".
    const CapitalFigures f = k.code == "C1" ? SavingsCapitalFigures(e) : GeneralCapitalFigures(e);
    EXPECT_DOUBLE_EQ(f.withholdings, k.expected.withholdings) << k.code;
    EXPECT_DOUBLE_EQ(f.income, k.expected.income) << k.code;
    EXPECT_DOUBLE_EQ(f.less_expenses, k.expected.less_expenses) << k.code;
    EXPECT_DOUBLE_EQ(f.net, k.expected.net) << k.code;
  }
}

// A value a check makes wider than its part (a tax number rewritten with
// its letter) is refused, never cut when the text is joined.
TEST(TextPartTest, ValueWiderThanItsPartIsRefused) {
  struct Case {
    std::string typed;
    std::size_t width;
    bool accepted;
  };
  // FitsPart wraps the Nif check and refuses a value that the check leaves wider than `width`. The
  // Spanish number comes back ten characters wide, so it fits ten but not nine. The foreign number
  // stays at nine, and the empty value passes.
  const Case cases[] = {
      {"12345678Z", 10, true},  // " 12345678Z"
      {"12345678Z", 9, false},  // the same in a part of nine
      {"X1234567L", 9, true},   // a foreign number is kept as typed
      {"", 9, true},
  };
  for (const Case& k : cases) {
    std::string value = k.typed;
    // The check reads `value`, and may rewrite it, through this binding under the field name
    // "MNIF".
    const console::Binding b(value, "MNIF");
    const std::string reason = capital::FitsPart(Nif(false), k.width)(b);
    EXPECT_EQ(reason.empty(), k.accepted) << k.typed << " in " << k.width << ": " << reason;
  }
}

// ---------------------------------------------------------------------------
// Gains and losses.

long Day(int y, int m, int d) { return DateToElementDay(Date{y, m, d}); }

TEST(CapitalGainsTest, YearsOfHolding) {
  struct Case {
    Date acquired, transferred;
    int years;
  };
  // From 2010-03-15 to 2017-05-20 is 7 years, plus 1 because the 15 March anniversary comes before
  // the transfer: 8. Acquired on 15 June, the anniversary falls after the transfer, so 7. An
  // anniversary on the transfer day adds nothing. From 29 February the anniversary is 1 March, so
  // a transfer on 1 March counts 1 year and one on 2 March counts 2.
  const Case cases[] = {
      {{2010, 3, 15}, {2017, 5, 20}, 8}, {{2010, 6, 15}, {2017, 5, 20}, 7},
      {{2010, 5, 20}, {2017, 5, 20}, 7},  // the anniversary is the transfer day
      {{2017, 5, 20}, {2017, 5, 20}, 1}, {{2017, 6, 1}, {2017, 5, 20}, 1},
      {{2016, 2, 29}, {2017, 3, 1}, 1},  // the anniversary runs on to 1 March
      {{2016, 2, 29}, {2017, 3, 2}, 2},
  };
  for (const Case& k : cases)
    EXPECT_EQ(YearsHeld(k.acquired, k.transferred), k.years)
        << k.acquired.year << "-" << k.acquired.month << "-" << k.acquired.day;
}

TEST(CapitalGainsTest, YearsUpTo1994) {
  struct Case {
    Date acquired;
    int years;
  };
  // From 1990-06-15 the count is 1994 − 1990 + 1 = 5. From 1980-12-31 it is 14, without the extra
  // year. An acquisition in 1995 gives −1 + 1 = 0, and nothing goes below 0.
  const Case cases[] = {
      {{1994, 12, 31}, 0}, {{1994, 12, 30}, 1}, {{1990, 6, 15}, 5},
      {{1992, 2, 29}, 3},  {{1995, 1, 1}, 0},   {{1980, 12, 31}, 14},
  };
  for (const Case& k : cases) EXPECT_EQ(YearsTo1994(k.acquired), k.years) << k.acquired.year;
}

TEST(CapitalGainsTest, TransitionalReductionByTypeAndYears) {
  struct Case {
    char type;
    int years;
    double expected;
  };
  // For a part of 1000, the expected reductions rise by 250 a year for types 0, 6 and 8, by 142.80
  // for 5 and 7, and by 111.10 for 3 and 4. They reach the whole 1000 at 4, 7 and 9 years rather
  // than 999.60 or 999.90. Types 1 and 2 give 0, and types 9 and D give the whole part even at 0
  // or 1 year.
  const Case cases[] = {
      {'5', 6, 856.80}, {'7', 6, 856.80}, {'5', 7, 1000}, {'0', 3, 750},    {'6', 1, 250},
      {'8', 4, 1000},   {'3', 8, 888.80}, {'4', 9, 1000}, {'3', 5, 555.50}, {'1', 20, 0},
      {'2', 3, 0},      {'9', 1, 1000},   {'D', 0, 1000}, {'3', 0, 0},
  };
  for (const Case& k : cases)
    EXPECT_DOUBLE_EQ(F_REDUCI2(1000, k.years, k.type), k.expected) << k.type << " " << k.years;
}

// An F3 transfer as typed: the gain or loss, the part generated up to
// 19-01-2006 and its reduction, and what the return integrates.
TEST(CapitalGainsTest, GainOrLossOfATransfer) {
  namespace c = tax::col::F3;
  // Real estate: the gain is 30000 − 20000 = 10000, held 27 years because the 15 June anniversary
  // falls after the transfer, with 5 years to 1994. The part worked out by days, 5791.99, is
  // reduced by 3217.45, which leaves 6782.55 integrated.
  struct Case {
    const char* what;
    char type;
    Date acquired;
    Columns typed;
    Columns expected;
  };
  const Date kTransfer{2017, 5, 20};
  // Listed shares: a 2005 value of 3000 less the 1000 cost gives a part of 2000, reduced by 3 × 25
  // % = 1500, so 4000 − 1500 = 2500 is integrated. A 2005 value of 6000 gives 5000, cut to the
  // 4000 gain. In the exempt case, 9000 − 1000 − 2000 exempt leaves 6000, and the further 1000
  // subtracted leaves 5000.
  const Case cases[] = {
      {"loss",
       '7',
       {2010, 1, 1},
       {{c::kTransferValue, 5000}, {c::kAcquisitionValue, 7000}},
       {{c::kLoss, 2000},
        {c::kLossIntegrated, 2000},
        {c::kGain, 0},
        {c::kGainIntegrated, 0},
        {c::kLossCopy, 2000},
        {c::kGainCopy, 0}}},
      {"neither",
       '7',
       {2010, 1, 1},
       {{c::kTransferValue, 5000}, {c::kAcquisitionValue, 5000}, {c::kLossIntegrated, 9}},
       {{c::kLoss, 0}, {c::kGain, 0}, {c::kLossIntegrated, 0}, {c::kGainIntegrated, 0}}},
      {"real estate held since 1990, reduced by days",
       '3',
       {1990, 6, 15},
       {{c::kTransferValue, 30000},
        {c::kReducibleTransferValue, 30000},
        {c::kAcquisitionValue, 20000}},
       {{c::kGain, 10000},
        {c::kYearsTo1994, 5},
        {c::kTransitionalPart, 5791.99},
        {c::kTransitionalReduction, 3217.45},
        {c::kGainReduced, 6782.55},
        {c::kGainIntegrated, 6782.55},
        {c::kGainCopy, 6782.55},
        {c::kYearsHeld, 27}}},
      {"listed shares by their 2005 value",
       '0',
       {1992, 3, 10},
       {{c::kTransferValue, 5000},
        {c::kReducibleTransferValue, 5000},
        {c::kAcquisitionValue, 1000},
        {c::kWealthTax2005Value, 3000}},
       {{c::kYearsTo1994, 3},
        {c::kTransitionalPart, 2000},
        {c::kTransitionalReduction, 1500},
        {c::kGainIntegrated, 2500}}},
      {"listed shares worth more in 2005 than sold for",
       '0',
       {1992, 3, 10},
       {{c::kTransferValue, 5000},
        {c::kReducibleTransferValue, 5000},
        {c::kAcquisitionValue, 1000},
        {c::kWealthTax2005Value, 6000}},
       {{c::kTransitionalPart, 4000},
        {c::kTransitionalReduction, 3000},
        {c::kGainIntegrated, 1000}}},
      {"listed shares without their 2005 value",
       '0',
       {1992, 3, 10},
       {{c::kTransferValue, 5000},
        {c::kReducibleTransferValue, 5000},
        {c::kAcquisitionValue, 1000}},
       {{c::kTransitionalPart, 0}, {c::kTransitionalReduction, 0}, {c::kGainIntegrated, 4000}}},
      {"nothing of the transfer value within the limit",
       '5',
       {1980, 1, 1},
       {{c::kTransferValue, 5000}, {c::kAcquisitionValue, 1000}},
       {{c::kTransitionalPart, 0}, {c::kTransitionalReduction, 0}, {c::kGainIntegrated, 4000}}},
      // 4000 x 9515 / 13654 days up to 19-01-2006 is 2787.46, half of it
      // within the limit; type 9 reduces all of it.
      {"half the transfer value within the limit",
       '9',
       {1980, 1, 1},
       {{c::kTransferValue, 5000},
        {c::kReducibleTransferValue, 2500},
        {c::kAcquisitionValue, 1000}},
       {{c::kTransitionalPart, 1393.73},
        {c::kTransitionalReduction, 1393.73},
        {c::kGainIntegrated, 2606.27}}},
      {"acquired on 31-12-1994",
       '3',
       {1994, 12, 31},
       {{c::kTransferValue, 5000},
        {c::kReducibleTransferValue, 5000},
        {c::kAcquisitionValue, 1000}},
       {{c::kYearsTo1994, 0}, {c::kTransitionalPart, 0}, {c::kGainIntegrated, 4000}}},
      {"acquired on 30-12-1994",
       '9',
       {1994, 12, 30},
       {{c::kTransferValue, 5000},
        {c::kReducibleTransferValue, 5000},
        {c::kAcquisitionValue, 1000}},
       // 4000 x 4038 / 8177 days up to 19-01-2006, all reduced for type 9
       {{c::kYearsTo1994, 1}, {c::kTransitionalPart, 1975.30}, {c::kGainIntegrated, 2024.70}}},
      {"business real estate is never reduced",
       '1',
       {1980, 1, 1},
       {{c::kTransferValue, 5000},
        {c::kReducibleTransferValue, 5000},
        {c::kAcquisitionValue, 1000}},
       {{c::kTransitionalReduction, 0}, {c::kGainIntegrated, 4000}}},
      {"unlisted shares held 7 years before 1995: the whole part",
       '5',
       {1988, 3, 1},
       {{c::kTransferValue, 5000},
        {c::kReducibleTransferValue, 5000},
        {c::kAcquisitionValue, 1000}},
       {{c::kYearsTo1994, 7}}},
      {"exempt parts and a further subtraction",
       '7',
       {2000, 1, 1},
       {{c::kTransferValue, 9000},
        {c::kAcquisitionValue, 1000},
        {c::kExempt7, 1000},
        {c::kExempt8, 500},
        {c::kExempt9, 250},
        {c::kExempt16, 250},
        {c::kSubtracted, 1000}},
       {{c::kGainLessExempt, 6000}, {c::kTransitionalPart, 0}, {c::kGainIntegrated, 5000}}},
  };
  for (const Case& k : cases) {
    Element e = With("F3", k.typed);
    // The asset type goes in text part 2 as one character, and both dates go in as element days.
    // F_INCRE then runs as if the transfer date had just been left, and an empty reason means
    // every value was accepted.
    e.Part(2) = std::string(1, k.type);
    e.Col(c::kAcquisitionDate) =
        static_cast<double>(Day(k.acquired.year, k.acquired.month, k.acquired.day));
    e.Col(c::kTransferDate) =
        static_cast<double>(Day(kTransfer.year, kTransfer.month, kTransfer.day));
    EXPECT_EQ(F_INCRE(e, c::kTransferDate), "") << k.what;
    for (auto [col, v] : k.expected) EXPECT_DOUBLE_EQ(e.Col(col), v) << k.what << ", col " << col;
    // The whole part of the unlisted shares is reduced.
    if (std::string(k.what).starts_with("unlisted")) {
      // Type 5 held 7 years gets the whole part, as F_REDUCI2 gives the full 1000 of 1000 at 7
      // years.
      EXPECT_DOUBLE_EQ(e.Col(c::kTransitionalReduction), e.Col(c::kTransitionalPart));
    }
  }
}

TEST(CapitalGainsTest, OverwrittenFiguresAreKeptOrRefused) {
  namespace c = tax::col::F3;
  Element e = With("F3", {{c::kTransferValue, 5000}, {c::kAcquisitionValue, 1000}});
  e.Part(2) = "7";
  e.Col(c::kAcquisitionDate) = static_cast<double>(Day(2000, 1, 1));
  e.Col(c::kTransferDate) = static_cast<double>(Day(2017, 5, 20));
  ASSERT_EQ(F_INCRE(e, c::kTransferDate), "");
  // Acquired in 2000 with no exempt parts, the gain is 5000 − 1000 = 4000, and none of it is
  // reducible.
  ASSERT_DOUBLE_EQ(e.Col(c::kGainLessExempt), 4000);
  // A reducible part or a reduction above the gain stays in its field.
  e.Col(c::kTransitionalPart) = 4000.01;
  EXPECT_NE(F_INCRE(e, c::kTransitionalPart), "");
  e.Col(c::kTransitionalPart) = 1000;
  EXPECT_EQ(F_INCRE(e, c::kTransitionalPart), "");
  e.Col(c::kTransitionalReduction) = 5000;
  EXPECT_NE(F_INCRE(e, c::kTransitionalReduction), "");
  // 5000 is over the gain and is refused. A reduction of 400 leaves 4000 − 400 = 3600 integrated.
  e.Col(c::kTransitionalReduction) = 400;
  EXPECT_EQ(F_INCRE(e, c::kTransitionalReduction), "");
  EXPECT_DOUBLE_EQ(e.Col(c::kGainIntegrated), 3600);
  // The gain integrated typed over is kept until a figure it rests on is
  // left again.
  e.Col(c::kGainIntegrated) = 3000;
  EXPECT_EQ(F_INCRE(e, c::kGainIntegrated), "");
  EXPECT_DOUBLE_EQ(e.Col(c::kGainCopy), 3000);
  EXPECT_EQ(F_INCRE(e, c::kTransferValue), "");
  EXPECT_DOUBLE_EQ(e.Col(c::kGainIntegrated), 4000);
  // A loss typed over is kept the same way.
  e.Col(c::kAcquisitionValue) = 6000;
  ASSERT_EQ(F_INCRE(e, c::kAcquisitionValue), "");
  e.Col(c::kLossIntegrated) = 700;
  ASSERT_EQ(F_INCRE(e, c::kLossIntegrated), "");
  EXPECT_DOUBLE_EQ(e.Col(c::kLossIntegrated), 700);
  EXPECT_DOUBLE_EQ(e.Col(c::kLossCopy), 700);
  EXPECT_DOUBLE_EQ(e.Col(c::kGainIntegrated), 0);
}

TEST(CapitalGainsTest, GainsNotFromTransfers) {
  namespace c = tax::col::F2;
  struct Case {
    Columns typed;
    Columns expected;
  };
  const Case cases[] = {
      {{{c::kValue1, 1000}, {c::kPaymentOnAccount1, 190}, {c::kPassedOn1, 50}, {c::kAmount1, 500}},
       {{c::kNet1, 1140}, {c::kGainLine1, 1640}}},
      // Below what is subtracted the line gives 0, not a loss.
      {{{c::kNet1, 7}, {c::kAmount1, 100}, {c::kSubtracted, 2000}},
       {{c::kNet1, 0}, {c::kGainLine1, 0}}},
      {{{c::kValue2, 300}, {c::kPaymentOnAccount2, 57}, {c::kPassedOn2, 0}}, {{c::kNet2, 357}}},
  };
  for (const Case& k : cases) {
    Element e = With("F2", k.typed);
    // F_INCRE_F2 works out every line in one call, with no column left to name. Each case checks
    // only the columns it lists.
    F_INCRE_F2(e);
    for (auto [col, v] : k.expected) EXPECT_DOUBLE_EQ(e.Col(col), v) << "col " << col;
  }
}

}  // namespace
}  // namespace libratex::entry
