/*
 * Builds rows in a private record buffer and stores them through a temporary table's append or the
 * cursor's insert. Value setters go through Writing, which notes the bytes about to change; after
 * Post succeeds, BeginRow zeroes just those bytes, or the whole buffer when FClearWhole says that
 * other code may have touched it. FRowClean makes a second BeginRow cost nothing. Code that writes
 * into the buffer by another route must therefore set FClearWhole, or one row's bytes can show up
 * in the next.
 */
#include "engine/storage/cursor/row_appender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/text/strings.h"
#include "engine/core/value/block.h"
#include "engine/core/value/date_time.h"
#include "engine/core/value/integer_bytes.h"
#include "engine/storage/cursor/cursor_field_access.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/format.h"

namespace adl {
namespace {

constexpr int32_t AppendFailedCode = 10133;

// A single-precision value the way the dataset stores one: the nearest to
// the double's 15-digit decimal form, not to the double itself.
float SingleOf(double value) {
  // For example 0.30000000000000004 becomes the text 0.3 and then the float nearest to 0.3. The
  // longest text of this format, such as -1.23456789012345e-308, has 22 characters, so it fits.
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return static_cast<float>(std::strtold(text, nullptr));
}

}  // namespace

// The buffer is allocated by the cursor and given back to it in the destructor, so the cursor must
// outlive the appender. The first BeginRow clears the whole buffer, because FClearWhole starts
// true.
TADLRowAppender::TADLRowAppender(TADLLocalCursor& cursor)
    : FCursor(cursor),
      FFieldDefs(OpenCursorFieldDefs(cursor)),
      FTemporaryTable(dynamic_cast<TADLTemporaryTableData*>(cursor.TableData())) {
  FRecordBuffer = cursor.AllocateRecordBuffer();
  FRecordSize = cursor.RecordSize();
  // A row writes each field about once.
  FWrittenBytes.reserve(static_cast<std::size_t>(FFieldDefs.Count()));
  BeginRow();
}

TADLRowAppender::~TADLRowAppender() { FCursor.FreeRecordBuffer(FRecordBuffer); }

TADLRecordView TADLRowAppender::Record() const { return FCursor.RecordView(FRecordBuffer); }

std::span<uint8_t> TADLRowAppender::Writing(const TADLFieldDef& def) {
  // Noted before the value is stored, so that a setter that throws halfway still has its bytes
  // cleared for the next row. A field set twice is listed twice, which merely zeroes it again.
  FRowClean = false;
  // Each value of each row comes here.
  const std::span<uint8_t> field = FieldPlace(FRecordBuffer, FRecordSize, def);
  FWrittenBytes.push_back(field);
  return field;
}

void TADLRowAppender::MarkNull(int32_t fieldNo, bool isNull) {
  ADL_ASSERT(fieldNo >= 0 && fieldNo < FFieldDefs.Count());
  SetNullFlag(FRecordBuffer, fieldNo, isNull);
}

// On a half-written row this drops what was set and starts over, which is also how a caller
// recovers after a failed Post.
void TADLRowAppender::BeginRow() {
  // A row posted leaves the buffer clean: callers that begin each row
  // after a post do not clear it twice.
  if (FRowClean) return;
  // Cleared so that the bytes past a text's end are the same in every row.
  const TADLRecordView record = Record();
  if (FClearWhole) {
    std::memset(FRecordBuffer, 0, static_cast<std::size_t>(FRecordSize));
    FClearWhole = false;
  } else {
    for (const std::span<uint8_t> bytes : FWrittenBytes) std::ranges::fill(bytes, 0);
  }
  FWrittenBytes.clear();
  // Must follow the clearing, because the null flags lie in the same buffer that the memset
  // zeroes.
  record.SetAllFieldsNull();
  FRowClean = true;
}

const TADLFieldDef& TADLRowAppender::Field(int32_t fieldNo) const {
  if (fieldNo < 0 || fieldNo >= FFieldDefs.Count())
    throw EADLException(10004, msg::SInvalidFieldNumber, {fieldNo, FFieldDefs.Count()});
  return *FFieldDefs.GetDef(fieldNo);
}

void TADLRowAppender::SetNull(int32_t fieldNo) {
  Field(fieldNo);
  // Only the flag changes; bytes set earlier in the same row stay in the buffer until BeginRow.
  MarkNull(fieldNo, true);
}

void TADLRowAppender::SetInteger(int32_t fieldNo, int64_t value) {
  const TADLFieldDef& def = Field(fieldNo);
  const std::span<uint8_t> field = Writing(def);
  switch (def.BaseFieldType()) {
    case bftSignedInt8:
    case bftSignedInt16:
    case bftSignedInt32:
    case bftSignedInt64:
      // The column's width comes from its place in the record, so one call serves all the signed
      // sizes; the flag before it selects signed or unsigned range.
      StoreInteger(value, true, static_cast<int32_t>(field.size()), field.data());
      break;
    case bftUnsignedInt8:
    case bftUnsignedInt16:
    case bftUnsignedInt32:
      StoreInteger(value, false, static_cast<int32_t>(field.size()), field.data());
      break;
    // SetBoolean and SetFloat mark the field as not NULL themselves, hence the return instead of a
    // break.
    case bftLogical: SetBoolean(fieldNo, value != 0); return;
    case bftSingle:
    case bftDouble:
    case bftExtended:
    // Whole numbers beyond 2^53 may be rounded on the way to double: 9007199254740993 becomes
    // 9007199254740992.
    case bftCurrency: SetFloat(fieldNo, static_cast<double>(value)); return;
    default: RaiseWrongFieldKind(def);
  }
  // Reached only after the value is stored; if the range or kind check throws, the field keeps the
  // null flag it had.
  MarkNull(fieldNo, false);
}

void TADLRowAppender::SetFloat(int32_t fieldNo, double value) {
  const TADLFieldDef& def = Field(fieldNo);
  uint8_t* field = Writing(def).data();
  switch (def.BaseFieldType()) {
    case bftSingle: rtl::PutLE<float>(field, SingleOf(value)); break;
    case bftDouble:
    case bftCurrency: rtl::PutLE<double>(field, value); break;
    case bftExtended: StoreExtended(field, static_cast<long double>(value)); break;
    default: RaiseWrongFieldKind(def);
  }
  MarkNull(fieldNo, false);
}

void TADLRowAppender::SetBoolean(int32_t fieldNo, bool value) {
  const TADLFieldDef& def = Field(fieldNo);
  if (def.BaseFieldType() != bftLogical) RaiseWrongFieldKind(def);
  // True is all bits set, as the framework's Boolean field writes it.
  rtl::PutLE<int16_t>(Writing(def).data(), static_cast<int16_t>(value ? -1 : 0));
  MarkNull(fieldNo, false);
}

void TADLRowAppender::SetDateTime(int32_t fieldNo, rtl::TDateTime value) {
  const TADLFieldDef& def = Field(fieldNo);
  uint8_t* field = Writing(def).data();
  switch (def.BaseFieldType()) {
    case bftDate: rtl::PutLE<int32_t>(field, DateTimeToADLDate(value)); break;
    case bftTime: rtl::PutLE<int32_t>(field, DateTimeToADLTime(value)); break;
    case bftDateTime: StoreADLDateTime(field, DateTimeToADLDateTime(value)); break;
    default: RaiseWrongFieldKind(def);
  }
  MarkNull(fieldNo, false);
}

void TADLRowAppender::WriteText(int32_t fieldNo, const TADLFieldDef& def, const void* text, int32_t units,
                                int32_t unitSize) {
  const std::span<uint8_t> field = Writing(def);
  // Up to the first zero character, and no more than the field holds
  // before its terminator.
  const auto* bytes = static_cast<const uint8_t*>(text);
  // One character is kept back for the terminator: a 21-byte field takes 20 narrow characters, a
  // 42-byte field 20 wide ones. Passing the smaller of units and room below also keeps the scan
  // from reading past the caller's text.
  const int32_t room = (static_cast<int32_t>(field.size()) - unitSize) / unitSize;
  const auto length = static_cast<int32_t>(TerminatedTextUnits(bytes, std::min(units, room), unitSize));
  if (length <= 0) {
    // Nothing was written, so the entry that Writing has just added is taken off again. Entries
    // from an earlier set of the same field stay and are still cleared.
    FWrittenBytes.pop_back();
    MarkNull(fieldNo, true);
    return;
  }
  const auto size = static_cast<std::size_t>(length * unitSize);
  std::memcpy(field.data(), bytes, size);
  // Needed when a field is set twice in a row: "xy" over "abcdef" leaves "def" after the
  // terminator, where readers stop. Those leftovers are cleared by the first write's own entry,
  // which covers 7 bytes, while this one covers 3.
  field[size] = 0;
  if (unitSize == 2) field[size + 1] = 0;
  // The rest of the field stays zero: only the text is cleared again.
  FWrittenBytes.back() = field.first(size + static_cast<std::size_t>(unitSize));
  MarkNull(fieldNo, false);
}

void TADLRowAppender::SetText(int32_t fieldNo, std::string_view value) {
  const TADLFieldDef& def = Field(fieldNo);
  switch (def.BaseFieldType()) {
    case bftChar:
    case bftVarchar: WriteText(fieldNo, def, value.data(), static_cast<int32_t>(value.size()), 1); return;
    case bftClob:
      WriteBLOB(fieldNo, def, {reinterpret_cast<const uint8_t*>(value.data()), value.size()});
      return;
    default: RaiseWrongFieldKind(def);
  }
}

void TADLRowAppender::SetWideText(int32_t fieldNo, std::u16string_view value) {
  const TADLFieldDef& def = Field(fieldNo);
  switch (def.BaseFieldType()) {
    case bftWideChar:
    case bftWideVarchar: WriteText(fieldNo, def, value.data(), static_cast<int32_t>(value.size()), 2); return;
    case bftWideClob:
      WriteBLOB(fieldNo, def, {reinterpret_cast<const uint8_t*>(value.data()), value.size() * 2});
      return;
    default: RaiseWrongFieldKind(def);
  }
}

void TADLRowAppender::SetBytes(int32_t fieldNo, std::span<const uint8_t> value) {
  const TADLFieldDef& def = Field(fieldNo);
  // Text columns are refused here although a memo is accepted, since WriteOf counts all three memo
  // and BLOB types as BLOB.
  const TADLColumnWrite write = WriteOf(def);
  if (write != TADLColumnWrite::BLOB && write != TADLColumnWrite::Bytes) RaiseWrongFieldKind(def);
  Write(fieldNo, def, write, value);
}

void TADLRowAppender::SetStoredBytes(int32_t fieldNo, const void* data, int32_t size) {
  const TADLFieldDef& def = Field(fieldNo);
  if (WriteOf(def) != TADLColumnWrite::Stored) RaiseWrongFieldKind(def);
  Write(fieldNo, def, TADLColumnWrite::Stored, {static_cast<const uint8_t*>(data), static_cast<std::size_t>(size)});
}

TADLColumnWrite TADLRowAppender::WriteOf(const TADLFieldDef& def) {
  switch (def.BaseFieldType()) {
    case bftChar:
    case bftVarchar: return TADLColumnWrite::Text;
    case bftWideChar:
    case bftWideVarchar: return TADLColumnWrite::WideText;
    case bftBlob:
    case bftClob:
    case bftWideClob: return TADLColumnWrite::BLOB;
    case bftBytes:
    case bftVarBytes: return TADLColumnWrite::Bytes;
    // Integers, Booleans, floating-point numbers, dates and times all end up here, so their bytes
    // must already be in record form; no conversion or range check follows in this class.
    default: return TADLColumnWrite::Stored;
  }
}

TADLColumnWrite TADLRowAppender::ColumnWrite(int32_t fieldNo) const { return WriteOf(Field(fieldNo)); }

void TADLRowAppender::SetColumnBytes(int32_t fieldNo, TADLColumnWrite write, std::span<const uint8_t> bytes) {
  // GetDef is reached without Field's range check. The caller must have got write from ColumnWrite
  // for this same number, which raises 10004 for a bad one.
  const TADLFieldDef& def = *FFieldDefs.GetDef(fieldNo);
  ADL_ASSERT(write == ColumnWrite(fieldNo));
  Write(fieldNo, def, write, bytes);
}

void TADLRowAppender::Write(int32_t fieldNo, const TADLFieldDef& def, TADLColumnWrite write,
                            std::span<const uint8_t> bytes) {
  const auto size = static_cast<int32_t>(bytes.size());
  switch (write) {
    case TADLColumnWrite::Text: WriteText(fieldNo, def, bytes.data(), size, 1); return;
    // The size is in bytes and WriteText counts characters; an odd last byte is dropped, so 7
    // bytes give 3 units.
    case TADLColumnWrite::WideText: WriteText(fieldNo, def, bytes.data(), size / 2, 2); return;
    case TADLColumnWrite::BLOB: WriteBLOB(fieldNo, def, bytes); return;
    case TADLColumnWrite::Bytes: {
      const std::span<uint8_t> field = Writing(def);
      // A 3-byte value in an 8-byte field is copied and followed by 5 zeros; a longer value is cut
      // at 8. An empty value becomes a field of zeros that is not NULL, unlike an empty text.
      const std::size_t used = std::min(bytes.size(), field.size());
      if (used > 0) std::memcpy(field.data(), bytes.data(), used);
      std::memset(field.data() + used, 0, field.size() - used);
      break;
    }
    case TADLColumnWrite::Stored:
      // Called for its bookkeeping alone: WriteValue does the storing but does not note the bytes
      // for clearing.
      Writing(def);
      Record().WriteValue(def, bytes.data(), size);
      break;
  }
  MarkNull(fieldNo, false);
}

template <typename Work>
void TADLRowAppender::AsCurrentRecord(Work work) {
  // Cursor and table calls work on the cursor's current buffer, so the appender lends its own for
  // the call. Restoring it on failure too keeps the cursor from pointing at a buffer that the
  // destructor frees.
  uint8_t* const saved = FCursor.CurrentRecordBuffer();
  FCursor.SetCurrentRecordBuffer(FRecordBuffer);
  try {
    work();
  } catch (...) {
    FCursor.SetCurrentRecordBuffer(saved);
    throw;
  }
  FCursor.SetCurrentRecordBuffer(saved);
}

void TADLRowAppender::WriteBLOB(int32_t fieldNo, const TADLFieldDef& def, std::span<const uint8_t> value) {
  Writing(def);
  if (FTemporaryTable != nullptr) {
    // MarkNull is not called on either path; the null flag is left to the call that stores the
    // value.
    FTemporaryTable->AppendBLOBValue(FRecordBuffer, fieldNo, value);
    return;
  }
  // The cursor keeps the value its own way.
  FClearWhole = true;
  // Other tables keep their BLOB values as the cursor writes them, which
  // numbers fields as it shows them.
  if (FCursor.Flags().IsProjectionSet) RaiseWrongFieldKind(def);
  AsCurrentRecord([&] { FCursor.WriteBLOBValue(fieldNo, value); });
}

void TADLRowAppender::Post() {
  // The table may fill fields of the row in (an automatic number).
  FRowClean = false;
  if (FTemporaryTable != nullptr) {
    // A row stored plainly leaves the buffer as it was written.
    if (!FTemporaryTable->AppendsPlainly()) FClearWhole = true;
    // Filled through the lambda's reference capture, since AsCurrentRecord passes no result back.
    bool stored = false;
    AsCurrentRecord([&] { stored = FTemporaryTable->AppendRecord(FCursor); });
    if (!stored)
      throw EADLException(AppendFailedCode, msg::SErrorAddingRecord,
                          {FCursor.TableName(), InsertFlagText(FCursor.Flags().InMemory), InsertFlagText(FCursor.Flags().Temporary)});
  } else {
    // Set before the insert, so that a failed one also leads to a full clear at the next BeginRow.
    FClearWhole = true;
    AsCurrentRecord([&] { FCursor.InternalPost(true); });
    // An insert can fail without throwing, so the cursor's error code has to be checked before the
    // row is counted.
    if (FCursor.ErrorCode() != 0) throw EADLException(AppendFailedCode, FCursor.ErrorMessage());
  }
  ++FPostedRowCount;
  // Runs only after success: a failed Post throws earlier, leaving the count unchanged and the row
  // unclean until BeginRow is called.
  BeginRow();
}

}  // namespace adl
