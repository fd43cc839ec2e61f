// The regions (COMUNIDAD codes): what the cover screens show of them and
// what the tax computation does with them.  One table for both.
#pragma once

#include <span>
#include <string_view>

namespace libratex {

// Which wealth-tax scale a region applies.
enum class WealthScale { kGeneral, kOwn };

struct Region {
  int code = 0;                     // COMUNIDAD
  std::string_view name;            // full name, code page 850 bytes
  std::string_view short_name;      // as printed with the cover data, code page 850 bytes
  int scale = 0;                    // regional income scale F_CUOnn: 1..13, 16, 17, 20 or 21
  bool non_resident = false;        // 20, 21: regional quotas move into the state ones
  bool caps_da_deductions = false;  // 8: DA deductions capped at the regional liquid quota
  WealthScale wealth_scale = WealthScale::kGeneral;
};

// The region of `code`, or nullptr for a code the program does not know
// (0, 14, 15, anything out of range): such returns get no regional quota,
// and the cover screens refuse them.
const Region* FindRegion(int code);

// All known regions in code order.
std::span<const Region> Regions();

}  // namespace libratex
