// Locks and events for threads.
//
// TCriticalSection is recursive: the owning thread may enter again and leaves
// as often as it entered. TEvent is a manual- or auto-reset event: WaitFor
// blocks until it is set or the timeout (milliseconds, INFINITE for none)
// passes; an auto-reset event lets one waiter through per SetEvent.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rtl {

constexpr uint32_t INFINITE = 0xFFFFFFFF;

class TCriticalSection {
public:
  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  bool TryEnter() { return FMutex.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // For std::lock_guard and std::unique_lock.
  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::recursive_mutex FMutex;
};

enum TWaitResult { wrSignaled, wrTimeout };

class TEvent {
public:
  explicit TEvent(bool manualReset = true, bool initialState = false)
      : FManualReset(manualReset), FSignaled(initialState) {}

  void SetEvent();
  void ResetEvent();
  TWaitResult WaitFor(uint32_t timeoutMs = INFINITE);

private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  const bool FManualReset;
  bool FSignaled;
};

}  // namespace rtl
