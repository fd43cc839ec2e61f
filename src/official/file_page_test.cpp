/*
 * Checks the field tables of forms 100 and 714 against their official layout sheets, that every
 * page survives encoding, decoding and re-encoding byte for byte, and that DecodePage refuses
 * records of the wrong kind, length or page. It also fixes the encoder's output for chosen numbers
 * and texts, and the labels F_PERCE gives.
 */
#include "official/file_page.h"

#include <gtest/gtest.h>

#include "official/filters.h"
#include "official/form100_pages.h"
#include "official/form714_pages.h"
#include "official/pat_validator.h"
#include "official/ren_validator.h"

namespace libratex::official {
namespace {

// Every declared page of both files, with the layout it is checked against.
struct DeclaredFile {
  const char* model;
  std::span<const PageDecl> pages;
  std::string layout_path;
  // The number of pages both the layout sheet and the table must have.
  std::size_t page_count;
};
std::vector<DeclaredFile> DeclaredFiles() {
  return {{"100", Form100Pages(), testing::Form100LayoutPath(), 32},
          {"714", Form714Pages(), testing::Form714LayoutPath(), 11}};
}

TEST(FilePages, EveryPageIsTheLayoutsRecordFieldByField) {
  for (const DeclaredFile& file : DeclaredFiles()) {
    SCOPED_TRACE(file.model);
    // The same loader reads the layout of both forms.
    auto layout = testing::LoadForm100Layout(file.layout_path);
    ASSERT_EQ(layout.size(), file.page_count);
    ASSERT_EQ(file.pages.size(), file.page_count);
    const std::map<std::string, Kind> kinds{{"An", Kind::kAlnum},
                                            {"A", Kind::kAlpha},
                                            {"Num", Kind::kNumber},
                                            {"N", Kind::kAmount},
                                            {"Tit", Kind::kPerson}};
    for (const PageDecl& p : file.pages) {
      SCOPED_TRACE("page " + std::to_string(p.number));
      EXPECT_EQ(p.model, file.model);
      // at() throws when the sheet has no page of that number.
      const testing::LayoutPage& lp = layout.at(p.number);
      EXPECT_EQ(p.length, lp.length);
      // Sorted, contiguous, no overlap: from after the mark to the closing tag.
      int next = kFirstFieldPos;
      for (const Field& f : p.fields) {
        EXPECT_EQ(f.pos, next);
        EXPECT_GT(f.len, 0);
        next = f.pos + f.len;
      }
      // The last field must end right before the 12-byte closing tag, whose last byte is the
      // record's last byte.
      EXPECT_EQ(next + kCloseTagLength - 1, p.length);
      // The same fields as the official sheet (its first five are the tag and
      // the mark, its last the closing tag).
      ASSERT_EQ(p.fields.size() + 6, lp.fields.size());
      for (std::size_t i = 0; i < p.fields.size(); ++i) {
        EXPECT_EQ(p.fields[i].pos, lp.fields[i + 5].pos);
        EXPECT_EQ(p.fields[i].len, lp.fields[i + 5].len);
        EXPECT_EQ(p.fields[i].kind, kinds.at(lp.fields[i + 5].type)) << "at " << p.fields[i].pos;
      }
    }
  }
}

// Values of every kind, the widest first, then ones that need the filters.
page::Value Sample(const Field& f, int variant) {
  // Variant 0 gives texts 3 bytes wider than the field, so they must be cut, and a negative
  // amount; variant 1 gives texts the filters change and a 12-digit number that overflows narrow
  // fields.
  switch (f.kind) {
    case Kind::kAlnum:
      return {true,
              variant == 0 ? std::string(f.len + 3, 'X')
                           : "Pe\xa4"
                             "a & C\xa1"
                             "a. 7",
              0};
    case Kind::kAlpha:
      return {true,
              variant == 0 ? "Mu\xa4oz, Ana"
                           : "o'Neil-\xef"
                             "1",
              0};
    case Kind::kAmount:
      return {false, {}, variant == 0 ? -5.0 : 1234.5};
    case Kind::kNumber:
    case Kind::kPerson:
      return {false, {}, variant == 0 ? 7.0 : 123456789012.0};
  }
  // Not reached for a declared kind; a default value otherwise.
  return {};
}

TEST(FilePages, EncodeDecodeEncodeGivesTheSameBytes) {
  for (const DeclaredFile& file : DeclaredFiles()) {
    for (const PageDecl& p : file.pages) {
      for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(std::string(p.model) + " page " + std::to_string(p.number) + " variant " +
                     std::to_string(variant));
        PageValues values;
        for (const Field& f : p.fields) values.push_back(Sample(f, variant));
        // Variant 1 also checks that the complementary mark survives.
        std::string first = EncodePage(p, values, variant == 1);
        ASSERT_EQ(static_cast<int>(first.size()), p.length);
        PageValues decoded;
        bool complementary = false;
        ASSERT_TRUE(DecodePage(p, first, &decoded, &complementary));
        EXPECT_EQ(complementary, variant == 1);
        // Bytes are compared rather than values, because cutting, filtering and overflow lose
        // information; the second encoding must still equal the first.
        EXPECT_EQ(EncodePage(p, decoded, complementary), first);
      }
    }
  }
}

TEST(FilePages, DecodeRefusesBytesOfAnotherKind) {
  const PageDecl& p = *Form100Page(32);
  // With no values, every field gets its fill, and that record must decode.
  std::string record = EncodePage(p, {}, false);
  PageValues values;
  ASSERT_TRUE(DecodePage(p, record, &values));
  std::string bad = record;
  // Index 12 is the first byte of the field at pos 13.
  bad[12] = 'x';  // a letter in the first amount
  EXPECT_FALSE(DecodePage(p, bad, &values));
  // One byte short fails the length check.
  EXPECT_FALSE(DecodePage(p, record.substr(1), &values));
  // The same bytes fail against a page whose tags carry another page number.
  EXPECT_FALSE(DecodePage(*Form100Page(31), record, &values));
}

TEST(FieldEncoder, NumbersAndTexts) {
  struct Case {
    Kind kind;
    int len;
    page::Value value;
    const char* bytes;
    bool overflow;
  };
  // Each case pins the bytes and the overflow flag: amounts in cents, where 0.005 gives one cent
  // either way; whole numbers from values and from digit texts; texts cut and filtered, where '&'
  // survives in An but not in A.
  const Case cases[] = {
      {Kind::kAmount, 13, {false, {}, 1234.5}, "0000000123450", false},
      {Kind::kAmount, 13, {false, {}, -5.0}, "N000000000500", false},
      {Kind::kAmount, 13, {false, {}, 0.005}, "0000000000001", false},  // half away from zero
      {Kind::kAmount, 13, {false, {}, -0.005}, "N000000000001", false},
      {Kind::kAmount, 13, {false, {}, 0.0}, "0000000000000", false},
      {Kind::kAmount, 13, {false, {}, 1e12}, "9999999999999", true},
      {Kind::kAmount, 13, {false, {}, -1e12}, "N999999999999", true},
      {Kind::kNumber, 5, {false, {}, 12.0}, "00012", false},
      {Kind::kNumber, 5, {false, {}, 12.5}, "00013", false},
      {Kind::kNumber, 5, {false, {}, -3.0}, "N0003", false},
      {Kind::kNumber, 5, {false, {}, 123456.0}, "99999", true},
      {Kind::kNumber, 8, {true, "1071980", 0}, "01071980", false},
      {Kind::kNumber, 8, {true, "", 0}, "00000000", false},
      {Kind::kNumber, 2, {true, "12345", 0}, "99", true},
      {Kind::kAlnum,
       10,
       {true,
        "Pe\xa4"
        "a & C\xa1"
        "a.",
        0},
       "PE\xd1"
       "A & C A",
       false},
      {Kind::kAlpha,
       10,
       {true,
        "Pe\xa4"
        "a & C\xa1"
        "a.",
        0},
       "PE\xd1"
       "A   C A",
       false},
      {Kind::kAlnum, 9, {true, "X1234567890", 0}, "X12345678", false},  // never past the width
      {Kind::kAlnum, 4, {true, "  ab", 0}, "AB  ", false},
      {Kind::kAlpha,
       6,
       {true,
        "Ma\x87\xef"
        "9;",
        0},
       "MA\xc7\xb4  ",
       false},
      {Kind::kAlnum, 6, {true, "\x80:;_&'", 0}, "\xc7:;_&'", false},
  };
  for (const Case& c : cases) {
    // A Reserved source keeps the field filtered, unlike Literal or Verbatim.
    Field f{kFirstFieldPos, c.len, c.kind, Reserved{}};
    bool overflow = false;
    EXPECT_EQ(EncodeField(f, c.value, &overflow), c.bytes) << c.bytes;
    EXPECT_EQ(overflow, c.overflow) << c.bytes;
  }
}

TEST(FieldEncoder, PersonLabels) {
  // The flag chooses between the one-digit code and the printed label for the same person and
  // list.
  EXPECT_EQ(F_PERCE(1, "012", true), "2");
  EXPECT_EQ(F_PERCE(2, "012", true), "3");
  EXPECT_EQ(F_PERCE(2, "13", true), "4");  // no spouse: the child moves up
  EXPECT_EQ(F_PERCE(1, "13", false), "DECLAR.");
  EXPECT_EQ(F_PERCE(2, "012", false), "CONYUG.");
  EXPECT_EQ(F_PERCE(2, "13", false), "HIJO 1");
  EXPECT_EQ(F_PERCE(4, "0123", false), "HIJO 2");
}

}  // namespace
}  // namespace libratex::official
