// What the table component's definition changes, rebuild and table files
// share: holding the database under a reference flag for the call, the
// read-only check, and the table-operation cursor (CreateTableCursor with
// the table's session, name and kind, not read-only, exclusive), freed when
// the call ends. Private to engine/dataset/table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace adl {

class TADLCursor;
class TADLDatabase;
class TADLTable;

class TADLTableOperations {
public:
  TADLTableOperations() = delete;

  // Sets flag for the work and clears it afterwards, also on failure.
  static void WithDBFlag(TADLTable& table, int32_t flag, const std::function<void()>& work);
  // "Error - database is in read only mode" (no component name) when the
  // table's database component is read-only.
  static void CheckWritable(const TADLTable& table);
  // "Table '%s' does not exist", naming the table.
  static void CheckExists(TADLTable& table);
  // code with "Error - cannot create cursor" when none can be made.
  static std::unique_ptr<TADLCursor> OperationCursor(TADLTable& table, bool openView, int32_t code);
  // Flag 3, the read-only check when asked, a cursor, the work.
  static void RunOnCursor(TADLTable& table, bool checkWritable, bool openView, int32_t code,
                          const std::function<void(TADLCursor&)>& work);
  // Flag 5 and the cursor of an index operation: the open one (exclusive
  // unless a memory or temporary table, else code), or the closed table
  // opened exclusively for the call (Exclusive restored afterwards).
  static void RunIndexOperation(TADLTable& table, int32_t code, const std::function<void(TADLCursor&)>& work);
  // The database component opened through the session for the work and
  // released afterwards; code ("Nil pointer occured") when none opens.
  static void WithOpenedDatabase(TADLTable& table, int32_t code, const std::function<void(TADLDatabase&)>& work);
  // Each persistent data field without a field definition gets one.
  static void AddPersistentFieldDefs(TADLTable& table);
};

}  // namespace adl
