// TADLLocalBLOBStream: the stream through which a cursor reads and writes
// one BLOB field of its current record.
//
// It owns the value as the table data handed it out: a compressed BLOB
// stream over a host holding the field's stored (compressed) bytes. Reads,
// writes, seeks and size changes pass to that stream, so the caller sees the
// plain value. A stream opened for reading refuses writes (10115) and size
// changes (10116). A write or size change marks this stream and the one it
// wraps Modified: the table data looks at the wrapped one when the cursor
// writes the value back into its record buffer.
// Used by the cursor's thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/stream/engine_stream.h"

namespace adl {

class TADLLocalBLOBStream : public TADLStream {
public:
  // The cursor is not owned; fieldNo is the field's number in the table's
  // definitions (not the visible one).
  TADLLocalBLOBStream(std::unique_ptr<TADLCompressedBLOBStream> temporaryStream, TADLCursor* cursor,
                      TADLBLOBOpenMode openMode, int32_t fieldNo);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;

  // The value as stored: its blocks in CompressedStream, its counts in the
  // descriptor.
  TADLCompressedBLOBStream& TemporaryStream() const { return *FTemporaryStream; }
  TADLCursor* Cursor() const { return FCursor; }
  TADLBLOBOpenMode OpenMode() const { return FOpenMode; }
  int32_t FieldNo() const { return FFieldNo; }

private:
  // 10115 / 10116 on a read-only stream; otherwise both streams are marked.
  void BeginChange(int32_t readOnlyCode);

  TADLBLOBOpenMode FOpenMode;
  std::unique_ptr<TADLCompressedBLOBStream> FTemporaryStream;
  int32_t FFieldNo;
  TADLCursor* FCursor;
};

}  // namespace adl
