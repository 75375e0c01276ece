/*
 * Implements the event as a flag under a mutex, with a condition variable to wake waiters.
 */
#include "rtl/thread/thread_sync.h"

#include <chrono>

namespace rtl {

void TEvent::SetEvent() {
  {
    std::lock_guard lock(FMutex);
    FSignaled = true;
  }
  if (FManualReset) {
    FChanged.notify_all();
  } else {
    FChanged.notify_one();
  }
}

void TEvent::ResetEvent() {
  std::lock_guard lock(FMutex);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(uint32_t timeoutMs) {
  std::unique_lock lock(FMutex);
  auto signaled = [this] { return FSignaled; };
  if (timeoutMs == INFINITE) {
    FChanged.wait(lock, signaled);
  } else if (!FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), signaled)) {
    return wrTimeout;
  }
  // Still under the lock, so one waiter alone consumes the signal; sets made before that merge
  // into one.
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

}  // namespace rtl
