// A seam under the database file's I/O through which tests inject failures:
// the n-th write or flush fails, the n-th write stores only part of its
// bytes, or the process ends right after the n-th write; reads are counted
// too. Counts run over every database file of the process from the moment
// the faults are set.
//
// Not thread-safe: tests set the faults while no engine work runs.
#pragma once

#include <cstdint>

namespace adl {

struct TADLFileFaults {
  // 1-based call numbers; 0 for none.
  int32_t FailWrite = 0;
  int32_t FailFlush = 0;
  int32_t ShortWrite = 0;  // stores the first half of the bytes, then fails
  int32_t ExitAfterWrite = 0;
  int32_t ExitCode = 86;
  // Calls seen so far.
  int32_t Writes = 0;
  int32_t Flushes = 0;
  int32_t Reads = 0;
};

// The faults in force; nullptr in normal operation.
inline TADLFileFaults* DatabaseFileFaults = nullptr;

}  // namespace adl
