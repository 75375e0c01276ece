// Process-wide services of the operating system: the millisecond tick,
// sleeping, thread ids, random numbers, physical memory and aligned regions
// of memory.
//
// The tick is the 32-bit wrapping millisecond count of the monotonic clock;
// tests may replace its source, and that of the local date and time. Random/RandomRange draw from one process-wide
// generator (thread-safe, seedable for tests); key material never comes from
// it but from RandomBytes (the OS generator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace rtl {

uint32_t GetTickCount();
// The same count read from the coarse monotonic clock: a few times cheaper,
// never ahead of GetTickCount and at most a scheduler tick (a few ms)
// behind it. For time stamps on hot paths. A replaced tick source serves
// both.
uint32_t GetCoarseTickCount();
// Replaces the tick source (nullptr restores the monotonic clock).
void SetTickSource(std::function<uint32_t()> source);
// Replaces the local date and time that Now, Date and Time (rtl/time) read:
// the source returns a TDateTime. nullptr restores the system clock.
void SetNowSource(std::function<double()> source);
void Sleep(uint32_t milliseconds);

// The calling thread's id as a 32-bit number (gettid), the same wherever the
// system keys on it.
uint32_t GetCurrentThreadId();

// Uniform in [0, range); 0 when range <= 0.
int32_t Random(int32_t range);
// Uniform in [0, 1).
double Random();
void RandSeed(uint64_t seed);

// Fills `buffer` from the OS generator (getrandom); raises EOSError on failure.
void RandomBytes(void* buffer, std::size_t size);

// Bytes of physical memory currently available (sysinfo).
uint64_t AvailablePhysicalMemory();

// A zero-filled private region of HugeRegionSize bytes aligned to its size,
// which the system may back with huge pages, so that touching all of it
// costs a few page faults instead of one per small page; nullptr when the
// system has no memory for it. Given back with FreeHugeRegion.
inline constexpr std::size_t HugeRegionSize = std::size_t{2} << 20;
void* AllocHugeRegion();
void FreeHugeRegion(void* region);

}  // namespace rtl
