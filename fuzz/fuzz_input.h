// TFuzzInput: a fuzzer's bytes cut into what a target needs. Leading bytes
// choose options and sizes, the rest is the input under test. Reading past
// the end gives zeros and empty parts, so every input is usable and a short
// one exercises the same paths as a long one cut off.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

class TFuzzInput {
public:
  TFuzzInput(const uint8_t* data, std::size_t size) : FBytes(data, size) {}

  bool Empty() const { return FBytes.empty(); }
  std::size_t Left() const { return FBytes.size(); }

  uint8_t Byte() {
    if (FBytes.empty()) return 0;
    uint8_t b = FBytes.front();
    FBytes = FBytes.subspan(1);
    return b;
  }
  // Little-endian, from as many bytes as are left.
  template <typename T>
  T Number() {
    uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t{Byte()} << (8 * i);
    return static_cast<T>(bits);
  }
  // At most n bytes.
  std::span<const uint8_t> Take(std::size_t n) {
    std::span<const uint8_t> part = FBytes.first(std::min(n, FBytes.size()));
    FBytes = FBytes.subspan(part.size());
    return part;
  }
  std::span<const uint8_t> Rest() { return Take(FBytes.size()); }

  // 8-bit text of at most n bytes; the rest by default.
  std::string Text(std::size_t n = SIZE_MAX) { return AsText(Take(n)); }
  // UTF-16 code units (little-endian byte pairs) of at most n bytes.
  std::u16string WideText(std::size_t n = SIZE_MAX) { return AsWideText(Take(n)); }
  // The bytes up to the first 0 byte (which is dropped), or the rest.
  std::span<const uint8_t> Part() {
    auto end = std::find(FBytes.begin(), FBytes.end(), uint8_t{0});
    std::span<const uint8_t> part = Take(static_cast<std::size_t>(end - FBytes.begin()));
    Byte();
    return part;
  }

  static std::string AsText(std::span<const uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static std::u16string AsWideText(std::span<const uint8_t> bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
  }

private:
  std::span<const uint8_t> FBytes;
};

}  // namespace fuzz
