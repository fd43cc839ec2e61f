/*
 * Checks the section catalogue against the income-data menu and checks the work-income figures. A
 * table of menu rows drives a parameterised test in which each form code must lead, through
 * SectionForFormCode and FindSection, to the same catalogue entry. The catalogue-wide tests check
 * that the sections are exactly those menu rows and that their columns, pictures and text parts
 * stay within the shared limits. A second parameterised test fills work-income columns and
 * compares WorkIncome, WorkExpenses and WorkNet with expected totals.
 */
#include "tax/sections.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace libratex::tax {
namespace {

// What the income-data menu promises for each form code: the stored
// section code, the screen procedure and the number of columns.
struct MenuRow {
  std::string_view form_code;
  std::string_view code;
  std::string_view procedure;
  int columns;
};

// A form code and its stored code often differ. For example, form "B1" is stored as "C1" and form
// "C " as "B ". Several sections also share one procedure, such as DATOSD for D1, D2, D4 and D5.
constexpr MenuRow kMenu[] = {
    {"A ", "A ", "DATOSA", 18},  {"B1", "C1", "DATOSC1", 25}, {"B2", "C2", "DATOSC2", 25},
    {"C ", "B ", "DATOSB", 33},  {"E1", "D1", "DATOSD", 31},  {"E2", "D2", "DATOSD", 31},
    {"E4", "D4", "DATOSD", 31},  {"E5", "D5", "DATOSD", 31},  {"E6", "D6", "DATOSD6", 35},
    {"F1", "E2", "DATOSE", 13},  {"F2", "E3", "DATOSE", 13},  {"F3", "E4", "DATOSE", 13},
    {"F4", "E5", "DATOSE", 13},  {"G1", "F2", "DATOSH", 30},  {"G2", "F3", "DATOSH", 30},
    {"G3", "F4", "DATOSH", 30},  {"G4", "F5", "DATOSH", 30},  {"I1", "J1", "DATOSJ1", 35},
    {"I2", "J2", "DATOSJ2", 5},  {"I3", "J3", "DATOSJ2", 5},  {"I4", "J4", "DATOSJ4", 18},
    {"M4", "M4", "DATOSM4", 70}, {"M5", "M5", "DATOSM5", 30}, {"OD", "OD", "DATOSOD", 30},
    {"DC", "DC", "DATOSOD", 30}, {"DA", "DA", "DATOSOD", 30},
};

// Lets gtest print a failing parameter as its form code instead of raw bytes.
void PrintTo(const MenuRow& r, std::ostream* os) { *os << "\"" << r.form_code << "\""; }

std::string Name(const SectionDecl& s) { return "section \"" + std::string(s.code) + "\""; }

class MenuRowTest : public ::testing::TestWithParam<MenuRow> {};

TEST_P(MenuRowTest, FormCodeOpensItsSection) {
  const MenuRow& row = GetParam();
  const SectionDecl* s = SectionForFormCode(row.form_code);
  ASSERT_NE(s, nullptr) << "form code \"" << row.form_code << "\"";
  EXPECT_EQ(s->code, row.code);
  EXPECT_EQ(s->procedure, row.procedure);
  EXPECT_EQ(s->columns, row.columns);
  // The lookup by stored code must return the same entry, not just an equal one.
  EXPECT_EQ(FindSection(row.code), s);
}

INSTANTIATE_TEST_SUITE_P(IncomeMenu, MenuRowTest, ::testing::ValuesIn(kMenu));

TEST(SectionCatalogue, HoldsTheMenuSectionsAndNoOthers) {
  // Equal counts, distinct codes and every menu row being found together mean the catalogue holds
  // the menu sections and nothing else.
  EXPECT_EQ(std::size(kSections), std::size(kMenu));
  std::set<std::string_view> codes, form_codes;
  for (const SectionDecl& s : kSections) {
    EXPECT_TRUE(codes.insert(s.code).second) << "twice: " << Name(s);
    EXPECT_TRUE(form_codes.insert(s.form_code).second) << "form code twice: " << s.form_code;
  }
  // Codes that are not sections, or not stored as such, find nothing.
  for (std::string_view code : {"  ", "A", "M6", "C ", "B1", "a "}) {
    EXPECT_EQ(FindSection(code), nullptr) << "\"" << code << "\"";
  }
}

TEST(SectionCatalogue, ColumnsLieInsideTheSectionAndNeverShareANumber) {
  for (const SectionDecl& s : kSections) {
    EXPECT_GE(s.columns, 1) << Name(s);
    EXPECT_LE(s.columns, kMaxSectionColumns) << Name(s);
    // Index 0 is unused, so column k lives in owner[k].
    std::array<std::string_view, kMaxSectionColumns + 1> owner{};
    for (const ColumnDecl& c : s.named) {
      EXPECT_GE(c.first, 1) << Name(s) << " " << c.name;
      EXPECT_LE(c.first, c.last) << Name(s) << " " << c.name;
      EXPECT_LE(c.last, s.columns) << Name(s) << " " << c.name;
      EXPECT_FALSE(c.name.empty()) << Name(s) << " col " << c.first;
      // The range guard keeps owner in bounds even after the EXPECTs above have failed, because
      // EXPECT does not stop the test.
      for (int k = c.first; k <= c.last && k >= 1 && k <= kMaxSectionColumns; ++k) {
        EXPECT_TRUE(owner[k].empty())
            << Name(s) << " col " << k << ": \"" << owner[k] << "\" and \"" << c.name << "\"";
        owner[k] = c.name;
      }
    }
  }
}

TEST(SectionCatalogue, PicturesFitTheTableField) {
  for (const SectionDecl& s : kSections) {
    for (const ColumnDecl& c : s.named) {
      // This leaves room for the decimals and one more position within the field width.
      EXPECT_LE(c.IntegerDigits(), kColumnFieldWidth - kColumnFieldDecimals - 1)
          << Name(s) << " " << c.name;
      EXPECT_LE(c.Decimals(), kColumnFieldDecimals) << Name(s) << " " << c.name;
      EXPECT_LE(c.Width(), kColumnFieldWidth) << Name(s) << " " << c.name;
    }
  }
}

TEST(SectionCatalogue, TextPartsFitTheTextWithoutOverlap) {
  for (const SectionDecl& s : kSections) {
    ASSERT_FALSE(s.text.empty()) << Name(s);
    EXPECT_EQ(s.text.front().from, 1) << Name(s) << ": the first part deletes when blank";
    std::set<int> parts;
    int end = 0;  // last position taken so far
    for (const TextPart& p : s.text) {
      EXPECT_GE(p.length, 1) << Name(s) << " part " << p.part;
      // Requiring each part to start after the previous part's last position forces the parts to
      // lie in text order and never overlap.
      EXPECT_GT(p.from, end) << Name(s) << " part " << p.part << " overlaps or is out of order";
      EXPECT_LE(p.last(), kSectionTextLength) << Name(s) << " part " << p.part;
      EXPECT_TRUE(parts.insert(p.part).second) << Name(s) << " part " << p.part << " twice";
      end = p.last();
    }
    // Parts are numbered 1..count, whatever their order in the text.
    EXPECT_EQ(*parts.begin(), 1) << Name(s);
    // Because insert rejected duplicates, a smallest value of 1 and a largest equal to the count
    // mean the numbers are exactly 1..count.
    EXPECT_EQ(*parts.rbegin(), static_cast<int>(parts.size())) << Name(s);
  }
}

TEST(SectionCatalogue, FindColumnGivesTheRunThatHoldsIt) {
  const SectionDecl& j1 = *FindSection("J1");
  ASSERT_NE(FindColumn(j1, 4), nullptr);
  EXPECT_EQ(FindColumn(j1, 4)->first, col::J1::kGeneralPlansExcessFirst);
  EXPECT_EQ(FindColumn(j1, 36), nullptr);
  const SectionDecl& a = *FindSection("A ");
  EXPECT_EQ(FindColumn(a, col::A::kReductionPercent)->picture, picture::kPercent2);
  EXPECT_EQ(FindColumn(a, 16), nullptr) << "column 16 is not used by work income";
  // This only compiles if FindSection can run at compile time.
  static_assert(FindSection("A ")->columns == 18, "usable in constant expressions");
}

// Columns of a work-income element as the screen holds them.
struct WorkColumns {
  // There are 19 slots so that columns 1..18 index directly, and Col reads anything outside that
  // range as 0.
  std::array<double, 19> v{};
  double Col(int k) const { return (k >= 1 && k <= 18) ? v[static_cast<std::size_t>(k)] : 0; }
};

struct WorkCase {
  const char* what;
  std::vector<std::pair<int, double>> cols;
  double income, expenses, net;
};

class WorkFiguresTest : public ::testing::TestWithParam<WorkCase> {};

TEST_P(WorkFiguresTest, IncomeExpensesAndNet) {
  const WorkCase& c = GetParam();
  WorkColumns e;
  for (auto [k, v] : c.cols) e.v[static_cast<std::size_t>(k)] = v;
  // Only the income is rounded here, so WorkExpenses and WorkNet must already return cent-exact
  // values.
  EXPECT_DOUBLE_EQ(Round2(WorkIncome(e)), c.income) << c.what;
  EXPECT_DOUBLE_EQ(WorkExpenses(e), c.expenses) << c.what;
  EXPECT_DOUBLE_EQ(WorkNet(e), c.net) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    WorkIncome, WorkFiguresTest,
    ::testing::Values(
        WorkCase{"every column that counts",
                 {{4, 20000},
                  {5, 1100},
                  {6, 300},
                  {18, 200},
                  {17, 50},
                  {9, 3000},
                  {10, 1000},
                  {11, 50},
                  {12, 400},
                  {13, 300}},
                 18650,
                 1750,
                 16900},
        WorkCase{"columns that never count",
                 {{1, 1000}, {2, 400}, {3, 150}, {7, 10000}, {8, 30}, {14, 50}, {15, 1}},
                 0,
                 0,
                 0},
        // Binary error of close columns never reaches the cent.
        WorkCase{"close columns", {{4, 1000.12}, {10, 1000.07}}, 1000.12, 1000.07, 0.05},
        WorkCase{"expenses above income", {{4, 100}, {10, 250.5}}, 100, 250.5, -150.5}));

}  // namespace
}  // namespace libratex::tax
