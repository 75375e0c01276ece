// The helper's random workload on the shared tables (support/workload_tables.h).
#pragma once

#include <cstdint>
#include <string>

namespace adl::test {

// Runs count random operations as process number process (1 ..) of the
// workload, seeded with seed, then checks the process's own Items records
// against what it did: <mismatches> counts the records that differ and the
// reads during the run that showed an older state than one seen before. Prints "connected" once connected, with progress a
// line per completed change (its effect on the model, see the .cpp), and at
// the end one summary line:
//   done <operations> <failed> <mismatches> <tickets> <counter 0> .. <counter 7>
int RandomWorkload(const std::u16string& fileName, int32_t process, int32_t count, uint32_t seed, bool progress);

}  // namespace adl::test
