// TADLStorageCursors: the storage layer's cursors as the table engine makes
// them: a service of the registry (engine/core/services/registry.h) that
// the storage layer registers at engine start. Building an index reads the
// table's records through such a cursor; the constraint checks open the
// partner tables' cursors the same way and read their table data.
// Unregistered, StorageCursors raises 20080 "Nil pointer occured".
#pragma once

#include <memory>
#include <string_view>

namespace adl {

class TADLCursor;
class TADLBaseSession;
class TADLIndexedTable;

class TADLStorageCursors {
public:
  virtual ~TADLStorageCursors() = default;

  // A closed cursor of the storage for the session, for a memory table when
  // inMemory, on the table named tableName.
  virtual std::unique_ptr<TADLCursor> CreateCursor(TADLBaseSession* session, bool inMemory,
                                                   std::u16string_view tableName) = 0;
  // Attaches the closed cursor to the open table (the table data's
  // OpenTable), so that it reads that table's records.
  virtual void OpenTable(TADLCursor& cursor, TADLIndexedTable& tableData) = 0;
  // The table an open cursor of the storage is attached to; nullptr while
  // it is closed.
  virtual TADLIndexedTable* TableData(const TADLCursor& cursor) = 0;
};

// The registered service; 20080 when none is.
TADLStorageCursors& StorageCursors();

}  // namespace adl
