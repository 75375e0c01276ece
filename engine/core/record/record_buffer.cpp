/*
 * Reads and writes the fields, null flags and bookmark of a record held in one flat byte buffer.
 * Positions come from the field definitions, and access to the buffer goes through Slice, which
 * checks the range. The null bitmap sits at offset 0 and a set flag means null. GetFieldData and
 * SetFieldData keep flag and value together, while WriteValue changes the value bytes alone,
 * leaving the flag to its caller.
 */
#include "engine/core/record/record_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/text/strings.h"
#include "engine/core/value/field_types.h"
#include "rtl/base/byte_io.h"

namespace adl {
namespace {

const TADLFieldDef& CheckedField(int32_t fieldNo, const TADLFieldDefs& fieldDefs, int32_t nativeErrorCode) {
  // The caller passes its own error code, so the same message still tells a failed read (10000)
  // from a failed write (10004).
  if (fieldNo < 0 || fieldNo >= fieldDefs.Count())
    throw EADLException(nativeErrorCode, msg::SInvalidFieldNumber, {fieldNo, fieldDefs.Count()});
  return *fieldDefs.GetDef(fieldNo);
}

int32_t TerminatorSize(TADLAdvancedFieldType type) { return IsWideStringAdvancedFieldType(type) ? 2 : 1; }

}  // namespace

std::span<const uint8_t> CharacterFieldText(std::span<const uint8_t> field, bool wide) {
  const int32_t terminator = wide ? 2 : 1;
  // Counts whole characters: a wide field of 9 bytes has 4 units, and the odd byte is not
  // examined.
  const auto units = static_cast<int64_t>(field.size()) / terminator;
  const int64_t length = TerminatedTextUnits(field.data(), units, terminator);
  // Text without a terminator fills the field, which is then returned whole. An 8-byte wide field
  // holding two characters gives 4 bytes.
  return length == units ? field : field.first(static_cast<std::size_t>(length * terminator));
}

template <typename Byte>
std::span<Byte> TADLRecordViewOf<Byte>::Slice(int64_t offset, int64_t size) const {
  // The size is compared with what remains after the offset, because adding the two could
  // overflow. An empty slice at the very end is allowed.
  if (offset < 0 || size < 0 || offset > static_cast<int64_t>(FBytes.size()) ||
      size > static_cast<int64_t>(FBytes.size()) - offset)
    rtl::RaiseRangeError();
  return FBytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

template <typename Byte>
bool TADLRecordViewOf<Byte>::IsFieldNull(int32_t fieldNo) const {
  // Asks for just as much of the bitmap as reaches this field's flag.
  return NullFlag(Slice(0, NullBitmapSize(fieldNo + 1)).data(), fieldNo);
}

template <typename Byte>
void TADLRecordViewOf<Byte>::SetFieldNull(int32_t fieldNo, bool isNull) const
  requires Writable
{
  SetNullFlag(Slice(0, NullBitmapSize(fieldNo + 1)).data(), fieldNo, isNull);
}

template <typename Byte>
void TADLRecordViewOf<Byte>::SetAllFieldsNull() const
  requires Writable
{
  // Sets whole bytes, so spare bits after the last field's flag are set as well.
  std::ranges::fill(Slice(0, NullBitmapSize(FFieldDefs->Count())), uint8_t{255});
}

template <typename Byte>
std::span<Byte> TADLRecordViewOf<Byte>::FieldBytes(const TADLFieldDef& def) const {
  return Slice(def.MemoryOffset(), def.MemoryDataSize());
}

template <typename Byte>
std::span<Byte> TADLRecordViewOf<Byte>::ValueBytes(const TADLFieldDef& def) const {
  const std::span<Byte> field = FieldBytes(def);
  const TADLAdvancedFieldType type = def.AdvancedFieldType();
  if (!IsCharacterFieldType(type)) return field;
  const std::size_t text = CharacterFieldText(field, IsWideStringAdvancedFieldType(type)).size();
  // Includes the terminator where there is one: "abc" in a 10-byte narrow field gives 4 bytes,
  // while text filling all 10 gives min(11, 10) = 10.
  return field.first(std::min(text + static_cast<std::size_t>(TerminatorSize(type)), field.size()));
}

template <typename Byte>
void TADLRecordViewOf<Byte>::WriteBookmark(const TADLRecordID& recordID, uint8_t flag) const
  requires Writable
{
  // The flag byte follows directly after the stored record ID, which is where BookmarkFlag looks
  // for it.
  rtl::TByteWriter writer(Slice(FFieldDefs->RecordBufferLayout().BookmarkOffset, TADLRecordID::StoredSize + 1));
  recordID.WriteTo(writer);
  writer.Write<uint8_t>(flag);
}

template <typename Byte>
TADLRecordID TADLRecordViewOf<Byte>::BookmarkRecordID() const {
  rtl::TByteReader reader(Slice(FFieldDefs->RecordBufferLayout().BookmarkOffset, TADLRecordID::StoredSize));
  return TADLRecordID::ReadFrom(reader);
}

template <typename Byte>
uint8_t TADLRecordViewOf<Byte>::BookmarkFlag() const {
  return Slice(FFieldDefs->RecordBufferLayout().BookmarkOffset + int64_t{TADLRecordID::StoredSize}, 1)[0];
}

template <typename Byte>
void TADLRecordViewOf<Byte>::WriteValue(const TADLFieldDef& def, const void* data, int32_t size) const
  requires Writable
{
  const std::span<uint8_t> field = FieldBytes(def);
  const auto fieldSize = static_cast<int32_t>(field.size());
  // A zero or negative size copies nothing, and data is then not touched.
  const int32_t copied = std::clamp(size, 0, fieldSize);
  if (copied > 0) std::memcpy(field.data(), data, static_cast<std::size_t>(copied));
  // Data that reaches the end of a character field loses its last character to the terminator.
  // With a 10-byte narrow field and size 12, 10 bytes are copied and byte 9 is zeroed, leaving at
  // most 9 characters.
  if (IsCharacterFieldType(def.BaseFieldType()) && size >= fieldSize) {
    const int32_t terminator = IsWideStringFieldType(def.BaseFieldType()) ? 2 : 1;
    std::ranges::fill(field.last(static_cast<std::size_t>(std::min(terminator, fieldSize))), uint8_t{0});
  }
}

template <typename Byte>
bool TADLRecordViewOf<Byte>::GetFieldData(int32_t fieldNo, void* buffer) const {
  const TADLFieldDef& def = CheckedField(fieldNo, *FFieldDefs, 10000);
  if (FBytes.empty()) throw EADLException(10003, msg::SNilPointer);
  if (IsFieldNull(fieldNo)) return false;
  // A null buffer asks only whether the field has a value.
  if (buffer == nullptr) return true;
  const TADLAdvancedFieldType type = def.AdvancedFieldType();
  // The slot holds a handle or a storage reference, not the value, so nothing is copied and true
  // reports just that the field is not null.
  if (IsBLOBAdvancedFieldType(type)) return true;
  const std::span<const uint8_t> value = ValueBytes(def);
  // Character fields are copied up to their terminator, so the rest of the caller's buffer keeps
  // its contents. The buffer must still have room for the whole field, since the text may fill it.
  if (!value.empty()) std::memcpy(buffer, value.data(), value.size());
  return true;
}

template <typename Byte>
void TADLRecordViewOf<Byte>::SetFieldData(int32_t fieldNo, const void* buffer) const
  requires Writable
{
  const TADLFieldDef& def = CheckedField(fieldNo, *FFieldDefs, 10004);
  if (buffer == nullptr) {
    SetFieldNull(fieldNo, true);
    return;
  }
  // Cleared ahead of the copy; empty text sets it again below.
  SetFieldNull(fieldNo, false);
  const std::span<uint8_t> field = FieldBytes(def);
  const TADLAdvancedFieldType type = def.AdvancedFieldType();
  if (!IsCharacterFieldType(type)) {
    if (!field.empty()) std::memcpy(field.data(), buffer, field.size());
    return;
  }
  const int32_t terminator = TerminatorSize(type);
  // The caller's text is measured no further than the field can take.
  const int32_t length = StrByteLen(buffer, type, static_cast<int32_t>(field.size()) - terminator);
  // Empty text is stored as null, so GetFieldData returns false for it afterwards. The field's old
  // bytes stay in place.
  if (length <= 0) {
    SetFieldNull(fieldNo, true);
    return;
  }
  std::memcpy(field.data(), buffer, static_cast<std::size_t>(length));
  // Room for this is kept by the limit above: a 10-byte wide field takes at most 8 bytes of text,
  // with the terminator in bytes 8..9.
  std::ranges::fill(field.subspan(static_cast<std::size_t>(length), static_cast<std::size_t>(terminator)), uint8_t{0});
}

// The member bodies are in this source file, so other files can link only to the element types
// instantiated here. Members whose Writable constraint fails are left out of an instantiation.
template class TADLRecordViewOf<uint8_t>;
template class TADLRecordViewOf<const uint8_t>;

}  // namespace adl
