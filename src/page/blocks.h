// Element blocks: the rows of a section's elements that a review page or an
// official-file page prints.  A gatherer reads the family's elements of one
// section (in RENTA17's second index order: section, then record order),
// keeps those of the wanted declarants and kinds, and lays them out as a
// small matrix of at most nine rows (A_REGIM, A_DECLA, A_TEXTO and
// A_ELEM1..A_ELEM9).  The review labels rows with words ("DECLAR",
// "CONYUG"...), the official files with digits.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::page {

inline constexpr int kBlockColumns = 35;
inline constexpr int kBlockRows = 9;

// Which gatherer lays the rows out.
enum class Gatherer {
  kOnePage,       // F_VISULIN: one page, later elements summed into the last row
  kPaged,         // F_IMPRLIN: sub-pages of `rows` elements plus a remainder row
  kPerDeclarant,  // F_IMPRDEC: one row per declarant, his elements summed
};

// How rows are labelled.
enum class Labels {
  kReview,  // "DECLAR", "CONYUG", "COMUN ", "HIJO n", "RESUM."
  kFile,    // the official files' digits: "2", "1", "3", n + 1; "0" for the remainder
};

// A row's text of at most N characters, held in the row itself: a return's
// pages gather hundreds of rows, most of them blank, and none of them should
// cost an allocation.  It reads like the std::string it stands for; a longer
// text keeps its first N characters.
template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  constexpr FixedText() = default;
  FixedText(std::string_view s) { Assign(s); }
  FixedText(const std::string& s) { Assign(s); }
  FixedText(const char* s) { Assign(s); }
  FixedText& operator=(std::string_view s) { return Assign(s); }
  FixedText& operator=(const std::string& s) { return Assign(s); }
  FixedText& operator=(const char* s) { return Assign(s); }
  // `n` copies of `c` (at most N).
  FixedText& Fill(std::size_t n, char c) {
    size_ = static_cast<unsigned char>(std::min(n, N));
    std::fill_n(chars_.data(), size_, c);
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return chars_.data(); }
  const char* begin() const { return chars_.data(); }
  const char* end() const { return chars_.data() + size_; }
  char operator[](std::size_t i) const { return chars_[i]; }
  char& operator[](std::size_t i) { return chars_[i]; }
  std::string_view view() const { return {chars_.data(), size_}; }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  std::string substr(std::size_t pos = 0, std::size_t n = npos) const {
    return std::string(view().substr(pos, n));
  }
  std::size_t find(char c, std::size_t pos = 0) const { return view().find(c, pos); }
  std::size_t find(std::string_view s, std::size_t pos = 0) const { return view().find(s, pos); }
  std::size_t find_first_not_of(char c, std::size_t pos = 0) const {
    return view().find_first_not_of(c, pos);
  }
  std::size_t find_first_not_of(std::string_view s, std::size_t pos = 0) const {
    return view().find_first_not_of(s, pos);
  }

  // Compares with anything that reads as text (a literal, a std::string,
  // another FixedText) without building one.
  template <typename T>
  requires std::is_convertible_v<const T&, std::string_view>
  friend bool operator==(const FixedText& a, const T& b) { return a.view() == std::string_view(b); }
  template <typename Stream>
  friend Stream& operator<<(Stream& os, const FixedText& t) {
    return os << t.view();
  }

 private:
  FixedText& Assign(std::string_view s) {
    size_ = static_cast<unsigned char>(std::min(s.size(), N));
    std::copy_n(s.data(), size_, chars_.data());
    return *this;
  }

  static_assert(N < 256);
  std::array<char, N> chars_{};
  unsigned char size_ = 0;
};

inline constexpr std::size_t kBlockTextWidth = 60;

// One gathered row.  A row nothing was gathered into has a blank code.
struct BlockRow {
  FixedText<2> code;                // A_REGIM: the element's section code; "00" for the remainder
  FixedText<12> label;              // A_DECLA
  FixedText<kBlockTextWidth> text;  // A_TEXTO: 60 characters
  std::array<double, kBlockColumns> col{};  // A_ELEMk: col[c - 1] is column c

  bool Empty() const { return code.find_first_not_of(' ') == std::string_view::npos; }
  // Column c (1-based); 0 outside 1..35.
  double Col(int c) const { return c < 1 || c > kBlockColumns ? 0.0 : col[c - 1]; }
  // Character at 1-based position `pos` of the text; ' ' beyond it.
  char TextAt(int pos) const {
    return pos < 1 || pos > static_cast<int>(text.size()) ? ' ' : text[pos - 1];
  }
  // Characters [from, from + n) of the text, blanks beyond it.
  std::string TextPart(int from, int n) const;
};

// What a block asks for.
struct BlockQuery {
  std::string_view section;  // "A ", "B ", ... or a one-character prefix ("D")
  int rows = 1;              // rows per (sub-)page, 1..9
  // A one-character kind for the sections that have kinds (B, F1, F3, F4,
  // J4, DC, D6's "A": its activity income, and for the per-declarant
  // gatherer C1, F2, F3, F4, F5, J1), or a
  // list of section codes ("D1D2") the element's code must occur in; empty
  // takes every element of the section.
  std::string_view kinds;
  // The one-page gatherer's optional fifth argument: B's "0"/"1" (rows > 1)
  // and D6's character 37 of the text.
  std::string_view subkind;
};

// Who the block is gathered for and how.
struct BlockContext {
  const tax::FamilySnapshot* family = nullptr;
  // The declarant digits whose elements are taken (MMENUVIS: "1", "2",
  // "012"...).  When the family's MMENUDECLA begins with "0" and the list is
  // just "1" or "2", the couple's common elements ("0") are taken too.
  std::string_view declarants;
  // The return's computation; only the per-declarant J1 kinds read it
  // (A_PLAN1, A_PLAND1).  May be null.
  const tax::Liquidation* liq = nullptr;
  Labels labels = Labels::kReview;
  // The family's income elements as OrderedElements gives them, for a
  // caller that gathers many blocks of one family; null: each gather finds
  // its section's elements itself.
  const std::vector<const tax::ElementRecord*>* ordered = nullptr;
};

// The family's income elements in the order of RENTA17's second index
// (section, then as stored).  Gathers given them find a section's elements
// by a binary search instead of a pass over the whole family.
std::vector<const tax::ElementRecord*> OrderedElements(const tax::FamilySnapshot& family);

// The gathered rows: `rows.size()` is kBlockRows; rows beyond what the
// query fills stay empty.
struct Block {
  std::array<BlockRow, kBlockRows> rows;
  // Number of elements taken in all (across sub-pages); for B kind 5 the
  // number of elements examined (M_NUMINM) is in `examined`.
  int taken = 0;
  int examined = 0;

  // Row r (1-based); an empty row outside 1..9.
  const BlockRow& Row(int r) const;
};

// Gathers `query` for `ctx` with `gatherer`; `subpage` (1-based) selects the
// slice of the paged and per-declarant gatherers (the one-page gatherer
// ignores it).
Block Gather(const BlockContext& ctx, const BlockQuery& query, Gatherer gatherer, int subpage = 1);

// Sub-pages the paged gatherer (F_CONTAELE) or the per-declarant gatherer
// (F_CONTADEC) needs for `query`: matching elements, or declarants with one,
// divided by the row count, rounded up; 0 when nothing matches.
int CountSubpages(const BlockContext& ctx, const BlockQuery& query, Gatherer gatherer);

// Whether the paged gatherer puts the rest of `section`'s elements on a row
// of its own below the sub-page's rows (real estate, activities,
// attributions, gains, J4, DC); the other sections fold it into their last
// row.  A page leaves room for that row.
bool RemainderRowBelow(std::string_view section);

// The label of the n-th person of a reduction's person table (n: his
// entry in the per-declarant arrays, the n-th digit of the declarant
// string without the couple's "0").  Without a spouse in `declarants`
// (MMENUVIS) the persons after the first are children and move up by one.
// The review writes "DECLAR.", "CONYUG.", "HIJO " + (n - 2); the official
// files the digit n + 1.
std::string PersonLabel(int n, std::string_view declarants, Labels labels);

// F_BAS_DE: the base when base x rate, rounded to cents, equals the
// deduction; otherwise the deduction / rate rounded to cents.
double BaseOfDeduction(double base, double deduction, double rate);

}  // namespace libratex::page
