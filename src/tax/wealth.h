// The wealth tax of one declarant (form 714): the assets added up by wealth
// key, the bases, the region's scale and the obligation to declare
// (F_REDCALPA), then the quota to pay after the joint limit with the income
// tax, the deductions and the regional bonuses (F_PATINGRE).
//
// Pure like the income-tax engine: reads a family snapshot and the figures
// its caller hands in, and writes only the vectors and values given to it.
// There is no joint wealth return; a couple's shared items count half in
// each spouse's computation.
#pragma once

#include <string_view>

#include "tax/params.h"
#include "tax/scales.h"
#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::tax {

// Values the wealth computation leaves, under the names the review pages
// and the finishing use.
struct WealthValues {
  // F_REDCALPA.
  double MTOTBIE = 0;          // total of the assets
  double dwelling_exempt = 0;  // exempt part of the habitual dwelling
  double MBASIMP = 0;          // taxable base
  double MDEDGEN = 0;          // exempt minimum
  double MBASLIQ = 0;          // liquidable base
  double MCUOINT = 0;          // full quota
  double MBIENEXTR = 0;        // assets abroad (raise the rate, not the base)
  int MCATALAN = 0;            // region of the scales and bonuses (1..17, else 0)
  char disability = ' ';       // the declarant's DECLADIS
  char MOBLDEC = '-';          // '+' obliged to file the wealth return
  BracketHit scale_line;       // the bracket the scale reached, for the review page

  // F_PATINGRE.
  double MTIPMED = 0;    // average rate, percent
  double MDEDEXT = 0;    // deduction for tax paid abroad
  double MDEDCEU = 0;    // deduction for Ceuta and Melilla
  double MLIMIRP = 0;    // joint limit with the income tax
  double MSUMCUO = 0;    // income quota plus wealth quota on productive assets
  double MDEDEXC = 0;    // excess over the limit
  double MDEDLIM = 0;    // most the limit may take away (80 %)
  double MDEDEFE = 0;    // reduction applied
  double MCUOEFE = 0;    // quota after the limit
  double MCUOMIN = 0;    // quota before the regional bonus
  double MCUOBONIF = 0;  // regional bonus
  double MCUOING = 0;    // quota to pay
};

// True when the wealth-tax liability `MDECLAEXT` (the family record's
// DECLAEXT) is on the assets in Spain only: "+", "1" or "3".
bool IsRealWealthLiability(char MDECLAEXT);

// F_REDCALPA: clears A_LIQUIPAT, A_CLAVE and A_PAGINAPA of `liq`, adds up
// the wealth items of `declarants` (the digits of one declarant, the
// couple's shared items at half weight for a spouse) by key and computes
// the bases, the full quota and the obligation into `out`, which it resets
// first.  Items with a blank key or a key outside the list add nothing.
// Always returns true.
bool F_REDCALPA(const FamilySnapshot& family, std::string_view declarants, char MDECLAEXT,
                Liquidation& liq, WealthValues& out, const TaxYearParams& params = kParams2017);

// The income-tax figures the joint limit reads, handed in by the caller
// from the income computation of the same run, never from stored fields.
struct WealthIncomeFigures {
  // The family's income-tax choice (ELEDECLAR): "C" joint; " " the income
  // returns are not finished, so the limit takes nothing away.
  char ELEDECLAR = ' ';
  // Taxable bases (PATGENER) and full quota (PATCUOTR) of the declarant's
  // own income return, or of the joint return when ELEDECLAR is "C".
  double PATGENER = 0;
  double PATCUOTR = 0;
  // Joint only: the family's liquidable bases and full quotas of this run,
  // the sums of every declarant's MBASLIQ and MCUOINT (BASEPAT, CUOTAPAT).
  double family_BASEPAT = 0;
  double family_CUOTAPAT = 0;
};

// F_PATINGRE: from the values F_REDCALPA left in `v` (MBASLIQ, MCUOINT,
// MBASIMP, MCATALAN; the finishing may reload the first three) and the
// complementary data on the LISTA17 record of `declarant`, computes the
// quota to pay into the F_PATINGRE values of `v` and may raise MOBLDEC.
// Always returns true.
bool F_PATINGRE(const FamilySnapshot& family, int declarant, char MDECLAEXT,
                const WealthIncomeFigures& income, WealthValues& v);

}  // namespace libratex::tax
