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

// A millisecond tick that moves on by step at each read while the object
// lives: a wait that polls the tick runs out after a few attempts, however
// long its limit, without the test sleeping through it.
class TFastTicks {
public:
  explicit TFastTicks(uint32_t step) : Step(step) {
    rtl::SetTickSource([this] { return Now.fetch_add(Step) + Step; });
  }
  ~TFastTicks() { rtl::SetTickSource(nullptr); }
  TFastTicks(const TFastTicks&) = delete;
  TFastTicks& operator=(const TFastTicks&) = delete;

private:
  const uint32_t Step;
  std::atomic<uint32_t> Now{0};
};

}  // namespace adl::test
