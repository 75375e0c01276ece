// The format classes: see format/format.h.
#include "engine/crypto/format/format.h"

#include "engine/crypto/base/exceptions.h"
#include "engine/core/error/messages.h"
#include "engine/crypto/base/messages.h"
#include "engine/crypto/format/text_coding.h"
#include "rtl/text/format.h"

namespace adl {

ADL_DEFINE_CRYPT_CLASS(TCryptFormat, TCryptObject)
ADL_DEFINE_CRYPT_CLASS(TFormat_Copy, TCryptFormat)
ADL_DEFINE_CRYPT_CLASS(TFormat_HEX, TCryptFormat)
ADL_DEFINE_CRYPT_CLASS(TFormat_MIME64, TFormat_HEX)

namespace {

const uint8_t* Bytes(const void* value) { return static_cast<const uint8_t*>(value); }

// The string forms index the string's first byte, which an empty one lacks.
const char* FirstByte(std::string_view value) {
  if (value.empty()) rtl::RaiseRangeError();
  return value.data();
}

int32_t Length(std::string_view value) {
  if (value.size() > INT32_MAX) rtl::RaiseRangeError();
  return static_cast<int32_t>(value.size());
}

}  // namespace

rtl::AnsiString TCryptFormat::Encode(std::string_view value) const {
  return EncodeData(FirstByte(value), Length(value));
}

rtl::AnsiString TCryptFormat::Encode(const void* value, int32_t size) const {
  return EncodeData(value, size);
}

rtl::AnsiString TCryptFormat::Decode(std::string_view value) const {
  return DecodeData(FirstByte(value), Length(value));
}

rtl::AnsiString TCryptFormat::Decode(const void* value, int32_t size) const {
  return DecodeData(value, size);
}

bool TCryptFormat::IsValid(std::string_view value) const {
  return IsValidData(FirstByte(value), Length(value));
}

bool TCryptFormat::IsValid(const void* value, int32_t size) const {
  return IsValidData(value, size);
}

rtl::AnsiString TCryptFormat::EncodeData(const void*, int32_t) const { return {}; }

rtl::AnsiString TCryptFormat::DecodeData(const void*, int32_t) const { return {}; }

bool TCryptFormat::IsValidData(const void*, int32_t) const { return false; }

rtl::AnsiString TFormat_Copy::EncodeData(const void* value, int32_t size) const {
  if (size <= 0) return {};
  return rtl::AnsiString(static_cast<const char*>(value), static_cast<std::size_t>(size));
}

rtl::AnsiString TFormat_Copy::DecodeData(const void* value, int32_t size) const {
  return EncodeData(value, size);
}

bool TFormat_Copy::IsValidData(const void*, int32_t size) const { return size >= 0; }

std::string_view TFormat_HEX::CharTable() const { return textcoding::KHexTable; }

rtl::AnsiString TFormat_HEX::EncodeData(const void* value, int32_t size) const {
  return textcoding::HexEncode(Bytes(value), size, CharTable());
}

rtl::AnsiString TFormat_HEX::DecodeData(const void* value, int32_t size) const {
  const std::string_view table = CharTable();
  return textcoding::HexDecode(static_cast<const char*>(value), size, [&](char c) {
    int v = textcoding::TablePosition(table, 18, c);
    if (v < 0 && c >= 'a' && c <= 'z')
      v = textcoding::TablePosition(table, 16, static_cast<char>(c - 'a' + 'A'));
    if (v < 0) {
      throw ECryptException(
          rtl::Format(msg::SInvalidTextFormat, {ShortClassName(&ClassType())}));
    }
    return v;
  });
}

bool TFormat_HEX::IsValidData(const void* value, int32_t size) const {
  return textcoding::AllInTable(static_cast<const char*>(value), size, CharTable());
}

std::string_view TFormat_MIME64::CharTable() const { return textcoding::KMime64Table; }

rtl::AnsiString TFormat_MIME64::EncodeData(const void* value, int32_t size) const {
  return textcoding::Base64Encode(Bytes(value), size);
}

rtl::AnsiString TFormat_MIME64::DecodeData(const void* value, int32_t size) const {
  const char* text = static_cast<const char*>(value);
  const std::string_view table = CharTable();
  rtl::AnsiString out;
  int32_t i = 0;
  bool atEnd = size <= 0;
  while (!atEnd) {
    uint32_t group = 0;
    int digits = 0;
    while (digits < 4 && i < size) {
      const int v = textcoding::TablePosition(table, textcoding::KMime64Pad + 1, text[i++]);
      if (v < 0) continue;
      if (v == textcoding::KMime64Pad) {
        atEnd = true;
        break;
      }
      group |= static_cast<uint32_t>(v) << (18 - 6 * digits);
      ++digits;
    }
    if (i >= size) atEnd = true;
    if (digits == 0) break;
    // Missing digits count as zero bits; each one costs a byte of the group.
    const int keep = digits == 4 ? 3 : digits - 1;
    for (int k = 0; k < keep; ++k) out.push_back(static_cast<char>(group >> (16 - 8 * k)));
  }
  return out;
}

}  // namespace adl
