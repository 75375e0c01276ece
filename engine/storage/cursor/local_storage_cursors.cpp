/*
 * Makes the local cursor available to the table engine as its TADLStorageCursors service, through
 * one object without state held in TADLServices. The engine creates a cursor, opens it on a table
 * and asks for its table data through base-class types. The downcasts are unchecked, so they hold
 * only for cursors from CreateCursor and tables derived from TADLTableData.
 */
#include "engine/storage/cursor/local_storage_cursors.h"

#include <memory>

#include "engine/core/services/registry.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/table/data/storage_cursors.h"
#include "engine/table/data/table_data.h"

namespace adl {
namespace {

// Every cursor the table engine hands back here is one it made here.
class TLocalStorageCursors : public TADLStorageCursors {
public:
  // Only the session, name and in-memory flag are set here; the cursor is tied to a table later,
  // by OpenTable.
  std::unique_ptr<TADLCursor> CreateCursor(TADLBaseSession* session, bool inMemory,
                                           std::u16string_view tableName) override {
    auto cursor = std::make_unique<TADLLocalCursor>();
    cursor->SetSession(session);
    cursor->SetTableName(tableName);
    cursor->Flags().InMemory = inMemory;
    return cursor;
  }
  void OpenTable(TADLCursor& cursor, TADLIndexedTable& tableData) override {
    static_cast<TADLLocalCursor&>(cursor).OpenTable(static_cast<TADLTableData&>(tableData));
  }
  TADLIndexedTable* TableData(const TADLCursor& cursor) override {
    return static_cast<const TADLLocalCursor&>(cursor).TableData();
  }
};

}  // namespace

void RegisterLocalStorageCursors() {
  TADLServices::Register<TADLStorageCursors>(std::make_unique<TLocalStorageCursors>());
}

}  // namespace adl
