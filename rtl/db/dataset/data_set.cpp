#include "rtl/db/dataset/data_set.h"

#include <algorithm>

#include "rtl/db/dataset/data_link.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/db/field/field_class.h"
#include "rtl/db/field/field_names.h"
#include "rtl/base/scope_guard.h"
#include "rtl/base/assert.h"
#include "rtl/text/text_case.h"

namespace rtl {

namespace {

// Field types a calculated or lookup field cannot have: their values do not
// fit in the calculated-field area.
bool CanBeCalculated(const TField& field) {
  return !field.IsBlob() && field.DataType() != ftBytes && field.DataType() != ftVarBytes;
}

}  // namespace

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner),
      FFormatSettings(&FormatSettings::English()),
      FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FFields(std::make_unique<TFields>(this)) {
  FFieldDefs->OnUpdate = [this](TDefCollection* sender) { DefChanged(sender); };
}

TDataSet::~TDataSet() {
  // A descendant closes the dataset in its own destructor: its hooks are
  // gone by now.
  ADL_ASSERT(FBuffers.empty());
  while (!FDataSources.empty()) {
    TDataSource* source = FDataSources.back();
    FDataSources.pop_back();
    source->FDataSet = nullptr;
    source->UpdateState();
  }
}

// --- Opening and closing ---------------------------------------------------

void TDataSet::SetActive(bool value) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedActive = value;
    return;
  }
  if (Active() == value) return;
  if (value) {
    DoBeforeOpen();
    OnFailure(
        [&] { OpenCursor(false); },
        [&] {
          // The open failed: leave the dataset closed, report the first error.
          try {
            OpenCursorComplete();
          } catch (const Exception&) {
          }
        });
    OpenCursorComplete();
  } else {
    bool destroying = IsDestroying();
    if (!destroying) DoBeforeClose();
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) DoAfterClose();
  }
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) {
    InternalInitFieldDefs();
  } else if (FState != dsOpening) {
    DoInternalOpen();
  }
}

void TDataSet::DoInternalOpen() {
  FDefaultFields = FieldCount() == 0;
  ClearBuffers();
  InternalOpen();
  FInternalOpenComplete = true;
  UpdateBufferCount();
  FBOF = true;
}

void TDataSet::OpenCursorComplete() {
  if (FInternalOpenComplete) {
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    SetState(dsInactive);
    CloseCursor();
  }
}

void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  ClearBuffers();
  SetBufListSize(0);
  InternalClose();
  FBufferCount = 0;
  FDefaultFields = false;
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  Finally([&] { OpenCursor(true); }, [&] { CloseCursor(); });
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) SetActive(true);
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  for (const auto& field : *FFields)
    if (field->FLookupDataSet == component) field->FLookupDataSet = nullptr;
}

void TDataSet::CheckActive() {
  if (!Active()) DatabaseError(dbmsg::SDataSetClosed, this);
}

void TDataSet::CheckInactive() {
  if (Active()) DatabaseError(dbmsg::SDataSetOpen, this);
}

void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(dbmsg::SDataSetReadOnly, this);
}

void TDataSet::DefChanged(TDefCollection*) {}

// --- Fields ------------------------------------------------------------------

void TDataSet::CreateFields() {
  // Default fields start from an empty list, named after the definitions,
  // whose names are unique: none needs a search among those made before it.
  ADL_ASSERT(FFields->Count() == 0);
  FFields->Reserve(FFieldDefs->Count());
  for (int i = 0; i < FFieldDefs->Count(); ++i) {
    const TFieldDef* def = FFieldDefs->Items(i);
    if (def->DataType() != ftUnknown) FFields->AddField(def->NewField(), false);
  }
}

void TDataSet::DestroyFields() { FFields->Clear(); }

void TDataSet::BindFields(bool binding) {
  FCalcFieldsSize = 0;
  FInternalCalcFields = false;
  int position = 0;
  for (const auto& owned : *FFields) {
    TField* field = owned.get();
    const int hint = position++;
    if (!binding) {
      field->Bind(false);
      field->FFieldNo = 0;
      continue;
    }
    if (field->FFieldKind == fkCalculated || field->FFieldKind == fkLookup) {
      if (!CanBeCalculated(*field))
        DatabaseErrorFmt(dbmsg::SInvalidCalcType, {field->DisplayName()}, this);
      field->FFieldNo = -1;
      field->FOffset = FCalcFieldsSize;
      FCalcFieldsSize += field->DataSize() + 1;  // has-value byte, then the value
    } else {
      // Fields made from the definitions stand in their order, under the
      // same names: the one in the field's place is tried first, by an exact
      // compare before the case-blind one (names are unique in both lists).
      const std::u16string& name = field->FieldName();
      const bool inPlace = hint < FFieldDefs->Count() && (FFieldDefs->Items(hint)->Name() == name ||
                                                          SameText(FFieldDefs->Items(hint)->Name(), name));
      const int index = inPlace ? hint : FFieldDefs->IndexOf(name);
      if (index < 0) DatabaseErrorFmt(dbmsg::SFieldNotFound, {field->DisplayName()}, this);
      TFieldDef* def = FFieldDefs->Items(index);
      if (!CompatibleTypes(field->DataType(), def->DataType()))
        DatabaseErrorFmt(dbmsg::SFieldTypeMismatch,
                         {field->DisplayName(), FieldTypeName(field->DataType()),
                          FieldTypeName(def->DataType())},
                         this);
      // The descendant copies the column's own size into the field's buffer.
      if (HasSizedValue(def->DataType()) && field->Size() != def->Size())
        DatabaseErrorFmt(dbmsg::SFieldSizeMismatch, {field->DisplayName(), field->Size(), def->Size()},
                         this);
      if (field->FFieldKind == fkInternalCalc) FInternalCalcFields = true;
      field->FFieldNo = index + 1;
    }
    field->Bind(true);
  }
}

TField* TDataSet::FieldByName(std::u16string_view fieldName) const {
  return FFields->FieldByName(fieldName);
}

std::vector<TField*> TDataSet::GetFieldList(std::u16string_view fieldNames) const {
  std::vector<TField*> list;
  for (const auto& name : ExtractFieldNames(fieldNames)) list.push_back(FieldByName(name));
  return list;
}

std::vector<std::u16string> TDataSet::GetFieldNames() const {
  std::vector<std::u16string> names;
  for (const auto& field : *FFields) names.push_back(field->FieldName());
  return names;
}

Variant TDataSet::GetFieldValues(std::u16string_view fieldNames) const {
  std::vector<TField*> fields = GetFieldList(fieldNames);
  if (fields.size() == 1) return fields[0]->Value();
  std::vector<Variant> values;
  for (TField* field : fields) values.push_back(field->Value());
  return Variant::FromArray(std::move(values));
}

void TDataSet::SetFieldValues(std::u16string_view fieldNames, const Variant& values) {
  std::vector<TField*> fields = GetFieldList(fieldNames);
  if (fields.size() == 1) {
    fields[0]->SetValue(values);
    return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(values.Element(i));
}

bool TDataSet::GetFieldData(TField*, void*, bool) { return false; }

void TDataSet::SetFieldData(TField*, const void*, bool) {}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField*, TBlobStreamMode) { return nullptr; }

void TDataSet::GetDetailLinkFields(std::vector<TField*>& masterFields,
                                   std::vector<TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
}

// --- Calculated fields -----------------------------------------------------

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (FCalcFieldsSize == 0 && !FInternalCalcFields) return;
  TDataSetState saved = FState;
  FState = dsCalcFields;
  Finally([&] { CalculateFields(buffer); }, [&] { FState = saved; });
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  FCalcBuffer = buffer;
  if (FState != dsInternalCalc) {
    ClearCalcFields(FCalcBuffer);
    for (const auto& field : *FFields)
      if (field->FFieldKind == fkLookup) field->CalcLookupValue();
  }
  DoOnCalcFields();
}

void TDataSet::UpdateCalcFields() {
  if (FState != dsSetKey && FAutoCalcFields && (FCalcFieldsSize > 0 || FInternalCalcFields))
    GetCalcFields(ActiveBuffer());
}

// --- State and events ----------------------------------------------------------

void TDataSet::SetState(TDataSetState value) {
  if (FState == value) return;
  FState = value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
  TDataSetState old = FState;
  FState = value;
  ++FDisableCount;
  FModified = false;
  return old;
}

void TDataSet::RestoreState(TDataSetState value) {
  FState = value;
  --FDisableCount;
  FModified = false;
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  switch (event) {
    case deFieldChange: {
      auto* field = reinterpret_cast<TField*>(info);
      if (field->FFieldKind == fkData || field->FFieldKind == fkInternalCalc) SetModified(true);
      UpdateCalcFields();
      field->Change();
      break;
    }
    case dePropertyChange:
      FFieldDefs->SetUpdated(false);
      break;
    default:
      break;
  }
  if (!ControlsDisabled()) {
    // A source may detach itself while it handles the event.
    std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources)
      if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
        source->DataEvent(event, info);
  } else if ((event == deUpdateState && FState == dsInactive) || event == deLayoutChange) {
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  if (FDisableState != FState) DataEvent(deUpdateState, 0);
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
}

// --- The ring of buffers ---------------------------------------------------------

void TDataSet::SetBufListSize(int value) {
  int size = static_cast<int>(FBuffers.size());
  while (size > value) {
    FreeRecordBuffer(FBuffers.back());
    FBuffers.pop_back();
    --size;
  }
  FBuffers.reserve(static_cast<std::size_t>(value));
  while (size < value) {
    FBuffers.push_back(AllocRecordBuffer());
    ++size;
  }
}

void TDataSet::AdjustFirstRecords(int delta) {
  if (delta == 0) return;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks)
      if (link->FActive) link->FFirstRecord += delta;
}

void TDataSet::SetBufferCount(int value) {
  if (value == FBufferCount) return;
  if (FBufferCount > value && FRecordCount > 0) {
    // Drop buffers from the front, but keep every active link's window and
    // the active record.
    int delta = FActiveRecord;
    for (TDataSource* source : FDataSources)
      for (TDataLink* link : source->FDataLinks)
        if (link->FActive && link->FFirstRecord < delta) delta = link->FFirstRecord;
    delta = std::max(delta, FActiveRecord - value + 1);
    for (int i = 0; i < value; ++i) MoveBuffer(i + delta, i);
    FActiveRecord -= delta;
    if (FCurrentRecord != -1) FCurrentRecord -= delta;
    if (FCurrentRecord >= value) FCurrentRecord = -1;
    FRecordCount = std::min(FRecordCount - delta, value);
    AdjustFirstRecords(-delta);
  }
  SetBufListSize(value + 1);
  FBufferCount = value;
  GetNextRecords();
  AdjustFirstRecords(GetPriorRecords());
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  int count = 1;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks) count = std::max(count, link->FBufferCount);
  SetBufferCount(count);
}

void TDataSet::MoveBuffer(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  TRecordBuffer buffer = FBuffers[curIndex];
  if (curIndex < newIndex) {
    std::move(FBuffers.begin() + curIndex + 1, FBuffers.begin() + newIndex + 1, FBuffers.begin() + curIndex);
  } else {
    std::move_backward(FBuffers.begin() + newIndex, FBuffers.begin() + curIndex, FBuffers.begin() + curIndex + 1);
  }
  FBuffers[newIndex] = buffer;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::SetCurrentRecord(int index) {
  if (FCurrentRecord == index) return;
  TRecordBuffer buffer = FBuffers[index];
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // The record being inserted at the end is the cursor's current one.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord &&
        GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  if (GetRecord(FBuffers[FRecordCount], mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else if (FRecordCount < FBufferCount) {
    ++FRecordCount;
  } else {
    MoveBuffer(0, FRecordCount);
  }
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  if (GetRecord(FBuffers[FRecordCount], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int count = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++count;
  return count;
}

// --- Navigation -------------------------------------------------------------------

void TDataSet::First() { MoveToEnd(false); }

void TDataSet::Last() { MoveToEnd(true); }

// The end flag is set and the controls told even when fetching fails.
void TDataSet::MoveToEnd(bool last) {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  bool& atEnd = last ? FEOF : FBOF;
  Finally(
      [&] {
        if (last) {
          InternalLast();
          GetPriorRecord();
          GetPriorRecords();
        } else {
          InternalFirst();
          GetNextRecord();
          GetNextRecords();
        }
      },
      [&] {
        atEnd = true;
        DataEvent(deDataSetChange, 0);
      });
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int result = 0;
  DoBeforeScroll();
  if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    // How far the ring's contents moved: -1 for each record dropped at the
    // front, +1 for each dropped at the back.
    int scrollCount = 0;
    Finally(
        [&] {
          while (distance > 0) {
            if (FActiveRecord < FRecordCount - 1) {
              ++FActiveRecord;
            } else {
              int shift = FRecordCount < FBufferCount ? 0 : 1;
              if (!GetNextRecord()) {
                FEOF = true;
                break;
              }
              scrollCount -= shift;
              if (FActiveRecord < FRecordCount - 1) ++FActiveRecord;
            }
            --distance;
            ++result;
          }
          while (distance < 0) {
            if (FActiveRecord > 0) {
              --FActiveRecord;
            } else {
              int shift = FRecordCount < FBufferCount ? 0 : 1;
              if (!GetPriorRecord()) {
                FBOF = true;
                break;
              }
              scrollCount += shift;
              if (FActiveRecord > 0) --FActiveRecord;
            }
            ++distance;
            --result;
          }
        },
        [&] { DataEvent(deDataSetScroll, scrollCount); });
    DoAfterScroll();
  }
  return result;
}

void TDataSet::Resync(TResyncModes mode) {
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(FBuffers[FRecordCount], gmCurrent, true) != grOK)
      DatabaseError(dbmsg::SRecordNotFound, this);
  } else if (GetRecord(FBuffers[FRecordCount], gmCurrent, false) != grOK &&
             GetRecord(FBuffers[FRecordCount], gmNext, false) != grOK &&
             GetRecord(FBuffers[FRecordCount], gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  int count = mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  Finally(
      [&] {
        while (count > 0 && GetPriorRecord()) --count;
        GetNextRecords();
        GetPriorRecords();
      },
      [&] { DataEvent(deDataSetChange, 0); });
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
  DoAfterRefresh();
}

// --- Editing ---------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (FModified) {
        Post();
      } else {
        Cancel();
      }
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (errorEvent) errorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort(u"Operation aborted");
    }
  }
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  OnFailure(
      [&] { DoOnNewRecord(); },
      [&] {
        SetState(dsBrowse);
        DropInsertedRecord();
      });
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmark current = GetBookmark();
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (FRecordCount == 0) {
    SetBookmarkFlag(buffer, bfBOF);
  } else if (!current.empty()) {
    // The new record stands before the current one: positioning on it puts
    // the cursor there.
    SetBookmarkData(buffer, current.data());
  }
  if (FRecordCount < FBufferCount) ++FRecordCount;
  OnFailure([&] { InternalInsert(); }, [&] { DropInsertedRecord(); });
  EndInsertAppend();
}

void TDataSet::DropInsertedRecord() {
  // The new record's buffer leads the cursor to where the insert began.
  CursorPosChanged();
  UpdateCursorPos();
  Resync({});
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
  OnFailure([&] { InternalInsert(); }, [&] { DropInsertedRecord(); });
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
    DatabaseError(dbmsg::SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Post() {
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  bool scrolls = FState == dsInsert;
  if (scrolls) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync({});
  DoAfterCancel();
  if (scrolls) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(dbmsg::SDataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::ClearFields() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
    DatabaseError(dbmsg::SNotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  InternalInitRecord(ActiveBuffer());
  if (FState != dsSetKey) GetCalcFields(ActiveBuffer());
  DataEvent(deRecordChange, 0);
}

void TDataSet::InsertOrAppendRecord(const std::vector<Variant>& values, bool append) {
  if (append) {
    Append();
  } else {
    Insert();
  }
  for (std::size_t i = 0; i < values.size() && i < static_cast<std::size_t>(FieldCount()); ++i)
    if (!values[i].IsEmpty()) FFields->Fields(static_cast<int>(i))->SetValue(values[i]);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  TRecordBuffer buffer = ActiveBuffer();
  InternalAddRecord(buffer, append);
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
}

void TDataSet::InsertRecord(const std::vector<Variant>& values) { InsertOrAppendRecord(values, false); }

void TDataSet::AppendRecord(const std::vector<Variant>& values) { InsertOrAppendRecord(values, true); }

// --- Bookmarks ---------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() {
  CheckActive();
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  if (!BookmarkAvailable()) return {};
  TBookmark bookmark(static_cast<std::size_t>(FBookmarkSize));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

int TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }

// --- Searching -----------------------------------------------------------------------

bool TDataSet::Locate(const std::u16string&, const Variant&, TLocateOptions) { return false; }

Variant TDataSet::Lookup(const std::u16string&, const Variant&, const std::u16string&) {
  return Variant::Null();
}

// --- Data sources ----------------------------------------------------------------------

bool TDataSet::IsLinkedTo(TDataSource* dataSource) const {
  while (dataSource != nullptr) {
    TDataSet* dataSet = dataSource->DataSet();
    if (dataSet == nullptr) break;
    if (dataSet == this) return true;
    dataSource = dataSet->GetDataSource();
  }
  return false;
}

void TDataSet::AddDataSource(TDataSource* dataSource) {
  FDataSources.push_back(dataSource);
  dataSource->FDataSet = this;
  UpdateBufferCount();
  dataSource->UpdateState();
}

void TDataSet::RemoveDataSource(TDataSource* dataSource) {
  dataSource->FDataSet = nullptr;
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), dataSource),
                     FDataSources.end());
  dataSource->UpdateState();
  UpdateBufferCount();
}

// ---- Provider support --------------------------------------------------------

std::u16string TDataSet::PSGetKeyFields() {
  std::u16string result;
  for (int i = 0; i < Fields()->Count(); ++i) {
    const TField& field = *Fields()->Fields(i);
    if (!field.ProviderFlags().Contains(pfInKey)) continue;
    if (!result.empty()) result += u';';
    result += field.FieldName();
  }
  return result;
}

void TDataSet::PSReset() {
  if (Active()) First();
}

}  // namespace rtl
