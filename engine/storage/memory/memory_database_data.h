// TADLMemoryDatabaseData: a database without a file, "MEMORY" (registered
// at the storage's start): its tables are TADLMemoryTableData, its views a
// list of its own, its stored functions a catalogue from the registered
// stored-function catalogue factory (none without one), all living only in
// the process until the database stream writes them out.
//
// Every session connected to it gets an id of its own (the smallest free
// one), so that two sessions on one thread keep their locks, pages and
// transactions apart.
//
// Database stream, little-endian: the table count (4, signed; 11759 /
// 11760), that many table streams in table-list order, then the stored-
// function catalogue's stream form with its header. Views are not part of
// it. Loading replaces tables of the same name, keeps tables loaded before
// a failure, and keeps the current catalogue when the stream ends after the
// tables.
//
// Thread-safety: the database's reader/writer lock guards the table list,
// the views and the table comments (writing for the streams and the view
// changes, reading for the lookups).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/meta/view_defs.h"
#include "engine/table/database/database_data.h"

namespace adl {

class TADLStoredFunctionCatalog;

class TADLMemoryDatabaseData : public TADLDatabaseData {
public:
  inline static constexpr std::string_view Name = "MEMORY";

  // An empty name is "MEMORY".
  explicit TADLMemoryDatabaseData(std::string_view name = Name);
  ~TADLMemoryDatabaseData() override;

  const char* ClassName() const override { return "TADLMemoryDatabaseData"; }
  // Another name: a database loaded whole under a name of its own takes the
  // name of the one it replaces. The caller holds the registry's lock.
  void Rename(std::string_view name) { SetDatabaseName(name); }

  // The tables, then the views.
  void InternalGetTablesList(TADLBaseSession& session, TADLWideStringList& list) override;
  // Joins the session and gives it the smallest id no other session has.
  void ConnectSession(TADLBaseSession& session) override;
  // Tables, then views (state zero but ltoCreateView and the creation date).
  TADLTableInfoArray GetTablesInfo(bool sortByTableName) override;
  // A table or a view of that name.
  bool TableExists(TADLBaseSession& session, std::u16string_view tableName) override;
  void LoadDatabaseFromStream(TADLBaseSession& session, rtl::TStream& stream) override;
  void SaveDatabaseToStream(TADLBaseSession& session, rtl::TStream& stream,
                            TADLCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                            int32_t blockSize) override;
  // A new memory table named after the cursor's table, growing by the
  // cursor's MemoryTableAllocBy.
  TADLTableData* CreateTableData(TADLCursor& cursor) override;
  // Of tables only.
  std::u16string GetTableComment(std::u16string_view tableName) override;
  void SetTableComment(std::u16string_view tableName, std::u16string_view comment) override;
  // 12623 when a table or view of that name exists.
  void CreateView(TADLBaseSession& session, std::u16string_view viewName,
                  std::unique_ptr<TADLViewDef> viewDef) override;
  // 12624 unless a view of that name exists; views reading it go with
  // cascade, else 12625.
  void DropView(TADLBaseSession& session, std::u16string_view viewName, bool cascade) override;
  std::unique_ptr<TADLViewDef> FindView(TADLBaseSession& session, std::u16string_view viewName) override;

  // Before a table or view of that name goes: views reading it are deleted
  // with cascade, else 12626. True when a view of that name was deleted.
  bool CheckDeleteTableOrView(std::u16string_view name, bool cascade);

  const TADLViewDefs& ViewDefs() const { return FViewDefs; }

private:
  // The stored-function catalogue, which this database holds as its
  // manager; nullptr without one.
  TADLStoredFunctionCatalog* Catalog() const;
  // The table data of that name; the caller holds the lock.
  TADLTableData* FindTableDataByName(std::u16string_view tableName) const;
  // Views reading name go with cascade, else errorCode.
  void DeleteReadingViews(std::u16string_view name, bool cascade, int32_t errorCode);

  TADLViewDefs FViewDefs;
};

}  // namespace adl
