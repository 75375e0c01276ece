/*
 * Checks how Finally and OnFailure run a second callable around the work given first. Finally runs
 * it after a return or a throw and passes on the result or the exception, while OnFailure runs it
 * only after a throw and lets the exception travel on. Counters captured by reference show how
 * often it ran.
 */
#include "rtl/base/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using rtl::Finally;
using rtl::OnFailure;

TEST(ScopeGuard, FinallyCleansUpOnEitherPathAndPassesTheOutcomeOn) {
  int cleanups = 0;
  EXPECT_EQ(Finally([] { return 7; }, [&] { ++cleanups; }), 7);
  EXPECT_EQ(cleanups, 1);
  EXPECT_THROW(Finally([]() -> int { throw std::runtime_error("work"); }, [&] { ++cleanups; }),
               std::runtime_error);
  EXPECT_EQ(cleanups, 2);
}

TEST(ScopeGuard, OnFailureRollsBackOnlyWhenTheWorkRaises) {
  int rollbacks = 0;
  OnFailure([] {}, [&] { ++rollbacks; });
  EXPECT_EQ(rollbacks, 0);
  EXPECT_THROW(OnFailure([] { throw std::runtime_error("work"); }, [&] { ++rollbacks; }), std::runtime_error);
  EXPECT_EQ(rollbacks, 1);
}

TEST(ScopeGuard, ACleanupThatRaisesReplacesTheWorksError) {
  try {
    // With both callables throwing, only the cleanup's exception reaches the caller, so the error
    // named "work" is lost.
    Finally([] { throw std::runtime_error("work"); }, [] { throw std::logic_error("cleanup"); });
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "cleanup");
  }
}

}  // namespace
