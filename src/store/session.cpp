/*
 * Turns dBASE "YYYYMMDD" strings into day counts that can be subtracted, and builds today's date
 * in that same form from the local clock.
 */
#include "store/session.h"

#include <chrono>
#include <cstdio>

namespace libratex::store {

long DayNumber(std::string_view s) {
  if (s.size() != 8) return 0;
  int v[3] = {0, 0, 0};
  const int len[3] = {4, 2, 2};
  size_t pos = 0;
  for (int part = 0; part < 3; ++part) {
    for (int k = 0; k < len[part]; ++k, ++pos) {
      if (s[pos] < '0' || s[pos] > '9') return 0;
      v[part] = v[part] * 10 + (s[pos] - '0');
    }
  }
  using namespace std::chrono;
  const year_month_day ymd{year{v[0]}, month{static_cast<unsigned>(v[1])},
                           day{static_cast<unsigned>(v[2])}};
  // Year 0 and impossible dates such as "20170230" give 0, the same as a blank date; "00010101"
  // gives 1 and "00010102" gives 2.
  if (!ymd.ok() || v[0] < 1) return 0;
  // Counted from 1 January of year 1 so that every valid date is positive.
  constexpr sys_days kOrigin{year{1} / January / 1};
  return (sys_days{ymd} - kOrigin).count() + 1;
}

std::string Today() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return buf;
}

}  // namespace libratex::store
