// The figures of the 2017 income tax that the engine applies, each with the
// provision that sets it.  "Ley" is Ley 35/2006 of the personal income tax
// as it stood for 2017.  A figure that changes with the year changes here
// and nowhere else.  The tax scales, being tables, are in scales.cpp.
#pragma once

namespace libratex::tax::law {

// ---------------------------------------------------------------------------
// Work income.
// ---------------------------------------------------------------------------
// Ley art. 19.2.f: other deductible expenses of work income, a fixed amount.
inline constexpr double kOtherWorkExpenses = 2000;
// Ley art. 19.2.f: increase for unemployed workers who move for a job, at
// most another 2000.
inline constexpr double kMobilityIncreaseCap = 2000;
// Ley art. 19.2.f: increase for active workers with disability, and the
// higher one for those who need help or whose disability reaches 65 %.
inline constexpr double kDisabledWorkerIncrease = 3500;
inline constexpr double kDisabledWorkerIncreaseHigh = 7750;
// Ley art. 19.2.d with its regulation (Real Decreto 439/2007 art. 10):
// dues of compulsory professional associations, deductible up to 500.
inline constexpr double kProfessionalDuesCap = 500;
// Ley art. 19.2.e: legal defence costs against the employer, up to 300.
inline constexpr double kLegalDefenceCap = 300;

// Ley art. 20: reducción por obtención de rendimientos del trabajo.  3700 up
// to a net of 11250, less 1.15625 for each euro above it, nothing above
// 14450 or when the other income passes 6500.
inline constexpr double kWorkReductionMax = 3700;
inline constexpr double kWorkReductionFullUpTo = 11250;
inline constexpr double kWorkReductionNoneAbove = 14450;
inline constexpr double kWorkReductionSlope = 1.15625;
inline constexpr double kWorkReductionOtherIncomeLimit = 6500;

// ---------------------------------------------------------------------------
// Obligation to declare (Ley art. 96).
// ---------------------------------------------------------------------------
// Art. 96.2.a: work income up to 22000 from one payer needs no return.
inline constexpr double kWorkLimitOnePayer = 22000;
// Art. 96.3: 12000 when the second and later payers pass 1500, or the income
// includes compensatory pensions or maintenance.
inline constexpr double kWorkLimitSeveralPayers = 12000;
inline constexpr double kSecondPayersLimit = 1500;
// Art. 96.2.b: capital income and gains subject to withholding, up to 1600.
inline constexpr double kCapitalAndGainsLimit = 1600;
// Art. 96.2.c: imputed real-estate income, unwithheld treasury bills and
// public housing aids, up to 1000.
inline constexpr double kImputedLimit = 1000;
// Art. 96.2, last paragraph: income of every kind up to 1000 together, with
// losses below 500, never needs a return.
inline constexpr double kSmallIncomeLimit = 1000;
inline constexpr double kSmallLossLimit = 500;

// ---------------------------------------------------------------------------
// Integration and offsetting (Ley arts. 48 and 49).
// ---------------------------------------------------------------------------
// Art. 48.b: a negative balance of general-base gains may take up to 25 % of
// the positive balance of the general-base income.
inline constexpr double kGeneralOffsetShare = 0.25;
// Art. 49.1 with its transitional scale for 2015-2017: the savings-base
// balances of income and of gains may offset each other up to 20 % in 2017.
inline constexpr double kSavingsOffsetShare = 0.20;

// ---------------------------------------------------------------------------
// Reductions of the general base (Ley arts. 51 to 55, DA 11).
// ---------------------------------------------------------------------------
// Art. 52.1: contributions to welfare systems, at most 8000 ...
inline constexpr double kPlanGeneralCap = 8000;
// ... and at most 30 % of the net work and activity income.
inline constexpr double kPlanIncomeShare = 0.30;
// Art. 51.5: collective dependency insurance paid by the employer, 5000.
inline constexpr double kDependencyCap = 5000;
// Art. 51.7: contributions to the spouse's systems, 2500.
inline constexpr double kSpousePlanCap = 2500;
// Art. 53.1: systems of persons with disability, 24250 together; 10000 for
// the contributions of each relative.
inline constexpr double kDisabledPlansCap = 24250;
inline constexpr double kRelativesDisabledCap = 10000;
// Art. 54.1: contributions to the protected assets of the disabled, 10000.
inline constexpr double kProtectedAssetsCap = 10000;
// DA 11.ª: mutual funds of professional sportsmen, 24250.
inline constexpr double kSportsmenCap = 24250;

// ---------------------------------------------------------------------------
// Personal and family minimum (Ley arts. 56 to 61).
// ---------------------------------------------------------------------------
// Art. 57: taxpayer's minimum, raised at 65 and again at 75.
inline constexpr double kPersonalMinimum = 5550;
inline constexpr double kPersonalIncrease65 = 1150;
inline constexpr double kPersonalIncrease75 = 1400;
inline constexpr int kAge65 = 65;
inline constexpr int kAge75 = 75;
// Art. 58.1: descendants under 25 (or disabled) living with the taxpayer,
// by birth order: first, second, third, fourth and later.
inline constexpr double kDescendantMinimum[] = {2400, 2700, 4000, 4500};
inline constexpr int kDescendantAgeLimit = 25;
// Art. 58.3: a descendant who died in the year counts the first amount.
inline constexpr double kDeceasedDescendantMinimum = 2400;
// Art. 58.2: increase for each descendant under three.
inline constexpr double kUnderThreeIncrease = 2800;
inline constexpr int kUnderThreeAge = 3;
// Art. 58.1 and 59.1: a descendant or ascendant with own income above 8000
// gives no minimum.
inline constexpr double kDependantIncomeLimit = 8000;
// Art. 59: ascendants over 65 (or disabled), raised at 75.
inline constexpr double kAscendantMinimum = 1150;
inline constexpr double kAscendantIncrease75 = 1400;
// Art. 60: disability of 33 %, of 65 %, and the assistance expenses.
inline constexpr double kDisabilityMinimum = 3000;
inline constexpr double kDisabilitySevereMinimum = 9000;
inline constexpr double kAssistanceMinimum = 3000;
// Art. 61.3.ª: a dependant who files a return with income above 1800 gives
// no minimum.
inline constexpr double kDependantReturnLimit = 1800;

// Balearic Islands (its consolidated tax law, Decreto Legislativo 1/2014): the personal
// and disability minimums 10 % higher.
inline constexpr double kPersonalMinimumBalearic = 6105;
inline constexpr double kPersonalIncrease65Balearic = 1265;
inline constexpr double kPersonalIncrease75Balearic = 1540;
inline constexpr double kDisabilityMinimumBalearic = 3300;
inline constexpr double kDisabilitySevereMinimumBalearic = 9900;
inline constexpr double kAssistanceMinimumBalearic = 3300;
// The Balearic Islands and Madrid raise the third and later descendants by
// 10 % (each by its own law for the year).
inline constexpr double kDescendantMinimumRaised[] = {2400, 2700, 4400, 4950};

// ---------------------------------------------------------------------------
// Joint taxation, annuities, quotas.
// ---------------------------------------------------------------------------
// Art. 84.2.3.º: reduction of the base in the joint return of a couple ...
inline constexpr double kJointReductionCouple = 3400;
// ... and art. 84.2.4.º: of a parent alone with the children.
inline constexpr double kJointReductionSingleParent = 2150;
// Arts. 64 and 75: annuities for children taxed apart raise the minimum on
// which the scale is applied by 1980.
inline constexpr double kAnnuitiesMinimumIncrease = 1980;
// Art. 67.1 and 77.1: the deductions shared by the state and the region are
// split half and half.
inline constexpr double kStateShareOfDeductions = 0.50;

// Ley 49/2002 art. 19: the raised rates of the part above 150 of donations
// repeated to the same entity, as the two donation bases mark them.
inline constexpr double kRepeatedDonationRate12 = 40;
inline constexpr double kRepeatedDonationRate13 = 35;

// ---------------------------------------------------------------------------
// Deductions from the quota (Ley arts. 68 and 69 and the transitional
// provisions that keep the old ones).
// ---------------------------------------------------------------------------
// DT 15.ª with art. 68.7 as in force on 31-12-2014: rent of the habitual
// dwelling under a contract from before 2015, 10.05 % of at most 9040 when
// the taxable base is at most 17707.20; above it the base shrinks by 1.4125
// for each euro of excess, to nothing at 24107.20.
inline constexpr double kRentRate = 10.05;
inline constexpr double kRentBaseMax = 9040;
inline constexpr double kRentFullUpTo = 17707.20;
inline constexpr double kRentNoneFrom = 24107.20;
inline constexpr double kRentSlope = 1.4125;

// DT 18.ª with art. 68.1 as in force on 31-12-2012: the habitual dwelling
// bought before 2013; works to adapt it for a disabled person at 20 % of at
// most 12080, and the purchase and its other works at 15 % of at most 9040
// together.
inline constexpr double kAdaptationWorksRate = 0.20;
inline constexpr double kAdaptationWorksBaseMax = 12080;
inline constexpr double kDwellingRate = 0.15;
inline constexpr double kDwellingBaseMax = 9040;

// Art. 68.1: investment in new or recent companies, 20 % of at most 50000,
// against the state quota only.
inline constexpr double kNewCompaniesRate = 0.20;
inline constexpr double kNewCompaniesBaseMax = 50000;

// Art. 68.5 with art. 69.1: cultural heritage, 15 % of a base of at most
// 10 % of the liquidable bases.
inline constexpr double kHeritageRate = 0.15;
inline constexpr double kHeritageBaseShare = 0.10;

// Ley 49/2002 art. 19 and Ley art. 68.3: donations.  The first 150 of a
// donation line at its own rate, the rest at the line's lower rate (raised
// for donations repeated to the same entity, above).
inline constexpr double kDonationFirstTier = 150;
inline constexpr double kDonationFirstRate12 = 80;  // percent
inline constexpr double kDonationRestRate12 = 35;
inline constexpr double kDonationFirstRate13 = 75;
inline constexpr double kDonationRestRate13 = 30;
// Art. 69.1: the donations together within 10 % of the liquidable bases; the
// return lets line 12 alone take up to 15 % before the rest is measured
// against the 10 %.
inline constexpr double kDonationsBaseShare = 0.10;
inline constexpr double kDonationLine12BaseShare = 0.15;
// Art. 68.3.b: dues and gifts to political parties, 20 % of at most 600.
inline constexpr double kPoliticalRate = 0.20;
inline constexpr double kPoliticalBaseMax = 600;
// Art. 68.3.a: donations to entities outside Ley 49/2002, 10 %.
inline constexpr double kOtherDonationsRate = 0.10;

// Art. 69.2 with the corporate-tax limits it borrows: the incentives to
// business investment of section M4 within 25 % of the quota left by the
// dwelling, 50 % when the amount of M4 col 70 passes 10 % of it; the
// amounts of section M5 within the return's limits for them, 60 % (90 %
// on the same condition) and 50 % for the last one.
inline constexpr double kInvestmentQuotaShare = 0.25;
inline constexpr double kInvestmentQuotaShareRaised = 0.50;
inline constexpr double kResearchShareForRaise = 0.10;
inline constexpr double kCanaryQuotaShare = 0.60;
inline constexpr double kCanaryQuotaShareRaised = 0.90;
inline constexpr double kCanaryFilmQuotaShare = 0.50;

// The DC deductions the return takes at half the average rate of the full
// quota (cols 6 and 14), and the one capped at 80 % of the quota that falls
// on the income of DC col 15.
inline constexpr double kHalfAverageRateDivisor = 2;
inline constexpr double kAverageRateQuotaShare = 0.8;

}  // namespace libratex::tax::law
