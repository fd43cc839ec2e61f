// Test helpers for code that returns store::Status: a failed expectation
// prints the status text (file, record, field and cause), not just "false".
#pragma once

#include <gtest/gtest.h>

#include "store/status.h"

namespace libratex::store::status_testing {

inline ::testing::AssertionResult IsOk(const char* expr, const Status& s) {
  if (s.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expr << " devolvió: " << s.ToString();
}

}  // namespace libratex::store::status_testing

#define ASSERT_OK(expr) ASSERT_PRED_FORMAT1(::libratex::store::status_testing::IsOk, expr)
#define EXPECT_OK(expr) EXPECT_PRED_FORMAT1(::libratex::store::status_testing::IsOk, expr)
