#include "engine/dataset/table/result_table_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/dataset/table/table.h"
#include "rtl/base/assert.h"
#include "rtl/base/system.h"

namespace adl {

TADLResultTablePool::TADLResultTablePool() = default;

TADLResultTablePool::~TADLResultTablePool() { Clear(); }

void TADLResultTablePool::Keep(std::u16string shape, const void* owner, std::unique_ptr<TADLTable> table) {
  if (table == nullptr || !table->EmptyForReuse()) return;
  // A process may end without the engine's stop: the kept tables close
  // before the engine's databases go with the process's statics (made
  // before this registration, so freed after the call).
  static const bool closedAtExit = std::atexit([] { ClearKeptResultTables(); }) == 0;
  static_cast<void>(closedAtExit);
  const uint32_t threadId = rtl::GetCurrentThreadId();
  // What goes, goes after the lock: a table's close takes other locks.
  std::unique_ptr<TADLTable> dropped;
  std::lock_guard lock(FMutex);
  // The thread's oldest table gives way once it keeps its share, else the
  // pool's oldest once the pool is full.
  auto victim = FEntries.end();
  std::size_t own = 0;
  for (auto entry = FEntries.begin(); entry != FEntries.end(); ++entry)
    if (entry->ThreadId == threadId) {
      ++own;
      victim = entry;
    }
  if (own < MaxTablesPerThread) victim = FEntries.size() >= MaxTables ? FEntries.end() - 1 : FEntries.end();
  if (victim != FEntries.end()) {
    dropped = std::move(victim->Table);
    FEntries.erase(victim);
  }
  FEntries.insert(FEntries.begin(), TEntry{threadId, owner, std::move(shape), std::move(table)});
}

std::unique_ptr<TADLTable> TADLResultTablePool::Take(std::u16string_view shape, const void* owner) {
  const uint32_t threadId = rtl::GetCurrentThreadId();
  std::lock_guard lock(FMutex);
  // Shapes are compared as bytes: a unit-by-unit text comparison costs
  // more than the rest of the search.
  const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& entry) {
    return entry.ThreadId == threadId && entry.Owner == owner && entry.Shape.size() == shape.size() &&
           std::memcmp(entry.Shape.data(), shape.data(), shape.size() * sizeof(char16_t)) == 0;
  });
  if (found == FEntries.end()) return nullptr;
  std::unique_ptr<TADLTable> table = std::move(found->Table);
  FEntries.erase(found);
  return table;
}

void TADLResultTablePool::Clear() noexcept {
  std::vector<TEntry> entries;
  {
    std::lock_guard lock(FMutex);
    entries.swap(FEntries);
  }
}

std::size_t TADLResultTablePool::Count() {
  std::lock_guard lock(FMutex);
  return FEntries.size();
}

void TADLResultTablePool::CheckInvariants() {
  std::lock_guard lock(FMutex);
  ADL_ASSERT(FEntries.size() <= MaxTables);
  for (const TEntry& entry : FEntries) {
    ADL_ASSERT(entry.Table != nullptr);
    ADL_ASSERT(std::count_if(FEntries.begin(), FEntries.end(), [&](const TEntry& other) {
                 return other.ThreadId == entry.ThreadId;
               }) <= static_cast<std::ptrdiff_t>(MaxTablesPerThread));
  }
}

void ClearKeptResultTables() noexcept {
  if (TADLSession* session = DefaultSession()) session->ResultTables().Clear();
}

}  // namespace adl
