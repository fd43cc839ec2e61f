#include "entry/checks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "console/cp850.h"
#include "entry/cover.h"
#include "entry/elements.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

using console::Binding;
using console::Utf8FromCp850;

TEST(NifRefusalTest, SeparatorsAreIgnoredAndTooLongNumbersSayWhy) {
  struct Case {
    std::string typed, shown, reason;
  };
  const std::vector<Case> cases = {
      {"12.345.678", " 12345678Z", "Letra del N.I.F. corregida: pulse Intro"},
      {"12345678-Z", " 12345678Z", ""},
      {"12 345678Z", " 12345678Z", ""},
      {"1234567890", "1234567890", "N.I.F. demasiado largo: 8 cifras como máximo"},
      {"X1234567L ", "X1234567L ", ""},  // foreign number: as typed
      {"          ", "          ", ""},
  };
  for (const Case& c : cases) {
    std::string v = c.typed.substr(0, 10);
    EXPECT_EQ(Utf8FromCp850(NifRefusal(v)), c.reason) << c.typed;
    EXPECT_EQ(v, c.shown) << c.typed;
  }
}

// The check fits the field it checks: a nine-character part gets its eight
// digits zero-filled and the letter, never a tenth character that would
// push the next part of the text out of its place.
TEST(NifRefusalTest, NumberFitsTheWidthOfItsField) {
  struct Case {
    int width;
    std::string typed, shown, reason;
  };
  const std::vector<Case> cases = {
      {9, "12345678Z", "12345678Z", ""},
      {9, "12345678", "12345678Z", "Letra del N.I.F. corregida: pulse Intro"},
      {9, "1234567L", "01234567L", ""},
      {9, "1.234.567", "01234567L", "Letra del N.I.F. corregida: pulse Intro"},
      {9, "7T", "00000007F", "Letra del N.I.F. corregida: pulse Intro"},
      {9, "123456789", "123456789", "N.I.F. demasiado largo: 8 cifras como máximo"},
      {9, "X1234567L", "X1234567L", ""},
      {9, "         ", "         ", ""},
      {10, "1234567L", "  1234567L", ""},
      // The official files give a tax number nine characters: the cover's
      // tenth place is never one more digit, nor one more character of a
      // foreign number.
      {10, "123456789", "123456789", "N.I.F. demasiado largo: 8 cifras como máximo"},
      {10, "12345678", " 12345678Z", "Letra del N.I.F. corregida: pulse Intro"},
      {10, "X12345678L", "X12345678L", "N.I.F. demasiado largo: 9 caracteres como máximo"},
      {10, " X1234567L", " X1234567L", ""},
      {10, "B12345678", "B12345678", ""},
  };
  for (const Case& c : cases) {
    std::string v = c.typed;
    v.resize(static_cast<std::size_t>(c.width), ' ');
    EXPECT_EQ(Utf8FromCp850(NifRefusal(v, c.width)), c.reason) << c.width << " " << c.typed;
    std::string shown = c.shown;
    shown.resize(static_cast<std::size_t>(c.width), ' ');
    EXPECT_EQ(v, shown) << c.width << " " << c.typed;
    EXPECT_EQ(v.size(), static_cast<std::size_t>(c.width)) << c.typed;
  }
  // Through the field rule, as the screens use it.
  std::string part = "7        ";
  const Binding b(part, "A_TEXTOELE");
  EXPECT_FALSE(Nif(false, 9)(b).empty());
  EXPECT_EQ(part, "00000007F");
  EXPECT_EQ(Nif(false, 9)(b), "");
}

// A value typed into a text field of a declaration, as wide as the field
// takes it, through the field's own check (and the cover's rules).
// The text the field is left with in *shown.
template <class D>
std::string TypeInto(const console::FieldOf<D>& f, D& data, const std::string& typed,
                     std::string* shown) {
  Binding b = f.var.bind(data);
  std::string v = typed.substr(0, f.picture.size());
  v.resize(f.picture.size(), ' ');
  b.SetText(v);
  std::string reason = f.options.check ? f.options.check(b) : std::string();
  // The cover checks some numbers against the rest of its data; the
  // elements' rules work figures out of reference data a test has not.
  if constexpr (std::is_same_v<D, CoverData>)
    if (reason.empty() && f.options.rule) reason = f.options.rule(data, b);
  *shown = b.Text();
  return Utf8FromCp850(reason);
}

// A tax-number field: it writes the control letter of a number typed
// without it.
template <class D>
bool HoldsTaxNumber(const console::FieldOf<D>& f, D data) {
  if (f.var.bind(data).kind() != console::ValueKind::kText || f.picture.size() < 9) return false;
  std::string shown;
  (void)TypeInto(f, data, "12345678", &shown);
  return Trim(shown) == "12345678Z";
}

// Every field of the screens that holds a tax number the official files
// write (the cover's people, the landlords and other parties of the
// deductions, the family deductions' identities) refuses what does not
// fit the nine characters the files give it, and never keeps more.
TEST(NifRefusalTest, EveryTaxNumberFieldRefusesWhatTheFilesCannotHold) {
  struct Case {
    std::string typed;
    int min_width;       // the field can take it
    std::string reason;  // "" accepted
  };
  const Case cases[] = {
      {"123456789", 9, "N.I.F. demasiado largo: 8 cifras como máximo"},
      {"1234567890", 10, "N.I.F. demasiado largo: 8 cifras como máximo"},
      {"X12345678L", 10, "N.I.F. demasiado largo: 9 caracteres como máximo"},
      {"CIF-B1234567", 10, "N.I.F. demasiado largo: 9 caracteres como máximo"},
      {"12345678Z", 9, ""},
      {"X1234567L", 9, ""},
      {"B12345678", 9, ""},
  };
  std::set<std::string> found;
  auto check_field = [&](const std::string& who, auto& f, auto data) {
    if (!HoldsTaxNumber(f, data)) return;
    found.insert(who);
    const int width = static_cast<int>(f.picture.size());
    for (const Case& c : cases) {
      if (width < c.min_width) continue;
      auto d = data;
      std::string shown;
      EXPECT_EQ(TypeInto(f, d, c.typed, &shown), c.reason) << who << ": " << c.typed;
      if (c.reason.empty()) {
        EXPECT_LE(Trim(shown).size(), 9u) << who << ": " << shown;
      }
    }
  };
  CoverData cover;
  const console::ScreenOf<CoverData> first = FirstCoverScreen("20171231");
  for (const console::ScreenOf<CoverData>* screen : {&first, &SecondCoverScreen()})
    for (const auto& g : screen->groups)
      for (const auto& f : g.fields) check_field(f.var.bind(cover).name(), f, cover);
  for (const tax::SectionDecl& section : tax::kSections) {
    const SectionScreen* screen = FindSectionScreen(section.code);
    if (screen == nullptr) continue;
    for (int region = 0; region <= 21; ++region) {
      const SectionScreen& s = *ScreenForDeclarant(*screen, region);
      Element e = EmptyElement(section);
      for (const SectionPage& page : PagesOf(s))
        for (const ElementGroup& g : page.groups)
          for (const ElementField& f : g.fields)
            check_field(std::string(section.code) + " " + f.var.bind(e).name(), f, e);
      if (screen->by_region == nullptr) break;
    }
  }
  // The fields the files take their numbers from are all among them.
  for (const char* who :
       {"MDECLADNI", "MCONYUDNI", "A_HIJODNI[0]", "A_OTRODNI[0]", "MCUSTODNIF", "MREPRESDNI",
        "J1 A_TEXTOELE[1]", "J2 A_TEXTOELE[1]", "J4 A_TEXTOELE[2]", "J4 A_TEXTOELE[5]",
        "OD A_TEXTOELE[2]", "DA A_TEXTOELE[1]", "DA A_TEXTOELE[2]", "DA A_TEXTOELE[3]"})
    EXPECT_TRUE(found.count(who)) << who;
}

TEST(FieldRuleTest, EachRefusalSaysWhatIsValid) {
  std::string text = " ";
  int number = 0;
  struct Case {
    const char* what;
    console::FieldRule rule;
    std::string text;
    int number;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"disability 5", OneOf(" 1234"), "5", 0, "Valores: 1, 2, 3, 4 o en blanco"},
      {"disability blank", OneOf(" 1234"), " ", 0, ""},
      {"sex 3", OneOf("12"), "3", 0, "Valores: 1 o 2"},
      {"own reason", OneOf("12", "Sexo: 1 Hombre o 2 Mujer"), " ", 0, "Sexo: 1 Hombre o 2 Mujer"},
      {"empty name", NotEmpty(), "   ", 0, "Dato obligatorio"},
      {"region 14", RegionCode(), "", 14, "Comunidad: 1 a 13 y 16 a 21"},
      {"region 0", RegionCode(), "", 0, "Comunidad: 1 a 13 y 16 a 21"},
      {"region 21", RegionCode(), "", 21, ""},
      {"required number", Nif(true), "          ", 0, "Dato obligatorio"},
      {"death on the last day", DateWithin("20170101", "20171230", true, "fuera"), "20171231", 0,
       "fuera"},
      {"no death date", DateWithin("20170101", "20171230", true, "fuera"), "        ", 0, ""},
      {"no birth date", DateWithin("18840101", "20171231", false, "fuera"), "        ", 0, "fuera"},
  };
  for (const Case& c : cases) {
    text = c.text;
    number = c.number;
    const Binding b = c.text.empty() ? Binding(number, "MNUMERO") : Binding(text, "MTEXTO");
    EXPECT_EQ(Utf8FromCp850(c.rule(b)), c.reason) << c.what;
  }
}

}  // namespace
}  // namespace libratex::entry
