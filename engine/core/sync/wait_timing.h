// Tick arithmetic and the wait budget shared by every waiting loop of the
// engine (reader/writer locks, table locks, file byte locks).
//
// Ticks are the system's 32-bit millisecond count, which wraps after 2^32 ms;
// elapsed times are computed across one wrap. All routines are pure apart
// from reading the tick and may be called from any thread.
#pragma once

#include <cstdint>

namespace adl {

// How often and how long a lock request is retried.
struct TADLLockParams {
  int32_t RetryCount = 0;
  int32_t Delay = 0;  // milliseconds per retry
};

uint32_t GetCurrentTicks();
// Milliseconds from StartTicks to CurrentTicks, the count having wrapped at
// most once.
uint32_t GetTicksElapsed(uint32_t currentTicks, uint32_t startTicks);

// RetryCount x Delay, or RetryCount when Delay is 0. A negative or too large
// budget raises the runtime's range error.
uint32_t GetLockWaitTimeout(const TADLLockParams& lockParams);

// How long a waiter has waited, as a level from 0 to 255 that grows with the
// elapsed time over Timeout (255 once Timeout has passed, and at once for a
// Timeout of 0). Locks grant to the waiter of the highest level first.
uint8_t GetWaitLevel(uint32_t startTicks, uint32_t timeout);
// The same at a known current tick.
uint8_t GetWaitLevelAt(uint32_t currentTicks, uint32_t startTicks, uint32_t timeout);

}  // namespace adl
