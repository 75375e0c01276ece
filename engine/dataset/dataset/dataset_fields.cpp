// TADLDataSet: field data, engine values, BLOBs, filters, locate and lookup,
// and the operations the SQL processor runs through the dataset.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/block.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/blob_stream.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/dataset/dataset_messages.h"
#include "engine/dataset/dataset/field_conversion.h"
#include "rtl/base/application_exception.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/field/blob_fields.h"

namespace adl {
namespace {

[[noreturn]] void RaiseNilFieldPointer(int32_t code) { throw EADLException(code, dsmsg::SNilPointer); }

// Bytes of the text at p before its terminator, at most limit.
int32_t TextBytes(const uint8_t* p, int32_t terminator, int32_t limit) {
  // The terminator's size is also the character width, so wide text is scanned in pairs and a
  // single zero byte inside a character does not end it. With terminator 2, limit 5 and no zero
  // pair, n goes 0, 2, 4 and stops because 4 + 2 exceeds 5: four bytes come back, never half a
  // character.
  int32_t n = 0;
  while (n + terminator <= limit) {
    bool zero = true;
    for (int32_t i = 0; i < terminator; ++i) zero = zero && p[n + i] == 0;
    if (zero) return n;
    n += terminator;
  }
  return n;
}

// Callers test this before they turn FieldNo into an index: these fields have no column in the
// cursor's record, and a negative number minus one, cast to size_t, would become a huge index.
bool IsCalculatedSlot(const rtl::TField& field) {
  return field.FieldNo() < 0 || field.FieldKind() == rtl::fkCalculated || field.FieldKind() == rtl::fkLookup;
}

// A BLOB's bytes as the value of a cleared variant; nothing for none. The
// value's block keeps two zero bytes behind the data: the terminator of
// either text width.
void TakeBlobValue(TADLVariant& value, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // The size is later narrowed to int32_t and the block is two bytes longer, so the limit is
  // checked before the addition: 2147483645 bytes still pass, one more raises.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - BlobTerminatorSize))
    rtl::RaiseRangeError();
  ValueBlockPtr block = AllocValueBlock(static_cast<int64_t>(bytes.size()) + BlobTerminatorSize);
  std::memcpy(block.get(), bytes.data(), bytes.size());
  // The size given excludes the two extra bytes. release() hands the block over, so from here the
  // variant has to own it.
  value.InternalSetBuffer(block.release(), static_cast<int32_t>(bytes.size()));
}

}  // namespace

// The first byte of a slot is the has-value flag and the value starts at the second. With the
// calculated area at 100 and a field offset of 8, the flag is byte 108 and the value begins at
// 109. FHandle is used unchecked, so callers go through RequiredHandle first.
uint8_t* TADLDataSet::CalcFieldSlot(uint8_t* buffer, const rtl::TField& field) const {
  return buffer + FHandle->CalculatedFieldsOffset() + field.Offset();
}

// ---- Field data --------------------------------------------------------------

bool TADLDataSet::GetFieldData(rtl::TField* field, void* buffer, bool) {
  uint8_t* record = GetActiveRecordBuffer();
  // False stands for NULL, so a closed dataset or an empty browse reads as NULL instead of
  // raising.
  if (!Active() || record == nullptr) return false;
  TADLCursor& cursor = RequiredHandle(10050);
  if (IsCalculatedSlot(*field)) {
    const uint8_t* slot = CalcFieldSlot(record, *field);
    if (slot[0] == 0) return false;
    // A null buffer only asks whether there is a value; nothing may be copied then.
    if (buffer == nullptr) return true;
    const int32_t terminator = TextUnitSize(field->DataType());
    const int32_t size = field->DataSize();
    // Width 0 marks a type that is not text: its DataSize bytes are copied as they are, zero bytes
    // included.
    if (terminator == 0) {
      std::memcpy(buffer, slot + 1, static_cast<std::size_t>(size));
    } else {
      // The text and its terminator, never more than DataSize bytes.
      const int32_t text = TextBytes(slot + 1, terminator, size - terminator);
      std::memcpy(buffer, slot + 1, static_cast<std::size_t>(text));
      std::memset(static_cast<uint8_t*>(buffer) + text, 0, static_cast<std::size_t>(terminator));
    }
    return true;
  }
  const auto index = static_cast<std::size_t>(field->FieldNo() - 1);
  // A field number beyond the conversion table is read by the cursor directly, with no conversion
  // to the framework's form.
  if (index >= FFieldAccess.size()) return cursor.GetFieldData(field->FieldNo() - 1, buffer, record);
  return ReadFieldValue(cursor, field->FieldNo() - 1, record, buffer, FFieldAccess[index]);
}

bool TADLDataSet::GetFieldText(rtl::TField* field, std::span<const uint8_t>& text) {
  uint8_t* record = GetActiveRecordBuffer();
  if (!Active() || record == nullptr || IsCalculatedSlot(*field)) return false;
  const auto index = static_cast<std::size_t>(field->FieldNo() - 1);
  // TextUnit 0 means the column cannot be shown as text in place; false sends the caller to
  // GetFieldData.
  if (index >= FFieldAccess.size() || FFieldAccess[index].TextUnit == 0) return false;
  std::span<uint8_t> bytes;
  FHandle->FieldBytes(field->FieldNo() - 1, false, record, bytes);
  const bool wide = FFieldAccess[index].TextUnit == 2;
  // NULL gives an empty text and still returns true, so a caller that must tell NULL from an empty
  // string has to ask GetFieldIsNull. The text points into the record buffer and is valid only as
  // long as that buffer keeps this record.
  text = bytes.data() == nullptr ? std::span<const uint8_t>() : CharacterFieldText(bytes, wide);
  return true;
}

bool TADLDataSet::GetFieldIsNull(rtl::TField* field, bool& isNull) {
  // False means "not answered here", not "not null"; isNull is left untouched and must not be
  // read.
  if (State() != rtl::dsBrowse || IsCalculatedSlot(*field)) return false;
  const uint8_t* record = GetActiveRecordBuffer();
  if (record == nullptr) return false;
  isNull = FHandle->IsFieldNull(field->FieldNo() - 1, record);
  return true;
}

void TADLDataSet::SetFieldData(rtl::TField* field, const void* buffer, bool) {
  const rtl::TDataSetState state = State();
  if (state == rtl::dsInactive || state == rtl::dsBrowse || state == rtl::dsOpening)
    throw EADLException(10007, dsmsg::SNotEditing);
  // While a search key is being filled, a field with a negative number is refused, and so is one
  // outside the current index. With no index fields known (count 0) every data field is accepted.
  if (state == rtl::dsSetKey && (field->FieldNo() < 0 || (FIndexFieldCount > 0 && !GetIsIndexField(field))))
    throw EADLException(20019, dsmsg::SFieldNotInIndex, {field->DisplayName()});
  uint8_t* record = GetActiveRecordBuffer();
  TADLCursor& cursor = RequiredHandle(10051);
  // Set before validation and without comparing values, so writing the same value again also
  // counts as a change. ReadFieldValues clears it.
  FValuesChangedByEventHandler = true;
  if (IsCalculatedSlot(*field)) {
    uint8_t* slot = CalcFieldSlot(record, *field);
    // Readers only test the flag against zero. Writing NULL clears the flag alone and leaves the
    // old value bytes behind it, so the slot must not be read without checking the flag.
    slot[0] = buffer != nullptr ? 255 : 0;
    if (buffer != nullptr) {
      const int32_t terminator = TextUnitSize(field->DataType());
      const int32_t size = field->DataSize();
      if (terminator == 0) {
        std::memcpy(slot + 1, buffer, static_cast<std::size_t>(size));
      } else {
        // Cut so that text and terminator fill at most DataSize bytes.
        const int32_t text = TextBytes(static_cast<const uint8_t*>(buffer), terminator, size - terminator);
        std::memcpy(slot + 1, buffer, static_cast<std::size_t>(text));
        std::memset(slot + 1 + text, 0, static_cast<std::size_t>(terminator));
      }
    }
  } else {
    // Validation sees the value in the framework's form, before conversion. If it raises, the
    // record's bytes are still unchanged.
    field->Validate(buffer);
    const auto index = static_cast<std::size_t>(field->FieldNo() - 1);
    const void* engineForm = buffer;
    if (index < FFieldAccess.size())
      engineForm = ToEngineForm(buffer, FWriteScratch, FFieldAccess[index], GetFormatSettings());
    cursor.SetFieldData(field->FieldNo() - 1, engineForm, record);
  }
  // In these three states the values are worked out or tested by the dataset rather than edited by
  // the user, so no change notice goes out. The field travels as the event's integer argument.
  if (state != rtl::dsCalcFields && state != rtl::dsFilter && state != rtl::dsNewValue)
    DataEvent(rtl::deFieldChange, reinterpret_cast<intptr_t>(field));
}

bool TADLDataSet::GetIsIndexField(rtl::TField* field) {
  if (field->FieldNo() <= 0) return false;
  // The smaller of the two counts keeps the search inside the map even when it is shorter than the
  // index's field count. The map holds 1-based numbers, so FieldNo is compared without subtracting
  // one.
  const auto count = static_cast<std::size_t>(std::min<int32_t>(FIndexFieldCount, FIndexFieldMap.size()));
  return std::find(FIndexFieldMap.begin(), FIndexFieldMap.begin() + static_cast<std::ptrdiff_t>(count),
                   field->FieldNo()) != FIndexFieldMap.begin() + static_cast<std::ptrdiff_t>(count);
}

// ---- Engine values ---------------------------------------------------------------

void TADLDataSet::GetFieldValue(TADLVariant& value, int32_t fieldNo, bool directAccess, bool copyFlag) {
  TADLCursor& cursor = RequiredHandle(10315);
  uint8_t* record = GetActiveRecordBuffer();
  // The cursor has to be on the buffer of the current state before anything is read: in edit,
  // filter or set-key state that is not the browsed record.
  cursor.SetCurrentRecordBuffer(record);
  const TADLAdvancedFieldType type = FAdvFieldDefs.Get().GetDef(fieldNo)->DataType;
  // Without a record the result is still a value of the field's base type, just an empty one, so
  // callers can rely on the type.
  if (record == nullptr) {
    value.Clear(AdvancedFieldTypeToBaseFieldType(type));
    return;
  }
  if (!IsBLOBAdvancedFieldType(type)) {
    cursor.GetFieldValue(value, fieldNo, directAccess, copyFlag);
    return;
  }
  value.Clear(AdvancedFieldTypeToBaseFieldType(type));
  // The value as stored is copied once; one being edited is read through
  // its stream.
  if (ReadFieldBLOBBytes(fieldNo, [&](std::span<const uint8_t> bytes) { TakeBlobValue(value, bytes); })) return;
  // Reached when ReadFieldBLOBBytes declined, for example in edit or insert state, where the
  // stream sees the value not yet stored.
  TADLBlobStream stream(*this, fieldNo, rtl::bmRead);
  const int64_t size = stream.Size();
  if (size <= 0) return;
  if (size > std::numeric_limits<int32_t>::max() - BlobTerminatorSize) rtl::RaiseRangeError();
  // The value's block keeps two zero bytes behind the data: the terminator
  // of either text width.
  ValueBlockPtr block = AllocValueBlock(size + BlobTerminatorSize);
  // The read must start at the first byte, wherever asking for the size left the stream.
  stream.Seek(0, rtl::soBeginning);
  stream.ReadBuffer(block.get(), size);
  value.InternalSetBuffer(block.release(), static_cast<int32_t>(size));
}

bool TADLDataSet::ReadFieldBLOBBytes(int32_t fieldNo, const TADLBLOBBytesSink& take) {
  TADLCursor& cursor = RequiredHandle(10315);
  uint8_t* record = GetActiveRecordBuffer();
  // A record in edit or insert is refused because its BLOB may have a newer value than the stored
  // one. The type check also keeps plain columns away from the BLOB reader.
  if (record == nullptr || EditingRecord() || !IsBLOBAdvancedFieldType(FAdvFieldDefs.Get().GetDef(fieldNo)->DataType))
    return false;
  cursor.SetCurrentRecordBuffer(record);
  return cursor.ReadBLOBBytes(fieldNo, take);
}

const TADLFieldDef* TADLDataSet::FieldValueBytes(int32_t fieldNo, std::span<uint8_t>& bytes) {
  TADLCursor& cursor = RequiredHandle(10315);
  uint8_t* record = GetActiveRecordBuffer();
  // Null covers both a missing record and a BLOB field. A NULL column is different: its definition
  // is returned, with a span that has no data.
  if (record == nullptr || IsBLOBAdvancedFieldType(FAdvFieldDefs.Get().GetDef(fieldNo)->DataType)) return nullptr;
  return &cursor.FieldBytes(fieldNo, false, record, bytes);
}

void TADLDataSet::SetFieldValue(const TADLVariant& value, int32_t fieldNo, bool directAccess) {
  TADLCursor& cursor = RequiredHandle(10316);
  cursor.SetCurrentRecordBuffer(GetActiveRecordBuffer());
  const TADLAdvancedFieldType type = FAdvFieldDefs.Get().GetDef(fieldNo)->DataType;
  // Setting NULL needs no stream, even for a BLOB: the cursor clears the field itself. Everything
  // below therefore has a non-NULL value and a BLOB field.
  if (!IsBLOBAdvancedFieldType(type) || value.IsNull()) {
    cursor.SetFieldValue(value, fieldNo, directAccess, nullptr);
    return;
  }
  TADLBlobStream stream(*this, fieldNo, rtl::bmWrite);
  // Text goes in the memo's own width, whatever the value's.
  const TADLBaseFieldType storage = AdvancedFieldTypeToBaseFieldType(type);
  // The target's storage decides the conversion: a wide string going into a narrow memo is written
  // as AsString gives it, and a narrow one going into a wide memo is widened first. Copying the
  // raw bytes would store text in the wrong width.
  if (value.IsStringDataType() && storage == bftClob) {
    const std::string text = value.AsString();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  } else if (value.IsStringDataType() && storage == bftWideClob) {
    const std::u16string text = value.AsWideString();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size() * sizeof(char16_t)));
  } else if (value.IsStringDataType() && !IsBLOBFieldType(value.DataType())) {
    // Text going into a BLOB that is not a memo keeps its own width. Its measured length is used
    // instead of DataSize, rounded down to whole characters: 7 bytes of wide text are written as
    // 6.
    const int32_t unit = value.IsWideStringDataType() ? 2 : 1;
    const int32_t bytes = StrByteLen(value.PData(), value.AdvDataType(), value.DataSize());
    stream.WriteBuffer(value.PData(), static_cast<int64_t>(bytes) / unit * unit);
  } else {
    stream.WriteBuffer(value.PData(), value.DataSize());
  }
}

// ---- BLOBs -----------------------------------------------------------------------

std::unique_ptr<rtl::TStream> TADLDataSet::CreateBlobStream(rtl::TField* field, rtl::TBlobStreamMode mode) {
  if (mode != rtl::bmRead) {
    // The field's own dataset is asked, not this one. If that dataset is of another kind the cast
    // gives null and the read-only check is skipped.
    auto* owner = dynamic_cast<TADLDataSet*>(field->DataSet());
    if (owner != nullptr && owner->ReadOnly()) throw EADLException(10107, dsmsg::SDataSetReadOnly);
  }
  auto stream = std::make_unique<TADLBlobStream>(field, mode);
  // Set after the stream exists, so a failed open does not count as a change.
  if (mode != rtl::bmRead) FValuesChangedByEventHandler = true;
  return stream;
}

bool TADLDataSet::ReadBlobBytes(rtl::TField* field, const std::function<void(std::span<const uint8_t>)>& take) {
  // The number of another dataset's field would pick the wrong column here, and a calculated field
  // has no stored BLOB. False leaves the caller to read through a stream.
  if (FHandle == nullptr || field->DataSet() != this || field->FieldNo() <= 0 || EditingRecord()) return false;
  uint8_t* record = GetActiveRecordBuffer();
  if (record == nullptr) return false;
  FHandle->SetCurrentRecordBuffer(record);
  return FHandle->ReadBLOBBytes(field->FieldNo() - 1, take);
}

void TADLDataSet::CloseBlob(rtl::TField* field) { CloseBlobByNumber(field->FieldNo() - 1); }

void TADLDataSet::CloseBlobByNumber(int32_t fieldNo) {
  TADLCursor& cursor = RequiredHandle(10108);
  // Closing writes a changed value into the current buffer, so the cursor must be given the right
  // one first.
  cursor.SetCurrentRecordBuffer(GetActiveRecordBuffer());
  cursor.InternalCloseBLOB(fieldNo);
}

bool TADLDataSet::WriteBlobBytes(rtl::TField* field, std::span<const uint8_t> bytes) {
  if (ReadOnly()) throw EADLException(10107, dsmsg::SDataSetReadOnly);
  // CursorAtBlobRecord raises outside edit and insert. The flag, the modified mark and the notice
  // follow only after the write has succeeded, and need no state check of their own.
  CursorAtBlobRecord(rtl::bmWrite).WriteBLOBValue(field->FieldNo() - 1, bytes);
  FValuesChangedByEventHandler = true;
  if (field->IsBlob()) static_cast<rtl::TBlobField*>(field)->SetModified(true);
  DataEvent(rtl::deFieldChange, reinterpret_cast<intptr_t>(field));
  return true;
}

TADLCursor& TADLDataSet::CursorAtBlobRecord(rtl::TBlobStreamMode mode) {
  TADLCursor& cursor = RequiredHandle(10108);
  if (mode != rtl::bmRead && !EditingRecord())
    throw EADLException(10111, dsmsg::SNotEditing);
  uint8_t* record = GetActiveRecordBuffer();
  cursor.SetCurrentRecordBuffer(record);
  // The framework buffers several records, so the cursor may last have read another one than the
  // active record. The id is taken from the bookmark in the buffer to make both name the same
  // record.
  if (record != nullptr) cursor.CurrentRecordID = ReadRecordID(record + cursor.BookmarkOffset());
  return cursor;
}

TADLStream* TADLDataSet::OpenCursorBlobStream(int32_t fieldNo, rtl::TBlobStreamMode mode) {
  TADLCursor& cursor = CursorAtBlobRecord(mode);
  const TADLBLOBOpenMode openMode = mode == rtl::bmWrite ? bomWrite : mode == rtl::bmReadWrite ? bomReadWrite : bomRead;
  // Without a record buffer the stream is opened as for an insert, whatever the state is.
  const bool toInsert = cursor.CurrentRecordBuffer() == nullptr || State() == rtl::dsInsert;
  return cursor.InternalCreateBlobStream(toInsert, fieldNo, openMode);
}

bool TADLDataSet::IsWideMemoField(rtl::TField* field) const {
  if (FHandle == nullptr) RaiseNilFieldPointer(11233);
  const TADLFieldDefs& visible = *FHandle->VisibleFieldDefs();
  // The cursor counts visible fields from 0. With 4 visible fields, FieldNo 5 gives 4 and raises
  // 11234, and so does a calculated field's negative number.
  const int32_t fieldNo = field->FieldNo() - 1;
  if (fieldNo < 0 || fieldNo >= visible.Count())
    throw EADLException(11234, dsmsg::SInvalidFieldNo, {fieldNo, visible.Count()});
  return visible.GetDef(fieldNo)->AdvancedFieldType() == aftWideMemo;
}

std::u16string TADLDataSet::GetWideMemoField(rtl::TField* field) {
  if (!IsWideMemoField(field)) rtl::DatabaseErrorFmt(dsmsg::SNotWideMemoField, {field->FieldName()});
  std::unique_ptr<TADLBlobStream> stream;
  // A stream that cannot be opened reads as empty text. Errors from Size or ReadBuffer below are
  // not caught and reach the caller.
  try {
    stream = std::make_unique<TADLBlobStream>(field, rtl::bmRead);
  } catch (const rtl::Exception&) {
    return {};
  }
  const int64_t size = stream->Size();
  if (size <= 0) return {};
  // An odd byte count is rounded up so the read fits: 7 bytes need 4 characters, the last one half
  // filled and otherwise zero.
  std::u16string text(static_cast<std::size_t>((size + 1) / 2), u'\0');
  stream->ReadBuffer(text.data(), size);
  // The text ends at its first zero character. When there is none, find returns npos, the largest
  // value, and min keeps the full length.
  text.resize(std::min(text.size(), text.find(u'\0')));
  return text;
}

void TADLDataSet::SetWideMemoField(rtl::TField* field, std::u16string_view value) {
  if (!IsWideMemoField(field)) rtl::DatabaseErrorFmt(dsmsg::SNotWideMemoField, {field->FieldName()});
  if (value.empty()) {
    field->Clear();
    return;
  }
  std::unique_ptr<rtl::TStream> stream = CreateBlobStream(field, rtl::bmWrite);
  // The length is in bytes, two per character, and no terminator is written.
  stream->WriteBuffer(value.data(), static_cast<int64_t>(value.size() * sizeof(char16_t)));
}

// ---- Filters ---------------------------------------------------------------------

void TADLDataSet::ActivateFilters() {
  TADLCursor& cursor = RequiredHandle(10269);
  // The filter text and the handler are set independently, so both can apply at once. Each has an
  // else branch that removes what an earlier call left on the cursor.
  if (!Filter().empty()) {
    cursor.ActivateFilters(Filter(), FilterOptions().Contains(rtl::foCaseInsensitive),
                           !FilterOptions().Contains(rtl::foNoPartialCompare));
  } else {
    cursor.DeactivateFilters();
  }
  if (OnFilterRecord()) {
    // The cursor keeps this lambda, and with it a pointer to the dataset, so it must be cleared
    // before the cursor is used without this dataset.
    cursor.FilterRecord = [this](uint8_t* buffer, TADLCursorDataset*) { return InternalFilterRecord(buffer); };
  } else {
    cursor.FilterRecord = nullptr;
  }
}

void TADLDataSet::DeactivateFilters() { RequiredHandle(10270).DeactivateFilters(); }

void TADLDataSet::SetFilterData(const std::u16string& text, rtl::TFilterOptions options) {
  bool changed = false;
  if (Active()) {
    CheckBrowseMode();
    RequiredHandle(10266);
    // Compared before the base class stores the new values; afterwards the two would always be
    // equal.
    changed = text != Filter() || !(options == FilterOptions());
  }
  rtl::TDataSet::SetFilterText(text);
  rtl::TDataSet::SetFilterOptions(options);
  if (Active() && Filtered()) {
    // Setting the same text again skips the costly part but still moves to the first record.
    if (changed) ActivateFilters();
    First();
  }
}

void TADLDataSet::SetFilterText(const std::u16string& value) { SetFilterData(value, FilterOptions()); }

void TADLDataSet::SetFilterOptions(rtl::TFilterOptions value) { SetFilterData(Filter(), value); }

void TADLDataSet::SetFiltered(bool value) {
  if (!Active()) {
    rtl::TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  RequiredHandle(10267);
  if (value != Filtered()) {
    if (value) {
      // The flag is set before the filters, because InternalFilterRecord accepts every record
      // while Filtered is false. Switching off goes the other way round: the cursor first, the
      // flag last.
      rtl::TDataSet::SetFiltered(true);
      ActivateFilters();
    } else {
      DeactivateFilters();
      FHandle->FilterRecord = nullptr;
      rtl::TDataSet::SetFiltered(false);
    }
  }
  First();
}

void TADLDataSet::SetOnFilterRecord(const rtl::TFilterRecordEvent& value) {
  if (!Active()) {
    rtl::TDataSet::SetOnFilterRecord(value);
    return;
  }
  RequiredHandle(10275);
  CheckBrowseMode();
  // Taken before the base class replaces the handler, as the test below compares old with new.
  const bool wasAssigned = static_cast<bool>(OnFilterRecord());
  rtl::TDataSet::SetOnFilterRecord(value);
  // A filtered dataset re-activates for every new handler, not only when
  // one comes or goes: the cursor's record bitmap holds the old handler's
  // answers until the filters are set again.
  if (Filtered()) {
    ActivateFilters();
  } else if (wasAssigned != static_cast<bool>(value)) {
    DeactivateFilters();
  }
  if (Filtered()) First();
}

bool TADLDataSet::InternalFilterRecord(uint8_t* buffer) {
  // FFindingRecord lets the handler run during FindRecord although the dataset is not filtered.
  if ((!Filtered() && !FFindingRecord) || !OnFilterRecord()) return true;
  uint8_t* savedBuffer = FFilterBuffer;
  const rtl::TDataSetState saved = SetTempState(rtl::dsFilter);
  // In the filter state the field reads of the handler go to FFilterBuffer, so it sees the record
  // being tested and not the active one. The old buffer is restored afterwards because a locate
  // may already have set its own.
  FFilterBuffer = buffer;
  bool accept = true;
  try {
    OnFilterRecord()(this, accept);
  } catch (...) {
    // The scan goes on; the record counts as the handler left Accept.
    rtl::HandleApplicationException(this);
  }
  RestoreState(saved);
  FFilterBuffer = savedBuffer;
  return accept;
}

void TADLDataSet::SetSQLFilter(std::unique_ptr<TADLExpressionBase> filterExpr) {
  RequiredHandle(10300).SetSQLFilter(std::move(filterExpr));
}

// ---- Locate, lookup, find ----------------------------------------------------

bool TADLDataSet::LocateRecord(std::u16string_view keyFields, const rtl::Variant& keyValues,
                               rtl::TLocateOptions options) {
  TADLCursor& cursor = RequiredHandle(10271);
  CheckBrowseMode();
  // The search moves the cursor away from the active record. The framework must forget the
  // position it believes in, or it would not reposition the cursor later.
  CursorPosChanged();
  uint8_t* savedFilterBuffer = FFilterBuffer;
  const rtl::TDataSetState saved = SetTempState(rtl::dsFilter);
  // The spare buffer receives the found record, so Locate and Lookup can use it without reading
  // again. The state and the filter buffer are restored even when the search raises.
  FFilterBuffer = TempBuffer();
  cursor.SetCurrentRecordBuffer(TempBuffer());
  return rtl::Finally(
      [&] {
        return cursor.Locate(keyFields, keyValues, options.Contains(rtl::loCaseInsensitive),
                             options.Contains(rtl::loPartialKey));
      },
      [&] {
        RestoreState(saved);
        FFilterBuffer = savedFilterBuffer;
      });
}

bool TADLDataSet::Locate(const std::u16string& keyFields, const rtl::Variant& keyValues,
                         rtl::TLocateOptions options) {
  DoBeforeScroll();
  // The before-scroll event has already fired, also when nothing is found; the after-scroll event
  // comes only with a match.
  const bool found = LocateRecord(keyFields, keyValues, options);
  if (found) {
    // The cursor filled the framework's spare buffer with the record found,
    // the one Resync fetches first: it is taken as it is instead of read
    // again, as after a post.
    FInsertOrEditComplete = true;
    Resync({rtl::rmExact, rtl::rmCenter});
    DoAfterScroll();
  }
  return found;
}

rtl::Variant TADLDataSet::Lookup(const std::u16string& keyFields, const rtl::Variant& keyValues,
                                 const std::u16string& resultFields) {
  rtl::Variant result = rtl::Variant::Null();
  // The search uses no options, so neither case-insensitive nor partial matching is asked for. No
  // match gives Null, the same as a found record whose result field is NULL.
  if (!LocateRecord(keyFields, keyValues, {})) return result;
  const rtl::TDataSetState saved = SetTempState(rtl::dsCalcFields);
  rtl::Finally(
      [&] {
        // Calculated fields are filled in first, because resultFields may name them. The
        // framework's active record does not change.
        CalculateFields(TempBuffer());
        result = GetFieldValues(resultFields);
      },
      [&] { RestoreState(saved); });
  return result;
}

bool TADLDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  TADLCursor& cursor = RequiredHandle(10268);
  // The cursor is first put on the active record, so that "next" and "prior" count from what the
  // user sees; only then is the known position dropped.
  UpdateCursorPos();
  CursorPosChanged();
  const bool applyFilter = !Filtered();
  if (applyFilter) {
    // Set before the filters go on, or the handler would be skipped and every record accepted.
    FFindingRecord = true;
    ActivateFilters();
  }
  rtl::TGetResult result = rtl::grError;
  rtl::Finally(
      [&] {
        uint8_t* buffer = cursor.AllocateRecordBuffer();
        rtl::Finally(
            [&] {
              if (goForward) {
                // The start lies before the first record, so the fetch of the next one returns the
                // first match; backwards works likewise from the end.
                if (restart) InternalFirst();
                result = GetRecord(buffer, rtl::gmNext, false);
              } else {
                if (restart) InternalLast();
                result = GetRecord(buffer, rtl::gmPrior, false);
              }
            },
            [&] { cursor.FreeRecordBuffer(buffer); });
      },
      [&] {
        // The temporary filter is removed before Resync below, so the rows around the match are
        // fetched unfiltered. This also happens when the search raises.
        if (applyFilter) {
          FFindingRecord = false;
          DeactivateFilters();
          cursor.FilterRecord = nullptr;
        }
      });
  if (result == rtl::grOK) {
    Resync({rtl::rmExact, rtl::rmCenter});
    SetFound(true);
  }
  if (Found()) DoAfterScroll();
  return Found();
}

// ---- For the SQL processor ---------------------------------------------------------

void TADLDataSet::ApplyProjection(const TADLWideStringList& fieldNamesList, const TADLWideStringList& aliasList) {
  TADLCursor& cursor = RequiredHandle(10320);
  cursor.Flags().SettingProjection = false;
  FIsProjectionSet = false;
  const int32_t count = FAdvFieldDefs.Get().Count();
  // Counts are compared first so that Strings(i) stays in range. Only the aliases are compared
  // with the current names: fields "A, B" with aliases "A, B" return here without a reopen, while
  // alias "X" for B goes on.
  bool same = count == fieldNamesList.Count() && count <= aliasList.Count();
  for (int32_t i = 0; same && i < count; ++i) same = FAdvFieldDefs.Get().GetDef(i)->Name == aliasList.Strings(i);
  if (same) return;
  cursor.ApplyProjection(fieldNamesList, aliasList);
  cursor.Flags().SettingProjection = true;
  FExternalHandle = &cursor;
  // The framework closes and opens again on the same cursor: it is neither
  // freed nor recreated, and the database reference stays held. The
  // dataset keeps owning it.
  std::unique_ptr<TADLCursor> owned = std::move(FOwnedHandle);
  rtl::Finally(
      [&] {
        Close();
        Open();
      },
      [&] {
        cursor.Flags().SettingProjection = false;
        FExternalHandle = nullptr;
        if (owned) {
          FOwnedHandle = std::move(owned);
          // A null FHandle means the reopen failed. No one uses the cursor then, so it is freed
          // here instead of staying behind a closed dataset.
          if (FHandle == nullptr) FOwnedHandle.reset();
        }
      });
  // Reached only when the reopen succeeded; an exception leaves the projection marked as not set.
  FIsProjectionSet = true;
  cursor.Flags().IsProjectionSet = true;
}

void TADLDataSet::DeleteVisibleRecords() {
  if (!Active()) throw EADLException(11304, dsmsg::SDataSetNotOpened);
  if (FReadOnly) throw EADLException(11305, dsmsg::SDataSetReadOnly);
  TADLCursor& cursor = RequiredHandle(11306);
  // On the first row already (a statement's selection leaves it there):
  // not read again.
  if (!Bof()) First();
  // The cursor works from its current buffer, so it is given the first row's before the delete
  // covers all the visible ones.
  cursor.SetCurrentRecordBuffer(GetActiveRecordBuffer());
  cursor.DeleteVisibleRecords();
}

void TADLDataSet::UpdateVisibleRecords(const TADLWideStringList& fieldNames,
                                       std::span<const TADLVariant* const> values) {
  if (!Active()) throw EADLException(11463, dsmsg::SDataSetNotOpened);
  if (FReadOnly) throw EADLException(11464, dsmsg::SDataSetReadOnly);
  TADLCursor& cursor = RequiredHandle(11465);
  // The update likewise has to start from the first row, and moves only if the dataset is not
  // there yet.
  if (!Bof()) First();
  cursor.SetCurrentRecordBuffer(GetActiveRecordBuffer());
  cursor.UpdateVisibleRecords(fieldNames, values, false);
}

void TADLDataSet::LockTable(bool writeMode) {
  // A closed dataset raises the framework's own error here; 10038 is left for an active one
  // without a cursor.
  CheckActive();
  RequiredHandle(10038).LockTable(writeMode);
}

void TADLDataSet::UnlockTable(bool writeMode) {
  CheckActive();
  RequiredHandle(10038).UnlockTable(writeMode);
}

}  // namespace adl
