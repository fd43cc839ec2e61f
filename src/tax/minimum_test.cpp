/*
 * Unit tests of ComputeMinimum on hand-built inputs, and of MinimumInputFrom on a small family
 * snapshot. Individual and Joint build a first person born in 1970, so no age increments enter the
 * figures. Child builds a non-filing child, so ownBase stays 0 unless a case sets it. Each
 * expected amount follows from the weights and ranks the code assigns, with the arithmetic in the
 * comments.
 */
#include "tax/minimum.h"

#include <gtest/gtest.h>

namespace libratex::tax {
namespace {

// Born in 1970, so under 65 in the tax year: only the plain personal minimum of 5550.
MinimumInput Individual(char declarant, int region = 7) {
  MinimumInput in;
  in.region = region;
  in.declarant = declarant;
  in.DECLANAC = {1970, 5, 1};
  return in;
}

// CONYUCLA stays blank, which the code reads as a single parent (reduction 2150) unless a test
// sets '+'.
MinimumInput Joint(int region = 7) {
  MinimumInput in = Individual('1', region);
  in.joint = true;
  return in;
}

// CLA '-' makes the child non-filing: base 0 and no obligation. FAM '0' is outside the shared
// codes 3, 4, 6 and 7.
MinimumChild Child(int year, char con, char fam = '0') {
  MinimumChild c;
  c.CLA = '-';
  c.FAM = fam;
  c.CON = con;
  c.NAC = {year, 6, 1};
  return c;
}

TEST(PersonalMinimum, AgeAndRegion) {
  // Aged 70 in the Balearic Islands: 5550 + 1150; regional 6105 + 1265.
  MinimumInput in = Individual('1', 4);
  in.DECLANAC = {1947, 3, 3};
  MinimumResult m = ComputeMinimum(in);
  EXPECT_DOUBLE_EQ(m.personalState, 6700);
  EXPECT_DOUBLE_EQ(m.personalRegional, 7370);
  EXPECT_DOUBLE_EQ(m.MPART, 0.50);
  EXPECT_DOUBLE_EQ(m.jointReduction, 0);

  // Born in 1952 turns 65 in the year and counts as 65; 1953 does not.
  in.region = 7;
  in.DECLANAC = {1952, 12, 31};
  EXPECT_DOUBLE_EQ(ComputeMinimum(in).personalState, 6700);
  in.DECLANAC = {1953, 1, 1};
  EXPECT_DOUBLE_EQ(ComputeMinimum(in).personalState, 5550);

  // Without a birth date the person is taken as 75 or more.
  in.DECLANAC = {};
  // An empty Date passes both age tests: 5550 + 1150 + 1400.
  EXPECT_DOUBLE_EQ(ComputeMinimum(in).personalState, 8100);
}

TEST(PersonalMinimum, JointCoupleAddsTheSpouseIncrements) {
  MinimumInput in = Joint();
  in.DECLANAC = {1937, 1, 1};  // 80
  in.CONYUCLA = '+';
  in.CONYUNAC = {1951, 1, 1};  // 66
  in.CONYUDIS = '2';
  MinimumResult m = ComputeMinimum(in);
  // The declarant aged 80 gets both increments, the spouse aged 66 only the 65 one.
  EXPECT_DOUBLE_EQ(m.personalState, 5550 + 1150 + 1400 + 1150);
  EXPECT_DOUBLE_EQ(m.jointReduction, 3400);
  // Spouse disability '2' is basic 3000 plus assistance 3000, at weight 1.
  EXPECT_DOUBLE_EQ(m.disabilityState, 6000);
  EXPECT_DOUBLE_EQ(m.MPART, 1);
}

TEST(PersonalMinimum, Disability) {
  struct Case {
    char dis;
    int region;
    double state, regional;
  } cases[] = {
      {' ', 4, 0, 0},         {'1', 7, 3000, 3000},   {'1', 4, 3000, 3300},    {'2', 4, 6000, 6600},
      {'3', 7, 12000, 12000}, {'3', 4, 12000, 13200}, {'4', 12, 12000, 12000}, {'9', 7, 0, 0},
  };
  // Code 2 is basic plus assistance, and 3 and 4 are severe plus assistance. Balearic regional
  // figures are a tenth higher, Madrid keeps the plain ones, and '9' and blank give nothing.
  for (const Case& c : cases) {
    MinimumInput in = Individual('1', c.region);
    in.DECLADIS = c.dis;
    MinimumResult m = ComputeMinimum(in);
    EXPECT_DOUBLE_EQ(m.disabilityState, c.state) << c.dis << " " << c.region;
    EXPECT_DOUBLE_EQ(m.disabilityRegional, c.regional) << c.dis << " " << c.region;
  }
}

TEST(DescendantMinimum, ThreeChildrenHalvedInEachParentsReturn) {
  for (int region : {7, 12}) {
    MinimumInput in = Individual('1', region);
    // CON '0' in an individual return weighs MPART 0.50; birth years 2008, 2010 and 2012 give
    // ranks 0, 1 and 2.
    in.children[0] = Child(2008, '0');
    in.children[1] = Child(2010, '0');
    in.children[2] = Child(2012, '0');
    MinimumResult m = ComputeMinimum(in);
    // 2400 x 0.50 + 2700 x 0.50 + 4000 x 0.50; Madrid raises the third to 4400.
    EXPECT_DOUBLE_EQ(m.descendantState, 4550) << region;
    EXPECT_DOUBLE_EQ(m.descendantRegional, region == 12 ? 4750 : 4550) << region;
  }
}

TEST(DescendantMinimum, Cases) {
  struct Case {
    const char* what;
    MinimumInput in;
    double state;
    double jointReduction;
  };
  auto with = [](MinimumInput in, std::initializer_list<MinimumChild> kids) {
    std::size_t i = 0;
    for (const MinimumChild& k : kids) in.children[i++] = k;
    return in;
  };
  // earner files with a base just over the 8000 limit, and modest sits exactly on it. obliged adds
  // OBLDEC '+', which only a joint return tolerates.
  MinimumChild earner = Child(2000, '1');
  earner.CLA = '+';
  earner.ownBase = 8000.01;
  MinimumChild modest = earner;
  modest.ownBase = 8000;
  MinimumChild obliged = modest;
  obliged.ownOBLDEC = '+';
  // Death in the tax year takes the flat deceased amount (2400) instead of a rank.
  MinimumChild deceased = Child(2010, '1');
  deceased.FAL = {2017, 4, 1};
  // Born 2005 but adopted in 2016, so RecentlyAdopted adds the under-three increase: 2400 + 2800.
  MinimumChild adopted = Child(2005, '1');
  adopted.ADO = {2016, 2, 1};
  // Aged 37 but with disability '3', so still a descendant.
  MinimumChild older_disabled = Child(1980, '1');
  older_disabled.DIS = '3';

  const Case cases[] = {
      // 2400 for the first and 2800 for being under 3.
      {"born 2016, own declarant", with(Individual('1'), {Child(2016, '1')}), 5200, 0},
      {"own base above 8000", with(Individual('1'), {earner}), 0, 0},
      {"own base of 8000", with(Individual('1'), {modest}), 2400, 0},
      {"obliged child, individual", with(Individual('1'), {obliged}), 0, 0},
      {"obliged child, joint", with(Joint(), {obliged}), 2400, 2150},
      {"lives with the other parent", with(Individual('1'), {Child(2010, '2')}), 0, 0},
      {"counted by the spouse too", with(Individual('2'), {Child(2010, '2')}), 2400, 0},
      {"not counted", with(Joint(), {Child(2010, '-')}), 0, 2150},
      {"aged 25 or more", with(Individual('1'), {Child(1992, '1')}), 0, 0},
      // 12000 disability is not a descendant amount.
      {"older child with disability", with(Individual('1'), {older_disabled}), 2400, 0},
      {"deceased in the year", with(Individual('1'), {deceased}), 2400, 0},
      {"adopted in 2016", with(Individual('1'), {adopted}), 5200, 0},
      // Same year, weights 1 and 0.50: both take the first one's weight.
      {"same year", with(Individual('1'), {Child(2010, '1'), Child(2010, '0')}), 2400 + 2700, 0},
      // The older child comes first with his own weight 0.50: 1200 + 2700.
      {"order by year", with(Individual('1'), {Child(2012, '1'), Child(2010, '0')}), 1200 + 2700,
       0},
      {"child's own return", with(Individual('3'), {Child(2010, '0')}), 0, 0},
      {"single parent, child of unmarried parents", with(Joint(), {Child(2010, '0', '3')}), 1200,
       0},
      {"single parent", with(Joint(), {Child(2010, '0', '0')}), 2400, 2150},
      {"shared custody, individual", with(Individual('1'), {Child(2010, '1', '6')}), 1200, 0},
      {"shared custody, other parent's child", with(Individual('1'), {Child(2010, '0', '6')}), 0,
       0},
  };
  // Region 7 uses the plain table, so every case expects the state figure on the regional side
  // too.
  for (const Case& c : cases) {
    MinimumResult m = ComputeMinimum(c.in);
    EXPECT_DOUBLE_EQ(m.descendantState, c.state) << c.what;
    EXPECT_DOUBLE_EQ(m.descendantRegional, c.state) << c.what;
    EXPECT_DOUBLE_EQ(m.jointReduction, c.jointReduction) << c.what;
  }
}

TEST(DescendantMinimum, DisabledChildCountsDisabilityWithItsWeight) {
  MinimumInput in = Individual('1', 4);
  in.children[0] = Child(2010, '0');
  in.children[0].DIS = '2';
  MinimumResult m = ComputeMinimum(in);
  // CON '0' gives weight 0.50 to basic and assistance alike; the Balearic regional figures are
  // 3300 each.
  EXPECT_DOUBLE_EQ(m.disabilityState, 1500 + 1500);
  EXPECT_DOUBLE_EQ(m.disabilityRegional, 1650 + 1650);
}

TEST(DescendantMinimum, FourthAndLaterInTheBalearicIslands) {
  MinimumInput in = Joint(4);
  in.CONYUCLA = '+';
  // Five children born 2005 to 2009 weigh 1 each in a couple's joint return; ranks 3 and 4 both
  // take the last table entry.
  for (int i = 0; i < 5; ++i) in.children[static_cast<std::size_t>(i)] = Child(2005 + i, '0');
  MinimumResult m = ComputeMinimum(in);
  EXPECT_DOUBLE_EQ(m.descendantState, 2400 + 2700 + 4000 + 4500 + 4500);
  EXPECT_DOUBLE_EQ(m.descendantRegional, 2400 + 2700 + 4400 + 4950 + 4950);
}

TEST(AscendantMinimum, SharedWithOtherTaxpayers) {
  MinimumInput in = Joint();
  in.CONYUCLA = '+';
  MinimumRelative& r = in.relatives[0];
  r.present = true;
  r.FAM = '5';
  r.CON = '0';
  // Two other taxpayers share the ascendant, so the joint weight is 1/3; born 1937 passes both age
  // tests.
  r.RED = 2;
  r.NAC = {1937, 1, 1};
  MinimumResult m = ComputeMinimum(in);
  // w = 1/3: 1150/3 = 383.33 and 1400/3 = 466.67.
  EXPECT_DOUBLE_EQ(m.ascendantState, 850.00);
  EXPECT_DOUBLE_EQ(m.ascendantRegional, 850.00);

  // In one spouse's return, living with the couple: 0.50 / 3.
  MinimumInput one = Individual('2');
  // Declarant '2' counts a relative living with the couple at MPART / (1 + RED).
  one.relatives = in.relatives;
  // 191.67 + 233.33.
  EXPECT_DOUBLE_EQ(ComputeMinimum(one).ascendantState, 425.00);

  // Younger than 65 and without disability: nothing; a negative count is 0.
  in.relatives[0].NAC = {1960, 1, 1};
  // RED -3 is floored to 0, so the weight is back to 1.
  in.relatives[0].RED = -3;
  EXPECT_DOUBLE_EQ(ComputeMinimum(in).ascendantState, 0);
  in.relatives[0].DIS = '1';
  m = ComputeMinimum(in);
  // Disability makes a relative under 65 an ascendant, and the 3000 disability minimum is added at
  // the same weight.
  EXPECT_DOUBLE_EQ(m.ascendantState, 1150);
  EXPECT_DOUBLE_EQ(m.disabilityState, 3000);
}

TEST(DescendantMinimum, RelativeDescendantsJoinTheOrderAfterTheChildren) {
  MinimumInput in = Individual('1');
  in.children[0] = Child(2005, '1');
  MinimumRelative& grandchild = in.relatives[0];
  grandchild.present = true;
  grandchild.FAM = '1';
  grandchild.CON = '1';
  // FAM '1' is a descendant code; born first, the grandchild takes rank 0 with weight 1.
  grandchild.NAC = {2001, 1, 1};
  // The grandchild is older: 2400 for him, 2700 for the child.
  EXPECT_DOUBLE_EQ(ComputeMinimum(in).descendantState, 5100);
  // A relative who is 25 or more with disability "4" is no descendant.
  grandchild.NAC = {1980, 1, 1};
  // Over 25, relatives count as descendants only with disability 1 to 3, so the child is left
  // alone at rank 0.
  grandchild.DIS = '4';
  EXPECT_DOUBLE_EQ(ComputeMinimum(in).descendantState, 2400);
}

TEST(MinimumInput, ReadsTheChildsOwnReturn) {
  FamilySnapshot family;
  ListaRecord fam;
  fam.AddNumber("RENTANUM", 5);
  fam.AddNumber("DECLANUM", 0);
  fam.AddText("CONYUCLA", " ");
  fam.AddDate("DECLANAC", {1975, 1, 1});
  // A filing child makes the reader look up declarant 3 for the child's own base and obligation.
  fam.AddText("HIJO1CLA", "+");
  fam.AddText("HIJO1FAM", "0");
  fam.AddText("HIJO1CON", "0");
  fam.AddDate("HIJO1NAC", {2000, 1, 1});
  fam.AddText("OTRO1DNI", "12345678Z ");
  fam.AddText("OTRO1FAM", "5");
  fam.AddNumber("OTRO1RED", 1);
  ListaRecord one;
  one.AddNumber("RENTANUM", 5);
  one.AddNumber("DECLANUM", 1);
  one.AddDate("DECLANAC", {1950, 1, 1});
  // Child 1 files as declarant 1 + 2.
  ListaRecord child;
  child.AddNumber("RENTANUM", 5);
  child.AddNumber("DECLANUM", 3);
  child.AddNumber("BASEGEN", 6000);
  child.AddNumber("BASEESP", 500.5);
  child.AddText("OBLDEC", "-");
  family.lista = {fam, one, child};

  // A joint computation takes the first person from the family record (1975), not from declarant 1
  // (1950).
  MinimumInput joint = MinimumInputFrom(family, "13", true, 7);
  EXPECT_EQ(joint.DECLANAC.year, 1975);
  EXPECT_TRUE(joint.joint);
  EXPECT_DOUBLE_EQ(joint.children[0].ownBase, 6500.5);
  EXPECT_EQ(joint.children[0].ownOBLDEC, '-');
  EXPECT_TRUE(joint.relatives[0].present);
  EXPECT_EQ(joint.relatives[0].RED, 1);
  // OTRO2 was never added, so it reads as absent.
  EXPECT_FALSE(joint.relatives[1].present);

  MinimumInput own = MinimumInputFrom(family, "1", false, 7);
  EXPECT_EQ(own.DECLANAC.year, 1950);
  EXPECT_EQ(own.declarant, '1');

  // A digit without a record reads as blank.
  MinimumInput missing = MinimumInputFrom(family, "2", false, 7);
  // Declarant 2 has no record, so the personal fields keep their defaults.
  EXPECT_TRUE(missing.DECLANAC.empty());
}

}  // namespace
}  // namespace libratex::tax
