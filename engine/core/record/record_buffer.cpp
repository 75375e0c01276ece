#include "engine/core/record/record_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/value/field_types.h"
#include "engine/core/error/messages.h"

namespace adl {
namespace {

const TADLFieldDef& CheckedField(int32_t fieldNo, const TADLFieldDefs& fieldDefs, int32_t nativeErrorCode) {
  if (fieldNo < 0 || fieldNo >= fieldDefs.Count())
    throw EADLException(nativeErrorCode, msg::SInvalidFieldNumber, {fieldNo, fieldDefs.Count()});
  return *fieldDefs.GetDef(fieldNo);
}

int32_t TerminatorSize(TADLAdvancedFieldType type) { return IsWideStringAdvancedFieldType(type) ? 2 : 1; }

// Bytes of the text in a field before its terminator, looking no further
// than the field's end.
int32_t FieldTextLength(const uint8_t* field, int32_t fieldSize, int32_t terminator) {
  for (int32_t i = 0; i + terminator <= fieldSize; i += terminator) {
    if (field[i] == 0 && (terminator == 1 || field[i + 1] == 0)) return i;
  }
  return fieldSize;
}

}  // namespace

bool IsFieldNull(const uint8_t* recordBuffer, int32_t fieldNo) {
  return (recordBuffer[fieldNo / 8] & (1u << (fieldNo % 8))) != 0;
}

void SetFieldNull(uint8_t* recordBuffer, int32_t fieldNo, bool isNull) {
  const auto bit = static_cast<uint8_t>(1u << (fieldNo % 8));
  if (isNull) {
    recordBuffer[fieldNo / 8] |= bit;
  } else {
    recordBuffer[fieldNo / 8] &= static_cast<uint8_t>(~bit);
  }
}

void SetAllFieldsNull(uint8_t* recordBuffer, int32_t fieldCount) {
  std::memset(recordBuffer, 255, static_cast<std::size_t>(NullBitmapSize(fieldCount)));
}

TADLRecordBufferLayout GetRecordBufferLayout(const TADLFieldDefs& fieldDefs) {
  TADLRecordBufferLayout layout;
  layout.FieldValuesOffset = NullBitmapSize(fieldDefs.Count());
  const int32_t end = fieldDefs.GetMemoryRecordBufferSize();
  layout.BookmarkOffset = layout.KeyOffset = end;
  layout.KeyBufferSize = end + static_cast<int32_t>(TADLRecordID::StoredSize);
  layout.RecordSize = layout.RecordBufferSize = layout.CalculatedFieldsOffset = layout.KeyBufferSize + 1;
  return layout;
}

void WriteBookmark(uint8_t* recordBuffer, int32_t bookmarkOffset, const TADLRecordID& recordID, uint8_t flag) {
  rtl::TByteWriter writer({recordBuffer + bookmarkOffset, TADLRecordID::StoredSize + 1});
  recordID.WriteTo(writer);
  writer.Write<uint8_t>(flag);
}

TADLRecordID ReadBookmarkRecordID(const uint8_t* recordBuffer, int32_t bookmarkOffset) {
  rtl::TByteReader reader({recordBuffer + bookmarkOffset, TADLRecordID::StoredSize});
  return TADLRecordID::ReadFrom(reader);
}

uint8_t ReadBookmarkFlag(const uint8_t* recordBuffer, int32_t bookmarkOffset) {
  return recordBuffer[bookmarkOffset + TADLRecordID::StoredSize];
}

void WriteValueToRecordBuffer(const TADLFieldDef& def, const void* data, int32_t size, uint8_t* recordBuffer) {
  uint8_t* field = recordBuffer + def.MemoryOffset();
  const int32_t fieldSize = def.MemoryDataSize();
  const int32_t copied = std::clamp(size, 0, fieldSize);
  std::memcpy(field, data, static_cast<std::size_t>(copied));
  if (IsCharacterFieldType(def.BaseFieldType()) && size >= fieldSize) {
    const int32_t terminator = IsWideStringFieldType(def.BaseFieldType()) ? 2 : 1;
    std::memset(field + fieldSize - terminator, 0, static_cast<std::size_t>(terminator));
  }
}

bool GetFieldDataFromRecordBuffer(int32_t fieldNo, const TADLFieldDefs& fieldDefs, void* buffer,
                                  const uint8_t* recordBuffer) {
  const TADLFieldDef& def = CheckedField(fieldNo, fieldDefs, 10000);
  if (recordBuffer == nullptr) throw EADLException(10003, msg::SNilPointer);
  if (IsFieldNull(recordBuffer, fieldNo)) return false;
  if (buffer == nullptr) return true;
  const TADLAdvancedFieldType type = def.AdvancedFieldType();
  if (IsBLOBAdvancedFieldType(type)) return true;
  const uint8_t* field = recordBuffer + def.MemoryOffset();
  int32_t size = def.MemoryDataSize();
  if (IsCharacterFieldType(type)) {
    const int32_t terminator = TerminatorSize(type);
    size = std::min(FieldTextLength(field, size, terminator) + terminator, size);
  }
  std::memcpy(buffer, field, static_cast<std::size_t>(size));
  return true;
}

void SetFieldDataInRecordBuffer(int32_t fieldNo, const TADLFieldDefs& fieldDefs, const void* buffer,
                                uint8_t* recordBuffer) {
  const TADLFieldDef& def = CheckedField(fieldNo, fieldDefs, 10004);
  if (buffer == nullptr) {
    SetFieldNull(recordBuffer, fieldNo, true);
    return;
  }
  SetFieldNull(recordBuffer, fieldNo, false);
  uint8_t* field = recordBuffer + def.MemoryOffset();
  const TADLAdvancedFieldType type = def.AdvancedFieldType();
  if (!IsCharacterFieldType(type)) {
    std::memcpy(field, buffer, static_cast<std::size_t>(def.MemoryDataSize()));
    return;
  }
  const int32_t terminator = TerminatorSize(type);
  const int32_t length = std::min(StrByteLen(buffer, type), def.MemoryDataSize() - terminator);
  if (length <= 0) {
    SetFieldNull(recordBuffer, fieldNo, true);
    return;
  }
  std::memcpy(field, buffer, static_cast<std::size_t>(length));
  std::memset(field + length, 0, static_cast<std::size_t>(terminator));
}

}  // namespace adl
