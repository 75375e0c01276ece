// An engine stream over a runtime stream, for the stored forms whose
// writers and readers take engine streams (index managers, page managers,
// record managers) inside a form written to any runtime stream.
#pragma once

#include <cstdint>

#include "engine/core/stream/engine_stream.h"

namespace adl {

// Reads, writes and seeks go straight to the stream it is over.
class TADLStreamOver : public TADLStream {
public:
  explicit TADLStreamOver(rtl::TStream& stream) : FStream(stream) {}
  int64_t Read(void* buffer, int64_t count) override { return FStream.Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override { return FStream.Write(buffer, count); }
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override { return FStream.Seek(offset, origin); }
  void SetSize(int64_t newSize) override { FStream.SetSize(newSize); }

private:
  rtl::TStream& FStream;
};

// Calls work with the stream as an engine stream: itself when it is one.
template <typename Work>
decltype(auto) AsEngineStream(rtl::TStream& stream, Work work) {
  if (auto* engineStream = dynamic_cast<TADLStream*>(&stream)) return work(*engineStream);
  TADLStreamOver over(stream);
  return work(over);
}

}  // namespace adl
