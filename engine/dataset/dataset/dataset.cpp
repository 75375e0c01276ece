// TADLDataSet: the cursor, the database reference, the record buffers,
// fetching, bookmarks, record numbers and the editing cycle's forwarding.
// Field data, BLOBs, filters and locate are in dataset_fields.cpp.
#include "engine/dataset/dataset/dataset.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/text/name_hash.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset_messages.h"
#include "engine/dataset/definitions/dataset_definitions.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/table/data/record_bitmap.h"
#include "rtl/base/application_exception.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

constexpr int32_t RecordIDSize = static_cast<int32_t>(TADLRecordID::StoredSize);
// A record id followed by one flag byte. Within a record buffer the id starts at BookmarkOffset
// and the flag sits RecordIDSize bytes after it.
constexpr int32_t DataSetBookmarkSize = RecordIDSize + 1;

// A 64-bit count or number as the framework's Integer.
int ClampToInteger(int64_t value) {
  // Clamping keeps the sign and order of large counts: 3000000000 becomes 2147483647, where a
  // plain cast would give a negative number.
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max()));
}

[[noreturn]] void RaiseNilPointer(int32_t code) { throw EADLException(code, dsmsg::SNilPointer); }

}  // namespace

TADLDataSet::TADLDataSet(rtl::TComponent* owner)
    : rtl::TDataSet(owner), FIndexDefs(this), FRestructureIndexDefs(this) {
  DataSetRegistry().Register(this);
}

// Destroying comes first because CloseCursor and DestroyHandle ask IsDestroying and then drop the
// definition copies still due. The edit buffer is freed before Close, while the cursor can still
// be told about it. An exception must not leave a destructor, so it goes to the application's
// handler, and the dataset is unregistered either way.
TADLDataSet::~TADLDataSet() {
  Destroying();
  try {
    FreeEditBuffer();
    Close();
  } catch (...) {
    rtl::HandleApplicationException(this);
  }
  DataSetRegistry().Unregister(this);
}

// The code goes into the exception to show which operation lacked a cursor. A few callers share
// one, such as InternalGotoBookmark and GotoCurrent with 10038.
TADLCursor& TADLDataSet::RequiredHandle(int32_t code) const {
  if (FHandle == nullptr) RaiseNilPointer(code);
  return *FHandle;
}

// The page number takes four bytes and the item number two, both little-endian. Page 258, item 3
// is stored as 02 01 00 00 03 00. Record buffers and bookmarks use the same layout, so
// WriteRecordID must change together with this method.
TADLRecordID TADLDataSet::ReadRecordID(const uint8_t* p) {
  return TADLRecordID{rtl::GetLE<int32_t>(p), rtl::GetLE<uint16_t>(p + 4)};
}

void TADLDataSet::WriteRecordID(uint8_t* p, const TADLRecordID& id) {
  rtl::PutLE<int32_t>(p, id.PageNo);
  rtl::PutLE<uint16_t>(p + 4, id.PageItemNo);
}

// ---- The database reference ------------------------------------------------

void TADLDataSet::Disconnect() { Close(); }

TADLDatabase* TADLDataSet::OpenDatabase() {
  TADLSession* session = RequiredSessions().GetSessionByName(FSessionName);
  return session->DoOpenDatabase(FDatabaseName, FInMemory, FTemporary, Owner());
}

void TADLDataSet::CloseDatabase(TADLDatabase* database) {
  if (database != nullptr && database->Session() != nullptr) database->Session()->CloseDatabase(database);
}

TADLBaseSession* TADLDataSet::GetBaseSession() const { return FDatabase != nullptr ? FDatabase->Handle() : nullptr; }

// The session of an open database wins over the named one. The default session serves when no
// session has the name.
TADLSession* TADLDataSet::DBSession() const {
  if (FDatabase != nullptr && FDatabase->Session() != nullptr) return FDatabase->Session();
  TADLSessionList& sessions = RequiredSessions();
  TADLSession* session = sessions.FindSession(FSessionName);
  return session != nullptr ? session : sessions.DefaultSession();
}

// A database component of the default session named for this dataset is
// moved to the session the dataset names, when that session lacks one.
void TADLDataSet::CheckDatabaseSession() {
  if (FSessionName.empty() || FDatabaseName.empty()) return;
  TADLSessionList& sessions = RequiredSessions();
  TADLSession* session = sessions.FindSession(FSessionName);
  TADLSession* defaultSession = sessions.DefaultSession();
  if (session == nullptr || session == defaultSession || defaultSession == nullptr) return;
  // If the named session already has a matching database, the default session's component stays
  // where it is.
  if (session->FindDatabase(FDatabaseName, FInMemory, FTemporary, Owner()) != nullptr) return;
  TADLDatabase* database = defaultSession->FindDatabase(FDatabaseName, FInMemory, FTemporary, Owner());
  if (database == nullptr) return;
  database->AttachSession(true);
}

// FDBFlags holds one bit for each use of the database: the first bit set opens it and the last one
// cleared releases it. With flags 0 and 3 set the value is 9; clearing flag 0 leaves 8 and the
// database stays open. The field has 16 bits, so flag must be 0 to 15. OpenCursor and CloseCursor
// use flag 0.
void TADLDataSet::SetDBFlag(int32_t flag, bool value) {
  const auto bit = static_cast<uint16_t>(1u << flag);
  if (value) {
    if ((FDBFlags & bit) != 0) return;
    if (FDBFlags == 0) {
      CheckDatabaseSession();
      FDatabase = OpenDatabase();
      if (FDatabase == nullptr) {
        // An owner still being read from its stream leaves the dataset closed.
        if (Owner() != nullptr && Owner()->ComponentState().Contains(rtl::csLoading)) return;
        throw EADLException(11245, dsmsg::SCannotOpenDatabase, {rtl::AnsiToWide(FDatabaseName)});
      }
      FDatabase->AddDataSet(this);
    }
    // Set after the database was opened and has been told of this dataset. A failed open leaves
    // the flags at 0, so the next call tries again.
    FDBFlags |= bit;
    return;
  }
  if ((FDBFlags & bit) == 0) return;
  FDBFlags &= static_cast<uint16_t>(~bit);
  if (FDBFlags == 0) ReleaseDatabase();
}

void TADLDataSet::ReleaseDatabase() {
  TADLDatabase* database = FDatabase;
  // Cleared before the calls below, so that code they reach finds this dataset without a database.
  FDatabase = nullptr;
  if (database == nullptr) return;
  // Asked while this dataset is still on the component's list. When the database is gone, its
  // engine session is closed in the way meant for that before the component itself is released.
  const bool exists = DatabaseStillExists(*database);
  database->RemoveDataset(this);
  if (!exists) database->CloseEngineSessionWithoutDatabase();
  CloseDatabase(database);
}

// ---- Binding properties ----------------------------------------------------

void TADLDataSet::SetDatabaseName(std::string_view value) {
  // While the owner is being loaded the name is just stored, with no check and no event.
  if (ComponentState().Contains(rtl::csLoading)) {
    FDatabaseName = value;
    return;
  }
  if (value != FDatabaseName) {
    CheckInactive();
    if (FDatabase != nullptr) rtl::DatabaseError(dsmsg::SOpenDatabaseChange, this);
    FDatabaseName = value;
    DataEvent(rtl::dePropertyChange, 0);
  }
  // After a real change of name FDatabase is nullptr here, so this acts when the same name is set
  // again while the database is held: the case setting is taken over afresh.
  if (FDatabase != nullptr) SetCaseInsensitive(FDatabase->CaseInsensitive());
}

void TADLDataSet::SetSessionName(std::string_view value) {
  CheckInactive();
  FSessionName = value;
  DataEvent(rtl::dePropertyChange, 0);
}

void TADLDataSet::SetInMemory(bool value) {
  CheckInactive();
  if (value == FInMemory) return;
  FInMemory = value;
  // Switching to memory replaces the database name, so a caller wanting another memory database
  // has to set the name afterwards. Switching back leaves "MEMORY" in place.
  if (value) FDatabaseName = "MEMORY";
  if (FDatabase != nullptr) SetCaseInsensitive(FDatabase->CaseInsensitive());
}

void TADLDataSet::SetCaseInsensitive(bool value) {
  FCaseInsensitive = value;
  if (FHandle != nullptr) FHandle->SetCaseInsensitive(value);
}

// ---- Opening and closing ---------------------------------------------------

void TADLDataSet::SetActive(bool value) {
  // The record being edited is cancelled before the base class closes the dataset, because
  // InternalCancel raises without a cursor.
  if (!value && EditingRecord()) InternalCancel();
  rtl::TDataSet::SetActive(value);
}

void TADLDataSet::OpenCursor(bool infoQuery) {
  FDeleteRecordFlag = false;
  SetDBFlag(0, true);
  // Still nullptr here means SetDBFlag gave up quietly because the owner is loading; the dataset
  // then stays closed without an error.
  if (FDatabase == nullptr) return;
  // This can only switch read-only on: a dataset set to read-only stays so on a writable database.
  if (FDatabase->ReadOnly()) FReadOnly = true;
  // A cursor already in place is kept. Otherwise an external one comes first, then one made by
  // CreateHandle, then a borrowed one. Just the made one goes into FOwnedHandle, which decides
  // whether DestroyHandle frees the cursor.
  if (FHandle == nullptr) {
    if (FExternalHandle != nullptr) {
      FHandle = FExternalHandle;
    } else {
      FOwnedHandle = CreateHandle();
      FHandle = FOwnedHandle != nullptr ? FOwnedHandle.get() : BorrowHandle();
    }
  }
  if (FHandle == nullptr) {
    if (Owner() != nullptr && Owner()->ComponentState().Contains(rtl::csLoading)) return;
    throw EADLException(20001, dsmsg::SErrorCreatingTableHandle);
  }
  rtl::TDataSet::OpenCursor(infoQuery);
}

void TADLDataSet::InternalOpen() {
  if (FHandle == nullptr) return;
  SetBookmarkSize(DataSetBookmarkSize);
  // Marked as out of date so that Update reads the definitions from this cursor, through
  // InternalInitFieldDefs, and does not keep those of an earlier open.
  FieldDefs()->SetUpdated(false);
  // The definitions come before the fields made from them, and the fields before their binding. If
  // a step raises, the cursor is dropped, so that a half-opened one is not taken up by the next
  // open.
  rtl::OnFailure(
      [&] {
        FieldDefs()->Update();
        GetIndexInfo();
        FreeEditBuffer();
        if (DefaultFields()) CreateFields();
        BindFields(true);
        FHandle->Dataset = this;
      },
      [&] { DestroyHandle(); });
  // The calculated-field area follows the bookmark flag; setting it from
  // CalculatedFieldsOffset keeps a reused cursor from growing on each open.
  FHandle->SetRecordBufferSize(FHandle->CalculatedFieldsOffset() + CalcFieldsSize());
  // Needs the bound fields, since it goes by their field numbers and data types.
  PrepareFieldAccess();
  if (Filtered()) ActivateFilters();
  PrepareCursor();
  FInsertOrEditComplete = false;
  // With this flag set, GetRecord does not move the cursor to the record of the active buffer, so
  // the first read starts from the cursor's own position.
  FHandle->FirstPosition = true;
  FHandle->LastPosition = false;
}

void TADLDataSet::PrepareFieldAccess() {
  const TADLFieldDefs& visible = *FHandle->VisibleFieldDefs();
  // One entry for each visible engine field, found by FieldNo - 1. A field numbered 0 or below, or
  // beyond the visible ones, has no engine field behind it and is skipped.
  FFieldAccess.assign(static_cast<std::size_t>(visible.Count()), TADLFieldAccess{});
  int32_t scratch = 0;
  for (const auto& owned : *Fields()) {
    const rtl::TField& field = *owned;
    if (field.FieldNo() <= 0 || field.FieldNo() > visible.Count()) continue;
    const TADLFieldDef& def = *visible.GetDef(field.FieldNo() - 1);
    TADLFieldAccess& access = FFieldAccess[static_cast<std::size_t>(field.FieldNo() - 1)];
    access = MakeFieldAccess(def.AdvancedFieldType(), def.MemoryDataSize(), field.DataType(), field.DataSize());
    scratch = std::max(scratch, ScratchSize(access));
  }
  // A single scratch buffer serves the fields, sized for the largest need: needs of 8, 40 and 0
  // bytes give 40.
  FWriteScratch.assign(static_cast<std::size_t>(scratch), 0);
}

void TADLDataSet::InternalInitFieldDefs() {
  if (FHandle == nullptr) {
    FieldDefs()->Clear();
    return;
  }
  GetTableDefinitions(FHandle);
  FreeFieldValues();
  // Set after FreeFieldValues, which resets it; the other way round the value lists would not be
  // marked as due.
  FFieldValuesDue = true;
}

// Builds the old and the new list with one variant per field, so five fields make ten variants.
// The position in a list is the 0-based field number that ReadFieldValues passes to GetFieldValue.
void TADLDataSet::AllocFieldValues() {
  FreeFieldValues();
  const int32_t count = FAdvFieldDefs.Get().Count();
  for (TADLFieldValues* values : {&FOldFieldValues, &FNewFieldValues})
    for (int32_t i = 0; i < count; ++i) values->push_back(std::make_unique<TADLVariant>(bftUnknown));
}

void TADLDataSet::FreeFieldValues() {
  FFieldValuesDue = false;
  FOldFieldValues.clear();
  FNewFieldValues.clear();
}

void TADLDataSet::ReadFieldValues(TADLFieldValues& values, bool copyFlag) {
  // From here on the flag tells whether a handler changed a value after this read; AfterPostEvents
  // reads again just in that case.
  FValuesChangedByEventHandler = false;
  for (std::size_t i = 0; i < values.size(); ++i) GetFieldValue(*values[i], static_cast<int32_t>(i), true, copyFlag);
}

void TADLDataSet::ClearFieldValues(TADLFieldValues& values) {
  for (const auto& value : values) value->Clear(bftUnknown);
}

void TADLDataSet::GetTableDefinitions(TADLCursor* cursor) {
  if (cursor == nullptr) return;
  // A read that fails half-way leaves the copies as the last read made them.
  TakeRestructureCopies();
  // Copies due from this cursor would be taken from it as it is now.
  if (cursor != FHandle) TakeEngineCopies();
  // With a converted set at hand the lists show it and share its ownership. Without one the
  // cursor's definitions are converted into the dataset's own lists, which takes longer but raises
  // a conversion error in the dataset's name.
  if (const std::shared_ptr<const TADLDatasetDefinitions> converted = ConvertedDefinitions(*cursor)) {
    CopyFieldDefinitions(converted);
    FAdvFieldDefs.Show(converted, converted->AdvFieldDefs);
    ShowIndexDefinitions(converted, cursor == FHandle);
    FForeignKeyDefs.Show(converted, converted->ForeignKeyDefs);
  } else {
    TADLDatasetDefinitions::ConvertFields(*cursor, *FieldDefs(), FAdvFieldDefs.Replace());
    UpdateIndexDefinitions(*cursor);
    ConstraintDefsToForeignKeyDefs(*cursor->ConstraintDefs(), FForeignKeyDefs.Replace(), true);
  }
  if (cursor == FHandle) {
    // The dataset's own cursor stays, so its engine lists are copied when they are needed. Lists
    // kept from an earlier cursor are out of date now and are let go. A foreign cursor may be gone
    // after the call, so its lists are copied at once.
    FEngineCopiesDue = true;
    FKeptFieldDefs.reset();
    FKeptConstraintDefs.reset();
  } else {
    FADLFieldDefs.Assign(*cursor->VisibleFieldDefs());
    FADLConstraintDefs.Assign(*cursor->ConstraintDefs());
  }
  FRestructureCopiesDue = true;
  FieldDefs()->SetUpdated(true);
}

// handOverFields moves the field list where a copy would do the same work twice. CloseCursor
// passes true because it clears FAdvFieldDefs straight afterwards; a caller that still needs that
// list must pass false.
void TADLDataSet::CopyRestructureDefinitions(bool handOverFields) {
  FRestructureCopiesDue = false;
  if (handOverFields)
    FAdvFieldDefs.HandOverTo(FRestructureFieldDefs);
  else
    FRestructureFieldDefs.AssignFrom(FAdvFieldDefs);
  FRestructureForeignKeyDefs.AssignFrom(FForeignKeyDefs);
}

void TADLDataSet::CopyEngineDefinitions() {
  FEngineCopiesDue = false;
  // Moving the pointers out empties both members, so the kept lists are used once and freed on
  // return. They come before the live cursor, since they belong to the cursor the copies were due
  // from.
  const std::shared_ptr<const TADLFieldDefs> keptFields = std::move(FKeptFieldDefs);
  const std::shared_ptr<const TADLConstraintDefs> keptConstraints = std::move(FKeptConstraintDefs);
  if (keptFields != nullptr) {
    FADLFieldDefs.Assign(*keptFields);
    FADLConstraintDefs.Assign(*keptConstraints);
    return;
  }
  // A cursor whose table went from under it has no definitions left: the
  // copies stay as they were.
  if (FHandle == nullptr || FHandle->VisibleFieldDefs() == nullptr || FHandle->ConstraintDefs() == nullptr) return;
  FADLFieldDefs.Assign(*FHandle->VisibleFieldDefs());
  FADLConstraintDefs.Assign(*FHandle->ConstraintDefs());
}

void TADLDataSet::KeepEngineDefinitions() {
  // Copies still due from an earlier cursor's lists stay due from them.
  if (!FEngineCopiesDue || FKeptFieldDefs != nullptr) return;
  // Called before the cursor is dropped. Sharing its lists puts off the copy, which may never be
  // needed, while the shared ownership keeps them alive without the cursor.
  FKeptFieldDefs = FHandle->SharedVisibleFieldDefs();
  FKeptConstraintDefs = FHandle->SharedConstraintDefs();
  if (FKeptFieldDefs != nullptr && FKeptConstraintDefs != nullptr) return;
  // Both lists are needed: if one cannot be shared, neither is kept, and the copy is made now
  // while the cursor still exists.
  FKeptFieldDefs.reset();
  FKeptConstraintDefs.reset();
  CopyEngineDefinitions();
}

void TADLDataSet::CopyRestructureIndexDefinitions() {
  // FIndexDefs may itself still be waiting for its deferred copy, and that has to be filled in
  // before it can serve as the source.
  TakeIndexDefsCopy();
  FRestructureIndexCopyDue = false;
  IndexDefsAssign(FIndexDefs, FRestructureIndexDefs);
}

void TADLDataSet::AssignDefinitions(const TADLDataSet& source) {
  // Copies still due are taken from the present lists before these are overwritten; later they
  // would pick up the definitions of source.
  TakeRestructureCopies();
  TakeRestructureIndexCopy();
  FAdvFieldDefs.Replace().Assign(source.FAdvFieldDefs.Get());
  IndexDefsAssign(source.IndexDefs(), FIndexDefs);
  FForeignKeyDefs.Replace().Assign(source.FForeignKeyDefs.Get());
}

void TADLDataSet::UpdateIndexDefinitions(TADLCursor& cursor) {
  // A shared set is copied into FIndexDefs at once here, as deferCopy is false;
  // GetTableDefinitions defers it for the dataset's own cursor.
  if (const std::shared_ptr<const TADLDatasetDefinitions> converted = ConvertedDefinitions(cursor)) {
    ShowIndexDefinitions(converted, false);
    return;
  }
  TakeIndexDefsCopy();
  TADLDatasetDefinitions::ConvertIndexes(cursor.GetIndexDefs(), FAdvIndexDefs.Replace(), FIndexDefs);
  FRestructureIndexCopyDue = true;
  FIndexDefs.SetUpdated(true);
}

void TADLDataSet::CopyFieldDefinitions(const std::shared_ptr<const TADLDatasetDefinitions>& converted) {
  rtl::TFieldDefs& fieldDefs = *FieldDefs();
  // Copied from this set before and unchanged since, they hold its items.
  if (FFieldDefsCopiedFrom == converted && FFieldDefsCopyStamp == fieldDefs.ChangeStamp()) return;
  AssignCollection(converted->FieldDefs, fieldDefs);
  FFieldDefsCopiedFrom = converted;
  // Taken after the assignment, which itself changes the stamp. If it reads 7 here and a later
  // edit makes it 8, the next open sees the difference and copies again.
  FFieldDefsCopyStamp = fieldDefs.ChangeStamp();
}

void TADLDataSet::ShowIndexDefinitions(const std::shared_ptr<const TADLDatasetDefinitions>& converted,
                                       bool deferCopy) {
  FAdvIndexDefs.Show(converted, converted->AdvIndexDefs);
  // A conversion onto an empty list adding nothing reports no change; a
  // deferred copy reports it now, when the copy would have been made.
  const rtl::TIndexDefs& shown = FIndexDefsDue != nullptr ? FIndexDefsDue->IndexDefs : FIndexDefs;
  if (converted->IndexDefs.Count() > 0 || shown.Count() > 0) {
    // A deferred copy just remembers the set, and CopyIndexDefinitions fills FIndexDefs from it
    // later. An immediate copy first drops a set still waiting, which would otherwise overwrite
    // the newer definitions.
    if (deferCopy) {
      FIndexDefsDue = converted;
      FIndexDefs.ReportDeferredCopy();
    } else {
      FIndexDefsDue.reset();
      FIndexDefs.Assign(converted->IndexDefs);
    }
  }
  FRestructureIndexCopyDue = true;
  FIndexDefs.SetUpdated(true);
}

std::shared_ptr<const TADLDatasetDefinitions> TADLDataSet::ConvertedDefinitions(TADLCursor& cursor) {
  try {
    return TADLDatasetDefinitions::OfCursor(cursor);
  } catch (...) {
    // Converted again onto the dataset's own lists, the failure raises as
    // it does there, naming the dataset.
    return nullptr;
  }
}

template <typename TCollection>
void TADLDataSet::AssignCollection(const TCollection& source, TCollection& dest) {
  // A conversion onto an empty list adding nothing reports no change.
  if (source.Count() == 0 && dest.Count() == 0) return;
  dest.Assign(source);
}

// Const because reading the index definitions may trigger it. The change was reported when the
// copy was deferred, so the items go in unreported to avoid a second notice. FIndexDefsDue must be
// set.
void TADLDataSet::CopyIndexDefinitions() const {
  FIndexDefs.AssignUnreported(FIndexDefsDue->IndexDefs);
  FIndexDefsDue.reset();
}

void TADLDataSet::IndexDefsAssign(const rtl::TIndexDefs& source, rtl::TIndexDefs& dest) { dest.Assign(source); }

void TADLDataSet::ClearDefinitions() {
  // The copies still due are made first. Left until later, the restructure lists would be filled
  // from the lists emptied below.
  TakeRestructureCopies();
  TakeRestructureIndexCopy();
  TakeIndexDefsCopy();
  FieldDefs()->Clear();
  FAdvFieldDefs.Clear();
  FIndexDefs.Clear();
  FAdvIndexDefs.Clear();
  FForeignKeyDefs.Clear();
}

void TADLDataSet::CloseCursor() {
  FDeleteRecordFlag = false;
  // The clean-up also runs when the base class raises, so a failed close does not leave the cursor
  // or the hold on the database behind.
  rtl::Finally([&] { rtl::TDataSet::CloseCursor(); },
          [&] {
            const bool reopening = FExternalHandle != nullptr;
            if (FHandle != nullptr) DestroyHandle();
            // With an external cursor set the database stays held, because the dataset is about to
            // go on with that cursor.
            if (!reopening) SetDBFlag(0, false);
            // A dataset being freed keeps no copies for a restructure.
            if (IsDestroying()) FRestructureCopiesDue = FRestructureIndexCopyDue = false;
            // Has to come before the Clear below, since the field list is handed over from
            // FAdvFieldDefs.
            if (FRestructureCopiesDue) CopyRestructureDefinitions(true);
            FAdvFieldDefs.Clear();
            FAdvIndexDefs.Clear();
          });
}

void TADLDataSet::InternalClose() {
  FreeFieldValues();
  // Done while the cursor is there: FreeEditBuffer also takes the pointer out of the cursor, which
  // may outlive this dataset if it is not owned.
  if (FHandle != nullptr) {
    FreeEditBuffer();
    FreeKeyBuffers();
  }
  // The fields are unbound before the automatically created ones are destroyed.
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FIndexFieldCount = 0;
  FIndexFieldMap.clear();
  FKeySize = 0;
  FIsProjectionSet = false;
  FFieldAccess.clear();
}

void TADLDataSet::DestroyHandle() {
  if (FHandle == nullptr) return;
  // A dataset being freed needs no engine copies; with the flag off, KeepEngineDefinitions returns
  // at once.
  if (IsDestroying()) FEngineCopiesDue = false;
  KeepEngineDefinitions();
  // Another dataset may have taken over a shared cursor, and its link must not be cut.
  if (FHandle->Dataset == this) FHandle->Dataset = nullptr;
  if (FExternalHandle != nullptr) FHandle->Flags().SettingProjection = false;
  FHandle->FilterRecord = nullptr;
  // Deletes the cursor only when CreateHandle made it. An external or borrowed one lives on, which
  // is why its links back to this dataset are cleared first.
  FOwnedHandle.reset();
  FHandle = nullptr;
}

// Gives the cursor to the caller without deleting it; the result is nullptr when the cursor was
// external or borrowed. The engine copies are taken before FHandle is cleared, since they are read
// from it. The hold on the database stays as it is.
std::unique_ptr<TADLCursor> TADLDataSet::ResetHandle() {
  InternalClose();
  TakeEngineCopies();
  if (FHandle != nullptr && FHandle->Dataset == this) FHandle->Dataset = nullptr;
  if (FHandle != nullptr) FHandle->FilterRecord = nullptr;
  FHandle = nullptr;
  return std::move(FOwnedHandle);
}

TADLRecordID TADLDataSet::GetCurrentRecordID() const { return RequiredHandle(11352).CurrentRecordID; }

void TADLDataSet::InternalHandleException() { rtl::HandleApplicationException(this); }

// ---- Index information and key buffers ---------------------------------------

void TADLDataSet::GetIndexInfo() {
  FIndexFieldMap.clear();
  FIndexFieldCount = 0;
  FKeySize = 0;
  // Without an active index the counts stay at 0 and the map stays empty.
  if (FHandle == nullptr || FHandle->IndexName().empty()) return;
  const TADLIndexDef* indexDef = FHandle->GetIndexDefs()->GetIndexDefByName(FHandle->IndexName());
  if (indexDef == nullptr) throw EADLException(10325, dsmsg::SCannotFindIndex, {FHandle->IndexName()});
  const TADLFieldDefs& fieldDefs = *FHandle->FieldDefs();
  const TADLFieldDefs& visible = *FHandle->VisibleFieldDefs();
  FIndexFieldCount = indexDef->ColumnCount();
  for (int32_t i = 0; i < FIndexFieldCount; ++i) {
    const int32_t position = fieldDefs.GetDefNumberByName(indexDef->GetIndexColumn(i).FieldName());
    // The map holds the dataset's field numbers, which a projection
    // renumbers (and may lack the column: 0).
    int32_t fieldNo = 0;
    // Looks for the visible field that refers to the column's position in the table. With a
    // projection showing positions 0 and 2, a column at position 2 is found at v = 1 and gets
    // field number 2; a column at position 1 keeps 0.
    for (int32_t v = 0; position >= 0 && fieldNo == 0 && v < visible.Count(); ++v)
      if (visible.GetDef(v)->FieldNoReference() == position) fieldNo = v + 1;
    FIndexFieldMap.push_back(static_cast<uint16_t>(fieldNo));
    // Adds the columns a projection hides as well, so the key size does not depend on which fields
    // are visible.
    if (position >= 0) FKeySize += fieldDefs.GetDef(position)->MemoryDataSize();
  }
}

void TADLDataSet::SwitchToIndex(std::u16string_view indexName) {
  // The range belongs to the old index, so it goes first. The cursor is then put on the dataset's
  // current record before the order changes, so that the record stays current under the new index.
  ResetCursorRange();
  UpdateCursorPos();
  if (FHandle != nullptr) {
    if (auto* bitmap = dynamic_cast<TADLRecordBitmap*>(FHandle->RecordBitmap())) bitmap->SetActive(false);
    FHandle->SetIndexName(indexName);
  }
  FKeySize = 0;
  FIndexFieldCount = 0;
  GetIndexInfo();
}

bool TADLDataSet::IsIndexActive() const { return RequiredHandle(10381).IndexID() != -1; }

bool TADLDataSet::ResetCursorRange() {
  TADLCursor& cursor = RequiredHandle(10287);
  // A cursor with an SQL filter expression keeps its range, and false tells the caller that
  // nothing was reset.
  if (cursor.SQLFilterExpression() != nullptr) return false;
  // The first byte of a key buffer's header says whether the key was posted.
  const auto modified = [&](TADLKeyBufferKind kind) {
    return FKeyBuffers[kind] != nullptr && FKeyBuffers[kind][cursor.KeyOffset()] != 0;
  };
  // The result tells whether a posted range key was found at either end. The cursor's range is
  // reset in both cases.
  const bool reset = modified(kbCurRangeStart) || modified(kbCurRangeEnd);
  if (reset) {
    for (const TADLKeyBufferKind kind : {kbCurRangeStart, kbCurRangeEnd})
      if (FKeyBuffers[kind] != nullptr) InitKeyBuffer(FKeyBuffers[kind]);
  }
  cursor.ResetRange();
  return reset;
}

uint8_t* TADLDataSet::InitKeyBuffer(uint8_t* buffer) {
  RequiredHandle(10280).InternalInitKeyBuffer(buffer);
  return buffer;
}

uint8_t* TADLDataSet::KeyBuffer(TADLKeyBufferKind kind) {
  // Each kind is made when first asked for: a table only looked up by its
  // joins needs the lookup key alone.
  uint8_t*& buffer = FKeyBuffers[kind];
  if (buffer == nullptr) {
    uint8_t* made = RequiredHandle(10281).AllocateKeyRecordBuffer();
    rtl::OnFailure([&] { InitKeyBuffer(made); },
                   [&] {
                     void* block = made;
                     EngineMemoryManager->FreeAndNilMem(block);
                   });
    // Stored only after the initialization succeeded. After a failure the block is freed and the
    // slot stays nullptr, so the next call starts anew.
    buffer = made;
  }
  return buffer;
}

void TADLDataSet::FreeKeyBuffers() {
  for (uint8_t*& buffer : FKeyBuffers) {
    if (buffer == nullptr) continue;
    void* block = buffer;
    EngineMemoryManager->FreeAndNilMem(block);
    buffer = nullptr;
  }
  // StateRecordBuffer returns this pointer in the set-key state, and it must not point at a freed
  // buffer.
  FKeyBuffer = nullptr;
}

void TADLDataSet::FreeEditBuffer() {
  if (FEditRecordBuffer == nullptr) return;
  void* block = FEditRecordBuffer;
  EngineMemoryManager->FreeAndNilMem(block);
  FEditRecordBuffer = nullptr;
  // InternalPost gives the cursor the same pointer, so it is taken back once the block is freed.
  if (FHandle != nullptr) FHandle->SetEditRecordBuffer(nullptr);
}

// ---- Record buffers ----------------------------------------------------------

rtl::TRecordBuffer TADLDataSet::AllocRecordBuffer() { return RequiredHandle(10052).AllocateRecordBuffer(); }

void TADLDataSet::FreeRecordBuffer(rtl::TRecordBuffer& buffer) {
  if (FHandle != nullptr) {
    FHandle->FreeRecordBuffer(buffer);
    return;
  }
  // A buffer may be freed after its cursor has gone; the block then goes straight back to the
  // engine's memory manager.
  void* block = buffer;
  EngineMemoryManager->FreeAndNilMem(block);
  buffer = nullptr;
}

int TADLDataSet::GetRecordSize() { return RequiredHandle(10055).RecordSize(); }

void TADLDataSet::InternalInitRecord(rtl::TRecordBuffer buffer) {
  RequiredHandle(10054).InternalInitRecord(buffer, true);
}

void TADLDataSet::InitRecord(rtl::TRecordBuffer buffer) {
  rtl::TDataSet::InitRecord(buffer);
  // A new record has no place in the table yet. NewRecordID with the inserted flag marks it as
  // such, and GetRecNo answers -1 for that pair.
  WriteRecordID(buffer + FHandle->BookmarkOffset(), NewRecordID);
  buffer[FHandle->BookmarkOffset() + RecordIDSize] = BookmarkFlagInserted;
}

void TADLDataSet::ClearCalcFields(rtl::TRecordBuffer buffer) {
  if (buffer == nullptr) RaiseNilPointer(10039);
  if (FHandle != nullptr && CalcFieldsSize() > 0)
    std::memset(buffer + FHandle->CalculatedFieldsOffset(), 0, static_cast<std::size_t>(CalcFieldsSize()));
}

void TADLDataSet::ClearAndGetCalcFields(uint8_t* recordBuffer) { GetCalcFields(recordBuffer); }

// Chooses the record buffer that belongs to the dataset's state. Browsing an empty dataset gives
// nullptr, while edit and insert always use the active buffer, so the first record of an empty
// table can be filled in. Callers must expect nullptr, which is also the answer without a cursor
// or in a state not listed.
uint8_t* TADLDataSet::StateRecordBuffer() const {
  if (FHandle == nullptr) return nullptr;
  switch (State()) {
    case rtl::dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case rtl::dsEdit:
    case rtl::dsInsert: return ActiveBuffer();
    case rtl::dsSetKey: return FKeyBuffer;
    case rtl::dsCalcFields: return CalcBuffer();
    case rtl::dsFilter: return FFilterBuffer;
    default: return nullptr;
  }
}

// ---- Fetching ------------------------------------------------------------------

rtl::TGetResult TADLDataSet::GetRecord(rtl::TRecordBuffer buffer, rtl::TGetMode getMode, bool doCheck) {
  TADLCursor& cursor = RequiredHandle(10041);
  const TADLGetRecordMode mode = getMode == rtl::gmCurrent ? grmCurrent : getMode == rtl::gmNext ? grmNext : grmPrior;
  // The record just posted is still in the cursor's buffer.
  bool copied = false;
  if (FInsertOrEditComplete && getMode == rtl::gmCurrent && cursor.CurrentRecordBuffer() != nullptr) {
    // The two pointers may be the same, and memcpy must not be given overlapping blocks.
    if (cursor.CurrentRecordBuffer() != buffer)
      std::memcpy(buffer, cursor.CurrentRecordBuffer(), static_cast<std::size_t>(cursor.RecordSize()));
    copied = true;
  }
  cursor.SetCurrentRecordBuffer(buffer);
  // Step from the record the framework regards as current, whatever the
  // cursor read last.
  if (!FDeleteRecordFlag && !copied && !cursor.FirstPosition && !cursor.LastPosition && Active() &&
      ActiveBuffer() != nullptr && BufferCount() > 1 && CurrentRecord() >= 0 && CurrentRecord() < BufferCount())
    cursor.CurrentRecordID = ReadRecordID(Buffers(CurrentRecord()) + cursor.BookmarkOffset());
  // A cursor that raises (an I/O error, a damaged page) is not a missing
  // record: the exception reaches the caller with its code.
  const TADLGetRecordResult result = rtl::Finally(
      [&]() -> TADLGetRecordResult {
        if (copied) {
          // The bytes were copied from the posted record, but its calculated fields and bookmark
          // data still have to be made for this buffer.
          cursor.GetCalcFieldsAndBookMarkData(false);
          return grrOK;
        }
        return cursor.GetRecordBuffer(mode);
      },
      [&] {
        // Both flags hold for one fetch. They are cleared even if the read raises, or a later
        // fetch would return the posted record again or step from the wrong place.
        FInsertOrEditComplete = false;
        FDeleteRecordFlag = false;
      });
  // Reaching the beginning or end is a normal answer. Another failure raises when doCheck is true
  // and is otherwise returned as grError.
  switch (result) {
    case grrOK: return rtl::grOK;
    case grrBOF: return rtl::grBOF;
    case grrEOF: return rtl::grEOF;
    default:
      if (doCheck) {
        // A condition that failed while the record was read (a division by
        // zero in a WHERE) is reported as itself.
        cursor.RaiseReadFailure();
        throw EADLException(10026, dsmsg::SCannotRetrieveRecord);
      }
      return rtl::grError;
  }
}

bool TADLDataSet::GetCurrentRecord(rtl::TRecordBuffer buffer) {
  // Without a cursor, in an empty dataset or on a record not flagged as current there is nothing
  // to read, and buffer stays untouched.
  if (FHandle == nullptr || IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != rtl::bfCurrent) return false;
  UpdateCursorPos();
  // The cursor is lent the caller's buffer for this one read. Its own pointer is put back even
  // after an exception, so it never keeps a buffer the caller may free.
  uint8_t* saved = FHandle->CurrentRecordBuffer();
  FHandle->SetCurrentRecordBuffer(buffer);
  return rtl::Finally([&] { return FHandle->GetRecordBuffer(grmCurrent) == grrOK; },
                      [&] { FHandle->SetCurrentRecordBuffer(saved); });
}

// ---- Bookmarks -------------------------------------------------------------------

void TADLDataSet::GetBookmarkData(rtl::TRecordBuffer buffer, uint8_t* data) {
  if (buffer == nullptr) RaiseNilPointer(10034);
  if (data == nullptr) RaiseNilPointer(10035);
  // Copies the record id without the flag byte, although the bookmark size set in InternalOpen has
  // room for both.
  std::memcpy(data, buffer + RequiredHandle(10036).BookmarkOffset(), RecordIDSize);
}

void TADLDataSet::SetBookmarkData(rtl::TRecordBuffer buffer, const uint8_t* data) {
  TADLCursor& cursor = RequiredHandle(10058);
  if (buffer == nullptr) RaiseNilPointer(10061);
  // With a null data the record keeps the id it has.
  if (data != nullptr) std::memcpy(buffer + cursor.BookmarkOffset(), data, RecordIDSize);
}

rtl::TBookmarkFlag TADLDataSet::GetBookmarkFlag(rtl::TRecordBuffer buffer) {
  if (buffer == nullptr) RaiseNilPointer(10059);
  const uint8_t flag = buffer[RequiredHandle(10060).BookmarkOffset() + RecordIDSize];
  // A byte outside the enumeration's range is read as a current record.
  return flag >= rtl::bfBOF && flag <= rtl::bfInserted ? static_cast<rtl::TBookmarkFlag>(flag) : rtl::bfCurrent;
}

void TADLDataSet::SetBookmarkFlag(rtl::TRecordBuffer buffer, rtl::TBookmarkFlag value) {
  buffer[RequiredHandle(10057).BookmarkOffset() + RecordIDSize] = static_cast<uint8_t>(value);
}

void TADLDataSet::InternalGotoBookmark(const uint8_t* bookmark) {
  if (bookmark == nullptr) RaiseNilPointer(10037);
  TADLCursor& cursor = RequiredHandle(10038);
  // Only sets the position: nothing is read here, and a record that no longer exists shows up at
  // the next fetch. The two flags must go off, or GetRecord would not step from the record of the
  // active buffer.
  cursor.CurrentRecordID = ReadRecordID(bookmark);
  cursor.FirstPosition = false;
  cursor.LastPosition = false;
}

void TADLDataSet::InternalSetToRecord(rtl::TRecordBuffer buffer) {
  TADLCursor& cursor = RequiredHandle(10046);
  if (buffer == nullptr) RaiseNilPointer(10047);
  // The id in a record buffer has the layout of a bookmark, so its address can be passed as one.
  InternalGotoBookmark(buffer + cursor.BookmarkOffset());
}

bool TADLDataSet::BookmarkValid(const rtl::TBookmark& bookmark) {
  TADLCursor& cursor = RequiredHandle(10064);
  // A bookmark too short to hold a record id is invalid, and nothing is read past its end.
  if (bookmark.size() < static_cast<std::size_t>(RecordIDSize)) return false;
  // The check moves the cursor to the bookmark's record and back, so the caller's position is
  // unchanged.
  const TADLSavedPosition saved = cursor.SavePosition();
  return rtl::Finally(
      [&] {
        cursor.CurrentRecordID = ReadRecordID(bookmark.data());
        return cursor.IsRecordExists();
      },
      [&] { cursor.RestorePosition(saved); });
}

int TADLDataSet::CompareBookmarks(const rtl::TBookmark& bookmark1, const rtl::TBookmark& bookmark2) {
  TADLCursor& cursor = RequiredHandle(10063);
  // An empty bookmark sorts after one that is not empty, and two empty ones are equal.
  if (bookmark1.empty()) return bookmark2.empty() ? 0 : 1;
  if (bookmark2.empty()) return -1;
  const TADLSavedPosition saved = cursor.SavePosition();
  uint8_t* savedBuffer = cursor.CurrentRecordBuffer();
  // The lookups get a buffer of their own, so the record the cursor was working on is not
  // overwritten.
  uint8_t* temporary = cursor.AllocateRecordBuffer();
  auto recordNumber = [&](const rtl::TBookmark& bookmark) -> int64_t {
    if (!BookmarkValid(bookmark)) return -1;
    // Set again because BookmarkValid has put the old position back.
    cursor.CurrentRecordID = ReadRecordID(bookmark.data());
    cursor.FirstPosition = false;
    cursor.LastPosition = false;
    return cursor.GetRecNo();
  };
  return rtl::Finally(
      [&] {
        cursor.SetCurrentRecordBuffer(temporary);
        const int64_t n1 = recordNumber(bookmark1);
        const int64_t n2 = recordNumber(bookmark2);
        // The order is that of the record numbers: 7 against 3 gives 1. An invalid bookmark counts
        // as -1 and so comes before a valid one, and two invalid ones compare as equal.
        return n1 == n2 ? 0 : (n1 > n2 ? 1 : -1);
      },
      [&] {
        cursor.RestorePosition(saved);
        cursor.SetCurrentRecordBuffer(savedBuffer);
        cursor.FreeRecordBuffer(temporary);
      });
}

void TADLDataSet::GotoCurrent(TADLDataSet& source) {
  if (!Active() || !source.Active()) rtl::DatabaseError(dsmsg::SGotoCurrentNotOpened, this);
  TADLCursor& cursor = RequiredHandle(10038);
  TADLCursor& other = source.RequiredHandle(10038);
  const bool sameDatabase = GetNameHashW(rtl::AnsiToWide(FDatabaseName), true) ==
                            GetNameHashW(rtl::AnsiToWide(source.FDatabaseName), true);
  const bool sameTable = GetNameHashW(cursor.TableName(), true) == GetNameHashW(other.TableName(), true);
  if (!sameDatabase || !sameTable || cursor.Flags().Temporary != other.Flags().Temporary ||
      cursor.Flags().InMemory != other.Flags().InMemory)
    rtl::DatabaseError(dsmsg::SGotoCurrentDifferent, this);
  // Puts the source's cursor on the record the source shows; it may have read ahead to fill its
  // buffers. Its position is then the right one to copy.
  source.UpdateCursorPos();
  cursor.FirstPosition = other.FirstPosition;
  cursor.LastPosition = other.LastPosition;
  cursor.CurrentRecordID = other.CurrentRecordID;
  DoBeforeScroll();
  // rmExact asks for this very record, so one this dataset cannot show, for instance because of
  // its filter, is an error and not replaced by a neighbour.
  Resync({rtl::rmExact, rtl::rmCenter});
  DoAfterScroll();
}

// ---- Record numbers and count ----------------------------------------------------

int TADLDataSet::GetRecordCount() {
  if (!Active()) return 0;
  // A count the cursor cannot make is raised, never read as an empty table.
  return ClampToInteger(RequiredHandle(10056).GetRecordCount());
}

int TADLDataSet::GetRecNo() {
  TADLCursor& cursor = RequiredHandle(10043);
  if (State() == rtl::dsInsert) return -1;
  uint8_t* buffer = GetActiveRecordBuffer();
  if (buffer == nullptr) return -1;
  // Asking for the number moves the cursor to the active record and its buffer. Nothing is
  // restored, as that is the record the dataset regards as current.
  cursor.SetCurrentRecordBuffer(buffer);
  cursor.FirstPosition = false;
  cursor.LastPosition = false;
  const TADLRecordID id = ReadRecordID(buffer + cursor.BookmarkOffset());
  cursor.CurrentRecordID = id;
  if (GetBookmarkFlag(buffer) == rtl::bfInserted && id == NewRecordID) return -1;
  return ClampToInteger(cursor.GetRecNo());
}

void TADLDataSet::SetRecNo(int value) {
  TADLCursor& cursor = RequiredHandle(10042);
  // Record numbers start at 1.
  if (value <= 0) throw EADLException(11622, dsmsg::SInvalidRecNo, {value});
  DoBeforeScroll();
  cursor.SetRecNo(value);
  // Tells the next GetRecord to start from the position just set. Without it the cursor would be
  // moved back to the record of the active buffer.
  FDeleteRecordFlag = true;
  Resync({rtl::rmCenter});
  DoAfterScroll();
}

void TADLDataSet::InternalFirst() { RequiredHandle(10044).InternalFirst(); }

void TADLDataSet::InternalLast() { RequiredHandle(10045).InternalLast(); }

void TADLDataSet::InternalRefresh() {
  // With both flags off the next fetch reads through the cursor and does not reuse the buffer of
  // the last post.
  FDeleteRecordFlag = false;
  FInsertOrEditComplete = false;
  if (!Active()) return;
  DataEvent(rtl::deDataSetChange, 0);
  RequiredHandle(10056).InternalRefresh();
}

int32_t TADLDataSet::GetDiskRecordSize() {
  if (!Active()) throw EADLException(11627, dsmsg::SDataSetNotOpened);
  const int32_t size = RequiredHandle(11628).GetDiskRecordSize();
  if (size <= 0) throw EADLException(11629, dsmsg::SInvalidRecordSize);
  return size;
}

int32_t TADLDataSet::GetOptimalPageSize() {
  if (!Active()) throw EADLException(11623, dsmsg::SDataSetNotOpened);
  const int32_t size = RequiredHandle(11624).GetDiskRecordSize();
  if (size <= 0) throw EADLException(11626, dsmsg::SInvalidRecordSize);
  constexpr int32_t PageHeaderSize = 21;
  constexpr int32_t PageSpace = 65514;
  // Fits as many whole records as the page space allows and adds the header. A record of 100 bytes
  // gives 655 * 100 + 21 = 65521, one of 40000 gives 40021. A record larger than the space gets a
  // page for itself: 70000 gives 70021.
  return size <= PageSpace ? (PageSpace / size) * size + PageHeaderSize : size + PageHeaderSize;
}

// ---- The editing cycle -------------------------------------------------------------

std::u16string TADLDataSet::EventTableName() const {
  return FHandle != nullptr ? FHandle->TableName() : std::u16string(dsmsg::SUnknownTable);
}

bool TADLDataSet::HasInsertRecordEvents() const {
  return FDatabase != nullptr && (FDatabase->BeforeInsertRecord() != nullptr || FDatabase->AfterInsertRecord() != nullptr);
}

void TADLDataSet::BeforePostEvents(bool toInsert) {
  // Goes on when just the after-event is assigned too, since AfterPostEvents passes on the values
  // read here.
  if (toInsert ? !HasInsertRecordEvents() : !HasUpdateRecordEvents()) return;
  ReadFieldValues(NewFieldValues());
  bool abort = false;
  if (toInsert && FDatabase->BeforeInsertRecord() != nullptr) {
    FDatabase->DoBeforeInsertRecord(LogComponent(), EventTableName(), NewFieldValues(), abort);
    // An abort is raised as an error, so InternalPost never reaches the cursor and nothing is
    // written.
    if (abort) rtl::DatabaseError(dsmsg::SInsertBlocked, this);
  } else if (!toInsert && IsBeforeUpdateRecordAssigned()) {
    FDatabase->DoBeforeUpdateRecord(LogComponent(), EventTableName(), OldFieldValues(), NewFieldValues(), abort);
    if (abort) rtl::DatabaseError(dsmsg::SUpdateBlocked, this);
  }
}

void TADLDataSet::AfterPostEvents(bool toInsert) {
  if (toInsert ? FDatabase == nullptr || FDatabase->AfterInsertRecord() == nullptr : !IsAfterUpdateRecordAssigned())
    return;
  // The values read before the post are still right unless a handler changed one, so the second
  // read is mostly saved.
  if (FValuesChangedByEventHandler) ReadFieldValues(NewFieldValues());
  if (toInsert)
    FDatabase->DoAfterInsertRecord(LogComponent(), EventTableName(), NewFieldValues());
  else
    FDatabase->DoAfterUpdateRecord(LogComponent(), EventTableName(), OldFieldValues(), NewFieldValues());
}

void TADLDataSet::ClearPostValues(bool toInsert) {
  if (toInsert ? HasInsertRecordEvents() : HasUpdateRecordEvents()) ClearFieldValues(FNewFieldValues);
}

void TADLDataSet::InternalInsert() {
  // On a read-only dataset this does nothing; InternalPost raises the error if a post is tried.
  if (!FReadOnly) RequiredHandle(10048).InternalInsert();
}

void TADLDataSet::InternalEdit() {
  if (FReadOnly) return;
  TADLCursor& cursor = RequiredHandle(10065);
  uint8_t* active = ActiveBuffer();
  if (active == nullptr) RaiseNilPointer(10067);
  cursor.SetCurrentRecordBuffer(active);
  // The cursor reports failure in two ways, by exception and by ErrorCode. Both are turned into a
  // database error before the edit copy is made.
  try {
    cursor.InternalEdit();
  } catch (const rtl::Exception& e) {
    rtl::DatabaseError(std::u16string(dsmsg::SEditingRecord) + e.Message(), this);
  }
  if (cursor.ErrorCode() == CursorEditRefused) rtl::DatabaseError(dsmsg::SUpdateInTemporaryMode, this);
  // Entering the edit state without the edit copy would post without the
  // record as it was.
  if (cursor.ErrorCode() != 0)
    rtl::DatabaseError(std::u16string(dsmsg::SEditingRecord) + cursor.ErrorMessage(), this);
  // Keeps the record as it was before the edit. InternalPost gives this copy to the cursor, and
  // FreeEditBuffer ends it after a post or a cancel. A copy left by an earlier edit is freed first
  // so that it does not leak.
  FreeEditBuffer();
  FEditRecordBuffer = cursor.AllocateRecordBuffer();
  std::memcpy(FEditRecordBuffer, active, static_cast<std::size_t>(cursor.RecordSize()));
  // Copies: the active buffer is the one being edited.
  if (HasUpdateRecordEvents()) ReadFieldValues(OldFieldValues(), true);
}

void TADLDataSet::InternalCancel() {
  if (State() == rtl::dsEdit && HasUpdateRecordEvents()) ClearFieldValues(FOldFieldValues);
  TADLCursor& cursor = RequiredHandle(10066);
  FreeEditBuffer();
  cursor.SetCurrentRecordBuffer(GetActiveRecordBuffer());
  // The cursor has to know whether an insert or an edit is being dropped, so this runs while State
  // still tells.
  cursor.InternalCancel(State() == rtl::dsInsert);
}

void TADLDataSet::InternalPost() {
  if (!Active()) throw EADLException(10029, dsmsg::SDataSetNotOpened);
  if (State() != rtl::dsInsert && State() != rtl::dsEdit) throw EADLException(10030, dsmsg::SNotInsertOrEdit);
  if (FReadOnly) throw EADLException(10032, dsmsg::SDataSetReadOnly);
  TADLCursor& cursor = RequiredHandle(10048);
  const bool toInsert = State() == rtl::dsInsert;
  cursor.SetCurrentRecordBuffer(GetActiveRecordBuffer());
  // An insert has no earlier version, so only an update passes the edit copy.
  if (!toInsert) cursor.SetEditRecordBuffer(FEditRecordBuffer);
  bool posted = false;
  rtl::Finally(
      [&] {
        BeforePostEvents(toInsert);
        try {
          cursor.InternalPost(toInsert);
        } catch (const rtl::Exception& e) {
          rtl::DatabaseError(std::u16string(toInsert ? dsmsg::SInsertingRecord : dsmsg::SUpdatingRecord) + e.Message(),
                             this);
        }
        if (cursor.ErrorCode() != 0) rtl::DatabaseError(cursor.ErrorMessage(), this);
        if (!toInsert) FreeEditBuffer();
        // Set before the after-event, so a handler that raises there does not make a written
        // record count as failed. The flag below lets the next GetRecord copy the posted record
        // from the cursor's buffer.
        posted = true;
        FInsertOrEditComplete = true;
        AfterPostEvents(toInsert);
      },
      [&] {
        ClearPostValues(toInsert);
        // A post that failed stays in the edit state: the old values serve
        // the next attempt.
        if (posted && !toInsert && HasUpdateRecordEvents()) ClearFieldValues(FOldFieldValues);
      });
}

// Posts the given buffer as a new record, with the same events as InternalPost, but works on an
// insert only and keeps no edit copy. An exception from the cursor passes through unchanged,
// without the prefix InternalPost adds.
void TADLDataSet::InternalAddRecord(rtl::TRecordBuffer buffer, bool) {
  if (!Active()) throw EADLException(10075, dsmsg::SDataSetNotOpened);
  if (State() != rtl::dsInsert) throw EADLException(10076, dsmsg::SNotInsertOrEdit);
  if (FReadOnly) throw EADLException(10077, dsmsg::SDataSetReadOnly);
  TADLCursor& cursor = RequiredHandle(10078);
  cursor.SetCurrentRecordBuffer(buffer);
  rtl::Finally(
      [&] {
        BeforePostEvents(true);
        cursor.InternalPost(true);
        if (cursor.ErrorCode() == CursorInsertFailed) {
          // The message shows the two cursor flags as -1 for true and 0 for false.
          const auto flag = [](bool value) { return std::u16string(value ? u"-1" : u"0"); };
          rtl::DatabaseErrorFmt(dsmsg::SErrorAddingRecord,
                                {cursor.TableName(), flag(cursor.Flags().InMemory), flag(cursor.Flags().Temporary)},
                                this);
        }
        if (cursor.ErrorCode() != 0) rtl::DatabaseError(cursor.ErrorMessage(), this);
        FInsertOrEditComplete = true;
        AfterPostEvents(true);
      },
      [&] { ClearPostValues(true); });
}

void TADLDataSet::InternalDelete() {
  if (!Active()) throw EADLException(10068, dsmsg::SDataSetNotOpened);
  if (FReadOnly) throw EADLException(10069, dsmsg::SDataSetReadOnly);
  TADLCursor& cursor = RequiredHandle(10070);
  if (ActiveBuffer() == nullptr) RaiseNilPointer(10071);
  // Ends the edit first, which frees the edit copy and puts the cursor back before the record is
  // deleted.
  if (State() == rtl::dsEdit) Cancel();
  // Remembered so that the clean-up goes by the same answer as the read, even if a handler assigns
  // or removes events meanwhile.
  const bool hasEvents = HasDeleteRecordEvents();
  rtl::Finally(
      [&] {
        bool abort = false;
        // Read before the delete, because the after-event also shows these values and the record
        // is gone by then.
        if (hasEvents) ReadFieldValues(OldFieldValues());
        if (IsBeforeDeleteRecordAssigned()) {
          FDatabase->DoBeforeDeleteRecord(LogComponent(), EventTableName(), OldFieldValues(), abort);
          if (abort) rtl::DatabaseError(dsmsg::SDeleteBlocked, this);
        }
        cursor.SetCurrentRecordBuffer(ActiveBuffer());
        try {
          cursor.InternalDelete();
        } catch (const rtl::Exception& e) {
          rtl::DatabaseError(std::u16string(dsmsg::SDeletingRecord) + e.Message(), this);
        }
        // DatabaseError does not return, so the cases without a break cannot run into the next
        // one.
        switch (cursor.ErrorCode()) {
          case 0: break;
          case CursorDeleteRefused: rtl::DatabaseError(dsmsg::SDeleteInTemporaryMode, this);
          case CursorRecordModified: rtl::DatabaseError(dsmsg::SDeleteModifiedByOther, this);
          case CursorRecordDeleted: rtl::DatabaseError(dsmsg::SDeleteDeletedByOther, this);
          // Every other failure too: a delete that did not happen must not
          // look done.
          default: rtl::DatabaseError(std::u16string(dsmsg::SDeletingRecord) + cursor.ErrorMessage(), this);
        }
        // The active buffer still holds the id of the deleted record. The flag keeps the next
        // GetRecord from moving the cursor back to it, so fetching goes on from where the delete
        // left the cursor.
        FDeleteRecordFlag = true;
        if (IsAfterDeleteRecordAssigned())
          FDatabase->DoAfterDeleteRecord(LogComponent(), EventTableName(), OldFieldValues());
      },
      [&] {
        if (hasEvents) ClearFieldValues(FOldFieldValues);
      });
}

}  // namespace adl
