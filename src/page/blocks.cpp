#include "page/blocks.h"

namespace libratex::page {

std::string BlockRow::TextPart(int from, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) out += TextAt(from + i);
  return out;
}

const BlockRow& Block::Row(int r) const {
  static const BlockRow kEmpty{"  ", " ", std::string(60, ' '), {}};
  return r < 1 || r > kBlockRows ? kEmpty : rows[r - 1];
}

// The gatherers follow in the next change; until then every block is empty.
Block Gather(const BlockContext&, const BlockQuery&, Gatherer, int) { return {}; }
int CountSubpages(const BlockContext&, const BlockQuery&, Gatherer) { return 0; }
double BaseOfDeduction(double, double deduction, double) { return deduction; }

}  // namespace libratex::page
