/*
 * Checks key expressions against one hand-built record. Text keys must match byte for byte and be
 * exactly length() long, numeric and date keys must return their values, and malformed expressions
 * must be rejected with InvalidArgument.
 */
#include "store/key_expr.h"

#include <gtest/gtest.h>

#include "store/table.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

// The widths 3, 1, 2, 8, 8 and 8 give 30 bytes of field data after the flag byte in kRecord.
const std::vector<FieldDef> kFields = {
    {"RENTANUM", FieldType::kNumeric, 3, 0},   {"DECLANUM", FieldType::kNumeric, 1, 0},
    {"APARTADO", FieldType::kCharacter, 2, 0}, {"DECLANOM", FieldType::kCharacter, 8, 0},
    {"VALOR", FieldType::kNumeric, 8, 2},      {"NACIDO", FieldType::kDate, 8, 0}};

// Deleted flag, then the fields back to back.
const std::string kRecord =
    std::string(" ") + " 12" + "1" + "A " + "garcia  " + "  -12.35" + "19700228";

TEST(KeyExprTest, TextKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", " 121A "},
      {"STR(RENTANUM,3)+APARTADO+STR(DECLANUM,1)", " 12A 1"},
      {"DECLANOM+str(DECLANUM,1)", "garcia  1"},
      {"upper(DECLANOM)", "GARCIA  "},
      {"Str(RENTANUM, 5)", "   12"},
      {"str(VALOR,8,1)", "   -12.4"},  // half away from zero
      {"str(VALOR,2)", "**"},          // does not fit
      {"str(RENTANUM)", "        12"},
      {"dtos(NACIDO)+substr(DECLANOM,2,3)", "19700228arc"},
  };
  for (const auto& [text, want] : cases) {
    KeyExpr e;
    Status s = KeyExpr::Parse(text, kFields, &e);
    ASSERT_OK(s) << text << ": " << s.ToString();
    std::string got;
    e.EvalText(kRecord.data(), &got);
    EXPECT_EQ(got, want) << text;
    // length() is fixed at parse time, so every record yields a key of the same size.
    EXPECT_EQ(e.length(), static_cast<int>(got.size())) << text;
    EXPECT_FALSE(e.numeric());
  }
}

TEST(KeyExprTest, NumericKeysAndErrors) {
  KeyExpr e;
  ASSERT_OK(KeyExpr::Parse("VALOR", kFields, &e));
  EXPECT_TRUE(e.numeric());
  EXPECT_DOUBLE_EQ(e.EvalNumber(kRecord.data()), -12.35);
  ASSERT_OK(KeyExpr::Parse("NACIDO", kFields, &e));
  EXPECT_DOUBLE_EQ(e.EvalNumber(kRecord.data()), DateToJulian("19700228"));
  // Consecutive dates across the end of February differ by exactly one day number.
  EXPECT_DOUBLE_EQ(DateToJulian("19700301") - DateToJulian("19700228"), 1);
  // Each case breaks a different rule: nothing to parse, an unknown field, STR of text, a number
  // before "+", a missing ")", nothing after "+", an unknown function, a start past the end of the
  // text, and text left over.
  for (const char* bad :
       {"", "NOHAY", "str(APARTADO,3)", "RENTANUM+APARTADO", "str(RENTANUM,3", "APARTADO+",
        "left(APARTADO,1)", "substr(APARTADO,3)", "str(RENTANUM,3)+APARTADO)"}) {
    Status s = KeyExpr::Parse(bad, kFields, &e);
    EXPECT_EQ(s.code(), StatusCode::kInvalidArgument) << bad;
  }
}

}  // namespace
}  // namespace libratex::store
