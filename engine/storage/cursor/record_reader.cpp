/*
 * Reads single fields straight out of a cursor's record buffer and converts them to plain C++
 * values. A getter first finds the field's definition, which checks the number, then takes a view
 * of the buffer, tests the null flag and decodes the little-endian bytes by field type. BLOB
 * values lie outside the record: a temporary table is asked for them directly, while for other
 * tables the cursor is pointed at the reader's buffer for the length of one read.
 */
#include "engine/storage/cursor/record_reader.h"

#include <cstring>
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/value/block.h"
#include "engine/core/value/integer_bytes.h"
#include "engine/core/value/date_time.h"
#include "engine/core/value/variant.h"
#include "engine/storage/cursor/cursor_field_access.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "rtl/base/little_endian.h"

namespace adl {
namespace {

// Bytes of the text in a field before its terminator of unitSize bytes.
std::size_t TextSize(std::span<const uint8_t> field, std::size_t unitSize) {
  // Steps by whole characters, so in wide text a single zero byte does not end it: 41 00 42 00 00
  // 00 gives 4, and a unit 00 01 is an ordinary character. Text that fills the field without a
  // terminator gives the full field size.
  for (std::size_t i = 0; i + unitSize <= field.size(); i += unitSize)
    if (field[i] == 0 && (unitSize == 1 || field[i + 1] == 0)) return i;
  return field.size();
}

}  // namespace

// OpenCursorFieldDefs comes before TableData because it raises for a closed cursor; the member
// order in the class keeps it so. FTemporaryTable is null for any other kind of table, and that
// null is what selects the BLOB path later.
TADLRecordReader::TADLRecordReader(TADLLocalCursor& cursor, const uint8_t* recordBuffer)
    : FCursor(cursor),
      FFieldDefs(OpenCursorFieldDefs(cursor)),
      FTemporaryTable(dynamic_cast<TADLTemporaryTableData*>(cursor.TableData())),
      FRecordBuffer(recordBuffer) {}

// Asked anew at each call, so a reader made without a buffer follows the cursor as it moves.
const uint8_t* TADLRecordReader::Buffer() const {
  return FRecordBuffer != nullptr ? FRecordBuffer : FCursor.CurrentRecordBuffer();
}

TADLConstRecordView TADLRecordReader::View() const { return FCursor.RecordView(Buffer()); }

void TADLRecordReader::ReadBLOBThroughCursor(int32_t fieldNo, TADLVariant& value) const {
  // The cursor's own buffer pointer is put back on both the normal and the failing path; otherwise
  // the cursor would go on working on the reader's record.
  uint8_t* const saved = FCursor.CurrentRecordBuffer();
  // The cursor's streams read its current record buffer.
  FCursor.SetCurrentRecordBuffer(const_cast<uint8_t*>(Buffer()));
  try {
    FCursor.GetBLOBValue(value, fieldNo);
  } catch (...) {
    FCursor.SetCurrentRecordBuffer(saved);
    throw;
  }
  FCursor.SetCurrentRecordBuffer(saved);
}

const TADLFieldDef& TADLRecordReader::Field(int32_t fieldNo) const {
  if (fieldNo < 0 || fieldNo >= FFieldDefs.Count())
    throw EADLException(10000, msg::SInvalidFieldNumber, {fieldNo, FFieldDefs.Count()});
  return *FFieldDefs.GetDef(fieldNo);
}

bool TADLRecordReader::IsNull(int32_t fieldNo) const {
  // Called only for its range check, so that a bad number raises before the null flag is looked
  // up.
  Field(fieldNo);
  return View().IsFieldNull(fieldNo);
}

std::span<const uint8_t> TADLRecordReader::FieldBytes(int32_t fieldNo) const {
  const TADLFieldDef& def = Field(fieldNo);
  const TADLConstRecordView view = View();
  // An empty text also gives an empty span, so only IsNull tells the two apart.
  if (view.IsFieldNull(fieldNo)) return {};
  const std::span<const uint8_t> field = view.FieldBytes(def);
  if (!IsCharacterFieldType(def.BaseFieldType())) return field;
  return field.first(TextSize(field, IsWideStringFieldType(def.BaseFieldType()) ? 2 : 1));
}

int64_t TADLRecordReader::Integer(int32_t fieldNo) const {
  const TADLFieldDef& def = Field(fieldNo);
  const TADLConstRecordView view = View();
  // NULL is answered before the field's kind is looked at, here and in Float and DateTime; BLOB
  // and ReadBLOB check the kind first.
  if (view.IsFieldNull(fieldNo)) return 0;
  const uint8_t* p = view.FieldBytes(def).data();
  // A Boolean is a 16-bit value in the record, and any non-zero one reads as 1, including the -1
  // that the row appender writes for true.
  if (def.BaseFieldType() == bftLogical) return rtl::GetLE<int16_t>(p) != 0 ? 1 : 0;
  if (!IsIntegerFieldType(def.BaseFieldType())) RaiseWrongFieldKind(def);
  return LoadInteger(def.BaseFieldType(), p);
}

double TADLRecordReader::Float(int32_t fieldNo) const {
  const TADLFieldDef& def = Field(fieldNo);
  const TADLConstRecordView view = View();
  if (view.IsFieldNull(fieldNo)) return 0;
  const uint8_t* p = view.FieldBytes(def).data();
  switch (def.BaseFieldType()) {
    case bftSingle: return rtl::GetLE<float>(p);
    case bftDouble:
    case bftCurrency: return rtl::GetLE<double>(p);
    // Narrowed to double, so digits beyond double precision are lost.
    case bftExtended: return static_cast<double>(LoadExtended(p));
    default: RaiseWrongFieldKind(def);
  }
}

rtl::TDateTime TADLRecordReader::DateTime(int32_t fieldNo) const {
  const TADLFieldDef& def = Field(fieldNo);
  const TADLConstRecordView view = View();
  if (view.IsFieldNull(fieldNo)) return 0;
  const uint8_t* p = view.FieldBytes(def).data();
  switch (def.BaseFieldType()) {
    case bftDate: return ADLDateToDateTime(rtl::GetLE<int32_t>(p));
    case bftTime: return ADLTimeToDateTime(rtl::GetLE<int32_t>(p));
    case bftDateTime: return ADLDateTimeToDateTime(LoadADLDateTime(p));
    default: RaiseWrongFieldKind(def);
  }
}

TADLBLOBRef TADLRecordReader::BLOB(int32_t fieldNo) const {
  const TADLFieldDef& def = Field(fieldNo);
  if (!IsBLOBFieldType(def.BaseFieldType())) RaiseWrongFieldKind(def);
  TADLBLOBRef ref;
  if (View().IsFieldNull(fieldNo)) return ref;
  ref.IsNull = false;
  if (FTemporaryTable != nullptr) {
    TADLTemporaryTableData::TBLOBItem item;
    // Returns a fresh reference, not ref, whose IsNull is already false: a value without an item
    // reads as NULL.
    if (!FTemporaryTable->GetBLOBItem(Buffer(), fieldNo, item)) return {};
    ref.Size = item.UncompressedSize;
    ref.Bytes = FTemporaryTable->BLOBItemBytes(item);
    return ref;
  }
  TADLVariant value;
  ReadBLOBThroughCursor(fieldNo, value);
  // The whole value has been read just to learn its size. Bytes stays empty, since the variant
  // holding the data ends with this call; ReadBLOB is the way to the contents.
  ref.Size = value.IsNull() ? 0 : value.DataSize();
  return ref;
}

void TADLRecordReader::ReadBLOB(int32_t fieldNo, std::vector<uint8_t>& value) const {
  const TADLFieldDef& def = Field(fieldNo);
  if (!IsBLOBFieldType(def.BaseFieldType())) RaiseWrongFieldKind(def);
  // Clearing first makes a NULL or unfound value come back as an empty vector, not as the previous
  // record's data, and keeps the vector's capacity.
  value.clear();
  if (View().IsFieldNull(fieldNo)) return;
  if (FTemporaryTable != nullptr) {
    TADLTemporaryTableData::TBLOBItem item;
    if (FTemporaryTable->GetBLOBItem(Buffer(), fieldNo, item))
      FTemporaryTable->ReadBLOBItem(item, fieldNo, value);
    return;
  }
  TADLVariant blob;
  ReadBLOBThroughCursor(fieldNo, blob);
  // Sizes of zero or less must stop here: a negative one cast to size_t would ask resize for an
  // enormous vector.
  if (blob.IsNull() || blob.DataSize() <= 0) return;
  value.resize(static_cast<std::size_t>(blob.DataSize()));
  std::memcpy(value.data(), blob.PData(), value.size());
}

}  // namespace adl
