// TADLTemporaryDatabaseData: the temporary database "TEMP", one per process,
// which holds every query result and scratch table of the engine as a
// TADLTemporaryTableData under a generated unique name.
//
// Every session connected to it has SessionID 0: temporary tables take no
// locks and keep no per-session state. It has no database stream.
//
// A temporary table that deletes itself (its last cursor closing, or
// DeleteTable) leaves the table-data list at once for the deleted list
// (DeleteTableData) and waits there until the call that deleted it has
// returned: FreeDeletedTableData frees it then (the cursor that closed it
// calls it; the next new table and the database's end do too). Thread-safe
// as its base.
#pragma once

#include "engine/table/database/database_data.h"

namespace adl {

class TADLTemporaryDatabaseData : public TADLDatabaseData {
public:
  inline static constexpr std::string_view Name = "TEMP";
  inline static constexpr std::string_view TableNamePrefix = "TEMPORARY_TABLE_";

  TADLTemporaryDatabaseData();
  ~TADLTemporaryDatabaseData() override;

  const char* ClassName() const override { return "TADLTemporaryDatabaseData"; }

  void ConnectSession(TADLBaseSession& session) override;
  // A new temporary table under a generated name that no table of the
  // database has; the cursor's TableName becomes that name.
  TADLTableData* CreateTableData(TADLCursor& cursor) override;
  // 11301: the temporary database has no database stream.
  void LoadDatabaseFromStream(TADLBaseSession& session, rtl::TStream& stream) override;
  void SaveDatabaseToStream(TADLBaseSession& session, rtl::TStream& stream,
                            TADLCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                            int32_t blockSize) override;

  // A generated table name that no table data of the database has.
  std::u16string GenerateTableName();
};

}  // namespace adl
