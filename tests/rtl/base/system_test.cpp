/*
 * Runs the tick counters, random sources, thread ids and memory query against the live system. The
 * tick source and the random seed are set through free functions and outlive a single call, so
 * tests that depend on them set them first.
 */
#include "rtl/base/system.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <set>
#include <thread>

namespace {

TEST(System, TickSourceCanBeReplacedAndWraps) {
  // Six below 2^32: adding 11 gives 4294967301, which wraps to 5.
  uint32_t now = 4294967290u;
  rtl::SetTickSource([&] { return now; });
  EXPECT_EQ(rtl::GetTickCount(), 4294967290u);
  now += 11;  // wraps past 2^32
  EXPECT_EQ(rtl::GetTickCount(), 5u);
  EXPECT_EQ(rtl::GetCoarseTickCount(), 5u);  // the source serves both
  // The lambda refers to the local now, so it must be dropped before this test returns.
  rtl::SetTickSource(nullptr);
}

TEST(System, CoarseTickLagsTheTickByAtMostASchedulerTick) {
  // Coarse is read first; if it were ahead by even 1, the unsigned difference would wrap to almost
  // 2^32 and fail the bound.
  uint32_t coarse = rtl::GetCoarseTickCount();
  uint32_t precise = rtl::GetTickCount();
  EXPECT_LE(precise - coarse, 50u);  // never ahead (no wrap), a few ms behind
}

TEST(System, SeededRandomRepeatsAndStaysInRange) {
  rtl::RandSeed(42);
  std::array<int32_t, 8> first{};
  for (auto& v : first) v = rtl::Random(1000);
  rtl::RandSeed(42);
  for (int32_t v : first) {
    EXPECT_EQ(rtl::Random(1000), v);
    EXPECT_LT(v, 1000);
    EXPECT_GE(v, 0);
  }
  EXPECT_EQ(rtl::Random(0), 0);
  double d = rtl::Random();
  EXPECT_TRUE(d >= 0.0 && d < 1.0);
}

TEST(System, ThreadIdsDifferBetweenThreadsAndProcesses) {
  uint32_t mine = rtl::GetCurrentThreadId();
  uint32_t other = 0;
  std::thread([&] { other = rtl::GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, rtl::GetCurrentThreadId());
  EXPECT_EQ(mine, static_cast<uint32_t>(gettid()));
  // A forked child's thread answers its own id, not the one it was forked
  // from.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status, and _exit keeps it from running the parent's exit
  // handlers or the remaining tests.
  if (child == 0) _exit(rtl::GetCurrentThreadId() == static_cast<uint32_t>(gettid()) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(System, OsRandomBytesFillTheBuffer) {
  std::array<unsigned char, 64> a{}, b{};
  rtl::RandomBytes(a.data(), a.size());
  rtl::RandomBytes(b.data(), b.size());
  EXPECT_NE(a, b);
  EXPECT_GT(rtl::AvailablePhysicalMemory(), 0u);
}

}  // namespace
