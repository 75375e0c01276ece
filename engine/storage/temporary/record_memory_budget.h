// The process-wide budget of memory for the record buffers of temporary
// tables (every query result is one).
//
// A temporary record manager takes a buffer's bytes from the budget before
// it allocates the buffer and gives them back when the buffer goes; records
// the budget has no room for go to the table's spill file. Allocations on
// Linux practically never fail, so without a budget a large result would
// grow until the process is killed.
//
// The limit is a tenth of the physical memory available when it is first
// asked for, as for the temporary page managers' in-memory pages; tests and
// benchmarks set their own. Thread-safe.
#pragma once

#include <cstdint>

namespace adl {

// Takes bytes from the budget; false, taking nothing, when they do not fit.
bool ReserveTemporaryRecordMemory(int64_t bytes);
// Gives back bytes a reservation took.
void ReleaseTemporaryRecordMemory(int64_t bytes);
int64_t TemporaryRecordMemoryInUse();
int64_t TemporaryRecordMemoryLimit();
// Replaces the limit; what is in use stays in use.
void SetTemporaryRecordMemoryLimit(int64_t limit);

}  // namespace adl
