#include "rtl/base/system.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "rtl/base/exceptions.h"

namespace rtl {
namespace {

std::mutex& TickMutex() {
  static std::mutex m;
  return m;
}
std::function<uint32_t()>& TickSource() {
  static std::function<uint32_t()> source;
  return source;
}
// Whether a source replaces the clock, so that reading the clock (every
// page hit of the engine's cache) takes no lock.
std::atomic<bool> TickSourceSet{false};

struct SharedGenerator {
  std::mutex Mutex;
  std::mt19937_64 Engine{std::random_device{}()};
};
SharedGenerator& Generator() {
  static SharedGenerator g;
  return g;
}

}  // namespace

uint32_t GetTickCount() {
  if (TickSourceSet.load(std::memory_order_acquire)) {
    std::lock_guard lock(TickMutex());
    if (TickSource()) return TickSource()();
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

uint32_t GetCoarseTickCount() {
  if (TickSourceSet.load(std::memory_order_acquire)) return GetTickCount();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void SetTickSource(std::function<uint32_t()> source) {
  std::lock_guard lock(TickMutex());
  TickSource() = std::move(source);
  TickSourceSet.store(static_cast<bool>(TickSource()), std::memory_order_release);
}

void Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

// The engine asks for the id at every temporary name and lock; the system
// is asked once per thread. A forked child runs on a thread of its own id,
// so the child's copy of the forking thread's id is forgotten.
thread_local uint32_t KnownThreadId = 0;

void ForgetThreadIdInChild() { KnownThreadId = 0; }

}  // namespace

uint32_t GetCurrentThreadId() {
  if (KnownThreadId == 0) {
    static const int registered = pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild);
    (void)registered;
    KnownThreadId = static_cast<uint32_t>(gettid());
  }
  return KnownThreadId;
}

int32_t Random(int32_t range) {
  if (range <= 0) return 0;
  SharedGenerator& g = Generator();
  std::lock_guard lock(g.Mutex);
  return std::uniform_int_distribution<int32_t>(0, range - 1)(g.Engine);
}

double Random() {
  SharedGenerator& g = Generator();
  std::lock_guard lock(g.Mutex);
  return std::uniform_real_distribution<double>(0.0, 1.0)(g.Engine);
}

void RandSeed(uint64_t seed) {
  SharedGenerator& g = Generator();
  std::lock_guard lock(g.Mutex);
  g.Engine.seed(seed);
}

void RandomBytes(void* buffer, std::size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(errno);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

uint64_t AvailablePhysicalMemory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) RaiseLastOSError(errno);
  return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

void* AllocHugeRegion() {
  // Twice the size is mapped and the unaligned ends are given back, as
  // mmap aligns only to the small page.
  const std::size_t span = 2 * HugeRegionSize;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + HugeRegionSize - 1) & ~(uintptr_t{HugeRegionSize} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t end = start + span;
  if (end > aligned + HugeRegionSize)
    munmap(reinterpret_cast<void*>(aligned + HugeRegionSize), end - aligned - HugeRegionSize);
  void* region = reinterpret_cast<void*>(aligned);
  // Only a hint: without huge pages the region works the same, page by page.
  madvise(region, HugeRegionSize, MADV_HUGEPAGE);
  return region;
}

void FreeHugeRegion(void* region) {
  if (region != nullptr) munmap(region, HugeRegionSize);
}

}  // namespace rtl
