// The engine's record buffer: the one layout every layer reads and writes a
// record in (cursors, the table engine, the dataset components).
//
//   null bitmap        ceil(FieldCount / 8) bytes; field n is NULL when bit
//                      n mod 8 of byte n div 8 is set
//   field data         each field at its MemoryOffset (meta/field_defs.h), in
//                      field order, MemoryDataSize bytes
//   record id          6 bytes at BookmarkOffset: the TADLRecordID of the
//                      record the buffer was read from
//   bookmark flag      1 byte: BookmarkFlagStored or BookmarkFlagInserted
//   calculated fields  from CalculatedFieldsOffset, appended by the dataset
//
// A key buffer (key searches and ranges) is a record buffer cut after the
// record id. A stored record has the same bitmap with the fields at their
// DiskOffset. Character values are zero-terminated within their field; BLOB
// fields hold a fixed-size reference, their contents are reached through
// BLOB streams.
//
// The layout is computed in one place, TADLFieldDefs::RecalcFieldOffsets,
// and a buffer is reached only through a record view: the buffer's bytes
// and the field list whose layout they follow. Every field, bit and
// bookmark is checked against the view's bytes (ERangeError past them).
// Views own nothing; the caller owns the buffer and the field list.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "engine/core/record/record_id.h"

namespace adl {

class TADLFieldDef;
class TADLFieldDefs;

inline constexpr uint8_t BookmarkFlagStored = 0;
inline constexpr uint8_t BookmarkFlagInserted = 3;
// The record id a buffer of a record not yet stored carries.
inline constexpr TADLRecordID NewRecordID = {-1, 65535};

constexpr int32_t NullBitmapSize(int32_t fieldCount) { return (fieldCount + 7) / 8; }

// Stored field fieldNo's bit in the null bitmap a buffer starts with; the
// caller has checked fieldNo against the buffer's field list.
inline bool NullFlag(const uint8_t* buffer, int32_t fieldNo) {
  return (buffer[fieldNo / 8] & (1u << (fieldNo % 8))) != 0;
}
// Sets or clears that bit, on the same terms.
inline void SetNullFlag(uint8_t* buffer, int32_t fieldNo, bool isNull) {
  uint8_t& bits = buffer[fieldNo / 8];
  const auto bit = static_cast<uint8_t>(1u << (fieldNo % 8));
  bits = isNull ? static_cast<uint8_t>(bits | bit) : static_cast<uint8_t>(bits & ~bit);
}

// The figures of a record buffer for a field list (RecalcFieldOffsets).
struct TADLRecordBufferLayout {
  int32_t FieldValuesOffset = 0;       // the first field, after the bitmap
  int32_t BookmarkOffset = 0;          // the end of the field data
  int32_t KeyOffset = 0;               // = BookmarkOffset
  int32_t KeyBufferSize = 0;           // bitmap, fields and record id
  int32_t RecordSize = 0;              // ... and the bookmark flag
  int32_t RecordBufferSize = 0;        // = RecordSize; the dataset adds to it
  int32_t CalculatedFieldsOffset = 0;  // = RecordSize
};

// Of a character field's MemoryDataSize bytes, those of its text: up to its
// first zero unit (two bytes in a wide string), or all of them.
std::span<const uint8_t> CharacterFieldText(std::span<const uint8_t> field, bool wide);

// Byte is uint8_t for a view that writes, const uint8_t for one that reads.
template <typename Byte>
class TADLRecordViewOf {
  static constexpr bool Writable = !std::is_const_v<Byte>;

public:
  // `bytes` may be empty for a nil buffer: GetFieldData then raises 10003.
  TADLRecordViewOf(std::span<Byte> bytes, const TADLFieldDefs& fieldDefs) : FBytes(bytes), FFieldDefs(&fieldDefs) {}
  // A writable view reads too.
  template <typename Other>
    requires(std::is_const_v<Byte> && !std::is_const_v<Other>)
  TADLRecordViewOf(const TADLRecordViewOf<Other>& other) : FBytes(other.Bytes()), FFieldDefs(&other.FieldDefs()) {}

  std::span<Byte> Bytes() const { return FBytes; }
  const TADLFieldDefs& FieldDefs() const { return *FFieldDefs; }

  bool IsFieldNull(int32_t fieldNo) const;
  void SetFieldNull(int32_t fieldNo, bool isNull) const
    requires Writable;
  // Every field NULL.
  void SetAllFieldsNull() const
    requires Writable;
  // The MemoryDataSize bytes of a field of the list.
  std::span<Byte> FieldBytes(const TADLFieldDef& def) const;
  // Those of them that make its value: a character field's text with its
  // terminator (the bytes behind it are left from earlier values), at most
  // MemoryDataSize; all of any other field.
  std::span<Byte> ValueBytes(const TADLFieldDef& def) const;

  // The record id and bookmark flag at the layout's BookmarkOffset.
  void WriteBookmark(const TADLRecordID& recordID, uint8_t flag) const
    requires Writable;
  TADLRecordID BookmarkRecordID() const;
  uint8_t BookmarkFlag() const;

  // Writes a value's bytes into the field's place: at most its
  // MemoryDataSize bytes, a character field keeping its terminator when the
  // value is cut. The null bit is the caller's.
  void WriteValue(const TADLFieldDef& def, const void* data, int32_t size) const
    requires Writable;

  // Field fieldNo into a dataset field buffer: false when the field is
  // NULL; true without copying for a nil buffer (only the NULL question)
  // and for a BLOB field; a character field up to and with its terminator
  // but at most its MemoryDataSize, others MemoryDataSize bytes. Raises
  // 10000 for a fieldNo outside the list, then 10003 "Nil pointer occured"
  // for a view without bytes.
  bool GetFieldData(int32_t fieldNo, void* buffer) const;
  // The reverse: a nil buffer makes the field NULL; an empty text is stored
  // as NULL; a text longer than the field is cut to MemoryDataSize less the
  // terminator, which always follows. Raises 10004 for a bad fieldNo.
  void SetFieldData(int32_t fieldNo, const void* buffer) const
    requires Writable;

private:
  std::span<Byte> Slice(int64_t offset, int64_t size) const;

  std::span<Byte> FBytes;
  const TADLFieldDefs* FFieldDefs;
};

using TADLRecordView = TADLRecordViewOf<uint8_t>;
using TADLConstRecordView = TADLRecordViewOf<const uint8_t>;

extern template class TADLRecordViewOf<uint8_t>;
extern template class TADLRecordViewOf<const uint8_t>;

}  // namespace adl
