// The helper's transfer workload on the tables of support/transfer_tables.h.
#pragma once

#include <cstdint>
#include <string>

namespace adl::test {

// Connects as process number process (1 ..), opens the three tables and
// answers "ready"; after a line on stdin moves random amounts between random
// accounts, one transaction each, until the next line (or 60 s), and every
// sixteenth try first opens its tables anew. Each commit answers "c <n>"
// (n the transfer's number, from 0 on), each refusal "r <code>"; the end
// "done <transfers>".
int TransferWorkload(const std::u16string& fileName, int32_t process, uint32_t seed);

}  // namespace adl::test
