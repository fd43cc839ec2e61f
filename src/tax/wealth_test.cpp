#include "tax/wealth.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tax/snapshot_fixture.h"

namespace libratex::tax {
namespace {

using testing::FamilyBuilder;

// A wealth item of declarant `d` (0: the couple's shared items).  A text
// with "H" at position 2 marks the habitual dwelling in key "A ".
ElementRecord Item(int d, const char* key, double value, std::string text = "  PISO") {
  ElementRecord e;
  e.DECLANUM = d;
  e.CLAVE = key;
  e.TEXTO = std::move(text);
  e.VALOR = value;
  return e;
}

const std::string kDwelling = " HVIVIENDA HABITUAL";

// Sets numeric fields on the LISTA17 record of declarant `d`.
void Set(FamilySnapshot& f, int d, std::initializer_list<std::pair<const char*, double>> fields) {
  for (const auto& [name, value] : fields) f.MutableDeclarant(d)->SetNumber(name, value);
}

// One declarant in `region` with the given items.
FamilySnapshot Single(int region, std::vector<ElementRecord> items, char dis = ' ') {
  FamilyBuilder b;
  b.Person(1, dis, region);
  for (ElementRecord& e : items) b.Raw(std::move(e));
  return b.Build();
}

TEST(WealthAccumulation, KeysSlotsFlagsAndTheSharedHalf) {
  FamilyBuilder b;
  b.Couple().Person(1, ' ', 8).Person(2, ' ', 8);
  // Shared: 700000.01 / 2 = 350000.005, rounded away from zero.
  b.Raw(Item(0, "A ", 700000.01, kDwelling));
  b.Raw(Item(0, "DE", 20000.00));
  b.Raw(Item(1, "A ", 10000.00));
  b.Raw(Item(1, "C1", 100.10));
  b.Raw(Item(1, "C1", 200.20));
  b.Raw(Item(1, "C3", 5000.00));    // counts for the obligation only
  b.Raw(Item(1, "F5", 7000.00));    // likewise
  b.Raw(Item(1, "F6", 9000.00));    // likewise
  b.Raw(Item(1, "BA", 123.00));     // not a wealth key
  b.Raw(Item(1, "  ", 456.00));     // blank key
  b.Raw(Item(1, "C", 789.00));      // one character: "C " is no key
  b.Raw(Item(2, "O ", 555555.55));  // the other spouse's
  // An income element linked to a wealth item counts by its key ...
  ElementRecord linked = Item(1, "D ", 1234.56);
  linked.APARTADO = "C1";
  linked.ELEMENTO = 7;
  b.Raw(linked);
  // ... an income element without one adds nothing.
  b.Element(1, "C1", {{8, 900.00}});
  FamilySnapshot f = b.Build();
  ASSERT_EQ(f.MMENUDECLA, "012");

  Liquidation liq;
  liq.A_LIQUIPAT[2] = 99;  // left from an earlier declarant: cleared
  liq.A_PAGINAPA[7] = 1;
  WealthValues v;
  ASSERT_TRUE(F_REDCALPA(f, "1", ' ', liq, v));

  const auto& L = liq.A_LIQUIPAT;
  // 350000.01 + 10000 less the exempt dwelling 300000.
  EXPECT_DOUBLE_EQ(v.dwelling_exempt, 300000.00);
  EXPECT_DOUBLE_EQ(L[1], 60000.01);
  EXPECT_DOUBLE_EQ(L[2], 0);
  EXPECT_DOUBLE_EQ(L[3], 300.30);
  EXPECT_DOUBLE_EQ(L[5], 5000.00);
  EXPECT_DOUBLE_EQ(L[13], 7000.00);
  EXPECT_DOUBLE_EQ(L[22], 0);
  EXPECT_DOUBLE_EQ(L[23], 10000.00);
  EXPECT_DOUBLE_EQ(L[24], 9000.00);
  for (int k = 1; k <= 24; ++k) {
    const bool present = k == 1 || k == 3 || k == 5 || k == 6 || k == 13 || k == 23 || k == 24;
    EXPECT_EQ(liq.A_CLAVE[k], present ? 1 : 0) << "key slot " << k;
  }
  // Pages 1, 9, 10 always; 2 (key 1), 3 (keys 3, 5), 4 (key 6), 6 (keys
  // 13, 24), 8 (key 23); the stale page 7 is gone.
  for (int p = 1; p <= 10; ++p) {
    const bool set = p != 5 && p != 7;
    EXPECT_EQ(liq.A_PAGINAPA[p], set ? 1 : 0) << "page " << p;
  }
  EXPECT_DOUBLE_EQ(L[6], 1234.56);
  // 60000.01 + 300.30 + 1234.56 (C3 and F5 left out).
  EXPECT_DOUBLE_EQ(v.MTOTBIE, 61534.87);
  EXPECT_DOUBLE_EQ(v.MBASIMP, 51534.87);
  // Region 8 has no minimum of its own.
  EXPECT_DOUBLE_EQ(v.MDEDGEN, 700000);
  EXPECT_DOUBLE_EQ(v.MBASLIQ, 0);
  EXPECT_DOUBLE_EQ(v.MCUOINT, 0);
  EXPECT_EQ(v.MOBLDEC, '-');

  // The other spouse gets the other half of the shared items and his own.
  ASSERT_TRUE(F_REDCALPA(f, "2", ' ', liq, v));
  EXPECT_DOUBLE_EQ(L[1], 50000.01);
  EXPECT_DOUBLE_EQ(L[3], 0);
  EXPECT_DOUBLE_EQ(L[22], 555555.55);
  EXPECT_DOUBLE_EQ(L[23], 10000.00);
  EXPECT_EQ(liq.A_CLAVE[3], 0);
  EXPECT_EQ(liq.A_CLAVE[6], 0);
}

// The obligation asks for more than 2000000 of assets, counting the exempt
// dwelling, C3, F5 and F6 back in; debts do not lower it.
TEST(WealthAccumulation, ObligationByAssets) {
  struct Case {
    const char* what;
    std::vector<ElementRecord> items;
    char obliged;
  } cases[] = {
      {"2000000 exactly", {Item(1, "B ", 2000000.00)}, '-'},
      {"a cent more", {Item(1, "B ", 2000000.01)}, '+'},
      {"debts do not count", {Item(1, "B ", 2000000.01), Item(1, "DE", 1000000.00)}, '+'},
      // 100000 in slot 1 + 1600000.01, and the exempt 300000 back.
      {"dwelling of 400000 counted back",
       {Item(1, "A ", 400000.00, kDwelling), Item(1, "B ", 1600000.01)},
       '+'},
      {"dwelling of 400000, two million in all",
       {Item(1, "A ", 400000.00, kDwelling), Item(1, "B ", 1600000.00)},
       '-'},
      {"exempt keys counted",
       {Item(1, "C3", 1000000.00), Item(1, "F5", 500000.00), Item(1, "F6", 500000.01)},
       '+'},
  };
  for (Case& c : cases) {
    // Region 12: whatever the quota, the bonus takes it all away, so only
    // the assets can oblige.
    FamilySnapshot f = Single(12, c.items);
    Liquidation liq;
    WealthValues v;
    F_REDCALPA(f, "1", ' ', liq, v);
    F_PATINGRE(f, 1, ' ', {'I', 0, 0, 0, 0}, v);
    EXPECT_EQ(v.MOBLDEC, c.obliged) << c.what;
    EXPECT_DOUBLE_EQ(v.MCUOING, 0) << c.what;
  }
}

TEST(WealthAccumulation, DwellingExemptionCap) {
  struct Case {
    double dwelling, other_a, exempt, slot1;
  } cases[] = {
      {250000, 0, 250000, 0},
      {300000, 0, 300000, 0},
      {400000, 0, 300000, 100000},
      // Only items marked "H" count; the others of key "A " stay whole.
      {200000, 150000, 200000, 150000},
  };
  for (const Case& c : cases) {
    FamilySnapshot f =
        Single(8, {Item(1, "A ", c.dwelling, kDwelling), Item(1, "A ", c.other_a, "HA")});
    Liquidation liq;
    WealthValues v;
    F_REDCALPA(f, "1", ' ', liq, v);
    EXPECT_DOUBLE_EQ(v.dwelling_exempt, c.exempt) << c.dwelling;
    EXPECT_DOUBLE_EQ(liq.A_LIQUIPAT[1], c.slot1) << c.dwelling;
  }
}

TEST(WealthBases, ExemptMinimum) {
  struct Case {
    int region;
    char disability;
    char declaext;
    double minimum;
  } cases[] = {
      {8, ' ', ' ', 700000},
      {2, ' ', ' ', 400000},
      {9, '3', ' ', 500000},
      {10, ' ', ' ', 500000},
      {10, '1', ' ', 600000},
      {10, '2', ' ', 600000},
      {10, '3', ' ', 800000},
      {17, ' ', ' ', 600000},
      {17, '2', ' ', 600000},
      {17, '3', ' ', 1000000},
      // A liability on the assets in Spain only takes the state minimum.
      {9, ' ', '+', 700000},
      {2, ' ', '1', 700000},
      {17, '3', '3', 700000},
      {17, '3', '2', 1000000},
      // Codes outside 1..17 are no wealth region.
      {20, ' ', ' ', 700000},
  };
  for (const Case& c : cases) {
    FamilySnapshot f = Single(c.region, {Item(1, "B ", 1000.00)}, c.disability);
    Liquidation liq;
    WealthValues v;
    F_REDCALPA(f, "1", c.declaext, liq, v);
    EXPECT_DOUBLE_EQ(v.MDEDGEN, c.minimum)
        << c.region << " '" << c.disability << "' '" << c.declaext << "'";
  }
}

// Whole computations of one declarant, figures worked by hand.
struct WholeCase {
  const char* what;
  std::function<FamilySnapshot()> family;
  int declarant;
  char declaext;
  WealthIncomeFigures income;
  double MBASIMP, MBASLIQ, MCUOINT, MDEDEFE, MCUOBONIF, MCUOING;
  char MOBLDEC;
};

TEST(WealthQuota, WholeComputations) {
  const WholeCase cases[] = {
      // 3000000 in Madrid: 2300000 liquidable, 8523.36 + 963000.49 x 1.3 %
      // = 21042.37; limit 120000 not reached (80000 + 21042.37); the whole
      // quota is bonified.
      {"Madrid, 100 % bonus",
       [] { return Single(12, {Item(1, "B ", 3000000.00)}); },
       1,
       ' ',
       {'I', 200000, 80000, 0, 0},
       3000000,
       2300000,
       21042.37,
       0,
       21042.37,
       0,
       '+'},
      // Catalonia: a 500000 dwelling (300000 exempt) + 1640000 - 50000 of
      // debts = 1790000; minimum 500000; 2632.21 + 621500.25 x 0.945 % =
      // 8505.39.  Limit 10000 x 60 % = 6000 against 1500 + 8505.39: excess
      // 4005.39, below 80 % of the quota (6804.31): 4500.00 to pay.
      {"Catalonia, exempt minimum, scale and limit",
       [] {
         return Single(9, {Item(1, "A ", 500000.00, kDwelling), Item(1, "C2", 1640000.00),
                           Item(1, "DE", 50000.00)});
       },
       1,
       ' ',
       {'I', 10000, 1500, 0, 0},
       1790000,
       1290000,
       8505.39,
       4005.39,
       0,
       4500.00,
       '+'},
      // 1000000 in region 8: 300000 liquidable, quota 732.87.  No income at
      // all: the limit is 0, the excess the whole 732.87, but the reduction
      // stops at 80 %: 586.296 -> 586.30; 146.57 to pay obliges.
      {"limit binding, 20 % floor",
       [] { return Single(8, {Item(1, "C1", 1000000.00)}); },
       1,
       ' ',
       {'I', 0, 0, 0, 0},
       1000000,
       300000,
       732.87,
       586.30,
       0,
       146.57,
       '+'},
      // The same with unfinished income returns: no reduction.
      {"income returns not finished",
       [] { return Single(8, {Item(1, "C1", 1000000.00)}); },
       1,
       ' ',
       {' ', 0, 0, 0, 0},
       1000000,
       300000,
       732.87,
       0,
       0,
       732.87,
       '+'},
      // Quota on productive assets (300000 - 100000) x 732.87 / 300000 =
      // 488.58; S = 3000 - 500 + 488.58 = 2988.58; limit (4000 + 1000 - 500)
      // x 60 % = 2700; excess 288.58 -> 444.29 to pay.
      {"limit with the adjusting amounts",
       [] {
         FamilySnapshot f = Single(8, {Item(1, "C1", 1000000.00)});
         Set(f, 1,
             {{"BASENO", 100000}, {"CUOAHORRO", 500}, {"PATDIVIR", 1000}, {"BASAHORRO", 500}});
         return f;
       },
       1,
       ' ',
       {'S', 4000, 3000, 0, 0},
       1000000,
       300000,
       732.87,
       288.58,
       0,
       444.29,
       '+'},
      // Limit exactly equal to S: 1221.45 x 60 % = 732.87 = 0 + 732.87.
      {"limit equal to the sum",
       [] { return Single(8, {Item(1, "C1", 1000000.00)}); },
       1,
       ' ',
       {'0', 1221.45, 0, 0, 0},
       1000000,
       300000,
       732.87,
       0,
       0,
       732.87,
       '+'},
      // Average rate 732.87 x 100 / 300000 = 0.24429 -> 0.24; abroad
      // min(500, 50000 x 0.24 %) = 120; Ceuta 100000 x 732.87 / 300000 =
      // 244.29, x 75 % = 183.2175 -> 183.22; 732.87 - 120 - 183.22.
      {"tax paid abroad and Ceuta",
       [] {
         FamilySnapshot f = Single(8, {Item(1, "C1", 1000000.00)});
         Set(f, 1, {{"CUOTAEXT", 500}, {"BASEEXT", 50000}, {"BASECEU", 100000}});
         return f;
       },
       1,
       ' ',
       {'I', 100000, 0, 0, 0},
       1000000,
       300000,
       732.87,
       0,
       0,
       429.65,
       '+'},
      // Ceuta's 75 % is capped at 75 % of the quota after the limit:
      // 146.57 x 75 % = 109.9275 -> 109.93; 146.57 - 109.93 = 36.64.
      {"Ceuta capped after the limit",
       [] {
         FamilySnapshot f = Single(8, {Item(1, "C1", 1000000.00)});
         Set(f, 1, {{"BASECEU", 300000}});
         return f;
       },
       1,
       ' ',
       {'I', 0, 0, 0, 0},
       1000000,
       300000,
       732.87,
       586.30,
       0,
       36.64,
       '+'},
      // Assets abroad of 100000 raise the base to 400000: 835.63 + 65747.12
      // x 0.5 % = 1164.37; 1164.37 / 400000 x 10000 = 29.109 -> 29;
      // 300000 x 29 / 10000 = 870.00.
      {"assets abroad raise the rate",
       [] {
         FamilySnapshot f = Single(8, {Item(1, "C1", 1000000.00)});
         Set(f, 1, {{"BIENEXTR", 100000}});
         return f;
       },
       1,
       ' ',
       {'I', 100000, 0, 0, 0},
       1000000,
       300000,
       870.00,
       0,
       0,
       870.00,
       '+'},
      // 100000 + 28200 abroad: 128200 x 0.2 % = 256.40, exactly 20 ten-
      // thousandths of the base, although 256.40 / 128200 x 10000 comes out
      // a hair below 20 in binary: 100000 x 20 / 10000 = 200.00.
      {"average rate of a whole number of ten-thousandths",
       [] {
         FamilySnapshot f = Single(8, {Item(1, "C1", 800000.00)});
         Set(f, 1, {{"BIENEXTR", 28200}});
         return f;
       },
       1,
       ' ',
       {'I', 100000, 0, 0, 0},
       800000,
       100000,
       200.00,
       0,
       0,
       200.00,
       '+'},
      // Valencia: 1000000 - 600000 = 400000; 1036.18 + 65747.12 x 0.62 % =
      // 1443.81; all of it bonified assets: 1443.81 x 99.99 % = 1443.665619
      // -> 1443.67; 0.14 to pay still obliges.
      {"Valencia, 99.99 % on the whole base",
       [] {
         FamilySnapshot f = Single(17, {Item(1, "C1", 1000000.00)});
         Set(f, 1, {{"BIENVAL", 1000000}});
         return f;
       },
       1,
       ' ',
       {'I', 100000, 30000, 0, 0},
       1000000,
       400000,
       1443.81,
       0,
       1443.67,
       0.14,
       '+'},
      // Half the base bonified: 721.905 -> 721.91 x 99.99 % = 721.837809
      // -> 721.84; 1443.81 - 721.84.
      {"Valencia, half the base",
       [] {
         FamilySnapshot f = Single(17, {Item(1, "C1", 1000000.00)});
         Set(f, 1, {{"BIENVAL", 500000}});
         return f;
       },
       1,
       ' ',
       {'I', 100000, 30000, 0, 0},
       1000000,
       400000,
       1443.81,
       0,
       721.84,
       721.97,
       '+'},
      // Bonified assets beyond the base are capped at the whole quota.
      {"Valencia, more bonified than the base",
       [] {
         FamilySnapshot f = Single(17, {Item(1, "C1", 1000000.00)});
         Set(f, 1, {{"BIENVAL", 3000000}});
         return f;
       },
       1,
       ' ',
       {'I', 100000, 30000, 0, 0},
       1000000,
       400000,
       1443.81,
       0,
       1443.67,
       0.14,
       '+'},
      // Asturias: 1000000 - 700000 = 300000; 367.68 + 132870.55 x 0.33 % =
      // 806.15; 99 % of the share of 600000 in 1000000: 483.69 x 99 % =
      // 478.8531 -> 478.85; 806.15 - 478.85.
      {"Asturias, 99 % on a share",
       [] {
         FamilySnapshot f = Single(3, {Item(1, "C1", 1000000.00)});
         Set(f, 1, {{"BIENCAT", 600000}, {"BIENVAL", 1000000}});
         return f;
       },
       1,
       ' ',
       {'I', 100000, 0, 0, 0},
       1000000,
       300000,
       806.15,
       0,
       478.85,
       327.30,
       '+'},
      // A liability in Spain only, in Catalonia: minimum 700000, the
      // Catalan scale (350.97 + 132870.55 x 0.315 % = 769.51), no limit
      // although there is no income, no bonus although all is bonified.
      {"real liability in Catalonia",
       [] {
         FamilySnapshot f = Single(9, {Item(1, "C1", 1000000.00)});
         Set(f, 1, {{"BIENCAT", 1000000}});
         return f;
       },
       1,
       '1',
       {'I', 0, 0, 0, 0},
       1000000,
       300000,
       769.51,
       0,
       0,
       769.51,
       '+'},
      // Madrid below the asset test: 2506.86 + 131500.25 x 0.9 % = 3690.36,
      // all bonified, not obliged.
      {"Madrid under two million",
       [] { return Single(12, {Item(1, "B ", 1500000.00)}); },
       1,
       ' ',
       {'I', 100000, 0, 0, 0},
       1500000,
       800000,
       3690.36,
       0,
       3690.36,
       0,
       '-'},
      // Debts above the assets: the bases stay at 0 and nothing is due.
      {"debts above the assets",
       [] {
         return Single(17, {Item(1, "B ", 100000.00), Item(1, "DE", 250000.00)});
       },
       1,
       ' ',
       {'I', 0, 0, 0, 0},
       -150000,
       0,
       0,
       0,
       0,
       0,
       '-'},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.what);
    FamilySnapshot f = c.family();
    Liquidation liq;
    WealthValues v;
    ASSERT_TRUE(F_REDCALPA(f, std::to_string(c.declarant), c.declaext, liq, v));
    ASSERT_TRUE(F_PATINGRE(f, c.declarant, c.declaext, c.income, v));
    EXPECT_DOUBLE_EQ(v.MBASIMP, c.MBASIMP);
    EXPECT_DOUBLE_EQ(v.MBASLIQ, c.MBASLIQ);
    EXPECT_DOUBLE_EQ(v.MCUOINT, c.MCUOINT);
    EXPECT_DOUBLE_EQ(v.MDEDEFE, c.MDEDEFE);
    EXPECT_DOUBLE_EQ(v.MCUOBONIF, c.MCUOBONIF);
    EXPECT_DOUBLE_EQ(v.MCUOING, c.MCUOING);
    EXPECT_EQ(v.MOBLDEC, c.MOBLDEC);
  }
}

// The joint income return: the limit is the family's, on the sums of both
// spouses' wealth bases and quotas, and the reduction is shared out in
// proportion to each quota.  Each spouse: 1000000 in region 8, 300000
// liquidable, 732.87; the family 600000 and 1465.74.
TEST(WealthQuota, JointIncomeReturnSharesTheReduction) {
  struct Case {
    const char* what;
    double baseno_of_2;
    double MSUMCUO, MDEDEXC, MDEDEFE, MCUOING;
  } cases[] = {
      // P = 1465.74; S = 1000 + 1465.74 = 2465.74; limit 2000 x 60 % = 1200;
      // excess 1265.74 capped at 80 % of 1465.74 (1172.59); the spouse's
      // part 1172.59 x 732.87 / 1465.74 = 586.295 -> 586.30.
      {"80 % of the family quota", 0, 2465.74, 1265.74, 586.30, 146.57},
      // The other spouse's unproductive 300000 lowers the family's P:
      // (600000 - 300000) x 1465.74 / 600000 = 732.87; excess 532.87; the
      // spouse's part 266.435 -> 266.44.
      {"unproductive base summed over the family", 300000, 1732.87, 532.87, 266.44, 466.43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FamilyBuilder b;
    b.Couple().Person(1, ' ', 8).Person(2, ' ', 8);
    b.Raw(Item(1, "C1", 1000000.00)).Raw(Item(2, "C1", 1000000.00));
    FamilySnapshot f = b.Build();
    Set(f, 2, {{"BASENO", c.baseno_of_2}});
    Liquidation liq;
    WealthValues v;
    ASSERT_TRUE(F_REDCALPA(f, "1", ' ', liq, v));
    ASSERT_DOUBLE_EQ(v.MCUOINT, 732.87);
    F_PATINGRE(f, 1, ' ', {'C', 2000, 1000, 600000, 1465.74}, v);
    EXPECT_DOUBLE_EQ(v.MSUMCUO, c.MSUMCUO);
    EXPECT_DOUBLE_EQ(v.MLIMIRP, 1200);
    EXPECT_DOUBLE_EQ(v.MDEDLIM, 1172.59);
    EXPECT_DOUBLE_EQ(v.MDEDEXC, c.MDEDEXC);
    EXPECT_DOUBLE_EQ(v.MDEDEFE, c.MDEDEFE);
    EXPECT_DOUBLE_EQ(v.MCUOING, c.MCUOING);
    EXPECT_EQ(v.MOBLDEC, '+');
  }
}

// F_PATINGRE computes from what it is given and nothing left from an
// earlier declarant: run twice on different values, it gives each answer.
TEST(WealthQuota, ValuesOfAnEarlierRunDoNotLeakIn) {
  FamilySnapshot rich = Single(8, {Item(1, "C1", 1000000.00)});
  Set(rich, 1, {{"CUOTAEXT", 500}, {"BASEEXT", 50000}});
  FamilySnapshot plain = Single(8, {Item(1, "C1", 1000000.00)});
  Liquidation liq;
  WealthValues v;
  F_REDCALPA(rich, "1", ' ', liq, v);
  F_PATINGRE(rich, 1, ' ', {'I', 0, 0, 0, 0}, v);
  EXPECT_DOUBLE_EQ(v.MDEDEXT, 120);
  F_REDCALPA(plain, "1", ' ', liq, v);
  EXPECT_EQ(v.MOBLDEC, '-');
  F_PATINGRE(plain, 1, ' ', {'I', 100000, 0, 0, 0}, v);
  EXPECT_DOUBLE_EQ(v.MDEDEXT, 0);
  EXPECT_DOUBLE_EQ(v.MDEDEFE, 0);
  EXPECT_DOUBLE_EQ(v.MCUOING, 732.87);
}

}  // namespace
}  // namespace libratex::tax
