/*
 * Turns tick counts and retry settings into the elapsed times, budgets and levels that waiting
 * loops compare.
 */
#include "engine/core/sync/wait_timing.h"

#include "rtl/base/exceptions.h"
#include "rtl/base/system.h"

namespace adl {

uint32_t GetCurrentTicks() { return rtl::GetTickCount(); }

uint32_t GetTicksElapsed(uint32_t currentTicks, uint32_t startTicks) {
  // Unsigned subtraction is exactly "current + (MaxTickCount - start) + 1"
  // when the count has wrapped.
  return currentTicks - startTicks;
}

uint32_t GetLockWaitTimeout(const TADLLockParams& lockParams) {
  int64_t timeout = lockParams.Delay == 0
                        ? lockParams.RetryCount
                        : static_cast<int64_t>(lockParams.RetryCount) * lockParams.Delay;
  // The 64-bit product lets this check see an overflow: 100000 retries of 50000 ms make
  // 5000000000, which is refused.
  if (timeout < 0 || timeout > static_cast<int64_t>(UINT32_MAX)) rtl::RaiseRangeError();
  return static_cast<uint32_t>(timeout);
}

uint8_t GetWaitLevel(uint32_t startTicks, uint32_t timeout) {
  return GetWaitLevelAt(GetCurrentTicks(), startTicks, timeout);
}

uint8_t GetWaitLevelAt(uint32_t currentTicks, uint32_t startTicks, uint32_t timeout) {
  if (timeout == 0) return 255;
  uint32_t elapsed = GetTicksElapsed(currentTicks, startTicks);
  // Tested before the timeout, so one tick of waiting is level 0 even when the timeout is 1.
  if (elapsed < 2) return 0;
  if (elapsed >= timeout) return 255;
  // Rounding the step up keeps the level below 255 until the timeout: for 40960 the step is 161,
  // and 40959 / 161 gives 254.
  uint32_t step = timeout <= 255 ? 1 : timeout / 255 + 1;
  return static_cast<uint8_t>(elapsed / step);
}

}  // namespace adl
