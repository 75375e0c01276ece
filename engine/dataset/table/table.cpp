// TADLTable: naming and opening the table, index selection, the
// definitions of a closed table, what the component reports about its
// table, auto-increment counters and progress. Keys, ranges and the master
// link are in table_keys.cpp.
#include "engine/dataset/table/table.h"

#include <utility>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/session/session.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/session/session.h"
#include "rtl/base/application_exception.h"
#include "rtl/base/scope_guard.h"
#include "rtl/base/system.h"
#include "rtl/collections/string_list.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// The table's owner is still being read from its stream: a missing
// database or cursor then leaves the table closed instead of raising.
bool OwnerIsLoading(const rtl::TComponent& component) {
  // A component without an owner counts as not loading, so its missing database or cursor raises.
  return component.Owner() != nullptr && component.Owner()->ComponentState().Contains(rtl::csLoading);
}

}  // namespace

// The callbacks set here capture this, so the destructor has to close the table and detach them
// before the members go.
TADLTable::TADLTable(rtl::TComponent* owner)
    : TADLDataSet(owner), FMasterLink(std::make_unique<rtl::TMasterDataLink>(this)) {
  SetIsTable(true);
  // The base setter is called directly: this class's own setter would first run CheckInactive.
  TADLDataSet::SetTemporary(false);
  FMasterLink->OnMasterChange = [this](rtl::TMasterDataLink*) { MasterRecordChanged(); };
  FMasterLink->OnMasterDisable = [this](rtl::TMasterDataLink*) { MasterLinkDisabled(); };
  IndexDefs().OnUpdate = [this](rtl::TDefCollection* sender) { DefChanged(sender); };
}

// Closing comes first, while the master link and the definitions still exist. An error from the
// close goes to the application's handler, because an exception leaving a destructor would end the
// process.
TADLTable::~TADLTable() {
  Destroying();
  try {
    Close();
  } catch (...) {
    rtl::HandleApplicationException(this);
  }
  IndexDefsLeftAsRead().OnUpdate = nullptr;
  FMasterLink->SetDataSource(nullptr);
}

// ---- Naming the table --------------------------------------------------------------

void TADLTable::SetTableName(std::u16string_view value) {
  // While the component is read from its stream the name is only stored, with no inactive check
  // and no property event.
  if (ComponentState().Contains(rtl::csLoading)) {
    FTableName = value;
    return;
  }
  // Setting the current name again returns before CheckInactive, so it is allowed even on an open
  // table.
  if (value == FTableName) return;
  CheckInactive();
  FTableName = value;
  // The event passes through DataEvent below, which marks the index definitions as out of date:
  // they may belong to the table named before.
  DataEvent(rtl::dePropertyChange, 0);
}

void TADLTable::SetTemporary(bool value) {
  CheckInactive();
  TADLDataSet::SetTemporary(value);
  // The database name comes from the thread that calls this setter: thread 4242 gives "TEMP_4242".
  // Setting the flag back to false leaves that name in place.
  if (value) SetDatabaseName("TEMP_" + std::to_string(rtl::GetCurrentThreadId()));
}

void TADLTable::SetExclusive(bool value) {
  CheckInactive();
  FExclusive = value;
}

void TADLTable::CheckTableName() {
  if (!Temporary() && FTableName.empty()) rtl::DatabaseError(rtl::dbmsg::SNoTableName, this);
}

// ---- Opening -----------------------------------------------------------------------

std::unique_ptr<TADLCursor> TADLTable::CreateTableCursor(bool openView) {
  TADLDatabase* database = Database();
  // Null is returned only for an owner still loading or when the database creates no cursor;
  // OpenTableCursor tells the two apart from a real failure by asking OwnerIsLoading again.
  if (database == nullptr || database->Handle() == nullptr) {
    if (OwnerIsLoading(*this)) return nullptr;
    throw EADLException(10915, msg::SNilPointer);
  }
  std::unique_ptr<TADLCursor> cursor = database->Handle()->CreateCursor(FTableName, openView);
  if (cursor == nullptr) return nullptr;
  // No component here is ever in a designer.
  cursor->Flags().IsDesignMode = false;
  cursor->SetCaseInsensitive(CaseInsensitive());
  cursor->Flags().Repair = Repair();
  return cursor;
}

std::unique_ptr<TADLCursor> TADLTable::OpenTableCursor() {
  // The engine definitions start empty on every open, so nothing from an earlier table or a failed
  // open reaches this one.
  EditEngineFieldDefs().Clear();
  EditAdvIndexDefs().Clear();
  EditEngineConstraintDefs().Clear();
  // The request not to open a view of this name holds for one open: the exchange resets it even
  // when a created cursor is used and the value is not needed.
  const bool openView = !std::exchange(FNoViewOfName, false);
  // Moving the created cursor out leaves the member null, so the next open makes a cursor of its
  // own.
  std::unique_ptr<TADLCursor> cursor = std::move(FCreatedCursor);
  const bool created = cursor != nullptr;
  if (created)
    cursor->Flags().CreateTableStarted = false;  // its close deletes the temporary table from now on
  else
    cursor = CreateTableCursor(openView);
  if (cursor == nullptr) {
    if (OwnerIsLoading(*this)) return nullptr;
    throw EADLException(10916, msg::SCannotCreateCursor);
  }
  // A view goes back as it is: the flags below are not set on it, and ReadOnly and the comment
  // keep their present values.
  if (cursor->View().IsView) return cursor;
  // The flags have to be in place before either OpenTableByFieldDefs call, which opens the table
  // under them.
  TADLCursorFlags& flags = cursor->Flags();
  flags.Exclusive = FExclusive;
  flags.ReadOnly = ReadOnly();
  flags.InMemory = InMemory();
  flags.MemoryTableAllocBy = FMemoryTableAllocBy;
  flags.Temporary = Temporary();
  if (created) {
    // The table was just made from the component's definitions: the open
    // needs none of them and reads them back from the table.
    cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  } else {
    OpenWithDefinitions(*cursor);
  }
  // The component takes over whatever the flag holds after the open, which need not be what it
  // asked for.
  SetReadOnly(cursor->Flags().ReadOnly);
  FComment = cursor->Comment();
  return cursor;
}

void TADLTable::OpenWithDefinitions(TADLCursor& cursor) {
  // Persistent data fields that the definitions lack describe columns too.
  rtl::TFieldDefs& fieldDefs = *FieldDefs();
  for (const auto& field : *Fields())
    if (field->FieldKind() == rtl::fkData && !ContainsFieldDef(fieldDefs, field->FieldName()))
      fieldDefs.Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
  if (fieldDefs.Count() > 0) FieldDefsToEngineFieldDefs(fieldDefs, EditEngineFieldDefs());
  // Index definitions are converted after the field definitions, since the conversion is given
  // both the field definitions and the advanced ones.
  if (IndexDefs().Count() > 0) {
    IndexDefsToEngineIndexDefs(IndexDefs(), EditAdvIndexDefs(), fieldDefs, AdvFieldDefs());
    IndexDefsAssign(IndexDefs(), RestructureIndexDefs());
  }
  cursor.OpenTableByFieldDefs(&EditEngineFieldDefs(), &EditAdvIndexDefs(), &EditEngineConstraintDefs());
}

std::unique_ptr<TADLCursor> TADLTable::CreateHandle() {
  CheckTableName();
  std::unique_ptr<TADLCursor> cursor = OpenTableCursor();
  if (cursor == nullptr) return nullptr;
  // Resolving an index by its fields updates the index definitions, which comes back into
  // UpdateIndexDefs. This pointer lets that call read from the cursor just opened instead of
  // opening a second one; it is cleared even if the resolution fails.
  FOpeningCursor = cursor.get();
  rtl::Finally(
      [&] {
        const std::u16string name = ResolveIndexName(FIndexName, FFieldsIndex);
        if (!name.empty()) cursor->SetIndexName(name);
      },
      [&] { FOpeningCursor = nullptr; });
  return cursor;
}

void TADLTable::PrepareCursor() {
  // The request is used up by this open. The flag it sets makes GetRecord report no rows until
  // DoAfterOpen.
  FOpeningWithoutRead = std::exchange(FNoReadOnOpen, false);
  ApplyMasterRange();
}

void TADLTable::DoAfterOpen() {
  // Cleared before the base step, so whatever reads records from there on gets real rows.
  FOpeningWithoutRead = false;
  TADLDataSet::DoAfterOpen();
}

rtl::TGetResult TADLTable::GetRecord(rtl::TRecordBuffer buffer, rtl::TGetMode getMode, bool doCheck) {
  // The open's fill of its buffers finds no row.
  if (FOpeningWithoutRead) return getMode == rtl::gmPrior ? rtl::grBOF : rtl::grEOF;
  return TADLDataSet::GetRecord(buffer, getMode, doCheck);
}

// ---- Definitions -------------------------------------------------------------------

void TADLTable::UpdateIndexDefs() {
  // While the table opens, the definitions come from the cursor being
  // opened; while it is open they are already read.
  if (FOpeningCursor != nullptr) {
    UpdateIndexDefinitions(*FOpeningCursor);
    return;
  }
  if (Handle() != nullptr) return;
  // The flag is lowered again even when reading the definitions throws.
  SetDBFlag(5, true);
  rtl::Finally([&] { ReadTableDefinitions(); }, [&] { SetDBFlag(5, false); });
}

void TADLTable::ReadTableDefinitions() {
  std::unique_ptr<TADLCursor> cursor = OpenTableCursor();
  if (cursor == nullptr) return;
  // Definitions filled from the table also fire DefChanged; this keeps them from being marked as
  // ones the component must store.
  FReadingDefinitions = true;
  rtl::Finally([&] { GetTableDefinitions(cursor.get()); },
               [&] {
                 FReadingDefinitions = false;
                 // The cursor serves only this read and is closed on failure too, before it is
                 // freed on return.
                 cursor->CloseTable();
               });
}

void TADLTable::DataEvent(rtl::TDataEvent event, intptr_t info) {
  if (event == rtl::dePropertyChange) IndexDefs().SetUpdated(false);
  TADLDataSet::DataEvent(event, info);
}

void TADLTable::DefChanged(rtl::TDefCollection* sender) {
  if (!FReadingDefinitions && (sender == FieldDefs() || sender == &IndexDefs())) SetStoreDefs(true);
}

// ---- Index selection ---------------------------------------------------------------

std::u16string TADLTable::ResolveIndexName(std::u16string_view value, bool fieldsIndex) {
  if (value.empty()) return {};
  // An index name stands for itself: the definitions need not be read.
  if (!fieldsIndex) return std::u16string(value);
  // Dropping the updated mark forces a fresh read, so the fields are matched against the table's
  // present indexes.
  IndexDefs().SetUpdated(false);
  IndexDefs().Update();
  return IndexDefs().FindIndexForFields(value)->Name();
}

void TADLTable::SetIndex(std::u16string_view value, bool fieldsIndex) {
  // An unchanged selection returns false and skips the resync.
  if (SelectIndex(value, fieldsIndex) && Active()) Resync({});
}

// Unlike SetIndex, this does not resync an active table: the rows already buffered stay until the
// caller refreshes them.
void TADLTable::SetIndexNameUnread(std::u16string_view value) { SelectIndex(value, false); }

bool TADLTable::SelectIndex(std::u16string_view value, bool fieldsIndex) {
  if (Active()) CheckBrowseMode();
  if (FIndexName == value && FFieldsIndex == fieldsIndex) return false;
  if (Active()) {
    // The switch happens before the members change, so if it throws they still name the old index.
    // The master range is applied again because it has to be expressed on the new index. A closed
    // table only records the choice, and CreateHandle resolves it at the next open.
    SwitchToIndex(ResolveIndexName(value, fieldsIndex));
    ApplyMasterRange();
  }
  FIndexName = value;
  FFieldsIndex = fieldsIndex;
  return true;
}

rtl::TField* TADLTable::GetIndexField(int index) {
  if (index < 0 || index >= IndexFieldCount()) rtl::DatabaseError(rtl::dbmsg::SFieldIndexError, this);
  // The map turns a position within the index into a field number, which need not match the
  // field's place in the dataset.
  const int fieldNo = IndexFieldMap()[static_cast<std::size_t>(index)];
  rtl::TField* field = FieldByNumber(fieldNo);
  if (field == nullptr) {
    // A projection without the column: named as the index names it.
    const TADLIndexDef* def = Handle()->GetIndexDefs()->GetIndexDefByName(Handle()->IndexName());
    const std::u16string name = def != nullptr ? def->GetIndexColumn(index).FieldName() : u"";
    rtl::DatabaseErrorFmt(rtl::dbmsg::SIndexFieldMissing, {name}, this);
  }
  return field;
}

// The value is copied into the field the index uses; the index definition itself does not change.
void TADLTable::SetIndexField(int index, rtl::TField* value) { GetIndexField(index)->Assign(*value); }

std::u16string TADLTable::FindIndex(const TADLWideStringList& fieldNamesList, const TADLWideStringList* ascDescList,
                                    const TADLWideStringList* caseSensitivityList) {
  if (Handle() == nullptr) throw EADLException(11382, msg::SNilPointer);
  return Handle()->FindIndex(&fieldNamesList, ascDescList, caseSensitivityList);
}

void TADLTable::GetIndexNames(rtl::TStrings& list) {
  // The update may open the table briefly when it is closed. It runs before the list is cleared,
  // so a failed read leaves the caller's list as it was.
  IndexDefs().Update();
  list.Clear();
  for (int i = 0; i < IndexDefs().Count(); ++i) list.Add(IndexDefs()[i]->Name());
}

// ---- About the table ---------------------------------------------------------------

void TADLTable::GetTableNames(rtl::TStrings& list) {
  // Without a session the list is left untouched, not emptied.
  if (TADLSession* session = DBSession()) session->GetTableNames(DatabaseName(), InMemory(), Temporary(), list);
}

// Pairs with ReleaseCallDatabase, which closes the database only if this call opened it. Callers
// pass the same flag to both, so a database already in use stays open.
TADLDatabase* TADLTable::CallDatabase(bool& openedForCall) {
  openedForCall = false;
  if (Database() != nullptr) return Database();
  TADLDatabase* database = OpenDatabase();
  openedForCall = database != nullptr;
  return database;
}

void TADLTable::ReleaseCallDatabase(TADLDatabase* database, bool openedForCall) {
  if (openedForCall) CloseDatabase(database);
}

bool TADLTable::Exists() {
  if (Handle() != nullptr) return true;
  if (FTableName.empty()) return false;
  bool opened = false;
  TADLDatabase* database = CallDatabase(opened);
  if (database == nullptr) return false;
  return rtl::Finally([&] { return database->TableExists(FTableName); },
                      [&] { ReleaseCallDatabase(database, opened); });
}

bool TADLTable::IsSystemTable() {
  // True only for a closed table named "tables" in any case, with no real table of that name. The
  // existence check comes last because it may have to open a database.
  return !Active() && rtl::WideUpperCase(FTableName) == u"TABLES" && !Exists();
}

TADLTableState TADLTable::GetTableState() {
  if (Active()) return Handle()->GetTableState();
  bool opened = false;
  TADLDatabase* database = CallDatabase(opened);
  if (database == nullptr) return {};
  return rtl::Finally([&] { return database->GetTableState(FTableName); },
                      [&] { ReleaseCallDatabase(database, opened); });
}

// ---- Auto-increment counters and progress ------------------------------------------

int64_t TADLTable::LastAutoincValue(int32_t fieldIndex) {
  // A closed table answers -1 instead of raising; the setter below raises.
  return Handle() != nullptr ? Handle()->LastAutoincValue(fieldIndex) : -1;
}

int64_t TADLTable::LastAutoincValue(std::u16string_view fieldName) {
  // Field numbers start at 1 and counter positions at 0, so field number 3 uses counter 2.
  return LastAutoincValue(FieldByName(fieldName)->FieldNo() - 1);
}

void TADLTable::SetLastAutoincValue(int64_t value, int32_t fieldIndex) {
  if (Handle() == nullptr) rtl::DatabaseError(rtl::dbmsg::SDataSetClosed, this);
  // The record copy calls this after its last record, with the field's position among the
  // destination's definitions.
  Handle()->SetLastAutoincValue(value, fieldIndex);
}

void TADLTable::SetLastAutoincValue(int64_t value, std::u16string_view fieldName) {
  SetLastAutoincValue(value, FieldByName(fieldName)->FieldNo() - 1);
}

bool TADLTable::DoProgress(TADLTableOperation operation, double progress) {
  // Starts false, so a missing handler, or one that leaves it alone, lets the operation go on.
  bool abort = false;
  if (FOnProgress) FOnProgress(this, progress, operation, abort);
  return abort;
}

}  // namespace adl
