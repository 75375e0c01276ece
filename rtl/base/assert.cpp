#include "rtl/base/assert.h"

#include <cstdio>
#include <cstdlib>

namespace rtl {

void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace rtl
