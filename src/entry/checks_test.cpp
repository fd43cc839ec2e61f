#include "entry/checks.h"

#include <gtest/gtest.h>

#include "console/cp850.h"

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
      {"1234567890", "1234567890", "N.I.F. demasiado largo: 9 cifras como máximo"},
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
      {10, "123456789", "123456789B", "Letra del N.I.F. corregida: pulse Intro"},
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
