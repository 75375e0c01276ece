/*
 * Runs the thread wrapper and its locking helpers against real threads. The thread classes below
 * override Execute to count, fail or wait on themselves, and the tests start them, join them with
 * WaitFor and then read what they left behind. The event, the critical section and the locked list
 * are driven from plain std::thread objects instead. Results held in ordinary variables are read
 * after a join, which orders the reads after the writes.
 */
#include "rtl/thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "rtl/collections/lists.h"
#include "rtl/thread/thread_sync.h"

namespace {

// Counts until told to stop, then reports the count as its return value.
class Counter : public rtl::TThread {
public:
  explicit Counter(rtl::TEvent& started) : FStarted(started) {}
  // Stops and joins here because Execute uses Count and FStarted, which belong to this class and
  // must outlive the running loop.
  ~Counter() override {
    Terminate();
    WaitFor();
  }
  std::atomic<int> Count{0};

protected:
  void Execute() override {
    FStarted.SetEvent();
    while (!Terminated()) {
      ++Count;
      std::this_thread::yield();
    }
    // Set after the loop has ended, so the value WaitFor returns equals the final Count.
    SetReturnValue(Count);
  }

private:
  rtl::TEvent& FStarted;
};

TEST(Thread, RunsUntilTerminatedAndReturnsItsValue) {
  rtl::TEvent started;
  Counter counter(started);
  EXPECT_EQ(counter.WaitFor(), 0) << "waiting for a thread never started returns at once";
  counter.Start();
  ASSERT_EQ(started.WaitFor(5000), rtl::wrSignaled);
  EXPECT_FALSE(counter.Terminated());
  counter.Terminate();
  int result = counter.WaitFor();
  EXPECT_TRUE(counter.Finished());
  EXPECT_EQ(result, counter.Count.load());
  EXPECT_EQ(counter.WaitFor(), result);
  // A finished thread object cannot be started a second time.
  EXPECT_THROW(counter.Start(), rtl::EThread);
}

class Failing : public rtl::TThread {
protected:
  void Execute() override { throw std::runtime_error("lost"); }
};

// Calls WaitFor from inside its own Execute, where a join could not complete; the call must throw
// EThread instead of blocking.
class SelfWaiting : public rtl::TThread {
public:
  bool Refused = false;

protected:
  void Execute() override {
    try {
      WaitFor();
    } catch (const rtl::EThread&) {
      Refused = true;
    }
  }
};

TEST(Thread, AnExceptionEndsOnlyItsThread) {
  Failing failing;
  failing.Start();
  failing.WaitFor();
  ASSERT_TRUE(failing.FatalException());
  EXPECT_THROW(std::rethrow_exception(failing.FatalException()), std::runtime_error);
  SelfWaiting self;
  self.Start();
  self.WaitFor();
  EXPECT_TRUE(self.Refused);
}

TEST(Event, AutoResetLetsOneWaiterThroughPerSignal) {
  // The first argument selects manual reset and the second the initial state, so this event starts
  // unset and clears itself when a waiter passes.
  rtl::TEvent event(false, false);
  EXPECT_EQ(event.WaitFor(1), rtl::wrTimeout);
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (event.WaitFor(rtl::INFINITE) == rtl::wrSignaled) ++passed;
    });
  }
  // Signals do not add up, so each goes out once the previous one was used.
  for (int i = 1; i <= 3; ++i) {
    event.SetEvent();
    while (passed < i) std::this_thread::yield();
    EXPECT_EQ(passed, i) << "one signal let more than one waiter through";
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(event.WaitFor(0), rtl::wrTimeout) << "each signal was used up";
}

TEST(Event, ManualResetStaysSetUntilReset) {
  rtl::TEvent event(true, true);
  EXPECT_EQ(event.WaitFor(0), rtl::wrSignaled);
  EXPECT_EQ(event.WaitFor(0), rtl::wrSignaled);
  event.ResetEvent();
  EXPECT_EQ(event.WaitFor(0), rtl::wrTimeout);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  rtl::TCriticalSection cs;
  cs.Enter();
  cs.Enter();
  // Starts as true so that the first check proves TryEnter really returned false.
  bool otherGotIn = true;
  std::thread([&] { otherGotIn = cs.TryEnter(); }).join();
  EXPECT_FALSE(otherGotIn);
  // Two Enter calls need two Leave calls before another thread can get in.
  cs.Leave();
  cs.Leave();
  std::thread([&] {
    otherGotIn = cs.TryEnter();
    if (otherGotIn) cs.Leave();
  }).join();
  EXPECT_TRUE(otherGotIn);
}

TEST(ThreadList, AddsFromManyThreadsAndIgnoresDuplicates) {
  rtl::TThreadList<int> list;
  // The list stores addresses, so 4 threads times 100 elements give 400 distinct entries; index 3
  // * 100 + 99 is the last one.
  std::vector<int> items(400);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        list.Add(&items[t * 100 + i]);
        list.Add(&items[t * 100 + i]);  // dupIgnore by default
      }
    });
  }
  for (std::thread& t : threads) t.join();
  rtl::TList<int>& locked = list.LockList();
  EXPECT_EQ(locked.Count(), 400);
  list.UnlockList();
  list.Duplicates = rtl::dupError;
  EXPECT_THROW(list.Add(&items[0]), rtl::EListError);
  list.Remove(&items[0]);
  // Accepted despite dupError because the entry was removed first; it comes back at the end of the
  // list, not at its old place.
  list.Add(&items[0]);
  EXPECT_EQ(list.LockList().Last(), &items[0]);
  list.UnlockList();
}

}  // namespace
