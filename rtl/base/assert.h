// ADL_ASSERT: an invariant the code relies on, checked in the sanitizer build
// (where every test runs) and compiled out of the release build. A failed
// check prints the condition and its place and aborts, so the sanitizer's
// stack trace shows who broke it. Conditions must have no side effects.
//
// Structures with invariants also offer CheckInvariants(), built on this
// macro, which tests call after each change.
#pragma once

namespace rtl {

[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);

}  // namespace rtl

#ifdef ADL_ASSERTIONS
#define ADL_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::rtl::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define ADL_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
