/*
 * Checks that ADL_ASSERT evaluates its condition once when ADL_ASSERTIONS is defined and not at
 * all otherwise.
 */
#include "rtl/base/assert.h"

#include <gtest/gtest.h>

namespace {

TEST(AdlAssert, HoldsQuietlyAndAbortsWithThePlaceWhenBroken) {
  int evaluations = 0;
  ADL_ASSERT(++evaluations == 1);
#ifdef ADL_ASSERTIONS
  EXPECT_EQ(evaluations, 1);
  EXPECT_DEATH(ADL_ASSERT(evaluations == 2), "invariant failed: evaluations == 2");
#else
  EXPECT_EQ(evaluations, 0);
#endif
}

}  // namespace
