// TADLRecordReader: a record of an open local cursor read in place (the
// cursor's current record buffer, or another record buffer of the cursor,
// such as a dataset's active one): the record as a const record view, each
// field's bytes as a span into the buffer and BLOB values by reference,
// without field objects or variants. Everything it hands out stays valid
// until the buffer is rewritten (the cursor or the dataset moves).
//
// Fields are numbered as stored (the cursor's FieldDefs); a number outside
// the record raises 10000. The typed getters answer the value as the
// dataset's field would show it and raise 30077 for a field of another
// kind; a NULL field reads as 0 or empty (ask IsNull first).
//
// BLOB values: on a temporary table the reference names the value's place
// in the table's BLOB file, and while that file is in memory and the value
// uncompressed its bytes are handed out in place; ReadBLOB copies any value
// into a caller's vector (its capacity reused, so a scan allocates only
// while values grow). On other tables ReadBLOB reads through the cursor's
// BLOB stream.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/record/record_buffer.h"
#include "rtl/time/date_time.h"

namespace adl {

class TADLFieldDef;
class TADLFieldDefs;
class TADLLocalCursor;
class TADLTemporaryTableData;
class TADLVariant;

// A BLOB value of the current record.
struct TADLBLOBRef {
  bool IsNull = true;
  int64_t Size = 0;                // uncompressed bytes
  std::span<const uint8_t> Bytes;  // in place; empty when not reachable so
};

class TADLRecordReader {
public:
  // 20081 "Nil pointer occured" for a closed cursor. recordBuffer nullptr:
  // whatever the cursor's current record buffer is at each call.
  explicit TADLRecordReader(TADLLocalCursor& cursor, const uint8_t* recordBuffer = nullptr);

  TADLConstRecordView View() const;
  bool IsNull(int32_t fieldNo) const;
  // A text field's bytes before its terminator; any other field's
  // MemoryDataSize bytes in the record form (a BLOB field: its reference).
  // Empty for NULL.
  std::span<const uint8_t> FieldBytes(int32_t fieldNo) const;
  int64_t Integer(int32_t fieldNo) const;   // integer and Boolean columns
  double Float(int32_t fieldNo) const;      // floating-point and currency
  rtl::TDateTime DateTime(int32_t fieldNo) const;  // dates and times
  TADLBLOBRef BLOB(int32_t fieldNo) const;
  void ReadBLOB(int32_t fieldNo, std::vector<uint8_t>& value) const;

private:
  const TADLFieldDef& Field(int32_t fieldNo) const;
  const uint8_t* Buffer() const;
  // The BLOB of the buffer read through the cursor's stream.
  void ReadBLOBThroughCursor(int32_t fieldNo, TADLVariant& value) const;

  TADLLocalCursor& FCursor;
  const TADLFieldDefs& FFieldDefs;
  TADLTemporaryTableData* FTemporaryTable;
  const uint8_t* FRecordBuffer;
};

}  // namespace adl
