// TADLRowAppender: typed appends of whole rows to the table of an open
// local cursor, without the field objects, variants, dataset states and
// record events of the per-row path.
//
// Each row is written into the appender's own record buffer (allocated
// once) through a record view: BeginRow makes every field NULL, the
// setters write one field each in the engine's record form, exactly as the
// dataset's field exchange would have stored the same value, and Post
// stores the row. Every byte a row leaves unwritten is zero, as if the
// buffer were cleared whole for it; only the bytes the last row wrote (a
// text's, not its field's) are cleared again, unless storing the row may
// have changed the buffer. A temporary table takes the row directly
// (TADLTemporaryTableData::AppendRecord: its indexes wait for one bulk
// build), its BLOB values go straight to its BLOB file; other tables post
// through the cursor's insert. Nothing is allocated per row on a
// temporary table, but for compressed BLOB values.
//
// Fields are numbered as stored (the cursor's FieldDefs). A setter of the
// wrong kind for the field raises 30077 with the field's type, a field
// number outside the record 10004; a failed post raises 10133 with the
// message the cursor's post would leave. Values are checked as the
// per-row path checks them: an integer out of the column's range raises
// ERangeError, a text longer than the field is cut, an empty text or BLOB
// is NULL. The cursor keeps its own current record buffer; after a post it
// stands on the new record. Used by one thread at a time, while the cursor
// stays open.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/record/record_buffer.h"
#include "rtl/time/date_time.h"

namespace adl {

class TADLFieldDef;
class TADLFieldDefs;
class TADLLocalCursor;
class TADLTemporaryTableData;

// How a column takes a value given in its own storage type by its bytes:
// text of one or the other width (up to its first zero character), a BLOB
// of any kind, a byte column (a shorter value padded with zeros), or any
// other column in the engine's record form.
enum class TADLColumnWrite : uint8_t { Text, WideText, BLOB, Bytes, Stored };

class TADLRowAppender {
public:
  // 20081 "Nil pointer occured" for a closed cursor.
  explicit TADLRowAppender(TADLLocalCursor& cursor);
  ~TADLRowAppender();
  TADLRowAppender(const TADLRowAppender&) = delete;
  TADLRowAppender& operator=(const TADLRowAppender&) = delete;

  // A new row, every field NULL (no defaults, as for a temporary table).
  void BeginRow();
  void SetNull(int32_t fieldNo);
  // Integer columns (range-checked), Boolean (non-zero true) and the
  // floating-point and currency columns.
  void SetInteger(int32_t fieldNo, int64_t value);
  // Floating-point and currency columns.
  void SetFloat(int32_t fieldNo, double value);
  void SetBoolean(int32_t fieldNo, bool value);
  // Date, time and date-time columns.
  void SetDateTime(int32_t fieldNo, rtl::TDateTime value);
  // 8-bit text columns (up to the first zero byte) and 8-bit memos.
  void SetText(int32_t fieldNo, std::string_view value);
  // Wide text columns (up to the first zero unit) and wide memos.
  void SetWideText(int32_t fieldNo, std::u16string_view value);
  // Byte columns (a shorter value is padded with zeros) and BLOBs of any
  // kind (the bytes as they are).
  void SetBytes(int32_t fieldNo, std::span<const uint8_t> value);
  // A column of any other kind given in the engine's record form: at most
  // its size of the bytes, as a record's field holds them.
  void SetStoredBytes(int32_t fieldNo, const void* data, int32_t size);
  // How field fieldNo takes values given by their bytes, found once for a
  // run of rows (10004 for a number outside the record).
  TADLColumnWrite ColumnWrite(int32_t fieldNo) const;
  // A value of field fieldNo given by its bytes, written as the setter of
  // write's kind writes it, without the field's number or type checked
  // again: write is ColumnWrite(fieldNo).
  void SetColumnBytes(int32_t fieldNo, TADLColumnWrite write, std::span<const uint8_t> bytes);
  // Stores the row; the next one starts empty.
  void Post();

  // Rows posted through this appender.
  int64_t PostedRowCount() const { return FPostedRowCount; }

private:
  const TADLFieldDef& Field(int32_t fieldNo) const;
  TADLRecordView Record() const;
  // The bytes of field def in the row being written, about to be written
  // (kept to be cleared for the next row).
  std::span<uint8_t> Writing(const TADLFieldDef& def);
  // Sets or clears field fieldNo's null bit in the row being written.
  void MarkNull(int32_t fieldNo, bool isNull);
  // Text of either width (unitSize 1 or 2) into a character column.
  void WriteText(int32_t fieldNo, const TADLFieldDef& def, const void* text, int32_t units, int32_t unitSize);
  void WriteBLOB(int32_t fieldNo, const TADLFieldDef& def, std::span<const uint8_t> value);
  static TADLColumnWrite WriteOf(const TADLFieldDef& def);
  // The value of a field of write's kind by its bytes.
  void Write(int32_t fieldNo, const TADLFieldDef& def, TADLColumnWrite write, std::span<const uint8_t> bytes);
  // Runs work with the appender's buffer as the cursor's current record.
  template <typename Work>
  void AsCurrentRecord(Work work);

  TADLLocalCursor& FCursor;
  const TADLFieldDefs& FFieldDefs;
  TADLTemporaryTableData* FTemporaryTable;
  uint8_t* FRecordBuffer = nullptr;
  int32_t FRecordSize = 0;
  int64_t FPostedRowCount = 0;
  // The buffer holds no field since it was last cleared.
  bool FRowClean = false;
  // The bytes written since then (of some fields more than once), and
  // whether the buffer may have changed elsewhere too (at first, and after
  // a post that may have read another record into it).
  std::vector<std::span<uint8_t>> FWrittenBytes;
  bool FClearWhole = true;
};

}  // namespace adl
