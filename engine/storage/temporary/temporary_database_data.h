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
//
// Its tables take index page buffers and key arrays from its storage pool
// and give them back as they go, so that the next result reuses them, and
// their shared definitions sets from its cache of recent ones. Both live as
// long as the database: sessions connect to it for a single statement each,
// and what they keep is bounded.
#pragma once

#include "engine/storage/temporary/result_definitions_cache.h"
#include "engine/storage/temporary/temporary_storage_pool.h"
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

  // A generated table name that no table data of the database has: the
  // prefix and the next number of the database's count (the caller holds
  // the database's lock).
  std::u16string GenerateTableName();
  // Gives table, open on cursor, the next generated name, as a table made
  // now would get it (a kept result table taken by a new statement).
  void RenameTableData(TADLTableData& table, TADLCursor& cursor);

  TADLTemporaryStoragePool& StoragePool() { return FStoragePool; }
  TADLResultDefinitionsCache& ResultDefinitions() { return FResultDefinitions; }

private:
  // The table and its cursor take the next generated name (the caller
  // holds the database's lock).
  void NameTableData(TADLTableData& table, TADLCursor& cursor);

  // Both freed after the tables, which use them.
  TADLTemporaryStoragePool FStoragePool;
  TADLResultDefinitionsCache FResultDefinitions;
  // The number the last generated table name took.
  uint64_t FLastTableNumber = 0;
};

}  // namespace adl
