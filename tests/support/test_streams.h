// Test helpers for the engine's streams: a stream that takes only so many
// bytes, byte patterns, a stream's whole content and the engine's
// temporary files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/system/files.h"
#include "rtl/text/code_page.h"
#include "rtl/stream/memory_stream.h"

namespace adl::test {

// A memory stream that will not grow past `limit` bytes: writes beyond it
// come short.
class TCappedStream : public rtl::TMemoryStream {
public:
  explicit TCappedStream(int64_t limit) : FLimit(limit) {}
  int64_t Write(const void* buffer, int64_t count) override {
    return rtl::TMemoryStream::Write(buffer, std::min(count, std::max<int64_t>(FLimit - Position(), 0)));
  }

private:
  int64_t FLimit;
};

// Bytes that no codec can shrink much.
inline std::vector<uint8_t> NoiseBytes(std::size_t size, uint32_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 23);
  }
  return bytes;
}

// Text-like bytes that compress well.
inline std::vector<uint8_t> TextBytes(std::size_t size) {
  static const std::string words = "engine stream block header value table index record ";
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(words[(i * 7 + i / 53) % words.size()]);
  return bytes;
}

// The whole content of a stream; its position is kept.
inline std::vector<uint8_t> Content(rtl::TStream& stream) {
  int64_t position = stream.Position();
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(position);
  return bytes;
}

// Overwrites `width` bytes at `offset` with value, little-endian: a stored
// field set to a damaged value.
inline void PatchLE(std::vector<uint8_t>& bytes, std::size_t offset, int64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

// The files in the engine's temporary folder (a folder of the test
// program's own, see engine_core_environment.cpp).
inline std::set<std::string> EngineTempFiles() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(rtl::WideToUtf8(ADLTempPath())))
    names.insert(entry.path().filename().string());
  return names;
}

}  // namespace adl::test
