/*
 * Converts bytes to hexadecimal or Base64 text and back, and keeps one process-wide slot for a
 * codec that replaces the built-in one. Callers take the current codec from BlobTextCodec() and
 * call Encode or Decode on it; the built-in codec hands the work to one of two pairs of functions
 * by format. Text that either decoder cannot read ends in the same EConvertError.
 */
#include "engine/core/text/blob_text_codec.h"

#include <algorithm>

#include "engine/core/error/messages.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"

namespace adl {
namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";
constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

[[noreturn]] void RaiseInvalidText(TBlobTextFormat format) {
  throw rtl::EConvertError(
      rtl::Format(msg::SInvalidTextFormat, {format == btfHex ? u"HEX" : u"MIME64"}));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string EncodeHex(const uint8_t* data, int32_t size) {
  std::string text;
  text.reserve(std::size_t(size) * 2);
  for (int32_t i = 0; i < size; ++i) {
    text += HexDigits[data[i] >> 4];
    text += HexDigits[data[i] & 0x0F];
  }
  return text;
}

std::string DecodeHex(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    // Both digits are tested before they are joined, since the -1 of a bad digit would set every
    // bit of the byte. "4a" gives 4 and 10, so 0x4A.
    if (high < 0 || low < 0) RaiseInvalidText(btfHex);
    bytes += static_cast<char>(high << 4 | low);
  }
  // The loop never reaches an unpaired last character, so it is tested here: "4A7" yields the one
  // byte 0x4A, while "4AG" raises.
  if (text.size() % 2 != 0 && HexValue(text.back()) < 0) RaiseInvalidText(btfHex);
  return bytes;
}

std::string EncodeBase64(const uint8_t* data, int32_t size) {
  std::string text;
  text.reserve((std::size_t(size) + 2) / 3 * 4);
  for (int32_t i = 0; i < size; i += 3) {
    const int32_t n = std::min(3, size - i);
    uint32_t group = uint32_t(data[i]) << 16;
    if (n > 1) group |= uint32_t(data[i + 1]) << 8;
    if (n > 2) group |= data[i + 2];
    // n bytes fill n + 1 digits and "=" takes the remaining places. The single byte 0x4D makes the
    // group 0x4D0000, whose digits 19 and 16 give "TQ==".
    for (int k = 0; k < 4; ++k)
      text += k <= n ? Base64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text;
}

// Accepts the padded form and the same text without its padding.
std::string DecodeBase64(std::string_view text) {
  while (!text.empty() && text.back() == '=' && text.size() % 4 != 1) text.remove_suffix(1);
  // One digit beyond a multiple of four carries six bits, too few for a byte. "AAAA=" keeps its
  // five characters and raises here too.
  if (text.size() % 4 == 1) RaiseInvalidText(btfMIME64);
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  // Old bits may shift out of the top of group, because only the lowest `bits` of them are still
  // unwritten. Bits left at the end are dropped: "TQ" holds twelve, giving one byte and four
  // spare.
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t v = Base64Alphabet.find(c);
    if (v == std::string_view::npos) RaiseInvalidText(btfMIME64);
    group = (group << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

class TPlainBlobTextCodec final : public TBlobTextCodec {
public:
  std::string Encode(TBlobTextFormat format, const void* data, int32_t size) const override {
    if (size <= 0) return {};
    auto bytes = static_cast<const uint8_t*>(data);
    return format == btfHex ? EncodeHex(bytes, size) : EncodeBase64(bytes, size);
  }
  std::string Decode(TBlobTextFormat format, std::string_view text) const override {
    return format == btfHex ? DecodeHex(text) : DecodeBase64(text);
  }
};

std::unique_ptr<TBlobTextCodec>& RegisteredCodec() {
  static std::unique_ptr<TBlobTextCodec> codec;
  return codec;
}

}  // namespace

void RegisterBlobTextCodec(std::unique_ptr<TBlobTextCodec> codec) {
  // The codec registered before is destroyed here, so a reference to it from an earlier
  // BlobTextCodec() call must not be used afterwards.
  RegisteredCodec() = std::move(codec);
}

const TBlobTextCodec& BlobTextCodec() {
  static const TPlainBlobTextCodec plain;
  if (const auto& registered = RegisteredCodec()) return *registered;
  return plain;
}

}  // namespace adl
