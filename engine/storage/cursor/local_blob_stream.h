// TADLLocalBLOBStream: the stream through which a cursor reads and writes
// one BLOB field of its current record.
//
// It owns the value's data: the compressed BLOB stream the table data made
// over a host stream holding the field's stored (compressed) bytes; reads,
// writes and seeks pass to the compressed stream, so the caller sees the
// plain value. A stream opened for reading refuses writes (10115) and size
// changes (10116). A write or size change marks this stream and the
// compressed one Modified, which is what the table data looks at when the
// cursor writes the value back into its record.
// Not thread-safe: the cursor's thread uses it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/stream/engine_stream.h"

namespace adl {

class TADLLocalBLOBStream : public TADLStream {
public:
  // blobStream owns its host stream; the cursor is not owned.
  TADLLocalBLOBStream(std::unique_ptr<TADLCompressedBLOBStream> blobStream, TADLCursor* cursor,
                      TADLBLOBOpenMode openMode, int32_t fieldNo);
  ~TADLLocalBLOBStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;

  // The value as stored: its block headers and compressed bytes in
  // CompressedStream, its counts in the descriptor.
  TADLCompressedBLOBStream& BLOBStream() const { return *FTemporaryStream; }
  TADLCursor* Cursor() const { return FCursor; }
  TADLBLOBOpenMode OpenMode() const { return FOpenMode; }
  // The field's number in the table's definitions.
  int32_t FieldNo() const { return FFieldNo; }

private:
  TADLBLOBOpenMode FOpenMode;
  std::unique_ptr<TADLCompressedBLOBStream> FTemporaryStream;
  int32_t FFieldNo;
  TADLCursor* FCursor;
};

}  // namespace adl
