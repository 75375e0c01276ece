// TADLBlobStream: the stream a dataset hands out for a BLOB field of the
// record in its current state's buffer. It wraps the engine BLOB stream the
// cursor opens for the field and, when closed, writes the value back into
// the record buffer and tells the dataset when the value changed.
//
// A write-mode stream starts empty and counts as changed from the start, so
// freeing it unwritten still clears the value. The destructor never raises:
// a failure while closing goes to the application's exception handler. The
// dataset outlives the stream; used on the dataset's thread.
#pragma once

#include <cstdint>

#include "engine/core/stream/engine_stream.h"
#include "rtl/db/field/field.h"

namespace adl {

class TADLDataSet;

class TADLBlobStream : public TADLStream {
public:
  // 10106 "Dataset is in read only mode" for a writing mode on a read-only
  // dataset; 11633 for a field of a dataset that is no TADLDataSet; the
  // cursor's errors (10108, 10111) from opening.
  TADLBlobStream(rtl::TField* field, rtl::TBlobStreamMode mode);
  // Field fieldNo (0-based, visible) without a framework field: the
  // engine-value path of the SQL processor.
  TADLBlobStream(TADLDataSet& dataSet, int32_t fieldNo, rtl::TBlobStreamMode mode);
  ~TADLBlobStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  // Marks the value changed when anything was written.
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  // Marks the value changed when the size became newSize.
  void SetSize(int64_t newSize) override;
  int64_t Size() override;
  // Size := the current position.
  void Truncate();
  bool IsWideMemo() const { return FWideMemo; }

private:
  void Open(rtl::TBlobStreamMode mode);

  TADLDataSet* FDataSet;
  rtl::TField* FField;  // nullptr on the engine-value path
  int32_t FFieldNo;
  TADLStream* FStream = nullptr;  // the cursor's; freed when the field's BLOB is closed
  bool FWideMemo = false;
};

}  // namespace adl
