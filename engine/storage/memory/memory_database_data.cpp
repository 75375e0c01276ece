/*
 * Keeps a whole database in process memory: tables in the base class's list, views in FViewDefs
 * and stored functions in a catalogue made at construction. TableExists looks among the tables
 * first and then the views, and CreateView refuses a name that either has. View changes hold the
 * database lock for writing. The stream methods hold it for writing from start to end, run one
 * cursor over the tables in turn and then hand the stream to the catalogue.
 */
#include "engine/storage/memory/memory_database_data.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/session/session.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/memory/memory_table_data.h"
#include "engine/table/database/stored_function_catalog.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/text_case.h"

namespace adl {

TADLMemoryDatabaseData::TADLMemoryDatabaseData(std::string_view name) {
  SetDatabaseName(name.empty() ? Name : name);
  SetInMemory(true);
  SetTemporary(false);
  LockParams() = {1000, 1};
  SetStoredFunctionsManager(CreateStoredFunctionCatalog(*this));
}

// The tables go while this object is still whole: once the base destructor runs, virtual calls no
// longer reach this class and FViewDefs is gone.
TADLMemoryDatabaseData::~TADLMemoryDatabaseData() { FreeAllTableData(); }

// The hash sorts out other names cheaply, and the upper-case comparison decides, since two names
// can share a hash. The table data stays owned by the list, so the pointer is good only while the
// entry is.
TADLTableData* TADLMemoryDatabaseData::FindTableDataByName(std::u16string_view tableName) const {
  const uint32_t hash = GetNameHashW(tableName, true);
  const std::u16string upper = rtl::WideUpperCase(tableName);
  for (const auto& tableData : TableDataList())
    if (tableData->TableNameCRC() == hash && rtl::WideUpperCase(tableData->TableName()) == upper)
      return tableData.get();
  return nullptr;
}

// ---- Sessions and tables ----------------------------------------------------

void TADLMemoryDatabaseData::ConnectSession(TADLBaseSession& session) {
  // One write hold around choosing the id and joining, so that two
  // sessions connecting at once get two ids.
  TADLDatabaseLock guard(*this, true);
  session.SetSessionID(GetNewSessionID());
  TADLDatabaseData::ConnectSession(session);
}

void TADLMemoryDatabaseData::InternalGetTablesList(TADLBaseSession& session, TADLWideStringList& list) {
  TADLDatabaseData::InternalGetTablesList(session, list);
  for (const TADLViewDef* view : FViewDefs) list.Add(view->Name());
}

TADLTableInfoArray TADLMemoryDatabaseData::GetTablesInfo(bool sortByTableName) {
  // Unsorted here, because the views are still to come: one sort at the end covers both kinds.
  TADLTableInfoArray infos = TADLDatabaseData::GetTablesInfo(false);
  {
    TADLDatabaseLock guard(*this, false);
    for (const TADLViewDef* view : FViewDefs) {
      TADLTableState state;
      state.LastTableOperation = ltoCreateView;
      state.LastModificationDate = view->CreationDate();
      infos.push_back({view->Name(), view->Comment(), state, view->CreationDate()});
    }
  }
  // The bounds are inclusive, 0 to 4 for five entries, so an empty array must be left out or the
  // upper bound would be -1.
  if (sortByTableName && !infos.empty()) QuickSortTableInfoArray(infos, 0, static_cast<int32_t>(infos.size()) - 1);
  return infos;
}

bool TADLMemoryDatabaseData::TableExists(TADLBaseSession& session, std::u16string_view tableName) {
  if (TADLDatabaseData::TableExists(session, tableName)) return true;
  TADLDatabaseLock guard(*this, false);
  return FViewDefs.GetDefNumberByName(tableName) >= 0;
}

TADLTableData* TADLMemoryDatabaseData::CreateTableData(TADLCursor& cursor) {
  auto tableData = std::make_unique<TADLMemoryTableData>(this, cursor.Flags().MemoryTableAllocBy);
  tableData->SetTableName(cursor.TableName());
  // Taken before the move, which leaves the unique_ptr empty; the list owns the table data from
  // then on.
  TADLTableData* result = tableData.get();
  AddTableData(std::move(tableData));
  return result;
}

std::u16string TADLMemoryDatabaseData::GetTableComment(std::u16string_view tableName) {
  TADLDatabaseLock guard(*this, false);
  const TADLTableData* tableData = FindTableDataByName(tableName);
  return tableData != nullptr ? tableData->Comment() : std::u16string();
}

void TADLMemoryDatabaseData::SetTableComment(std::u16string_view tableName, std::u16string_view comment) {
  TADLDatabaseLock guard(*this, false);
  if (TADLTableData* tableData = FindTableDataByName(tableName)) tableData->SetComment(comment);
}

// ---- Views ------------------------------------------------------------------

void TADLMemoryDatabaseData::CreateView(TADLBaseSession& session, std::u16string_view viewName,
                                        std::unique_ptr<TADLViewDef> viewDef) {
  // The write hold spans the check and the Add, so two sessions cannot both find the name free and
  // add it. TableExists locks again inside this hold. When the name is taken, viewDef is destroyed
  // with the exception.
  TADLDatabaseLock guard(*this, true);
  if (TableExists(session, viewName))
    throw EADLException(12623, msg::SViewTableAlreadyExists, {std::u16string(viewName)});
  FViewDefs.Add(std::move(viewDef));
}

// The caller holds the write lock. Without cascade this only checks, and throws before anything is
// deleted; with it, list positions may shift, so an index found earlier is no longer good.
void TADLMemoryDatabaseData::DeleteReadingViews(std::u16string_view name, bool cascade, int32_t errorCode) {
  if (cascade)
    FViewDefs.DeleteChildren(name);
  else if (FViewDefs.FindChildren(name))
    throw EADLException(errorCode, msg::SViewReferencedByViews, {std::u16string(name)});
}

void TADLMemoryDatabaseData::DropView(TADLBaseSession& /*session*/, std::u16string_view viewName, bool cascade) {
  TADLDatabaseLock guard(*this, true);
  // Only a view is dropped here: a table's name leaves its reading views
  // alone.
  if (FViewDefs.GetDefNumberByName(viewName) < 0)
    throw EADLException(12624, msg::STableDoesNotExist, {std::u16string(viewName)});
  DeleteReadingViews(viewName, cascade, 12625);
  // A cascade may have taken views before this one: look it up again.
  FViewDefs.Delete(FViewDefs.GetDefNumberByName(viewName));
}

std::unique_ptr<TADLViewDef> TADLMemoryDatabaseData::FindView(TADLBaseSession& /*session*/,
                                                              std::u16string_view viewName) {
  TADLDatabaseLock guard(*this, false);
  const TADLViewDef* view = FViewDefs.GetDefByName(viewName);
  if (view == nullptr) return nullptr;
  // The caller gets a copy, since the stored definition may be deleted by another session as soon
  // as the lock is released.
  auto copy = std::make_unique<TADLViewDef>();
  copy->Assign(*view);
  return copy;
}

// For a table's name the reading views are still dealt with, but the result is false and the table
// itself is left to the caller.
bool TADLMemoryDatabaseData::CheckDeleteTableOrView(std::u16string_view name, bool cascade) {
  TADLDatabaseLock guard(*this, true);
  DeleteReadingViews(name, cascade, 12626);
  const int32_t index = FViewDefs.GetDefNumberByName(name);
  if (index < 0) return false;
  FViewDefs.Delete(index);
  return true;
}

// ---- Database stream --------------------------------------------------------

namespace {

// A cursor of the session for the database stream's tables: shared, read
// only, a memory table whatever its name.
std::unique_ptr<TADLCursor> StreamCursor(TADLBaseSession& session) {
  std::unique_ptr<TADLCursor> cursor = session.CreateCursor(u"", false);
  TADLCursorFlags& flags = cursor->Flags();
  flags.SkipTableExistsCheck = true;
  flags.Exclusive = false;
  flags.ReadOnly = true;
  flags.InMemory = true;
  flags.Temporary = false;
  return cursor;
}

}  // namespace

// The cast is unchecked and holds only while the manager is the catalogue set in the constructor.
TADLStoredFunctionCatalog* TADLMemoryDatabaseData::Catalog() const {
  return static_cast<TADLStoredFunctionCatalog*>(StoredFunctionsManager());
}

void TADLMemoryDatabaseData::SaveDatabaseToStream(TADLBaseSession& session, rtl::TStream& stream,
                                                  TADLCompressionAlgorithm compressionAlgorithm,
                                                  uint8_t compressionMode, int32_t blockSize) {
  TADLDatabaseLock lock(*this, true);
  // The names are copied first, so the loop does not walk the table list while the cursor opens
  // and closes tables.
  std::vector<std::u16string> names;
  for (const auto& tableData : TableDataList()) names.push_back(tableData->TableName());
  // The loader reads exactly this many table streams, so the count and the loop below must use the
  // same list.
  SaveScalarToStream(static_cast<int32_t>(names.size()), stream, 11759);
  std::unique_ptr<TADLCursor> cursor = StreamCursor(session);
  for (const std::u16string& name : names) {
    cursor->SetTableName(name);
    cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    // The nested Finally calls undo in reverse order, also when saving throws: unlock, then close.
    // A failing LockTable still closes the table but does not unlock it.
    rtl::Finally(
        [&] {
          cursor->LockTable(false);
          rtl::Finally(
              [&] {
                cursor->InternalInitFieldDefs();
                cursor->SaveTableToStream(stream, compressionAlgorithm, compressionMode, blockSize, true, true);
              },
              [&] { cursor->UnlockTable(false); });
        },
        [&] { cursor->CloseTable(); });
  }
  if (TADLStoredFunctionCatalog* catalog = Catalog()) catalog->Save(stream, false);
}

void TADLMemoryDatabaseData::LoadDatabaseFromStream(TADLBaseSession& session, rtl::TStream& stream) {
  TADLDatabaseLock lock(*this, true);
  std::unique_ptr<TADLCursor> cursor = StreamCursor(session);
  const int32_t count = LoadCountFromStream(stream, TADLMemoryTableData::HeadSize, 11760);
  for (int32_t i = 0; i < count; ++i) cursor->LoadTableFromStream(stream);
  // A stream that ends after its tables keeps the current catalogue.
  TADLStoredFunctionCatalog* catalog = Catalog();
  if (catalog != nullptr && stream.Position() < stream.Size()) catalog->Load(stream, false);
}

}  // namespace adl
