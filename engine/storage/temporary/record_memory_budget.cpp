/*
 * Counts reserved bytes against a limit in two atomics, without a lock: a reservation adds its
 * bytes only if they fit, and a release subtracts them.
 */
#include "engine/storage/temporary/record_memory_budget.h"

#include <atomic>

#include "rtl/base/assert.h"
#include "rtl/base/system.h"

namespace adl {
namespace {

// Cannot clash with a real limit, since SetTemporaryRecordMemoryLimit turns negative values into
// 0.
constexpr int64_t LimitNotSet = -1;

std::atomic<int64_t> Limit{LimitNotSet};
std::atomic<int64_t> InUse{0};

}  // namespace

int64_t TemporaryRecordMemoryLimit() {
  int64_t limit = Limit.load();
  if (limit != LimitNotSet) return limit;
  const int64_t computed = static_cast<int64_t>(rtl::AvailablePhysicalMemory() / 10);
  // A limit set meanwhile by another thread wins.
  Limit.compare_exchange_strong(limit, computed);
  return Limit.load();
}

void SetTemporaryRecordMemoryLimit(int64_t limit) { Limit = limit < 0 ? 0 : limit; }

bool ReserveTemporaryRecordMemory(int64_t bytes) {
  ADL_ASSERT(bytes >= 0);
  const int64_t limit = TemporaryRecordMemoryLimit();
  int64_t used = InUse.load();
  do {
    // With a limit of 100 and 80 in use, 20 bytes fit and 21 do not. After the limit is lowered
    // below what is in use, the difference is negative and even 0 bytes are refused. A failed
    // exchange reloads used, so the test runs again on the new value.
    if (bytes > limit - used) return false;
  } while (!InUse.compare_exchange_weak(used, used + bytes));
  return true;
}

void ReleaseTemporaryRecordMemory(int64_t bytes) {
  const int64_t before = InUse.fetch_sub(bytes);
  ADL_ASSERT(before >= bytes);
}

int64_t TemporaryRecordMemoryInUse() { return InUse.load(); }

}  // namespace adl
