// The stored form of an engine object as bytes, through an engine memory
// stream: what the stream-form targets load, save and compare.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/stream/memory_stream.h"

namespace fuzz {

template <typename T>
std::vector<uint8_t> SavedBytes(T& object) {
  adl::TADLMemoryStream stream;
  object.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

template <typename T>
void LoadBytes(T& object, std::span<const uint8_t> bytes) {
  adl::TADLMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  object.LoadFromStream(stream);
}

}  // namespace fuzz
