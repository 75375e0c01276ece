#include "engine/core/cursor/cursor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/error/exception.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/cursor/table_repair.h"
#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

// A view of `size` bytes of a cursor's buffer; one without bytes for nil.
template <typename Byte>
TADLRecordViewOf<Byte> ViewOf(Byte* buffer, int32_t size, const TADLFieldDefs& fieldDefs) {
  if (buffer == nullptr) return {{}, fieldDefs};
  return {{buffer, static_cast<std::size_t>(size)}, fieldDefs};
}

// The list writable (copied says whether a shared one was copied). A
// field's copy leaves out the cursor's mapping (FieldNoReference): it is
// carried over by hand.
TADLFieldDefs* EditFieldList(TADLCopyOnWriteDefs<TADLFieldDefs>& list, bool& copied) {
  std::vector<int32_t> references;
  if (const TADLFieldDefs* current = list.Get())
    for (const TADLFieldDef* def : *current) references.push_back(def->FieldNoReference());
  TADLFieldDefs* defs = list.Edit(&copied);
  if (copied)
    for (int32_t i = 0; i < defs->Count(); ++i)
      defs->GetDef(i)->SetFieldNoReference(references[static_cast<std::size_t>(i)]);
  return defs;
}

}  // namespace

TADLCursor::~TADLCursor() = default;

void TADLCursor::RenameField(std::u16string_view fieldName, std::u16string_view newFieldName) {
  TADLFieldDefs* fieldDefs = EditFieldDefs();
  TADLFieldDef* def = fieldDefs != nullptr ? fieldDefs->GetFieldDefByName(fieldName) : nullptr;
  if (def == nullptr) throw EADLException(30345, msg::SFieldNotFound, {fieldName});
  if (fieldDefs->GetDefNumberByName(newFieldName) >= 0)
    throw EADLException(30346, msg::SFieldAlreadyExists, {fieldName, newFieldName});
  def->SetName(newFieldName);
}

bool TADLCursor::RepairTable(std::string& log, TADLBaseSession* newSession, TADLConstraintDefs* constraintDefs) {
  return RepairTableByCopy(*this, log, newSession, constraintDefs);
}

void TADLCursor::InternalInitRecord(uint8_t* recordBuffer, bool insertMode) {
  const TADLRecordView record = RecordView(recordBuffer);
  record.SetAllFieldsNull();
  if (!FFlags.Temporary && insertMode) FieldDefs()->ApplyDefaultValuesToRecordBuffer(record);
}

void TADLCursor::InternalRefresh() {
  // Without a dataset nobody could set the filters again: they stay.
  if (IsFilterApplied() && Dataset != nullptr) {
    DeactivateFilters();
    Dataset->ActivateFilters();
  }
  if (FBuffers.CurrentRecordBuffer == nullptr ||
      (GetRecordBuffer(grmCurrent) != grrOK && GetRecordBuffer(grmNext) != grrOK &&
       GetRecordBuffer(grmPrior) != grrOK))
    InternalFirst();
}

const TADLCursor::TResolvedField* TADLCursor::ResolvedVisibleField(int32_t fieldNo) const {
  const TADLFieldDefs* fieldDefs = FieldDefs();
  const TADLFieldDefs* visibleFieldDefs = VisibleFieldDefs();
  if (fieldDefs == nullptr || visibleFieldDefs == nullptr) return nullptr;
  TFieldResolution& resolution = FResolution;
  if (resolution.Fields.empty() || resolution.FieldDefsChange != fieldDefs->ChangeCount() ||
      resolution.VisibleChange != visibleFieldDefs->ChangeCount()) {
    const int32_t fieldCount = fieldDefs->Count();
    resolution.Fields.assign(static_cast<std::size_t>(visibleFieldDefs->Count()), TResolvedField{});
    for (std::size_t i = 0; i < resolution.Fields.size(); ++i) {
      const int32_t stored = visibleFieldDefs->GetDef(static_cast<int32_t>(i))->FieldNoReference();
      if (stored >= 0 && stored < fieldCount) resolution.Fields[i] = {stored, fieldDefs->GetDef(stored)};
    }
    resolution.FieldDefsChange = fieldDefs->ChangeCount();
    resolution.VisibleChange = visibleFieldDefs->ChangeCount();
  }
  if (fieldNo < 0 || static_cast<std::size_t>(fieldNo) >= resolution.Fields.size()) return nullptr;
  const TResolvedField& field = resolution.Fields[static_cast<std::size_t>(fieldNo)];
  return field.Def != nullptr ? &field : nullptr;
}

const TADLFieldDef& TADLCursor::ResolveFieldChecked(int32_t fieldNo, bool direct, int32_t directCode,
                                                    int32_t visibleCode, int32_t* storedFieldNo) const {
  if (!direct) {
    if (const TResolvedField* resolved = ResolvedVisibleField(fieldNo)) {
      *storedFieldNo = resolved->StoredFieldNo;
      return *resolved->Def;
    }
  }
  const TADLFieldDefs* fieldDefs = FieldDefs();
  const TADLFieldDefs* visibleFieldDefs = VisibleFieldDefs();
  const int32_t fieldCount = fieldDefs != nullptr ? fieldDefs->Count() : 0;
  if (direct) {
    if (fieldNo < 0 || fieldNo >= fieldCount)
      throw EADLException(directCode, msg::SInvalidFieldNumber, {fieldNo, fieldCount});
    *storedFieldNo = fieldNo;
  } else {
    const int32_t visibleCount = visibleFieldDefs != nullptr ? visibleFieldDefs->Count() : 0;
    if (fieldNo < 0 || fieldNo >= visibleCount)
      throw EADLException(visibleCode, msg::SInvalidFieldNumber, {fieldNo, visibleCount});
    *storedFieldNo = visibleFieldDefs->GetDef(fieldNo)->FieldNoReference();
    if (*storedFieldNo < 0 || *storedFieldNo >= fieldCount)
      throw EADLException(visibleCode, msg::SInvalidFieldNumber, {*storedFieldNo, fieldCount});
  }
  return *fieldDefs->GetDef(*storedFieldNo);
}

bool TADLCursor::GetFieldData(int32_t fieldNo, void* buffer, const uint8_t* recordBuffer) const {
  int32_t stored = 0;
  ResolveField(fieldNo, false, 10005, 10005, &stored);
  return RecordView(recordBuffer).GetFieldData(stored, buffer);
}

void TADLCursor::SetFieldData(int32_t fieldNo, const void* buffer, uint8_t* recordBuffer) const {
  int32_t stored = 0;
  ResolveField(fieldNo, false, 10006, 10006, &stored);
  RecordView(recordBuffer).SetFieldData(stored, buffer);
}

void TADLCursor::GetBLOBValue(TADLVariant& value, int32_t fieldNo) {
  int32_t stored = 0;
  const TADLFieldDef& def = ResolveField(fieldNo, true, 10317, 10317, &stored);
  value.Clear(def.BaseFieldType());
  const bool read = ReadStoredBLOB(stored, [&](std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) rtl::RaiseRangeError();
    value.SetDataSize(static_cast<int32_t>(bytes.size()));
    std::memcpy(value.PData(), bytes.data(), bytes.size());
  });
  if (read) return;
  TADLStream* stream = OpenBLOBStream(false, stored, bomRead);
  rtl::Finally(
      [&] {
        const int64_t size = stream != nullptr ? stream->Size() : 0;
        if (size > 0) {
          if (size > std::numeric_limits<int32_t>::max()) rtl::RaiseRangeError();
          // A BLOB value's block keeps two zero bytes behind its data: the
          // terminator of either text width.
          value.SetDataSize(static_cast<int32_t>(size));
          stream->Seek(0, rtl::soBeginning);
          stream->ReadBuffer(value.PData(), size);
        }
      },
      [&] { ReleaseBLOBStream(stream); });
}

bool TADLCursor::ReadBLOBBytes(int32_t fieldNo, const TADLBLOBBytesSink& take) {
  const int32_t stored = StoredBLOBFieldNo(fieldNo, 10110);
  if (RecordView(FBuffers.CurrentRecordBuffer).IsFieldNull(stored)) return true;
  return ReadStoredBLOB(stored, take);
}

void TADLCursor::GetFieldValue(TADLVariant& value, int32_t fieldNo, bool directAccess, bool copyFlag) {
  int32_t stored = 0;
  std::span<uint8_t> bytes;
  const TADLFieldDef& def = FieldValueBytes(fieldNo, directAccess, FBuffers.CurrentRecordBuffer, bytes, &stored);
  if (bytes.data() == nullptr)
    value.Clear(def.BaseFieldType());
  else if (IsBLOBFieldType(def.BaseFieldType()))
    GetBLOBValue(value, stored);
  else
    value.SetData(bytes.data(), static_cast<int32_t>(bytes.size()), def.BaseFieldType(), copyFlag, false);
}

const TADLFieldDef& TADLCursor::FieldValueBytes(int32_t fieldNo, bool directAccess, uint8_t* record,
                                                std::span<uint8_t>& bytes, int32_t* storedFieldNo) const {
  const TADLFieldDef& def = FieldBytes(fieldNo, directAccess, record, bytes, storedFieldNo);
  if (bytes.data() != nullptr) bytes = RecordView(record).ValueBytes(def);
  return def;
}

const TADLFieldDef& TADLCursor::FieldBytes(int32_t fieldNo, bool directAccess, uint8_t* record,
                                           std::span<uint8_t>& bytes, int32_t* storedFieldNo) const {
  int32_t stored = 0;
  const TADLFieldDef& def = ResolveField(fieldNo, directAccess, 10317, 10737, &stored);
  if (storedFieldNo != nullptr) *storedFieldNo = stored;
  if (record == nullptr) {
    // A view without bytes raises for the read.
    const TADLRecordView view = RecordView(record);
    bytes = view.IsFieldNull(stored) ? std::span<uint8_t>() : view.FieldBytes(def);
    return def;
  }
  // The grid and the result fill read each field of each row here.
  bytes = NullFlag(record, stored) ? std::span<uint8_t>() : FieldPlace(record, FBuffers.Layout.KeyBufferSize, def);
  return def;
}

void TADLCursor::SetFieldValue(const TADLVariant& value, int32_t fieldNo, bool directAccess,
                               uint8_t* recordBuffer) {
  const TADLRecordView record = RecordView(recordBuffer != nullptr ? recordBuffer : FBuffers.CurrentRecordBuffer);
  int32_t stored = 0;
  const TADLFieldDef& def = ResolveField(fieldNo, directAccess, 10318, 10738, &stored);
  if (value.IsNull()) {
    record.SetFieldNull(stored, true);
    return;
  }
  if (IsBLOBFieldType(def.BaseFieldType()))
    throw EADLException(directAccess ? 11589 : 11591, msg::SSettingBlobValueNotAllowed, {fieldNo, FTable.TableName});
  // A value of the field's type is written as it lies; only another type
  // needs a converted copy.
  if (value.DataType() == def.BaseFieldType()) {
    record.WriteValue(def, value.PData(), value.DataSize());
  } else {
    TADLVariant fieldValue;
    fieldValue.Assign(&value, false);
    fieldValue.Cast(def.BaseFieldType());
    record.WriteValue(def, fieldValue.PData(), fieldValue.DataSize());
  }
  record.SetFieldNull(stored, false);
}

void TADLCursor::ReceiveFieldNoReferences(rtl::TStream& stream) {
  if (VisibleFieldDefs() == nullptr) return;
  for (TADLFieldDef* def : *EditVisibleFieldDefs()) {
    int32_t fieldNoReference = 0;
    LoadScalarFromStream(fieldNoReference, stream, 11186);
    def->SetFieldNoReference(fieldNoReference);
  }
  ForgetResolvedFields();
}

int32_t TADLCursor::StoredBLOBFieldNo(int32_t fieldNo, int32_t invalidCode) const {
  int32_t stored = 0;
  ResolveField(fieldNo, false, invalidCode, invalidCode, &stored);
  return stored;
}

TADLStream* TADLCursor::InternalCreateBlobStream(bool toInsert, int32_t fieldNo, TADLBLOBOpenMode openMode) {
  return OpenBLOBStream(toInsert, StoredBLOBFieldNo(fieldNo, 10110), openMode);
}

TADLStream* TADLCursor::OpenBLOBStream(bool toInsert, int32_t storedFieldNo, TADLBLOBOpenMode openMode) {
  if (!FBLOBStreams) throw EADLException(10113, msg::SNilPointer);
  if (openMode != bomRead) CheckBLOBWritable(storedFieldNo);
  std::unique_ptr<TADLStream> stream = CreateBLOBStream(toInsert, storedFieldNo, openMode);
  TADLStream* result = stream.get();
  if (stream) FBLOBStreams->push_back({std::move(stream), storedFieldNo, openMode});
  return result;
}

void TADLCursor::CheckBLOBWritable(int32_t storedFieldNo) const {
  if (!FBLOBStreams) throw EADLException(10113, msg::SNilPointer);
  for (const TADLCursorBLOBStream& entry : *FBLOBStreams) {
    if (entry.FieldNo == storedFieldNo && entry.OpenMode != bomRead)
      throw EADLException(10115, msg::SBLOBFieldAlreadyOpened,
                          {storedFieldNo, FieldDefs()->GetDef(storedFieldNo)->Name()});
  }
}

void TADLCursor::WriteBLOBValue(int32_t fieldNo, std::span<const uint8_t> bytes) {
  const int32_t stored = StoredBLOBFieldNo(fieldNo, 10110);
  CheckBLOBWritable(stored);
  WriteStoredBLOB(stored, bytes);
}

void TADLCursor::WriteStoredBLOB(int32_t fieldNo, std::span<const uint8_t> bytes) {
  // A written value starts empty, whether the row is new or not.
  std::unique_ptr<TADLStream> stream = CreateBLOBStream(true, fieldNo, bomWrite);
  if (!stream) throw EADLException(10108, msg::SNilPointer);
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetModified(true);
  WriteBLOBStreamToRecordBuffer(fieldNo, *stream);
}

void TADLCursor::InternalCloseBLOB(int32_t fieldNo) {
  const int32_t stored = StoredBLOBFieldNo(fieldNo, 10118);
  if (!FBLOBStreams) throw EADLException(10119, msg::SNilPointer);
  auto& streams = *FBLOBStreams;
  for (std::size_t i = 0; i < streams.size();) {
    if (streams[i].FieldNo != stored) {
      ++i;
      continue;
    }
    if (streams[i].OpenMode != bomRead) WriteBLOBStreamToRecordBuffer(stored, *streams[i].Stream);
    streams.erase(streams.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TADLCursor::ReleaseBLOBStream(const TADLStream* stream) {
  if (!FBLOBStreams || stream == nullptr) return;
  std::erase_if(*FBLOBStreams, [stream](const TADLCursorBLOBStream& entry) { return entry.Stream.get() == stream; });
}

void TADLCursor::ClearBLOBStreams(bool writeOnly) {
  if (!FBLOBStreams) return;
  std::erase_if(*FBLOBStreams,
                [writeOnly](const TADLCursorBLOBStream& entry) { return !writeOnly || entry.OpenMode != bomRead; });
}

TADLRecordView TADLCursor::RecordView(uint8_t* buffer) const {
  return ViewOf(buffer, FBuffers.Layout.KeyBufferSize, *FieldDefs());
}

TADLConstRecordView TADLCursor::RecordView(const uint8_t* buffer) const {
  return ViewOf(buffer, FBuffers.Layout.KeyBufferSize, *FieldDefs());
}

uint8_t* TADLCursor::AllocateRecordBuffer() {
  const int32_t size = FBuffers.Layout.RecordBufferSize;
  if (FBuffers.TempRecordBuffer.Data() == nullptr) FBuffers.TempRecordBuffer = TADLMemoryBlock(size);
  // Zeroed, so that the unused tail of a field never carries stale heap bytes
  // into a stored record.
  return static_cast<uint8_t*>(EngineMemoryManager->AllocMem(size));
}

void TADLCursor::FreeRecordBuffer(uint8_t*& buffer) {
  void* block = buffer;
  EngineMemoryManager->FreeAndNilMem(block);
  buffer = nullptr;
}

uint8_t* TADLCursor::AllocateKeyRecordBuffer() {
  return static_cast<uint8_t*>(EngineMemoryManager->GetMem(FBuffers.Layout.KeyBufferSize));
}

void TADLCursor::InternalInitKeyBuffer(uint8_t* recordBuffer) {
  std::memset(recordBuffer, 0, static_cast<std::size_t>(FBuffers.Layout.KeyBufferSize));
  InternalInitRecord(recordBuffer, false);
}

void TADLCursor::InternalFirst() {
  FirstPosition = true;
  LastPosition = false;
}

void TADLCursor::InternalLast() {
  FirstPosition = false;
  LastPosition = true;
}

TADLSavedPosition TADLCursor::SavePosition() const { return {FirstPosition, LastPosition, CurrentRecordID}; }

void TADLCursor::RestorePosition(const TADLSavedPosition& position) {
  FirstPosition = position.FirstPosition;
  LastPosition = position.LastPosition;
  CurrentRecordID = position.CurrentRecordID;
}

void TADLCursor::GetCalcFieldsAndBookMarkData(bool insert) {
  // The current buffer is a whole record buffer: the bookmark flag is there.
  const TADLRecordView record = ViewOf(FBuffers.CurrentRecordBuffer, FBuffers.Layout.RecordSize, *FieldDefs());
  record.WriteBookmark(CurrentRecordID, insert ? BookmarkFlagInserted : BookmarkFlagStored);
  if (Dataset != nullptr) Dataset->ClearAndGetCalcFields(FBuffers.CurrentRecordBuffer);
}

int32_t TADLCursor::GetDiskRecordSize() const {
  const TADLFieldDefs* fieldDefs = FieldDefs();
  if (fieldDefs == nullptr || fieldDefs->Count() == 0) throw EADLException(11625, msg::SNoFieldsSpecified);
  const TADLFieldDef* last = fieldDefs->GetDef(fieldDefs->Count() - 1);
  return last->DiskOffset() + last->DiskDataSize();
}

bool TADLCursor::IsFilterApplied() const {
  return FFilters.FilterExpression != nullptr || FilterRecord || FFilters.SQLFilterExpression != nullptr;
}

void TADLCursor::UpdateIndexDefinitions() {
  if (Dataset != nullptr) Dataset->UpdateIndexDefinitions(*this);
}

void TADLCursor::CheckInvariants() const {
  const TADLFieldDefs* fieldDefs = FieldDefs();
  if (FIsOpen) {
    ADL_ASSERT(fieldDefs && VisibleFieldDefs() && FDefinitions.IndexDefs.Get() && ConstraintDefs());
    ADL_ASSERT(FBLOBStreams.has_value());
  }
  if (fieldDefs == nullptr) return;
  const int32_t fieldCount = fieldDefs->Count();
  const TADLRecordBufferLayout& expected = fieldDefs->RecordBufferLayout();
  const TADLRecordBufferLayout& layout = FBuffers.Layout;
  ADL_ASSERT(layout.FieldValuesOffset == expected.FieldValuesOffset);
  ADL_ASSERT(layout.BookmarkOffset == expected.BookmarkOffset && layout.KeyOffset == expected.KeyOffset);
  ADL_ASSERT(layout.KeyBufferSize == expected.KeyBufferSize && layout.RecordSize == expected.RecordSize);
  ADL_ASSERT(layout.CalculatedFieldsOffset == expected.CalculatedFieldsOffset);
  ADL_ASSERT(layout.RecordBufferSize >= layout.RecordSize);
  if (const TADLFieldDefs* visible = VisibleFieldDefs()) {
    for (const TADLFieldDef* def : *visible)
      ADL_ASSERT(def->FieldNoReference() >= 0 && def->FieldNoReference() < fieldCount);
    // The reads' lookups, while current, say what the definitions say.
    const TFieldResolution& resolution = FResolution;
    if (!resolution.Fields.empty() && resolution.FieldDefsChange == fieldDefs->ChangeCount() &&
        resolution.VisibleChange == visible->ChangeCount()) {
      ADL_ASSERT(resolution.Fields.size() == static_cast<std::size_t>(visible->Count()));
      for (std::size_t i = 0; i < resolution.Fields.size(); ++i) {
        const int32_t stored = visible->GetDef(static_cast<int32_t>(i))->FieldNoReference();
        ADL_ASSERT(resolution.Fields[i].StoredFieldNo == stored &&
                   resolution.Fields[i].Def == fieldDefs->GetDef(stored));
      }
    }
  }
  if (FBLOBStreams) {
    for (const TADLCursorBLOBStream& entry : *FBLOBStreams) {
      ADL_ASSERT(entry.Stream != nullptr && entry.FieldNo >= 0 && entry.FieldNo < fieldCount);
      ADL_ASSERT(IsBLOBFieldType(fieldDefs->GetDef(entry.FieldNo)->BaseFieldType()));
    }
  }
}

void TADLCursor::SetIndexName(std::u16string_view value) {
  FIndex.IndexName = value;
  const TADLIndexDefs* indexDefs = GetIndexDefs();
  const TADLIndexDef* def = indexDefs != nullptr ? indexDefs->GetIndexDefByName(value) : nullptr;
  FIndex.IndexID = def != nullptr ? def->ObjectID() : -1;
}

void TADLCursor::AssignFieldDefs(const TADLFieldDefs& fieldDefs) {
  auto copy = std::make_unique<TADLFieldDefs>();
  copy->Assign(fieldDefs);
  copy->RecalcFieldOffsets();
  FBuffers.Layout = copy->RecordBufferLayout();
  ForgetResolvedFields();
  if (!FFlags.SettingProjection) {
    auto visible = std::make_unique<TADLFieldDefs>();
    visible->Assign(*copy);
    for (int32_t i = 0; i < visible->Count(); ++i) visible->GetDef(i)->SetFieldNoReference(i);
    FDefinitions.VisibleFieldDefs.Own(std::move(visible));
  }
  FDefinitions.FieldDefs.Own(std::move(copy));
}

void TADLCursor::AssignIndexDefs(const TADLIndexDefs& indexDefs) {
  auto copy = std::make_unique<TADLIndexDefs>();
  copy->Assign(indexDefs);
  FDefinitions.IndexDefs.Own(std::move(copy));
}

void TADLCursor::AssignConstraintDefs(const TADLConstraintDefs& constraintDefs) {
  auto copy = std::make_unique<TADLConstraintDefs>();
  copy->Assign(constraintDefs);
  FDefinitions.ConstraintDefs.Own(std::move(copy));
}

void TADLCursor::ShareFieldDefs(const TADLSharedTableDefinitions& definitions) {
  FBuffers.Layout = definitions.FieldDefs->RecordBufferLayout();
  ForgetResolvedFields();
  FDefinitions.FieldDefs.Share(definitions.FieldDefs);
  if (!FFlags.SettingProjection) FDefinitions.VisibleFieldDefs.Share(definitions.VisibleFieldDefs);
  FSharedSet = definitions.shared_from_this();
}

void TADLCursor::ShareIndexDefs(const TADLSharedTableDefinitions& definitions) {
  FDefinitions.IndexDefs.Share(definitions.IndexDefs);
  FSharedSet = definitions.shared_from_this();
}

void TADLCursor::ShareConstraintDefs(const TADLSharedTableDefinitions& definitions) {
  FDefinitions.ConstraintDefs.Share(definitions.ConstraintDefs);
  FSharedSet = definitions.shared_from_this();
}

const TADLSharedTableDefinitions* TADLCursor::SharedDefinitionsInUse() const {
  const TADLSharedTableDefinitions* set = FSharedSet.get();
  if (set == nullptr || FDefinitions.FieldDefs.Get() != set->FieldDefs.get() ||
      FDefinitions.VisibleFieldDefs.Get() != set->VisibleFieldDefs.get() ||
      FDefinitions.IndexDefs.Get() != set->IndexDefs.get() ||
      FDefinitions.ConstraintDefs.Get() != set->ConstraintDefs.get())
    return nullptr;
  return set;
}

TADLFieldDefs* TADLCursor::EditFieldDefs() {
  bool copied = false;
  TADLFieldDefs* defs = EditFieldList(FDefinitions.FieldDefs, copied);
  if (copied) {
    // A copy carries the definitions, not the list's layout figures.
    defs->RecalcFieldOffsets();
    ForgetResolvedFields();
  }
  return defs;
}

TADLFieldDefs* TADLCursor::EditVisibleFieldDefs() {
  bool copied = false;
  TADLFieldDefs* defs = EditFieldList(FDefinitions.VisibleFieldDefs, copied);
  if (copied) ForgetResolvedFields();
  return defs;
}

TADLConstraintDefs* TADLCursor::EditConstraintDefs() { return FDefinitions.ConstraintDefs.Edit(); }

TADLIndexDefs* TADLCursor::EditIndexDefs() {
  // The implementation's refresh comes first: the copy is of what it reads.
  if (GetIndexDefs() == nullptr) return nullptr;
  return FDefinitions.IndexDefs.Edit();
}

void TADLCursor::SetOpenState(std::unique_ptr<TADLRecordBitmapBase> recordBitmap) {
  InternalFirst();
  FBLOBStreams.emplace();
  FFilters.RecordBitmap = std::move(recordBitmap);
  FIsOpen = true;
}

void TADLCursor::ClearOpenState() {
  FBuffers.TempRecordBuffer.Free();
  FBLOBStreams.reset();
  FFilters = {};
  // Reset rather than replaced: the lists' assignment counts keep growing.
  FDefinitions.FieldDefs.Reset();
  if (!FFlags.SettingProjection) FDefinitions.VisibleFieldDefs.Reset();
  FDefinitions.IndexDefs.Reset();
  FDefinitions.ConstraintDefs.Reset();
  FSharedSet.reset();
  ForgetResolvedFields();
  FIsOpen = false;
}

}  // namespace adl
