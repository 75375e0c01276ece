/*
 * Copies one table for a whole-database rebuild by opening a cursor on the source table and
 * running the shared table repair from it into the target session.
 */
#include "engine/storage/maintenance/table_copier.h"

#include <memory>

#include "engine/core/cursor/cursor.h"
#include "engine/core/cursor/table_repair.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/session/session.h"

namespace adl {

bool TADLRepairTableCopier::CopyTable(TADLBaseSession& source, std::u16string_view tableName,
                                      TADLBaseSession& target, std::string& log, TADLConstraintDefs& foreignKeys,
                                      const TADLRepairProgress& onProgress) {
  std::unique_ptr<TADLCursor> cursor = source.CreateCursor(tableName, false);
  // Must be set before RepairTableByCopy starts working with the cursor.
  cursor->Flags().Exclusive = true;
  return RepairTableByCopy(*cursor, log, &target, &foreignKeys, onProgress);
}

}  // namespace adl
