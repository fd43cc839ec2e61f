// The catalogue of income sections: for every section of the income data,
// its code, the form codes that choose it in the menu, its screen
// procedure, how many numeric columns it uses, what each column holds (with
// the picture it is typed in) and how the 70-character element text is cut
// into parts.  Pure data: the entry screens declare their fields against it
// and the tax engine reads element columns through the names below, so a
// column's meaning is written down once.
//
// Column k of an element is RENTA17's VALORk (field 10 + k), an N(15,2)
// amount.  Text positions are 1-based, as in TEXTO.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/money.h"

namespace libratex::tax {

// Width of every element column in RENTA17 (VALOR1..VALOR70): N(15,2).
inline constexpr int kColumnFieldWidth = 15;
// Every column is stored with two decimals whatever its picture, so a whole-number picture such as
// kPercent2 or kCode only limits what is typed; the value still sits in a field with a scale of
// cents.
inline constexpr int kColumnFieldDecimals = 2;
// Upper bound of SectionDecl::columns. M4 is the one row of kSections that declares all 70, with
// kInvested2016 in column 70; every other section declares 35 or fewer.
inline constexpr int kMaxSectionColumns = 70;
// Length of TEXTO, so no TextPart's last() may pass 70. The last parts of B, D and D4 end exactly
// on it, while C, D5, M5 and others leave their tail positions in no part.
inline constexpr int kSectionTextLength = 70;

// Pictures the section screens type their columns in.
namespace picture {
// Width() counts commas and dots too, so this gives 11, Decimals() gives 2, and IntegerDigits()
// gives 7: the four and three nines on either side of the comma.
inline constexpr std::string_view kAmount = "9999,999.99";
// Width 10, Decimals 2, IntegerDigits 6, one integer digit fewer than kAmount. D4's deductions,
// net yield and instalments and D5's group incomes are typed in it.
inline constexpr std::string_view kAmount6 = "999,999.99";  // activity modules
// Width 6, Decimals 2, IntegerDigits 3. Used for the ownership, usufruct, computable,
// participation and OD percentages.
inline constexpr std::string_view kPercent = "999.99";
// With no dot, Decimals() is 0 and IntegerDigits() is 2. Used for A's reduction percentage, D5's
// young-farmer percentage and J4's two carried numbers.
inline constexpr std::string_view kPercent2 = "99";
// One decimal: Decimals() gives 1 and IntegerDigits() gives 2. Used by OD columns 27 and 28.
inline constexpr std::string_view kRate = "99.9";
// One integer digit and two decimals, Width 4. Used for D4's three indices and its correcting
// index.
inline constexpr std::string_view kIndex = "9.99";
// Width 8, IntegerDigits 5, Decimals 2. Only D4's units run 1..7 uses it.
inline constexpr std::string_view kUnits = "99999.99";
// Width 9 counting the comma, IntegerDigits 5. Only D4's module-yield run 11..17 uses it.
inline constexpr std::string_view kModuleYield = "99,999.99";
// A single digit, Width 1. Used for B's keys and codes and for E2's criterion.
inline constexpr std::string_view kCode = "9";
// Three integer digits, enough for 365 or 366 days.
inline constexpr std::string_view kDays = "999";
// Same characters as kDays, so the two string_views compare equal. Neither Width() nor any other
// picture check can tell a days column from a years column; only the declaration's name can.
inline constexpr std::string_view kYears = "999";
// Width() special-cases this value to 0 even though it has two characters. With no dot and no '9',
// Decimals() and IntegerDigits() already give 0. Comparison is by content, so any picture spelled
// "@D" counts as a date.
inline constexpr std::string_view kDate = "@D";  // typed as a date, kept as a day offset
// Empty, so Width(), Decimals() and IntegerDigits() all give 0 with no special case. Kept()
// assigns it.
inline constexpr std::string_view kNone = "";    // never typed: computed, flag or carried
}  // namespace picture

// A run of columns first..last (often one) that share a meaning.
struct ColumnDecl {
  // The 1-based column number k of the run's first column, that is, VALORk.
  int first = 0;
  // Inclusive; equal to first for a single column. FindColumn matches any k with first <= k <=
  // last, so one declaration answers for every column of a run such as F4's 11..22.
  int last = 0;
  // A description, not a key: some runs in a section share the same text, as D6 columns 6 and 7
  // and F2's further amounts do.
  std::string_view name;
  std::string_view picture;  // picture:: value; a date is kept as days from 1-1-2017

  // Characters the picture shows (0 for a date or a column never typed).
  constexpr int Width() const {
    // Counts every character, so "99,999.99" gives 9. The date picture is the only case handled
    // here; kNone is empty and gives 0 by itself.
    return picture == picture::kDate ? 0 : static_cast<int>(picture.size());
  }
  // Decimals the picture shows.
  constexpr int Decimals() const {
    // Counts the characters after the first dot. For "999.99": size 6, dot at 3, so 6 - 3 - 1 = 2.
    // For "99.9": 4 - 2 - 1 = 1.
    const auto dot = picture.find('.');
    // A picture with no dot (kCode, kDays, kDate, kNone) gives 0.
    return dot == std::string_view::npos ? 0 : static_cast<int>(picture.size() - dot - 1);
  }
  // Integer digits the picture shows.
  constexpr int IntegerDigits() const {
    // Counts only '9' characters, so commas, '@' and 'D' add nothing.
    int n = 0;
    // With no dot, find gives npos and substr(0, npos) keeps the whole string, so "999" gives 3.
    // For "9999,999.99" the prefix "9999,999" holds 7 nines.
    for (char c : picture.substr(0, picture.find('.'))) n += (c == '9') ? 1 : 0;
    return n;
  }
};

// One part of the element text: A_TEXTOELE[part] is TEXTO[from..from+length-1].
struct TextPart {
  // Index into A_TEXTOELE. It does not follow position order: B's part 3 sits at positions 1..2
  // ahead of part 1, and D5 numbers its parts 1, 14, 12, 13, 2 along the text.
  int part = 0;
  // 1-based first position in TEXTO; a C++ substring of the text would start at from - 1.
  int from = 0;
  // Characters taken, so the part covers from..last().
  int length = 0;
  std::string_view name;

  // Inclusive end. kPayer {1, 1, 30} ends at 30 and kKind starts at 31, so each A part begins one
  // past the previous last(), ending at 53 with kMobility.
  constexpr int last() const { return from + length - 1; }
};

// One row of kSections. It ties a stored section code and the menu code that opens it to the
// screen procedure, the number of VALOR columns the section uses, and views over its catalogue
// column runs and text parts.
struct SectionDecl {
  // Two characters, the second possibly a space ("A ", "B "). FindSection compares exactly, so the
  // space is part of the key.
  std::string_view code;       // APARTADO
  // Differs from code in most rows: C1 is opened by "B1" and B by "C ". A, M4, M5, OD, DC and DA
  // use the same text for both.
  std::string_view form_code;  // the menu code that opens it
  // Not unique. DATOSD serves D1, D2, D4 and D5; DATOSE serves the E sections; DATOSH the F
  // sections; DATOSJ2 both J2 and J3; DATOSOD serves OD, DC and DA.
  std::string_view procedure;  // its screen procedure
  // The named runs need not cover every column up to n. A declares 18 but names no column 16, and
  // FindColumn returns nullptr for such a gap.
  int columns = 0;             // n: columns 1..n are the section's
  // FindColumn returns the first run that holds k, so if two runs overlapped, the later one would
  // never be found.
  std::span<const ColumnDecl> named;
  // Position order is not part order (see TextPart::part). The spans view the catalogue's
  // constexpr arrays, whose static storage outlives every SectionDecl.
  std::span<const TextPart> text;  // in position order
};

// ---------------------------------------------------------------------------
// Column numbers, by section.  The tax engine reads elements only through
// these names.
// ---------------------------------------------------------------------------
namespace col {

namespace A {  // work income, one element per payer
// WorkIncome does not read this column; in-kind pay reaches it only through kInKindCounted.
inline constexpr int kInKindValue = 1;
// A withholding, not income: none of the derived figures below adds it.
inline constexpr int kCashWithholding = 2;
inline constexpr int kInKindPaymentOnAccount = 3;
inline constexpr int kCashRemuneration = 4;
inline constexpr int kInKindCounted = 5;  // 1 + 3 - 14
inline constexpr int kEmployerPlanContributions = 6;
inline constexpr int kReducibleIncome = 7;
// A whole percentage (picture kPercent2). With col 7 at 10000.00 and 30 here, col 9 holds 3000.00,
// which WorkIncome subtracts.
inline constexpr int kReductionPercent = 8;
inline constexpr int kReduction = 9;  // 7 x 8 / 100
inline constexpr int kSocialSecurity = 10;
inline constexpr int kOtherContributions = 11;
inline constexpr int kProfessionalDues = 12;
inline constexpr int kLegalDefence = 13;
// Enters col 5, not the expenses: it lies outside kExpensesFirst..kExpensesLast.
inline constexpr int kPaymentsPassedOn = 14;
inline constexpr int kGeographicMobility = 15;  // 1 when text part 5 is "1"
// Column 17 follows 15. A names no column 16, so FindColumn(A, 16) returns nullptr.
inline constexpr int kIncomeAfterDependency = 17;
inline constexpr int kEmployerDependencyInsurance = 18;
// These aliases bound WorkExpenses' inclusive loop to cols 10..13. A new expense column must fall
// between them or the bounds must move; col 14 stays out.
inline constexpr int kExpensesFirst = kSocialSecurity;
inline constexpr int kExpensesLast = kLegalDefence;
}  // namespace A

namespace B {  // real estate, one element per property
// B's columns run 1..33, and kColumnsB names every one of them.
inline constexpr int kImputedIncome = 1;
// A single digit, 0-3 per the catalogue, typed with kCode.
inline constexpr int kImputationKey = 2;
inline constexpr int kDays = 3;
inline constexpr int kOwnershipPercent = 4;
inline constexpr int kUse = 5;
inline constexpr int kDwelling = 6;
inline constexpr int kCadastralSituation = 7;
inline constexpr int kRentalWithholding = 8;
inline constexpr int kRentalGross = 9;
inline constexpr int kInterestUpkeep = 10;
inline constexpr int kInterestUpkeepLeft = 11;
inline constexpr int kInterestUpkeepApplied = 12;
// The catalogue describes this column as other expenses 24..29, the six kind columns from
// kExpenseFirst to kExpenseLast.
inline constexpr int kOtherExpenses = 13;
inline constexpr int kMinimumIncome = 14;
inline constexpr int kAdditionToMinimum = 15;
inline constexpr int kDwellingLetReduction = 16;
inline constexpr int kIrregularIncome = 17;
inline constexpr int kIrregularReduction = 18;
inline constexpr int kNetReducedRental = 19;
inline constexpr int kComputablePercent = 20;
inline constexpr int kNature = 21;
inline constexpr int kPendingApplied = 22;
inline constexpr int kUsufructPercent = 23;
inline constexpr int kExpenseFirst = 24;  // taxes, doubtful debts, services,
inline constexpr int kExpenseLast = 29;   // depreciations, other expenses
// Four columns, one per year, from 2013 in col 30 to 2016 in col 33.
inline constexpr int kPendingFirst = 30;  // interest and upkeep pending from
inline constexpr int kPendingLast = 33;   // 2013, 2014, 2015, 2016
}  // namespace B

namespace C1 {                               // movable capital, savings base
inline constexpr int kWithholdingFirst = 1;  // withholding of income line k is
inline constexpr int kWithholdingLast = 7;   // column k, its income column k + 7
inline constexpr int kBorneWithholding = 3;
inline constexpr int kTreasuryBillWithholding = 4;
inline constexpr int kIncomeFirst = 8;
inline constexpr int kTreasuryBillIncome = 11;
inline constexpr int kIncomeLast = 14;
// SavingsCapitalGross does not subtract this; it sums income only.
inline constexpr int kReductions = 15;
inline constexpr int kTransitionalCapitalEarlier = 16;
inline constexpr int kTransitionalCapital = 17;
inline constexpr int kLine8Withholding = 18;
inline constexpr int kLine8Income = 19;
inline constexpr int kLine9Withholding = 20;
inline constexpr int kLine9Income = 21;
// C1 names no column 22 or 24; 23 and 25 are its only named columns past 21.
inline constexpr int kExpenses = 23;
inline constexpr int kUnpractisedWithholding = 25;
}  // namespace C1

namespace C2 {  // movable capital, general base
// Same k + 7 pairing as C1, over five lines: withholding 1 pairs with income 8, and withholding 5
// with income 12. Columns 6, 7, 13 and 14 have no name.
inline constexpr int kWithholdingFirst = 1;
inline constexpr int kWithholdingLast = 5;
inline constexpr int kIncomeFirst = 8;
inline constexpr int kIncomeLast = 12;
// Same column numbers as C1's reductions and expenses, so code reading 15 or 23 finds the same
// meaning in both sections.
inline constexpr int kReductions = 15;
inline constexpr int kExpenses = 23;
}  // namespace C2

namespace D {  // activities in direct estimation, D1 and D2
inline constexpr int kIncome1 = 1;
inline constexpr int kIncome2 = 2;
inline constexpr int kIncome3 = 3;
// Sixteen expense columns, 5 to 20; column 4 has no name.
inline constexpr int kExpenseFirst = 5;
inline constexpr int kExpenseLast = 20;
inline constexpr int kProvision = 21;
inline constexpr int kSmallIncomeReduction = 23;
inline constexpr int kNoProvisionReduction = 24;
inline constexpr int kIrregularYield = 25;
inline constexpr int kIrregularReduction = 26;
// Withholdings in 27, then instalments in 28, as in D5; D4 swaps them.
inline constexpr int kWithholdings = 27;
inline constexpr int kInstalments = 28;
inline constexpr int kFurtherReduction = 29;
// Column 30 is the net yield in D, D4 and D5 alike, all of which open through DATOSD.
inline constexpr int kNetYield = 30;
// D declares 31 columns, so this fourth income line is its last.
inline constexpr int kIncome4 = 31;
}  // namespace D

namespace D4 {  // activities in objective estimation (modules)
// Module m's units are in col m and its yield in col m + 10; both runs hold seven columns, one for
// each of modules 1-7.
inline constexpr int kUnitsFirst = 1;
inline constexpr int kUnitsLast = 7;
// The three indices 8..10 and the correcting index at 18 are typed in kIndex: one integer digit
// and two decimals.
inline constexpr int kSmallSizeIndex = 8;
inline constexpr int kSeasonalIndex = 9;
inline constexpr int kNewActivityIndex = 10;
inline constexpr int kModuleYieldFirst = 11;
inline constexpr int kModuleYieldLast = 17;
inline constexpr int kCorrectingIndex = 18;
inline constexpr int kFirstDeduction = 19;
inline constexpr int kSecondDeduction = 20;
inline constexpr int kGeneralReduction = 21;
inline constexpr int kModulesNetYield = 22;
inline constexpr int kSubtracted2 = 23;
inline constexpr int kSmallIncomeReduction = 24;
inline constexpr int kIrregularYield = 25;
inline constexpr int kIrregularReduction = 26;
inline constexpr int kAdded = 27;
// Instalments in 28, then withholdings in 29: the reverse of D and D5, which keep withholdings in
// 27. Reading 27 here gets kAdded.
inline constexpr int kInstalments = 28;
inline constexpr int kWithholdings = 29;
inline constexpr int kNetYield = 30;
inline constexpr int kSubtracted1 = 31;
}  // namespace D4

namespace D5 {                               // agricultural activities in objective estimation
// Sixteen group columns, typed in kAmount6; group g is in col g.
inline constexpr int kGroupIncomeFirst = 1;  // product groups 1..16
inline constexpr int kGroupIncomeLast = 16;
inline constexpr int kGeneralReduction = 17;
inline constexpr int kPreviousYield = 18;
inline constexpr int kPreviousDeduction = 19;
inline constexpr int kCorrectedYield = 20;
inline constexpr int kFurtherDeduction1 = 21;
inline constexpr int kFurtherReduction = 22;
inline constexpr int kYoungFarmerPercent = 23;
inline constexpr int kFurtherDeduction2 = 24;
// Cols 25 and 26 hold the irregular yield and its reduction in D, D4 and D5 alike.
inline constexpr int kIrregularYield = 25;
inline constexpr int kIrregularReduction = 26;
inline constexpr int kWithholdings = 27;
inline constexpr int kInstalments = 28;
inline constexpr int kYoungFarmerReduction = 29;
inline constexpr int kNetYield = 30;
// Col 31, the last of D5's 31; in D, col 31 is an income line instead.
inline constexpr int kSmallIncomeReduction = 31;
}  // namespace D5

namespace D6 {  // entities under attribution of income
// A percentage typed in kPercent, up to three integer digits and two decimals.
inline constexpr int kParticipation = 1;
inline constexpr int kCapitalGross = 2;
inline constexpr int kCapitalExpenses = 3;
inline constexpr int kCapitalReductions = 4;
inline constexpr int kCapitalNet = 5;  // 2 - 3 - 4
inline constexpr int kSavingsAmount6 = 6;
inline constexpr int kSavingsAmount7 = 7;
inline constexpr int kRealEstateGross = 8;
inline constexpr int kRealEstateExpenses = 9;
inline constexpr int kRealEstateReduction1 = 10;
// Its second reduction, col 14, lies among the activity columns between kActivityExpenses and
// kActivityNet, yet it enters this real-estate net.
inline constexpr int kRealEstateNet = 11;  // 8 - 9 - 10 - 14
inline constexpr int kActivityGross = 12;
inline constexpr int kActivityExpenses = 13;
inline constexpr int kRealEstateReduction2 = 14;
inline constexpr int kActivityNet = 15;  // 12 - 13 - 31..34
inline constexpr int kGeneralGains = 16;
inline constexpr int kGeneralLosses = 17;
inline constexpr int kGain = 18;
inline constexpr int kLifeAnnuityValue = 19;
inline constexpr int kTransitionalValue = 20;
inline constexpr int kExemptUrban = 21;
inline constexpr int kExemptLifeAnnuity = 22;
inline constexpr int kReducibleGain = 23;
inline constexpr int kTransitionalReduction = 24;
inline constexpr int kReducedGain = 25;
// D6 names no column 26. Columns 27 and 28 keep the withholdings-then-instalments order of D and
// D5.
inline constexpr int kWithholdings = 27;
inline constexpr int kInstalments = 28;
inline constexpr int kSavingsGains = 29;
inline constexpr int kSavingsLosses = 30;
inline constexpr int kProvision = 31;  // first of the activity reductions 31..34
inline constexpr int kActivityReductionLast = 34;
// The last of D6's 35 columns.
inline constexpr int kExemptNewEntity = 35;
}  // namespace D6

namespace E2 {  // attributed income
inline constexpr int kIncome = 1;
inline constexpr int kNotedFirst = 2;
inline constexpr int kNotedLast = 5;
inline constexpr int kWithholdings = 7;
// E2 names no column 8, only this total that includes it.
inline constexpr int kWithholdingsTotal = 9;  // 7 + 8
inline constexpr int kCriterion = 10;
// Declared through Kept with picture kNone, so it is never typed.
inline constexpr int kAlwaysFour = 11;
}  // namespace E2

namespace E3 {  // imputed income
inline constexpr int kIncome = 1;
inline constexpr int kSubtracted = 2;
inline constexpr int kImputed = 3;  // 1 - 2
}  // namespace E3

namespace E4 {  // image-rights assignment
// E4 uses three of its 13 columns and has its own text parts, kTextE4.
inline constexpr int kImputed = 1;
inline constexpr int kQuotaCredit = 2;
inline constexpr int kPaymentOnAccount = 3;
}  // namespace E4

namespace E5 {  // foreign entities' imputed income
inline constexpr int kIncome = 1;
inline constexpr int kSubtracted = 2;
inline constexpr int kImputed = 3;  // 1 - 2, at least 15 % of 2
}  // namespace E5

namespace F2 {  // gains not from transfers
// F2 names nothing below col 6; columns 1..5 and 26..30 have no declaration.
inline constexpr int kAid6 = 6;
inline constexpr int kOther7 = 7;
inline constexpr int kOther8 = 8;
inline constexpr int kLosses = 9;
inline constexpr int kPassedOn1 = 10;
inline constexpr int kWithholding1 = 11;
inline constexpr int kAmount1 = 12;
inline constexpr int kValue1 = 13;
inline constexpr int kPaymentOnAccount1 = 14;
inline constexpr int kNet1 = 15;  // 13 + 14 - 10
inline constexpr int kSubtracted = 16;
inline constexpr int kAid17 = 17;
inline constexpr int kWithholding2 = 18;
inline constexpr int kAmount2 = 19;
inline constexpr int kValue2 = 20;
inline constexpr int kPaymentOnAccount2 = 21;
inline constexpr int kPassedOn2 = 22;
inline constexpr int kNet2 = 23;       // 20 + 21 - 22
// Worked: col 13 = 1000, col 14 = 50 and col 10 = 30 give col 15 = 1020. With col 12 = 200 and col
// 16 = 1500, 1020 + 200 - 1500 = -280, which is held at 0.
inline constexpr int kGainLine1 = 24;  // 15 + 12 - 16, not below 0
inline constexpr int kAid25 = 25;
}  // namespace F2

namespace F3 {  // gains and losses from transfers
inline constexpr int kTransferValue = 1;
inline constexpr int kReducibleTransferValue = 2;
inline constexpr int kAcquisitionValue = 3;
inline constexpr int kLoss = 4;
inline constexpr int kLossIntegrated = 5;
inline constexpr int kGain = 6;
inline constexpr int kExempt7 = 7;
inline constexpr int kExempt8 = 8;
inline constexpr int kExempt9 = 9;
inline constexpr int kGainLessExempt = 10;
inline constexpr int kTransitionalPart = 11;
inline constexpr int kTransitionalReduction = 12;
inline constexpr int kSubtracted = 13;
inline constexpr int kGainReduced = 14;
inline constexpr int kGainIntegrated = 15;
inline constexpr int kExempt16 = 16;
// Typed with kDate and kept as day offsets, so Width() gives 0 for both date columns.
inline constexpr int kAcquisitionDate = 17;
inline constexpr int kTransferDate = 18;
inline constexpr int kYearsHeld = 19;
// Declared with Kept, not typed, like the two copies that follow.
inline constexpr int kYearsTo1994 = 20;
// Copies of kLossIntegrated and kGainIntegrated. F3 names no column 23 between the gain copy and
// 24.
inline constexpr int kLossCopy = 21;
inline constexpr int kGainCopy = 22;
inline constexpr int kFurtherAmount = 24;
inline constexpr int kExemptValue8 = 25;
inline constexpr int kExemptValue9 = 26;
inline constexpr int kSituation = 27;
inline constexpr int kWealthTax2005Value = 28;
inline constexpr int kWithholdings = 29;
inline constexpr int kEarlierReducedValue = 30;
}  // namespace F3

namespace F4 {  // balances and carry-forwards of earlier years
// F4 leaves columns 1, 4, 5 and 8..10 unnamed.
inline constexpr int kSavingsGains = 2;
inline constexpr int kSavingsLosses = 3;
inline constexpr int kGeneralLosses = 6;
inline constexpr int kGeneralGains = 7;
// Twelve columns, 11..22, declared as one catalogue run, so FindColumn gives the same declaration
// for each of them.
inline constexpr int kPriorSavings11 = 11;
inline constexpr int kPriorSavings12 = 12;
inline constexpr int kPriorSavings13 = 13;
inline constexpr int kPriorSavings14 = 14;
inline constexpr int kPriorSavings15 = 15;
inline constexpr int kPriorSavings16 = 16;
inline constexpr int kPriorSavings17 = 17;
inline constexpr int kPriorSavings18 = 18;
inline constexpr int kPriorSavings19 = 19;
inline constexpr int kPriorSavings20 = 20;
inline constexpr int kPriorSavings21 = 21;
inline constexpr int kPriorSavings22 = 22;
// Four columns each, 23..26 and 27..30; 30 is the last of F4's 30.
inline constexpr int kPriorGeneralFirst = 23;  // general-base negative balances
inline constexpr int kPriorGeneralLast = 26;
inline constexpr int kPriorLiquidableFirst = 27;  // negative liquidable bases
inline constexpr int kPriorLiquidableLast = 30;
}  // namespace F4

namespace F5 {
// The catalogue declares only 1..5 and 7..17, so FindColumn(F5, 6) is nullptr even though 6 lies
// inside this range.
inline constexpr int kAmountFirst = 1;
inline constexpr int kAmountLast = 17;
}  // namespace F5

namespace J1 {  // contributions to welfare systems and their excesses
// Each plan kind is followed by its run of earlier-year excesses: five columns for 2012-2016, four
// for 2013-2016. Spouse plans at 12 have no excess run.
inline constexpr int kGeneralPlans = 1;
inline constexpr int kGeneralPlansExcessFirst = 2;
inline constexpr int kGeneralPlansExcessLast = 6;
inline constexpr int kDependencyInsurance = 7;
inline constexpr int kDependencyExcessFirst = 8;
inline constexpr int kDependencyExcessLast = 11;
inline constexpr int kSpousePlans = 12;
inline constexpr int kDisabledPlans = 13;
inline constexpr int kDisabledExcessFirst = 14;
inline constexpr int kDisabledExcessLast = 18;
inline constexpr int kRelativesDisabled = 19;
inline constexpr int kRelativesExcessFirst = 20;
inline constexpr int kRelativesExcessLast = 24;
inline constexpr int kProtectedAssets = 25;
inline constexpr int kProtectedExcessFirst = 26;
inline constexpr int kProtectedExcessLast = 29;
inline constexpr int kSportsmen = 30;
inline constexpr int kSportsmenExcessFirst = 31;
// The last of J1's 35 columns; kColumnsJ1 names every column from 1 to 35.
inline constexpr int kSportsmenExcessLast = 35;
}  // namespace J1

namespace J2 {  // compensatory pensions and annuities (J3: for children)
// J2 and J3 share DATOSJ2, five columns and kTextJ.
inline constexpr int kPension = 1;
inline constexpr int kAnnuity = 2;
}  // namespace J2

namespace J3 {
// Also col 1: in J3 it holds the children's annuity, while in J2 it holds the pension.
inline constexpr int kChildAnnuity = 1;
}  // namespace J3

namespace J4 {  // family deductions
inline constexpr int kDeduction = 1;
inline constexpr int kAdvance = 2;   // received in advance
inline constexpr int kIncrease = 3;  // disabled relatives' increase
// Two-digit whole numbers (kPercent2), carried for keys 2-3 and 4-5 respectively.
inline constexpr int kNumber5 = 5;
inline constexpr int kNumber6 = 6;
// Dates typed with kDate. J4 names no column 4 and none of 7..16.
inline constexpr int kStartDate = 17;
inline constexpr int kEndDate = 18;
}  // namespace J4

namespace M4 {  // regional deductions
inline constexpr int kInvested1 = 1;
inline constexpr int kInvested2 = 2;
// Per the comment here, A_DED_SDO i is col i + 2: entry 1 is at col 3 and entry 63 at col 65,
// kDeductionLast.
inline constexpr int kDeductionFirst = 3;  // A_DED_SDO 1..63
// Columns 48..65, including the two named below, leave the flag alone.
inline constexpr int kFlaggedLast = 47;    // 3..47 raise the section flag
inline constexpr int kDeduction50 = 50;
inline constexpr int kDeduction51 = 51;
inline constexpr int kDeductionLast = 65;
// Columns 66..70 close M4, the one section that uses all kMaxSectionColumns.
inline constexpr int kNetYieldsInvested1 = 66;
inline constexpr int kNetYieldsInvested2 = 67;
// Declared through Kept, never typed.
inline constexpr int kRateDeduction1 = 68;
inline constexpr int kRateDeduction2 = 69;
inline constexpr int kInvested2016 = 70;
}  // namespace M4

namespace M5 {  // general deductions
inline constexpr int kAmount1 = 1;
inline constexpr int kAmount2 = 2;
inline constexpr int kAmount3 = 3;
inline constexpr int kAmount4 = 4;
inline constexpr int kAmountFirst = 5;
inline constexpr int kAmountLast = 7;
inline constexpr int kLineFirst = 20;
inline constexpr int kLineLast = 29;
}  // namespace M5

namespace OD {  // other deductions: bases b with their deduction in b + 13
inline constexpr int kBaseFirst = 1;
inline constexpr int kBaseSixth = 6;
inline constexpr int kBaseNinth = 9;
inline constexpr int kBaseLast = 13;
// The bases the deductions computation reads, by what they deduct.
inline constexpr int kAdaptationWorks = 1;  // dwelling adapted for disability, 20 %
inline constexpr int kDwelling2 = 2;        // habitual dwelling, 15 %, lines 2..4 share a cap
inline constexpr int kDwelling3 = 3;
inline constexpr int kDwelling4 = 4;
inline constexpr int kNewCompanies = 5;  // state quota only
inline constexpr int kRent = 6;          // rent of the habitual dwelling
// The catalogue declares only bases 1..6 and 9..13, so neither base 7 nor this base 8 has a
// declaration, nor do their deduction columns 20 and 21.
inline constexpr int kBase8 = 8;         // never entered
inline constexpr int kHeritage = 9;      // capped at 10 % of the liquidable bases
inline constexpr int kOtherDonations = 10;
inline constexpr int kPolitical = 11;
inline constexpr int kDonations12 = 12;
inline constexpr int kDonations13 = 13;
// Worked: base 6 (kRent) has its deduction at 19 and base 9 (kHeritage) at 22, which is why the
// catalogue's deduction runs are 14..19 and 22..26.
inline constexpr int kDeductionOffset = 13;
// Typed in kRate (99.9), with one decimal.
inline constexpr int kRate12 = 27;
inline constexpr int kRate13 = 28;
inline constexpr int kPercent = 29;
// The last of OD's 30 columns.
inline constexpr int kPaidToDeveloper = 30;
}  // namespace OD

namespace DC {  // deductions and adjustments of the quota
// kFirst and kLast bound the single catalogue run 1..30, so FindColumn gives that one declaration
// for every DC column, whether named here or not.
inline constexpr int kFirst = 1;
inline constexpr int kForeignSavingsIncome = 1;  // double taxation, savings part
inline constexpr int kForeignSavingsTax = 2;     // its cap
inline constexpr int kForeignGeneralIncome = 3;  // double taxation, general part
inline constexpr int kForeignGeneralTax = 4;     // its cap
inline constexpr int kHalfRateBase = 6;          // deducted at half the average rate
inline constexpr int kQuotaAddition7 = 7;        // added to the quota
inline constexpr int kQuotaAddition8 = 8;
inline constexpr int kExemptWithProgression = 9;
inline constexpr int kAverageRateBase = 13;       // deducted at the average rate ...
inline constexpr int kHalfRateBase14 = 14;        // at half of it, on the quota left
inline constexpr int kAverageRateCapIncome = 15;  // ... capped on the quota of this income
inline constexpr int kQuotaAdditionFirst = 20;    // cols 20..23 added to the quota
inline constexpr int kQuotaAdditionLast = 23;
inline constexpr int kForeignIncome24 = 24;  // double taxation at the general rate
inline constexpr int kForeignTax25 = 25;     // its cap
// Sits just below the addition run 20..23 and is not part of it.
inline constexpr int kPaymentOnAccount19 = 19;
inline constexpr int kResultAdjustment = 26;
inline constexpr int kPaymentOnAccount30 = 30;
inline constexpr int kLast = 30;
}  // namespace DC

namespace DA {  // regional deductions
inline constexpr int kDeductionFirst = 1;
inline constexpr int kBaseLast = 26;       // 1..26 are the regional bases
inline constexpr int kDeductionLast = 27;  // only region 17 enters col 27
inline constexpr int kPaidToLandlord = 29;
inline constexpr int kRents = 30;
}  // namespace DA

}  // namespace col

// ---------------------------------------------------------------------------
// Text parts the engine reads.
// ---------------------------------------------------------------------------
namespace text {
namespace A {
inline constexpr TextPart kPayer{1, 1, 30, "payer or description; blank deletes"};
// One character at position 31, compared with the work_kind constants below.
inline constexpr TextPart kKind{2, 31, 1, "kind: blank work, 1-4 pensions, % not a payer"};
inline constexpr TextPart kSecondDescription{3, 32, 20, "second description"};
inline constexpr TextPart kCarried{4, 52, 1, "carried unchanged"};
// No A part reaches past 53, so positions 54..70 belong to no part.
inline constexpr TextPart kMobility{5, 53, 1, "1: moved for the job"};
}  // namespace A
namespace F3 {
inline constexpr TextPart kDescription{1, 1, 30, "description"};
inline constexpr TextPart kAssetType{2, 31, 1, "asset type 0-9, D"};
inline constexpr TextPart kDeferred{3, 32, 1, "+: deferred-payment operation"};
}  // namespace F3
namespace J4 {
inline constexpr TextPart kDescription{1, 1, 30, "description"};
inline constexpr TextPart kKey{2, 31, 1, "deduction key 1-6"};
}  // namespace J4
namespace DA {
// Twenty characters, 1..20. The landlord part follows at 21..30, and kMarkPosition 23 falls inside
// it.
inline constexpr TextPart kDescription{1, 1, 20, "description or foreign identity"};
inline constexpr TextPart kLandlord{2, 21, 10, "landlord's identity number"};
// Third character of the landlord's place: a "+" there marks the element.
inline constexpr int kMarkPosition = 23;
}  // namespace DA
}  // namespace text

// Kinds of work income (text part 2 of "A ").
namespace work_kind {
// Blank means active work: an element with a space at position 31 reads as kActive.
inline constexpr char kActive = ' ';
inline constexpr char kEmploymentPension = '1';
inline constexpr char kCompensatoryPension = '2';
inline constexpr char kParentsMaintenance = '3';
inline constexpr char kOtherNonActive = '4';
inline constexpr char kNotAPayer = '%';
}  // namespace work_kind

// ---------------------------------------------------------------------------
// Derived figures.  `E` is anything with `double Col(int k) const` (a stored
// element, or the screen's working columns).
// ---------------------------------------------------------------------------

// Work income of one "A " element before expenses: cash, in kind, employer
// plan and dependency contributions and col 17, less the reduction.  Not
// rounded: callers weigh or round it once.
template <class E>
double WorkIncome(const E& e) {
  namespace c = col::A;
  // Worked: cash 30000.00, col 5 1200.00, cols 6, 17 and 18 zero and col 9 3000.00 give 28200.00.
  // Cols 1, 3 and 14 enter only through col 5, and col 2, the withholding, is not read.
  return e.Col(c::kCashRemuneration) + e.Col(c::kInKindCounted) +
         e.Col(c::kEmployerPlanContributions) + e.Col(c::kEmployerDependencyInsurance) +
         e.Col(c::kIncomeAfterDependency) - e.Col(c::kReduction);
}

// Deductible expenses of one "A " element (cols 10..13), taken to cents: a
// sum of columns of opposite signs keeps its binary error otherwise, where it
// would decide the half cent of a shared record's half.
template <class E>
double WorkExpenses(const E& e) {
  // Follows the shared bounds, so a change to kExpensesFirst or kExpensesLast changes this sum.
  double s = 0;
  for (int k = col::A::kExpensesFirst; k <= col::A::kExpensesLast; ++k) s += e.Col(k);
  // Worked: 1200.00 + 35.50 + 0 + 0 gives 1235.50, taken to cents once at the end.
  return Round2(s);
}

// Net work income of one "A " element: the figure the screen shows as net
// and the candidate of the mobility and disability increases.
template <class E>
double WorkNet(const E& e) {
  // Unrounded income minus the cents-exact expenses, rounded once: 28200.00 - 1235.50 = 26964.50.
  return Round2(WorkIncome(e) - WorkExpenses(e));
}

// Withholdings of one C1 element (income lines 1..9).
template <class E>
double SavingsCapitalWithholdings(const E& e) {
  namespace c = col::C1;
  double s = 0;
  for (int k = c::kWithholdingFirst; k <= c::kWithholdingLast; ++k) s += e.Col(k);
  // Not rounded, unlike WorkExpenses.
  return s + e.Col(c::kLine8Withholding) + e.Col(c::kLine9Withholding);
}

// Gross movable-capital income of one C1 element (income lines 1..9).
template <class E>
double SavingsCapitalGross(const E& e) {
  namespace c = col::C1;
  double s = 0;
  for (int k = c::kIncomeFirst; k <= c::kIncomeLast; ++k) s += e.Col(k);
  return s + e.Col(c::kLine8Income) + e.Col(c::kLine9Income);
}

// Gross movable-capital income of one C2 element (income lines 1..5).
template <class E>
double GeneralCapitalGross(const E& e) {
  double s = 0;
  for (int k = col::C2::kIncomeFirst; k <= col::C2::kIncomeLast; ++k) s += e.Col(k);
  return s;
}

// ---------------------------------------------------------------------------
// The catalogue.
// ---------------------------------------------------------------------------
namespace catalogue {

// Range form: picture kAmount for first..last, both inclusive.
constexpr ColumnDecl Amount(int first, int last, std::string_view name) {
  return {first, last, name, picture::kAmount};
}
// Single-column form, with first == last.
constexpr ColumnDecl Amount(int k, std::string_view name) { return Amount(k, k, name); }
// The parameter order (k, picture, name) differs from ColumnDecl's field order (first, last, name,
// picture); this function reorders them. Rows written in braces, as in kColumnsD4, follow the
// field order.
constexpr ColumnDecl Typed(int k, std::string_view picture, std::string_view name) {
  return {k, k, name, picture};
}
// Picture kNone, so Width() is 0; used for computed, flag or carried columns.
constexpr ColumnDecl Kept(int k, std::string_view name) { return {k, k, name, picture::kNone}; }

// Seventeen one-column runs: 1..15, then 17 and 18.
inline constexpr ColumnDecl kColumnsA[] = {
    Amount(col::A::kInKindValue, "in-kind remuneration: value"),
    Amount(col::A::kCashWithholding, "withholding on the cash remuneration"),
    Amount(col::A::kInKindPaymentOnAccount, "payment on account on the in-kind remuneration"),
    Amount(col::A::kCashRemuneration, "cash remuneration"),
    Amount(col::A::kInKindCounted, "in-kind remuneration counted: 1 + 3 - 14"),
    Amount(col::A::kEmployerPlanContributions, "employer contributions to pension plans"),
    Amount(col::A::kReducibleIncome, "income entitled to a reduction"),
    Typed(col::A::kReductionPercent, picture::kPercent2, "reduction percentage"),
    Amount(col::A::kReduction, "reduction: 7 x 8 / 100"),
    Amount(col::A::kSocialSecurity, "expense: social security contributions"),
    Amount(col::A::kOtherContributions, "expense: second kind of contributions"),
    Amount(col::A::kProfessionalDues, "expense: professional association dues"),
    Amount(col::A::kLegalDefence, "expense: legal defence costs"),
    Amount(col::A::kPaymentsPassedOn, "payments on account passed on to the worker"),
    Kept(col::A::kGeographicMobility, "1 when the worker moved for the job"),
    Amount(col::A::kIncomeAfterDependency, "work income entered after col 18 on the return"),
    Amount(col::A::kEmployerDependencyInsurance, "employer contributions to dependency insurance"),
};
// Positions 1..53 in order, which here also matches part order.
inline constexpr TextPart kTextA[] = {text::A::kPayer, text::A::kKind, text::A::kSecondDescription,
                                      text::A::kCarried, text::A::kMobility};

// Covers every column 1..33: 23 single columns plus the runs 24..29 and 30..33.
inline constexpr ColumnDecl kColumnsB[] = {
    Amount(col::B::kImputedIncome, "imputed income"),
    Typed(col::B::kImputationKey, picture::kCode, "imputation key 0-3"),
    Typed(col::B::kDays, picture::kDays, "days computable"),
    Typed(col::B::kOwnershipPercent, picture::kPercent, "ownership percentage"),
    Typed(col::B::kUse, picture::kCode, "use code 0-8"),
    Typed(col::B::kDwelling, picture::kCode, "habitual-dwelling code 0-4"),
    Typed(col::B::kCadastralSituation, picture::kCode, "cadastral situation 1-4"),
    Amount(col::B::kRentalWithholding, "withholding on the rental income"),
    Amount(col::B::kRentalGross, "gross rental income"),
    Amount(col::B::kInterestUpkeep, "interest and upkeep of the year"),
    Amount(col::B::kInterestUpkeepLeft, "interest and upkeep left for future years"),
    Amount(col::B::kInterestUpkeepApplied, "interest and upkeep applied"),
    Amount(col::B::kOtherExpenses, "other expenses: 24..29"),
    Amount(col::B::kMinimumIncome, "minimum computable income"),
    Amount(col::B::kAdditionToMinimum, "addition up to the minimum income"),
    Amount(col::B::kDwellingLetReduction, "reduction for letting as a dwelling"),
    Amount(col::B::kIrregularIncome, "income generated over more than two years"),
    Amount(col::B::kIrregularReduction, "its reduction"),
    Amount(col::B::kNetReducedRental, "net reduced rental income"),
    Typed(col::B::kComputablePercent, picture::kPercent, "computable part of the value"),
    Typed(col::B::kNature, picture::kCode, "nature: 1 urban, 2 rural"),
    Amount(col::B::kPendingApplied, "pending interest and upkeep applied this year"),
    Typed(col::B::kUsufructPercent, picture::kPercent, "usufruct percentage"),
    Amount(col::B::kExpenseFirst, col::B::kExpenseLast, "other expenses by kind"),
    Amount(col::B::kPendingFirst, col::B::kPendingLast, "interest and upkeep pending, 2013-2016"),
};
// Part 3 comes first at 1..2, then part 1 at 3..22, part 2 at 23..59 and part 4 at 61..70.
// Position 60 belongs to no part.
inline constexpr TextPart kTextB[] = {
    {3, 1, 2, "P for a property entered here"},
    {1, 3, 20, "cadastral reference; blank deletes"},
    {2, 23, 37, "description"},
    {4, 61, 10, "tax number of the other party"},
};

// C1 names no column 22 or 24.
inline constexpr ColumnDecl kColumnsC1[] = {
    Amount(col::C1::kWithholdingFirst, col::C1::kWithholdingLast, "withholding of lines 1-7"),
    Amount(col::C1::kIncomeFirst, col::C1::kIncomeLast, "gross income of lines 1-7"),
    Amount(col::C1::kReductions, "reductions"),
    Amount(col::C1::kTransitionalCapitalEarlier, "capital with transitional reduction 2015/2016"),
    Amount(col::C1::kTransitionalCapital, "capital with transitional reduction 2017"),
    Amount(col::C1::kLine8Withholding, "withholding of line 8"),
    Amount(col::C1::kLine8Income, "gross income of line 8"),
    Amount(col::C1::kLine9Withholding, "withholding of line 9"),
    Amount(col::C1::kLine9Income, "gross income of line 9"),
    Amount(col::C1::kExpenses, "deductible expenses"),
    Amount(col::C1::kUnpractisedWithholding, "withholdings not practised but deductible"),
};
inline constexpr ColumnDecl kColumnsC2[] = {
    Amount(col::C2::kWithholdingFirst, col::C2::kWithholdingLast, "withholding of lines 1-5"),
    Amount(col::C2::kIncomeFirst, col::C2::kIncomeLast, "gross income of lines 1-5"),
    Amount(col::C2::kReductions, "reductions"),
    Amount(col::C2::kExpenses, "deductible expenses"),
};
// Shared by C1 and C2: one part of 60 characters, leaving 61..70 in no part.
inline constexpr TextPart kTextC[] = {{1, 1, 60, "description; blank deletes"}};

// Shared by D1 and D2; columns 4 and 22 have no declaration.
inline constexpr ColumnDecl kColumnsD[] = {
    Amount(col::D::kIncome1, col::D::kIncome3, "income lines 1-3"),
    Amount(col::D::kExpenseFirst, col::D::kExpenseLast, "expense lines"),
    Amount(col::D::kProvision, "provision for hard-to-justify expenses"),
    Amount(col::D::kSmallIncomeReduction, "small-income reduction"),
    Amount(col::D::kNoProvisionReduction, "reduction that excludes the provision"),
    Amount(col::D::kIrregularYield, "yield with the 30 % reduction"),
    Amount(col::D::kIrregularReduction, "that reduction"),
    Amount(col::D::kWithholdings, "withholdings"),
    Amount(col::D::kInstalments, "instalment payments"),
    Amount(col::D::kFurtherReduction, "further reduction"),
    Amount(col::D::kNetYield, "net yield"),
    Amount(col::D::kIncome4, "fourth income line"),
};
// Parts 6, 5 and 4 take the single positions 58, 59 and 60 in that order, so position order here
// reverses part order.
inline constexpr TextPart kTextD[] = {
    {1, 1, 27, "activity name; blank deletes"},
    {2, 28, 6, "activity heading code"},
    {3, 34, 24, "not edited"},
    {6, 58, 1, "+: provision rate 10 %"},
    {5, 59, 1, "+: cash basis"},
    {4, 60, 1, "activity key 1-5"},
    {7, 61, 10, "not edited"},
};

// Mixes five pictures. The rows for 1..7 and 11..17 are written in braces to give them kUnits and
// kModuleYield.
inline constexpr ColumnDecl kColumnsD4[] = {
    {col::D4::kUnitsFirst, col::D4::kUnitsLast, "units of modules 1-7", picture::kUnits},
    Typed(col::D4::kSmallSizeIndex, picture::kIndex, "small-size index"),
    Typed(col::D4::kSeasonalIndex, picture::kIndex, "seasonal index"),
    Typed(col::D4::kNewActivityIndex, picture::kIndex, "new-activity index"),
    {col::D4::kModuleYieldFirst, col::D4::kModuleYieldLast, "yield of modules 1-7",
     picture::kModuleYield},
    Typed(col::D4::kCorrectingIndex, picture::kIndex, "special correcting index"),
    Typed(col::D4::kFirstDeduction, picture::kAmount6, "first deduction from the yield"),
    Typed(col::D4::kSecondDeduction, picture::kAmount6, "second deduction from the yield"),
    Amount(col::D4::kGeneralReduction, "general reduction"),
    Typed(col::D4::kModulesNetYield, picture::kAmount6, "net yield of the modules"),
    Amount(col::D4::kSubtracted2, "amount subtracted"),
    Amount(col::D4::kSmallIncomeReduction, "small-income reduction"),
    Amount(col::D4::kIrregularYield, "yield with the 30 % reduction"),
    Amount(col::D4::kIrregularReduction, "that reduction"),
    Amount(col::D4::kAdded, "amount added"),
    Typed(col::D4::kInstalments, picture::kAmount6, "instalment payments"),
    Amount(col::D4::kWithholdings, "withholdings"),
    Amount(col::D4::kNetYield, "net yield"),
    Amount(col::D4::kSubtracted1, "amount subtracted"),
};
// Covers 1..70 without a gap: 1..27, 28..33, 34..59, 60 and 61..70.
inline constexpr TextPart kTextD4[] = {
    {1, 1, 27, "activity name; blank deletes"},
    {2, 28, 6, "activity heading code"},
    {3, 34, 26, "not edited"},
    {4, 60, 1, "+: cash basis"},
    {5, 61, 10, "not edited"},
};

// Names every one of D5's 31 columns.
inline constexpr ColumnDecl kColumnsD5[] = {
    {col::D5::kGroupIncomeFirst, col::D5::kGroupIncomeLast, "income of product groups 1-16",
     picture::kAmount6},
    Amount(col::D5::kGeneralReduction, "general reduction"),
    Amount(col::D5::kPreviousYield, "previous net yield"),
    Amount(col::D5::kPreviousDeduction, "deduction from the previous yield"),
    Amount(col::D5::kCorrectedYield, "net yield after the indices"),
    Kept(col::D5::kFurtherDeduction1, "further deduction (imported)"),
    Amount(col::D5::kFurtherReduction, "further reduction"),
    Typed(col::D5::kYoungFarmerPercent, picture::kPercent2, "young-farmer percentage"),
    Kept(col::D5::kFurtherDeduction2, "further deduction (imported)"),
    Amount(col::D5::kIrregularYield, "yield with the 30 % reduction"),
    Amount(col::D5::kIrregularReduction, "that reduction"),
    Amount(col::D5::kWithholdings, "withholdings"),
    Amount(col::D5::kInstalments, "instalment payments"),
    Amount(col::D5::kYoungFarmerReduction, "young-farmer reduction"),
    Amount(col::D5::kNetYield, "net yield"),
    Amount(col::D5::kSmallIncomeReduction, "small-income reduction"),
};
// Covers 1..60 without a gap, in position order. The part numbers jump (1, 14, 12, 13, 2, ...), so
// A_TEXTOELE[12] is the four characters at 20..23.
inline constexpr TextPart kTextD5[] = {
    {1, 1, 18, "activity name; blank deletes"},
    {14, 19, 1, "not edited"},
    {12, 20, 4, "index: ecological farming or electric irrigation"},
    {13, 24, 4, "index: forestry"},
    {2, 28, 5, "activity class"},
    {3, 33, 1, "+: products transformed"},
    {4, 34, 1, "+: coefficients reduced"},
    {5, 35, 4, "index: outside means"},
    {6, 39, 4, "index: salaried staff"},
    {7, 43, 4, "index: leased land"},
    {8, 47, 4, "index: bought feed"},
    {9, 51, 4, "index: low reduced yield"},
    {10, 55, 5, "modified coefficient"},
    {11, 60, 1, "+: cash basis"},
};

// Every column 1..35 except 26.
inline constexpr ColumnDecl kColumnsD6[] = {
    Typed(col::D6::kParticipation, picture::kPercent, "participation percentage"),
    Amount(col::D6::kCapitalGross, "capital income"),
    Amount(col::D6::kCapitalExpenses, "capital expenses"),
    Amount(col::D6::kCapitalReductions, "capital reductions"),
    Amount(col::D6::kCapitalNet, "capital net: 2 - 3 - 4"),
    Amount(col::D6::kSavingsAmount6, "amount of the savings base"),
    Amount(col::D6::kSavingsAmount7, "amount of the savings base"),
    Amount(col::D6::kRealEstateGross, "real-estate income"),
    Amount(col::D6::kRealEstateExpenses, "real-estate expenses"),
    Amount(col::D6::kRealEstateReduction1, "real-estate reduction"),
    Amount(col::D6::kRealEstateNet, "real-estate net: 8 - 9 - 10 - 14"),
    Amount(col::D6::kActivityGross, "activity income"),
    Amount(col::D6::kActivityExpenses, "activity expenses"),
    Amount(col::D6::kRealEstateReduction2, "real-estate reduction"),
    Amount(col::D6::kActivityNet, "activity net: 12 - 13 - 31..34"),
    Amount(col::D6::kGeneralGains, "general-base gains"),
    Amount(col::D6::kGeneralLosses, "general-base losses"),
    Amount(col::D6::kGain, "gain"),
    Amount(col::D6::kLifeAnnuityValue, "value for a life annuity"),
    Amount(col::D6::kTransitionalValue, "value with the transitional reduction"),
    Amount(col::D6::kExemptUrban, "exempt gain, urban real estate"),
    Amount(col::D6::kExemptLifeAnnuity, "exempt gain, life annuity"),
    Amount(col::D6::kReducibleGain, "reducible gain"),
    Amount(col::D6::kTransitionalReduction, "transitional reduction applied"),
    Amount(col::D6::kReducedGain, "reduced gain not exempt"),
    Amount(col::D6::kWithholdings, "withholdings"),
    Amount(col::D6::kInstalments, "instalment payments"),
    Amount(col::D6::kSavingsGains, "gain imputable to the year"),
    Amount(col::D6::kSavingsLosses, "losses attributed"),
    Amount(col::D6::kProvision, col::D6::kActivityReductionLast,
           "activity provision and reductions"),
    Amount(col::D6::kExemptNewEntity, "exempt gain, reinvestment in a new entity"),
};
// Only 1..37 are cut; 38..70 belong to no part.
inline constexpr TextPart kTextD6[] = {
    {1, 1, 27, "entity name; blank deletes"},
    {2, 28, 9, "entity identity number"},
    {3, 37, 1, "+: cash basis"},
};

// Six rows, for 1, 2..5, 7, 9, 10 and 11; columns 6, 8, 12 and 13 are unnamed.
inline constexpr ColumnDecl kColumnsE2[] = {
    Amount(col::E2::kIncome, "attributed income"),
    Amount(col::E2::kNotedFirst, col::E2::kNotedLast, "amounts of the note"),
    Amount(col::E2::kWithholdings, "amount before the limits"),
    Amount(col::E2::kWithholdingsTotal, "7 + 8"),
    Typed(col::E2::kCriterion, picture::kCode, "imputation criterion 1-2"),
    Kept(col::E2::kAlwaysFour, "always 4"),
};
inline constexpr ColumnDecl kColumnsE3[] = {
    Amount(col::E3::kIncome, "income"),
    Amount(col::E3::kSubtracted, "amount subtracted"),
    Kept(col::E3::kImputed, "imputed: 1 - 2"),
};
inline constexpr ColumnDecl kColumnsE4[] = {
    Amount(col::E4::kImputed, "imputed income"),
    Amount(col::E4::kQuotaCredit, "subtracted from the quota"),
    Amount(col::E4::kPaymentOnAccount, "payment on account"),
};
inline constexpr ColumnDecl kColumnsE5[] = {
    Amount(col::E5::kIncome, "income"),
    Amount(col::E5::kSubtracted, "amount subtracted"),
    Amount(col::E5::kImputed, "imputed: 1 - 2, at least 15 % of 2"),
};
// Shared by E2, E3 and E5; E4 uses kTextE4.
inline constexpr TextPart kTextE[] = {
    {1, 1, 45, "company name; blank deletes"},
    {2, 46, 10, "identity number"},
};
// Two parts of 30 characters: 1..30 and 31..60.
inline constexpr TextPart kTextE4[] = {
    {1, 1, 30, "assignee's identity; blank deletes"},
    {2, 31, 30, "employer's identity"},
};

// Rows for 6..25 in order; F2's other columns have no declaration.
inline constexpr ColumnDecl kColumnsF2[] = {
    Amount(col::F2::kAid6, "further amount"),
    Amount(col::F2::kOther7, "further amount"),
    Amount(col::F2::kOther8, "further amount"),
    Amount(col::F2::kLosses, "further amount: losses"),
    Amount(col::F2::kPassedOn1, "payment on account passed on"),
    Amount(col::F2::kWithholding1, "withholding on col 12"),
    Amount(col::F2::kAmount1, "amount"),
    Amount(col::F2::kValue1, "value of a first kind of gain"),
    Amount(col::F2::kPaymentOnAccount1, "payment on account on col 13"),
    Amount(col::F2::kNet1, "13 + 14 - 10"),
    Amount(col::F2::kSubtracted, "amount subtracted"),
    Amount(col::F2::kAid17, "further amount"),
    Amount(col::F2::kWithholding2, "withholding on col 19"),
    Amount(col::F2::kAmount2, "amount"),
    Amount(col::F2::kValue2, "value of a second kind of gain"),
    Amount(col::F2::kPaymentOnAccount2, "payment on account on col 20"),
    Amount(col::F2::kPassedOn2, "payment on account passed on"),
    Amount(col::F2::kNet2, "20 + 21 - 22"),
    Amount(col::F2::kGainLine1, "15 + 12 - 16, not below 0"),
    Amount(col::F2::kAid25, "further amount"),
};
// Covers 1..22 and 24..30; column 23 has no declaration.
inline constexpr ColumnDecl kColumnsF3[] = {
    Amount(col::F3::kTransferValue, "transfer value"),
    Amount(col::F3::kReducibleTransferValue, "transfer value with transitional reduction"),
    Amount(col::F3::kAcquisitionValue, "acquisition value"),
    Amount(col::F3::kLoss, "loss"),
    Amount(col::F3::kLossIntegrated, "loss to be integrated"),
    Amount(col::F3::kGain, "gain"),
    Amount(col::F3::kExempt7, "exempt part"),
    Amount(col::F3::kExempt8, "exempt part"),
    Amount(col::F3::kExempt9, "exempt part"),
    Amount(col::F3::kGainLessExempt, "gain less the exempt parts"),
    Amount(col::F3::kTransitionalPart, "part with the transitional reduction"),
    Amount(col::F3::kTransitionalReduction, "transitional reduction"),
    Amount(col::F3::kSubtracted, "subtracted after the reduction"),
    Amount(col::F3::kGainReduced, "gain after the reduction"),
    Amount(col::F3::kGainIntegrated, "gain to be integrated"),
    Amount(col::F3::kExempt16, "exempt part"),
    Typed(col::F3::kAcquisitionDate, picture::kDate, "acquisition date"),
    Typed(col::F3::kTransferDate, picture::kDate, "transfer date"),
    Typed(col::F3::kYearsHeld, picture::kYears, "years of holding"),
    Kept(col::F3::kYearsTo1994, "years of holding to 31-12-1994"),
    Kept(col::F3::kLossCopy, "copy of col 5"),
    Kept(col::F3::kGainCopy, "copy of col 15"),
    Amount(col::F3::kFurtherAmount, "further amount"),
    Amount(col::F3::kExemptValue8, "value of the exempt part in col 8"),
    Amount(col::F3::kExemptValue9, "value of the exempt part in col 9"),
    Kept(col::F3::kSituation, "situation of real estate 1-4"),
    Amount(col::F3::kWealthTax2005Value, "value for the 2005 wealth tax"),
    Amount(col::F3::kWithholdings, "withholdings"),
    Amount(col::F3::kEarlierReducedValue, "transfer value reduced in earlier years"),
};
inline constexpr ColumnDecl kColumnsF4[] = {
    Amount(col::F4::kSavingsGains, "savings-base gains"),
    Amount(col::F4::kSavingsLosses, "savings-base losses"),
    Amount(col::F4::kGeneralLosses, "general-base losses"),
    Amount(col::F4::kGeneralGains, "general-base gains"),
    Amount(col::F4::kPriorSavings11, col::F4::kPriorSavings22, "earlier-year savings amounts"),
    Amount(col::F4::kPriorGeneralFirst, col::F4::kPriorGeneralLast,
           "general-base negative balances of earlier years"),
    Amount(col::F4::kPriorLiquidableFirst, col::F4::kPriorLiquidableLast,
           "negative liquidable bases of earlier years"),
};
// Uses the literals 5 and 7 around the gap at 6 instead of named constants.
inline constexpr ColumnDecl kColumnsF5[] = {
    Amount(col::F5::kAmountFirst, 5, "amounts"),
    Amount(7, col::F5::kAmountLast, "amounts"),
};
// Shared by F2, F4 and F5.
inline constexpr TextPart kTextF[] = {{1, 1, 30, "description; blank deletes"}};
inline constexpr TextPart kTextF3[] = {text::F3::kDescription, text::F3::kAssetType,
                                       text::F3::kDeferred};

// Covers all 35 columns.
inline constexpr ColumnDecl kColumnsJ1[] = {
    Amount(col::J1::kGeneralPlans, "pension plans, general regime"),
    Amount(col::J1::kGeneralPlansExcessFirst, col::J1::kGeneralPlansExcessLast,
           "its excesses 2012-2016"),
    Amount(col::J1::kDependencyInsurance, "collective dependency insurance"),
    Amount(col::J1::kDependencyExcessFirst, col::J1::kDependencyExcessLast,
           "its excesses 2013-2016"),
    Amount(col::J1::kSpousePlans, "spouse's pension plans"),
    Amount(col::J1::kDisabledPlans, "plans of persons with disability"),
    Amount(col::J1::kDisabledExcessFirst, col::J1::kDisabledExcessLast, "its excesses 2012-2016"),
    Amount(col::J1::kRelativesDisabled, "plans for disabled relatives"),
    Amount(col::J1::kRelativesExcessFirst, col::J1::kRelativesExcessLast, "its excesses 2012-2016"),
    Amount(col::J1::kProtectedAssets, "protected assets of the disabled"),
    Amount(col::J1::kProtectedExcessFirst, col::J1::kProtectedExcessLast, "its excesses 2013-2016"),
    Amount(col::J1::kSportsmen, "mutual funds of professional sportsmen"),
    Amount(col::J1::kSportsmenExcessFirst, col::J1::kSportsmenExcessLast, "its excesses 2012-2016"),
};
inline constexpr ColumnDecl kColumnsJ2[] = {
    Amount(col::J2::kPension, "compensatory pension to the spouse"),
    Amount(col::J2::kAnnuity, "annuity other than for children"),
};
inline constexpr ColumnDecl kColumnsJ3[] = {
    Amount(col::J3::kChildAnnuity, "annuity for children"),
};
// Shared by J1, J2 and J3.
inline constexpr TextPart kTextJ[] = {
    {1, 1, 45, "name; blank deletes"},
    {2, 46, 10, "identity number"},
};

// Names columns 1, 2, 3, 5, 6, 17 and 18 of J4's 18.
inline constexpr ColumnDecl kColumnsJ4[] = {
    Amount(col::J4::kDeduction, "deduction of the right"),
    Amount(col::J4::kAdvance, "amount received in advance"),
    Amount(col::J4::kIncrease, "increase for disabled relatives"),
    Typed(col::J4::kNumber5, picture::kPercent2, "number carried for keys 2 and 3"),
    Typed(col::J4::kNumber6, picture::kPercent2, "number carried for keys 4 and 5"),
    Typed(col::J4::kStartDate, picture::kDate, "start of the right"),
    Typed(col::J4::kEndDate, picture::kDate, "end of the right"),
};
// Parts 1..6 back to back, from position 1 to 67.
inline constexpr TextPart kTextJ4[] = {
    text::J4::kDescription,
    text::J4::kKey,
    {3, 32, 9, "disabled person's identity"},
    {4, 41, 9, "first assigning person's identity"},
    {5, 50, 9, "second assigning person's identity"},
    {6, 59, 9, "beneficiary's identity"},
};

// Covers all 70 columns.
inline constexpr ColumnDecl kColumnsM4[] = {
    Amount(col::M4::kInvested1, col::M4::kInvested2, "amounts invested with the deduction"),
    Amount(col::M4::kDeductionFirst, col::M4::kDeductionLast, "deduction amounts"),
    Amount(col::M4::kNetYieldsInvested1, col::M4::kNetYieldsInvested2, "net yields invested"),
    Kept(col::M4::kRateDeduction1, "deduction on col 1 at the rate"),
    Kept(col::M4::kRateDeduction2, "deduction on col 2 at the rate"),
    Amount(col::M4::kInvested2016, "amount invested in 2016"),
};
// Cuts positions 1..17 only.
inline constexpr TextPart kTextM4[] = {
    {1, 1, 12, "description; blank deletes"},
    {2, 13, 4, "not edited"},
    {3, 17, 1, "+: rate 2.5 %"},
};
inline constexpr ColumnDecl kColumnsM5[] = {
    Amount(col::M5::kAmount1, col::M5::kAmount4, "amounts"),
    Amount(col::M5::kAmountFirst, col::M5::kAmountLast, "amounts"),
    Amount(col::M5::kLineFirst, col::M5::kLineLast, "amounts of the lines of page 2"),
};
// Positions 1..60: the description, a one-character kind at 55, then 56..60.
inline constexpr TextPart kTextM5[] = {
    {1, 1, 54, "description; blank deletes"},
    {2, 55, 1, "investment kind 1-5"},
    {3, 56, 5, "not edited"},
};

// Bases and deductions as two pairs of runs offset by kDeductionOffset, then 27..30.
inline constexpr ColumnDecl kColumnsOD[] = {
    Amount(col::OD::kBaseFirst, col::OD::kBaseSixth, "deduction bases 1-6"),
    Amount(col::OD::kBaseNinth, col::OD::kBaseLast, "deduction bases 9-13"),
    Amount(col::OD::kBaseFirst + col::OD::kDeductionOffset,
           col::OD::kBaseSixth + col::OD::kDeductionOffset, "deductions of bases 1-6"),
    Amount(col::OD::kBaseNinth + col::OD::kDeductionOffset,
           col::OD::kBaseLast + col::OD::kDeductionOffset, "deductions of bases 9-13"),
    Typed(col::OD::kRate12, picture::kRate, "rate of base 12 above 150.00"),
    Typed(col::OD::kRate13, picture::kRate, "rate of base 13 above 150.00"),
    Typed(col::OD::kPercent, picture::kPercent, "percentage"),
    Amount(col::OD::kPaidToDeveloper, "paid to the developer, builder or landlord"),
};
// Six parts from 1 to 59; each of the two dates takes eight characters, dd-mm-yy.
inline constexpr TextPart kTextOD[] = {
    {1, 1, 12, "description or non-resident's identity; blank deletes"},
    {2, 13, 8, "date dd-mm-yy"},
    {3, 21, 10, "identity of the developer, builder, landlord or company"},
    {4, 31, 20, "account code or cadastral reference"},
    {5, 51, 8, "second date dd-mm-yy"},
    {6, 59, 1, "kind of reference"},
};
inline constexpr ColumnDecl kColumnsDC[] = {
    Amount(col::DC::kFirst, col::DC::kLast, "deductions and adjustments of the quota"),
};
// Positions 1..46; part 5 is the 13 characters at 34..46.
inline constexpr TextPart kTextDC[] = {
    {1, 1, 30, "description; blank deletes"},
    {2, 31, 1, "operations under the merger regime"},
    {3, 32, 1, "+: housing deductions lost"},
    {4, 33, 1, "complementary-return key"},
    {5, 34, 13, "receipt of the return corrected"},
};
// Columns 1..27, 29 and 30; DA names no column 28.
inline constexpr ColumnDecl kColumnsDA[] = {
    Amount(col::DA::kDeductionFirst, col::DA::kDeductionLast, "the region's deduction amounts"),
    Amount(col::DA::kPaidToLandlord, "amounts paid to the landlord"),
    Amount(col::DA::kRents, "rents with the deduction"),
};
// Positions 1..60; the landlord part at 21..30 holds kMarkPosition.
inline constexpr TextPart kTextDA[] = {
    text::DA::kDescription,
    text::DA::kLandlord,
    {3, 31, 10, "second identity number or code"},
    {4, 41, 20, "code, reference or two dates"},
};

}  // namespace catalogue

// Every section of the income-data menu, in menu order.
inline constexpr SectionDecl kSections[] = {
    {"A ", "A ", "DATOSA", 18, catalogue::kColumnsA, catalogue::kTextA},
    {"C1", "B1", "DATOSC1", 25, catalogue::kColumnsC1, catalogue::kTextC},
    {"C2", "B2", "DATOSC2", 25, catalogue::kColumnsC2, catalogue::kTextC},
    {"B ", "C ", "DATOSB", 33, catalogue::kColumnsB, catalogue::kTextB},
    {"D1", "E1", "DATOSD", 31, catalogue::kColumnsD, catalogue::kTextD},
    {"D2", "E2", "DATOSD", 31, catalogue::kColumnsD, catalogue::kTextD},
    {"D4", "E4", "DATOSD", 31, catalogue::kColumnsD4, catalogue::kTextD4},
    {"D5", "E5", "DATOSD", 31, catalogue::kColumnsD5, catalogue::kTextD5},
    {"D6", "E6", "DATOSD6", 35, catalogue::kColumnsD6, catalogue::kTextD6},
    {"E2", "F1", "DATOSE", 13, catalogue::kColumnsE2, catalogue::kTextE},
    {"E3", "F2", "DATOSE", 13, catalogue::kColumnsE3, catalogue::kTextE},
    {"E4", "F3", "DATOSE", 13, catalogue::kColumnsE4, catalogue::kTextE4},
    {"E5", "F4", "DATOSE", 13, catalogue::kColumnsE5, catalogue::kTextE},
    {"F2", "G1", "DATOSH", 30, catalogue::kColumnsF2, catalogue::kTextF},
    {"F3", "G2", "DATOSH", 30, catalogue::kColumnsF3, catalogue::kTextF3},
    {"F4", "G3", "DATOSH", 30, catalogue::kColumnsF4, catalogue::kTextF},
    {"F5", "G4", "DATOSH", 30, catalogue::kColumnsF5, catalogue::kTextF},
    {"J1", "I1", "DATOSJ1", 35, catalogue::kColumnsJ1, catalogue::kTextJ},
    {"J2", "I2", "DATOSJ2", 5, catalogue::kColumnsJ2, catalogue::kTextJ},
    {"J3", "I3", "DATOSJ2", 5, catalogue::kColumnsJ3, catalogue::kTextJ},
    {"J4", "I4", "DATOSJ4", 18, catalogue::kColumnsJ4, catalogue::kTextJ4},
    {"M4", "M4", "DATOSM4", 70, catalogue::kColumnsM4, catalogue::kTextM4},
    {"M5", "M5", "DATOSM5", 30, catalogue::kColumnsM5, catalogue::kTextM5},
    {"OD", "OD", "DATOSOD", 30, catalogue::kColumnsOD, catalogue::kTextOD},
    {"DC", "DC", "DATOSOD", 30, catalogue::kColumnsDC, catalogue::kTextDC},
    {"DA", "DA", "DATOSOD", 30, catalogue::kColumnsDA, catalogue::kTextDA},
};

// The section of stored code `code` (APARTADO), or nullptr.
constexpr const SectionDecl* FindSection(std::string_view code) {
  // A linear, first-match scan over the 26 rows. Being constexpr, it can run at compile time on a
  // literal code.
  for (const SectionDecl& s : kSections) {
    // An exact comparison: "A" without its space finds nothing. Codes and form codes overlap: "E2"
    // here finds section E2, while SectionForFormCode("E2") gives D2, so the two lookups are not
    // interchangeable.
    if (s.code == code) return &s;
  }
  // An unknown code gives nullptr, which callers must check.
  return nullptr;
}

// The section that menu form code `form_code` opens, or nullptr.
constexpr const SectionDecl* SectionForFormCode(std::string_view form_code) {
  for (const SectionDecl& s : kSections) {
    // Form code "C " opens B, and "B1" and "B2" open C1 and C2. The first match wins, though no
    // two rows share a form code.
    if (s.form_code == form_code) return &s;
  }
  return nullptr;
}

// The declaration of column `k` of `section` (the run that holds it), or
// nullptr when the section does not name it.
constexpr const ColumnDecl* FindColumn(const SectionDecl& section, int k) {
  // Scans only the declared runs and does not check k against section.columns, so k = 0, a
  // negative k, or a k past the last run all give nullptr.
  for (const ColumnDecl& c : section.named) {
    // Worked: FindColumn(F5, 6) matches neither 1..5 nor 7..17 and gives nullptr; FindColumn(DC,
    // 5) returns the 1..30 run.
    if (c.first <= k && k <= c.last) return &c;
  }
  return nullptr;
}

}  // namespace libratex::tax
