/*
 * Guards a compressed BLOB stream with an open mode and records changes made through it. Reads and
 * seeks pass straight on, while Write and SetSize go through BeginChange first, so a refused
 * change leaves the value and both Modified marks untouched.
 */
#include "engine/core/stream/local_blob_stream.h"

#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/base/assert.h"

namespace adl {

TADLLocalBLOBStream::TADLLocalBLOBStream(std::unique_ptr<TADLCompressedBLOBStream> temporaryStream,
                                         TADLCursor* cursor, TADLBLOBOpenMode openMode, int32_t fieldNo)
    : FOpenMode(openMode), FTemporaryStream(std::move(temporaryStream)), FFieldNo(fieldNo), FCursor(cursor) {
  ADL_ASSERT(FTemporaryStream != nullptr);
}

int64_t TADLLocalBLOBStream::Read(void* buffer, int64_t count) { return FTemporaryStream->Read(buffer, count); }

int64_t TADLLocalBLOBStream::Write(const void* buffer, int64_t count) {
  BeginChange(10115);
  return FTemporaryStream->Write(buffer, count);
}

int64_t TADLLocalBLOBStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  return FTemporaryStream->Seek(offset, origin);
}

void TADLLocalBLOBStream::SetSize(int64_t newSize) {
  BeginChange(10116);
  FTemporaryStream->SetSize(newSize);
}

// The marks are set before the change is tried, so they stay set even if the wrapped stream then
// moves fewer bytes or raises.
void TADLLocalBLOBStream::BeginChange(int32_t readOnlyCode) {
  if (FOpenMode == bomRead) throw EADLException(readOnlyCode, msg::SWriteReadOnlyStream);
  SetModified(true);
  FTemporaryStream->SetModified(true);
}

}  // namespace adl
