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
// BLOB streams. Pure routines; the caller owns the buffers.
#pragma once

#include <cstdint>

#include "engine/core/record/record_id.h"

namespace adl {

class TADLFieldDef;
class TADLFieldDefs;

inline constexpr uint8_t BookmarkFlagStored = 0;
inline constexpr uint8_t BookmarkFlagInserted = 3;
// The record id a buffer of a record not yet stored carries.
inline constexpr TADLRecordID NewRecordID = {-1, 65535};

constexpr int32_t NullBitmapSize(int32_t fieldCount) { return (fieldCount + 7) / 8; }

bool IsFieldNull(const uint8_t* recordBuffer, int32_t fieldNo);
void SetFieldNull(uint8_t* recordBuffer, int32_t fieldNo, bool isNull);
// Every field NULL.
void SetAllFieldsNull(uint8_t* recordBuffer, int32_t fieldCount);

// The figures of a record buffer for a list of fields whose offsets are
// computed (TADLFieldDefs::RecalcFieldOffsets).
struct TADLRecordBufferLayout {
  int32_t FieldValuesOffset = 0;       // the first field, after the bitmap
  int32_t BookmarkOffset = 0;          // the end of the field data
  int32_t KeyOffset = 0;               // = BookmarkOffset
  int32_t KeyBufferSize = 0;           // bitmap, fields and record id
  int32_t RecordSize = 0;              // ... and the bookmark flag
  int32_t RecordBufferSize = 0;        // = RecordSize; the dataset adds to it
  int32_t CalculatedFieldsOffset = 0;  // = RecordSize
};

TADLRecordBufferLayout GetRecordBufferLayout(const TADLFieldDefs& fieldDefs);

// The record id and bookmark flag at bookmarkOffset.
void WriteBookmark(uint8_t* recordBuffer, int32_t bookmarkOffset, const TADLRecordID& recordID, uint8_t flag);
TADLRecordID ReadBookmarkRecordID(const uint8_t* recordBuffer, int32_t bookmarkOffset);
uint8_t ReadBookmarkFlag(const uint8_t* recordBuffer, int32_t bookmarkOffset);

// Writes a value's bytes into the field's place: at most its
// MemoryDataSize bytes, a character field keeping its terminator when the
// value is cut. The null bit is the caller's.
void WriteValueToRecordBuffer(const TADLFieldDef& def, const void* data, int32_t size, uint8_t* recordBuffer);

// Field fieldNo of recordBuffer into a dataset field buffer: false when the
// field is NULL; true without copying for a nil buffer (only the NULL
// question) and for a BLOB field; a character field up to and with its
// terminator but at most its MemoryDataSize, others MemoryDataSize bytes.
// Raises 10000 for a fieldNo outside fieldDefs, then 10003 "Nil pointer
// occured" for a nil record buffer.
bool GetFieldDataFromRecordBuffer(int32_t fieldNo, const TADLFieldDefs& fieldDefs, void* buffer,
                                  const uint8_t* recordBuffer);
// The reverse: a nil buffer makes the field NULL; an empty text is stored
// as NULL; a text longer than the field is cut to MemoryDataSize less the
// terminator, which always follows. Raises 10004 for a bad fieldNo.
void SetFieldDataInRecordBuffer(int32_t fieldNo, const TADLFieldDefs& fieldDefs, const void* buffer,
                                uint8_t* recordBuffer);

}  // namespace adl
