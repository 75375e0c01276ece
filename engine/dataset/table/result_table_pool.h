// TADLResultTablePool: a session's emptied temporary result tables, each
// kept open for the next statement of its thread whose result has the same
// shape, which takes it instead of creating and opening a table of its own.
//
// A kept table is open and empty, with no index selected, no filter or
// range, and no rows, BLOB values or index pages beyond a new table's
// (TADLTable::EmptyForReuse). Entries are found by shape (a text the SQL
// layer makes of everything the table's definitions come from), the thread
// that kept them and an owner (the statement's connection): a table goes
// back only to where it came from. Each thread keeps at most
// MaxTablesPerThread and the pool MaxTables, the last kept first. The
// session clears the pool when it closes or goes and when it drops its
// connections; ClearKeptResultTables does before a temporary database's
// tables are listed, whose catalogue then shows only the tables
// statements hold, and at the engine's stop or, without one, at the
// process's exit.
//
// Thread-safe: the threads sharing the session keep and take under the
// pool's lock; tables are freed outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace adl {

class TADLTable;

class TADLResultTablePool {
public:
  inline static constexpr std::size_t MaxTablesPerThread = 4;
  inline static constexpr std::size_t MaxTables = 16;

  TADLResultTablePool();
  ~TADLResultTablePool();
  TADLResultTablePool(const TADLResultTablePool&) = delete;
  TADLResultTablePool& operator=(const TADLResultTablePool&) = delete;

  // Empties table for reuse and keeps it for this thread and owner under
  // shape; a table that cannot be emptied in place is freed instead.
  void Keep(std::u16string shape, const void* owner, std::unique_ptr<TADLTable> table);
  // The table this thread kept last for owner under shape; nullptr when
  // none.
  std::unique_ptr<TADLTable> Take(std::u16string_view shape, const void* owner);
  // Frees every kept table.
  void Clear() noexcept;
  std::size_t Count();
  // No entry without a table (one its database closed since is taken by
  // no one); at most MaxTables entries and MaxTablesPerThread of one
  // thread.
  void CheckInvariants();

private:
  struct TEntry {
    uint32_t ThreadId = 0;
    const void* Owner = nullptr;
    std::u16string Shape;
    std::unique_ptr<TADLTable> Table;
  };

  std::mutex FMutex;
  // The last kept first.
  std::vector<TEntry> FEntries;
};

// Frees the result tables the default session keeps, through whose
// databases every statement's result tables open: before a temporary
// database's catalogue is read and at the engine's stop.
void ClearKeptResultTables() noexcept;

}  // namespace adl
