#include "page/blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/money.h"

namespace libratex::page {
namespace {

// A couple with a child: "012", so the couple's common elements (declarant
// 0) appear with either spouse.
class BlocksTest : public ::testing::Test {
 protected:
  BlocksTest() { family.MMENUDECLA = "0123"; }

  void Add(int declarant, std::string section, std::string text,
           std::initializer_list<std::pair<int, double>> cols) {
    tax::ElementRecord e;
    e.RENTANUM = 1;
    e.DECLANUM = declarant;
    e.APARTADO = std::move(section);
    e.TEXTO = std::move(text);
    for (auto [c, v] : cols) e.SetCol(c, v);
    family.elements.push_back(e);
  }

  Block Run(std::string_view declarants, BlockQuery q, Gatherer g, int subpage = 1,
            Labels labels = Labels::kReview) {
    BlockContext ctx{&family, declarants, nullptr, labels};
    return Gather(ctx, q, g, subpage);
  }
  int Count(std::string_view declarants, BlockQuery q, Gatherer g) {
    return CountSubpages(BlockContext{&family, declarants, nullptr, Labels::kReview}, q, g);
  }

  tax::FamilySnapshot family;
};

TEST_F(BlocksTest, OnePageSumsTheElementsBeyondItsRowsIntoTheLastRow) {
  Add(1, "C2", "UNO", {{8, 100}});
  Add(1, "C2", "DOS", {{8, 200}});
  Add(0, "C2", "TRES", {{8, 300}, {32, 9}});  // column 32 is beyond the one-page gatherer
  Add(2, "C2", "CUATRO", {{8, 400}});
  Add(3, "C2", "CINCO", {{8, 500}});

  Block b = Run("0123", {"C2", 3}, Gatherer::kOnePage);
  EXPECT_EQ(b.taken, 5);
  EXPECT_EQ(b.Row(1).label, "DECLAR");
  EXPECT_EQ(b.Row(1).TextPart(1, 3), "UNO");
  EXPECT_EQ(b.Row(2).Col(8), 200);
  // Row 3 took TRES, then CUATRO and CINCO were added: it became the
  // remainder.  A joint list takes the common element whole.
  EXPECT_EQ(b.Row(3).code, "00");
  EXPECT_EQ(b.Row(3).label, "RESUM.");
  EXPECT_EQ(b.Row(3).text, "RESUMEN DE RESTANTES" + std::string(40, ' '));
  EXPECT_EQ(b.Row(3).Col(8), 1200);
  EXPECT_EQ(b.Row(3).Col(32), 0);
  EXPECT_TRUE(b.Row(4).Empty());

  // Exactly as many elements as rows: the last row is the element itself.
  Block three = Run("0123", {"C2", 5}, Gatherer::kOnePage);
  EXPECT_EQ(three.Row(5).TextPart(1, 5), "CINCO");
  EXPECT_EQ(three.Row(5).label, "HIJO 1");
  EXPECT_EQ(three.Row(3).label, "COMUN ");
  EXPECT_EQ(three.Row(4).label, "CONYUG");
}

TEST_F(BlocksTest, OneSpouseSeesTheCommonElementsAtHalfExceptTheColumnsKeptWhole) {
  Add(0, "D4", "COMUN", {{1, 100.01}, {8, 1.3}, {24, 50}});
  Add(2, "D4", "DE ELLA", {{1, 10}});
  Block b = Run("1", {"D4", 2}, Gatherer::kOnePage);
  ASSERT_EQ(b.taken, 1);
  EXPECT_EQ(b.Row(1).label, "DECLAR");
  EXPECT_DOUBLE_EQ(b.Row(1).Col(1), 50.01);  // 100.01 / 2 rounded half away from zero
  EXPECT_DOUBLE_EQ(b.Row(1).Col(8), 1.3);    // an index is not halved
  EXPECT_DOUBLE_EQ(b.Row(1).Col(24), 25);

  Block file = Run("2", {"D4", 2}, Gatherer::kOnePage, 1, Labels::kFile);
  EXPECT_EQ(file.taken, 2);
  EXPECT_EQ(file.Row(1).label, "2");
  EXPECT_EQ(file.Row(3).label, "0");  // an empty row in file mode
}

TEST_F(BlocksTest, HalfOfACommonAmountRoundsHalfACentAwayFromZero) {
  // Whole cents, odd and even, of both signs and past ten million, and
  // amounts finer than a cent.
  const std::pair<double, double> cases[] = {{0.01, 0.01},
                                             {-0.01, -0.01},
                                             {0.03, 0.02},
                                             {-0.05, -0.03},
                                             {1234.57, 617.29},
                                             {-1234.56, -617.28},
                                             {20000000.01, 10000000.01},
                                             {-99999999.99, -50000000},
                                             {0.125, 0.06},
                                             {0.015, 0.01},
                                             {-2.675, -1.34}};
  for (auto [amount, half] : cases) {
    SCOPED_TRACE(amount);
    family.elements.clear();
    Add(0, "C2", "COMUN", {{8, amount}});
    EXPECT_EQ(Run("1", {"C2", 1}, Gatherer::kPerDeclarant).Row(1).Col(8), half);
    EXPECT_EQ(Run("1", {"C2", 1}, Gatherer::kOnePage).Row(1).Col(8), half);
  }
}

TEST_F(BlocksTest, PagedSlicesBySubpageWithTheRestSummedBelowOrOnTheLastRow) {
  for (int i = 1; i <= 5; ++i)
    Add(1, "B ", "INMUEBLE " + std::to_string(i), {{5, 1}, {9, i * 10.0}});
  Add(1, "B ", "SIN USO", {{5, 7}, {9, 999}});  // kind 1 leaves out column 5 = 7

  BlockQuery q{"B ", 2, "1"};
  EXPECT_EQ(Count("1", q, Gatherer::kPaged), 3);
  Block one = Run("1", q, Gatherer::kPaged, 1);
  EXPECT_EQ(one.Row(1).Col(9), 10);
  EXPECT_EQ(one.Row(2).Col(9), 20);
  EXPECT_EQ(one.Row(3).code, "00");  // real estate puts the rest one row below
  EXPECT_EQ(one.Row(3).Col(9), 120);
  Block two = Run("1", q, Gatherer::kPaged, 2);
  EXPECT_EQ(two.Row(1).Col(9), 30);
  EXPECT_EQ(two.Row(3).Col(9), 50);
  Block three = Run("1", q, Gatherer::kPaged, 3);
  EXPECT_EQ(three.Row(1).Col(9), 50);
  EXPECT_TRUE(three.Row(2).Empty());

  // Other sections fold the rest into their last row, which keeps its own
  // element's values.
  Add(1, "C2", "A", {{8, 1}});
  Add(1, "C2", "B", {{8, 2}});
  Add(1, "C2", "C", {{8, 4}});
  Block c2 = Run("1", {"C2", 2}, Gatherer::kPaged);
  EXPECT_EQ(c2.Row(2).code, "00");
  EXPECT_EQ(c2.Row(2).Col(8), 6);
  EXPECT_TRUE(c2.Row(3).Empty());
}

TEST_F(BlocksTest, PagedSumsRoundEveryColumnOfTheRowTheyLandIn) {
  // A prefix mixes a section whose rest goes below (D1) with one whose rest
  // folds into the last row (D3): each of the two rows is rounded to cents
  // the first time something is added to it, the columns the later elements
  // leave empty included.
  Add(1, "D1", "A", {{8, 10}, {10, 2.675}});
  Add(1, "D1", "B", {{8, 1.005}, {9, 5}});
  Add(1, "D1", "C", {{9, 1}});
  Add(1, "D3", "D", {{8, 2}});
  Block b = Run("1", {"D", 1, "", ""}, Gatherer::kPaged);
  EXPECT_EQ(b.taken, 4);
  EXPECT_EQ(b.Row(1).text, "A" + std::string(59, ' '));
  EXPECT_EQ(b.Row(1).Col(8), 12);
  EXPECT_EQ(b.Row(1).Col(10), 2.68);
  EXPECT_EQ(b.Row(2).code, "00");
  EXPECT_EQ(b.Row(2).Col(8), 1.01);
  EXPECT_EQ(b.Row(2).Col(9), 6);
}

TEST_F(BlocksTest, EveryAdditionIntoASumIsRoundedToCentsTheSignOfAZeroIncluded) {
  // What a sum must equal: each addition rounded to cents; the one-page and
  // paged gatherers take their first element as it is.
  const auto fold = [](double start, const std::vector<double>& vs, std::size_t from) {
    double r = start;
    for (std::size_t i = from; i < vs.size(); ++i) r = Round2(r + vs[i]);
    return r;
  };
  const double point3 = 0.1 + 0.2;  // 0.30000000000000004
  const std::vector<std::vector<double>> cases = {
      {0.125, 0.125, 0.125},         // half a cent each time
      {1.005, 1.005, 1.005},         // half a cent by its decimal reading only
      {0.1, 0.2, -point3},           // a negative zero
      {-0.3, 0.1, 0.2},              // a positive one
      {point3, -0.3, 0.004, -0.01},  // less than a cent, then below zero
      {1e11, 0.01, -0.02, 2.675},    // beyond what the cents hold
      {12345.67, -0.001, 0.005, 7.1},
  };
  for (const std::vector<double>& vs : cases) {
    family.elements.clear();
    for (double v : vs) Add(1, "C1", "X", {{8, v}});
    const double summed = fold(0.0, vs, 0);
    const double kept = fold(vs[0], vs, 1);
    const double per_declarant = Run("1", {"C1", 1}, Gatherer::kPerDeclarant).Row(1).Col(8);
    const double one_page = Run("1", {"C1", 1}, Gatherer::kOnePage).Row(1).Col(8);
    const double paged = Run("1", {"C1", 1}, Gatherer::kPaged).Row(1).Col(8);
    SCOPED_TRACE(testing::PrintToString(vs));
    EXPECT_EQ(per_declarant, summed);
    EXPECT_EQ(std::signbit(per_declarant), std::signbit(summed));
    EXPECT_EQ(one_page, kept);
    EXPECT_EQ(std::signbit(one_page), std::signbit(kept));
    EXPECT_EQ(paged, kept);
    EXPECT_EQ(std::signbit(paged), std::signbit(kept));
  }
}

TEST_F(BlocksTest, KindsChooseTheElementsOfASection) {
  Add(1, "F3", std::string(30, ' ') + "0", {{19, 2}, {15, 1}});  // type 0, two years
  Add(1, "F3", std::string(30, ' ') + "0", {{19, 1}});           // type 0, one year
  Add(1, "F3", std::string(30, ' ') + "9", {{15, 5}});
  Add(1, "D1", "DIRECTA", {{30, 1}});
  Add(1, "D2", "SIMPLIFICADA", {{30, 2}});
  Add(1, "D4", "MODULOS", {{30, 4}});

  struct Case {
    BlockQuery q;
    Gatherer g;
    int taken;
  } cases[] = {
      {{"F3", 9, "3"}, Gatherer::kPaged, 2},    // every type 0
      {{"F3", 9, "3"}, Gatherer::kOnePage, 1},  // the review only the long-held one
      {{"F3", 9, "1"}, Gatherer::kPaged, 1},
      {{"F3", 9, "6"}, Gatherer::kPaged, 1},
      {{"D", 9, "D1D2"}, Gatherer::kPaged, 2},  // a prefix with the wanted codes
      {{"D", 9, ""}, Gatherer::kPaged, 3},
      {{"F3", 9, "6"}, Gatherer::kPerDeclarant, 1},  // column 15 and type 9
      {{"F3", 9, "3"}, Gatherer::kPerDeclarant, 1},  // column 15 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.q.section) + "/" + std::string(c.q.kinds));
    EXPECT_EQ(Run("1", c.q, c.g).taken, c.taken);
  }
}

TEST_F(BlocksTest, PerDeclarantSumsEachPersonsElementsWithHalfTheCommonOnes) {
  Add(0, "F4", "COMUN", {{23, 100}, {9, 3}});
  Add(1, "F4", "EL", {{23, 10}});
  Add(1, "F4", "EL OTRA", {{23, 1}});
  Add(3, "F4", "HIJO", {{11, 7}});  // kind 6 wants columns 23-26

  BlockQuery q{"F4", 1, "6"};
  EXPECT_EQ(Count("0123", q, Gatherer::kPerDeclarant), 2);  // the husband and the wife
  Block first = Run("0123", q, Gatherer::kPerDeclarant, 1);
  EXPECT_EQ(first.Row(1).label, "DECLAR");
  EXPECT_DOUBLE_EQ(first.Row(1).Col(23), 61);  // 50 + 10 + 1
  EXPECT_DOUBLE_EQ(first.Row(1).Col(9), 3);    // kept whole
  EXPECT_EQ(first.Row(1).TextPart(1, 7), "EL OTRA");
  Block second = Run("0123", q, Gatherer::kPerDeclarant, 2, Labels::kFile);
  EXPECT_EQ(second.Row(1).label, "3");
  EXPECT_DOUBLE_EQ(second.Row(1).Col(23), 50);
  EXPECT_TRUE(Run("0123", q, Gatherer::kPerDeclarant, 3).Row(1).Empty());
  EXPECT_EQ(Count("3", q, Gatherer::kPerDeclarant), 0);
}

TEST_F(BlocksTest, TheOrderedElementsGatherWhatAPassOverTheFamilyGathers) {
  // Stored out of section order, with neighbouring codes on both sides of
  // each wanted one, a wealth item among them.
  const char* sections[] = {"F4", "D2", "C2", "DC", "D1", "B ", "F3", "D4", "C1",
                            "E2", "D1", "A ", "F3", "DA", "  ", "D6", "F4", "B "};
  int n = 0;
  for (const char* section : sections) {
    ++n;
    std::string text = "ELEMENTO " + std::to_string(n);
    text.resize(30, ' ');
    text += "0123456789"[n % 10];
    Add(n % 4, section, text, {{n % 7 + 1, n * 10.0}, {5, double(n % 8)}, {15, 1}, {19, 2}});
  }
  const std::vector<const tax::ElementRecord*> ordered = OrderedElements(family);
  ASSERT_EQ(ordered.size(), std::size(sections) - 1);  // the wealth item is left out

  const BlockQuery queries[] = {{"F4", 3, "", ""},  {"D", 2, "D1D2", ""}, {"D", 9, "", ""},
                                {"B ", 1, "1", ""}, {"F3", 2, "3", ""},   {"A ", 1, "", ""},
                                {"C2", 1, "", ""},  {"DC", 2, "", ""},    {"J1", 1, "", ""}};
  for (const BlockQuery& q : queries) {
    for (Gatherer g : {Gatherer::kOnePage, Gatherer::kPaged, Gatherer::kPerDeclarant}) {
      for (std::string_view declarants : {"0123", "1", "2"}) {
        for (int subpage : {1, 2}) {
          SCOPED_TRACE(std::string(q.section) + "/" + std::string(q.kinds) + " " +
                       std::to_string(static_cast<int>(g)) + " " + std::string(declarants) + " " +
                       std::to_string(subpage));
          BlockContext pass{&family, declarants, nullptr, Labels::kFile};
          BlockContext indexed = pass;
          indexed.ordered = &ordered;
          const Block a = Gather(pass, q, g, subpage);
          const Block b = Gather(indexed, q, g, subpage);
          EXPECT_EQ(a.taken, b.taken);
          EXPECT_EQ(a.examined, b.examined);
          for (int r = 1; r <= kBlockRows; ++r) {
            EXPECT_EQ(a.Row(r).code, b.Row(r).code) << r;
            EXPECT_EQ(a.Row(r).label, b.Row(r).label) << r;
            EXPECT_EQ(a.Row(r).text, b.Row(r).text) << r;
            EXPECT_EQ(a.Row(r).col, b.Row(r).col) << r;
          }
          EXPECT_EQ(CountSubpages(pass, q, g), CountSubpages(indexed, q, g));
        }
      }
    }
  }
}

TEST(FixedText, ReadsLikeTheStringItHoldsAndKeepsTheFirstCharactersOfALongerOne) {
  FixedText<4> t = std::string("ABCDEF");
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t, "ABCD");
  EXPECT_EQ(t, std::string("ABCD"));
  EXPECT_EQ(t, FixedText<4>("ABCD"));
  EXPECT_FALSE(t == "ABC");
  EXPECT_EQ(t.substr(2), "CD");
  EXPECT_EQ(t.substr(3, 9), "D");
  EXPECT_EQ(std::string(t) + "!", "ABCD!");

  FixedText<4> blank;
  EXPECT_TRUE(blank.empty());
  EXPECT_EQ(blank.find_first_not_of(' '), FixedText<4>::npos);
  blank.Fill(9, ' ');
  EXPECT_EQ(blank, "    ");
  EXPECT_EQ(blank.find_first_not_of(' '), FixedText<4>::npos);
  blank = "  X";
  EXPECT_EQ(blank.find_first_not_of(' '), 2u);
  EXPECT_EQ(std::string_view(blank), "  X");
}

TEST(BaseOfDeduction, GivesTheBaseWhenItExplainsTheDeductionElseRecoversIt) {
  EXPECT_DOUBLE_EQ(BaseOfDeduction(1000, 150, 0.15), 1000);
  EXPECT_DOUBLE_EQ(BaseOfDeduction(999, 150, 0.15), 1000);
  EXPECT_DOUBLE_EQ(BaseOfDeduction(0, 100.5, 0.1005), 1000);
}

}  // namespace
}  // namespace libratex::page
