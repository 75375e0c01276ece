/*
 * Builds exact-count transfers, size measurement and stream-to-stream copying on the virtual Read,
 * Write and Seek that a derived class supplies.
 */
#include "rtl/stream/stream.h"

#include <algorithm>
#include <vector>

namespace rtl {

TStream::~TStream() = default;

int64_t TStream::Size() {
  // Measuring moves to the end, so the old position is saved first and restored afterwards.
  int64_t position = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count < 0) return 0;
  if (count == 0) {
    source.SetPosition(0);
    // Size puts the position back, so the copy still starts at 0.
    count = source.Size();
  }
  constexpr int64_t kChunk = 65536;
  std::vector<char> buffer(static_cast<std::size_t>(std::min(count, kChunk)));
  for (int64_t left = count; left > 0;) {
    int64_t n = std::min(left, kChunk);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

}  // namespace rtl
