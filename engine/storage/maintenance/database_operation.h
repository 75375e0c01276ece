// The whole-database operations and how they report progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace adl {

enum TADLDatabaseOperation : uint8_t {
  dbopCompact,
  dbopRepair,
  dbopCopy,
  dbopChangeDatabaseSettings,
  dbopBackup,
  dbopRestore
};

// Called with the share done (0 to 100); setting abort stops the operation
// without an error.
using TADLDatabaseProgress = std::function<void(double progress, TADLDatabaseOperation operation, bool& abort)>;
// The progress of one table's copy in a rebuild (0 to 100); setting abort
// stops the whole operation.
using TADLTableCopyProgress = std::function<void(std::u16string_view tableName, double progress, bool& abort)>;

}  // namespace adl
