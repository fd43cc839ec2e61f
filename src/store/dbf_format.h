// Byte layouts of the .DBF and .NDX files, as constexpr tables shared by the
// writers and by the test readers (documented in docs/formats.md).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace libratex::store::layout {

// One little-endian integer in a fixed header.
struct Slot {
  int offset;
  int size;  // 1, 2 or 4 bytes
};

// .DBF file header (32 bytes).
namespace dbf {
inline constexpr int kHeaderSize = 32;
inline constexpr uint8_t kVersion = 0x03;  // dBASE III PLUS, no memo
inline constexpr Slot kVersionByte{0, 1};
inline constexpr Slot kYear{1, 1};  // years since 1900
inline constexpr Slot kMonth{2, 1};
inline constexpr Slot kDay{3, 1};
inline constexpr Slot kRecordCount{4, 4};
inline constexpr Slot kHeaderLength{8, 2};
inline constexpr Slot kRecordLength{10, 2};
// Field descriptor (32 bytes each, from offset 32).
inline constexpr int kFieldSize = 32;
inline constexpr int kFieldNameSize = 11;  // NUL padded
inline constexpr Slot kFieldType{11, 1};
inline constexpr Slot kFieldWidth{16, 1};
inline constexpr Slot kFieldDecimals{17, 1};
inline constexpr char kHeaderEnd = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kDeletedFlag = '*';
inline constexpr char kLiveFlag = ' ';
}  // namespace dbf

// .NDX file: a header page then B-tree pages, all 512 bytes.
namespace ndx {
inline constexpr int kPageSize = 512;
inline constexpr Slot kRootPage{0, 4};
inline constexpr Slot kPageCount{4, 4};   // pages in the file, header included
inline constexpr Slot kGeneration{8, 4};  // bumped on every change (reserved by dBASE)
inline constexpr Slot kKeyLength{12, 2};
inline constexpr Slot kKeysPerPage{14, 2};
inline constexpr Slot kKeyType{16, 2};      // 0 character, 1 numeric
inline constexpr Slot kGroupLength{18, 2};  // bytes per entry
inline constexpr Slot kUnique{23, 1};
inline constexpr int kExpression = 24;  // NUL-terminated text
inline constexpr int kMaxExpression = 220;
// Page: entry count, then entries of kGroupLength bytes:
inline constexpr Slot kEntryCount{0, 4};
inline constexpr int kEntries = 4;
inline constexpr Slot kEntryChild{0, 4};   // child page; 0 in leaves
inline constexpr Slot kEntryRecord{4, 4};  // record number
inline constexpr int kEntryKey = 8;
inline constexpr int kMaxKeyLength = 100;

// Entry size: key plus the two numbers, rounded up to four bytes.
constexpr int GroupLength(int key_length) { return (key_length + 8 + 3) / 4 * 4; }
// Keys per page; a branch page holds one more child pointer than keys,
// after its last entry.
constexpr int KeysPerPage(int key_length) {
  return (kPageSize - kEntries - 4) / GroupLength(key_length);
}
}  // namespace ndx

inline uint32_t Get(const char* base, Slot s) {
  uint32_t v = 0;
  for (int i = s.size - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(base[s.offset + i]);
  return v;
}
inline void Put(char* base, Slot s, uint32_t v) {
  for (int i = 0; i < s.size; ++i) {
    base[s.offset + i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

}  // namespace libratex::store::layout

namespace libratex::store {

// Value of an N field's text: blanks and garbage read as 0.
double ParseNumber(std::string_view text);

}  // namespace libratex::store
