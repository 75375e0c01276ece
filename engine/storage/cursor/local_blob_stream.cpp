/*
 * Forwards a cursor's BLOB access to the compressed stream it owns, which also keeps the position.
 * Only the two changing calls look at the open mode, and they do so before touching any state, so
 * a refused call leaves both streams unmarked.
 */
#include "engine/storage/cursor/local_blob_stream.h"

#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

TADLLocalBLOBStream::TADLLocalBLOBStream(std::unique_ptr<TADLCompressedBLOBStream> blobStream, TADLCursor* cursor,
                                         TADLBLOBOpenMode openMode, int32_t fieldNo)
    : FOpenMode(openMode),
      FTemporaryStream(std::move(blobStream)),
      FFieldNo(fieldNo),
      FCursor(cursor) {}

TADLLocalBLOBStream::~TADLLocalBLOBStream() = default;

int64_t TADLLocalBLOBStream::Read(void* buffer, int64_t count) { return FTemporaryStream->Read(buffer, count); }

int64_t TADLLocalBLOBStream::Write(const void* buffer, int64_t count) {
  if (FOpenMode == bomRead) throw EADLException(10115, msg::SWriteReadOnlyStream);
  // Both marks are set before the data is passed on, so a write that throws still leaves the
  // streams flagged as modified.
  SetModified(true);
  FTemporaryStream->SetModified(true);
  return FTemporaryStream->Write(buffer, count);
}

int64_t TADLLocalBLOBStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  return FTemporaryStream->Seek(offset, origin);
}

void TADLLocalBLOBStream::SetSize(int64_t newSize) {
  if (FOpenMode == bomRead) throw EADLException(10116, msg::SWriteReadOnlyStream);
  SetModified(true);
  FTemporaryStream->SetModified(true);
  FTemporaryStream->SetSize(newSize);
}

}  // namespace adl
