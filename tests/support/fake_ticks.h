// A millisecond tick the test moves by hand: while the object lives, the
// engine's tick reads Now; the real tick comes back when it goes, also when
// a failed assertion leaves the test early.
#pragma once

#include <atomic>
#include <cstdint>

#include "rtl/base/system.h"

namespace adl::test {

class TFakeTicks {
public:
  explicit TFakeTicks(uint32_t start) : Now(start) {
    rtl::SetTickSource([this] { return Now.load(); });
  }
  ~TFakeTicks() { rtl::SetTickSource(nullptr); }
  TFakeTicks(const TFakeTicks&) = delete;
  TFakeTicks& operator=(const TFakeTicks&) = delete;

  std::atomic<uint32_t> Now;
};

}  // namespace adl::test
