// The format classes: see format/format.h.
#include "engine/crypto/format/format.h"

#include "engine/core/text/binary_text.h"
#include "engine/crypto/format/text_coding.h"
#include "rtl/base/exceptions.h"

namespace adl {

ADL_DEFINE_CRYPT_CLASS(TCryptFormat, TCryptObject)
ADL_DEFINE_CRYPT_CLASS(TFormat_Copy, TCryptFormat)
ADL_DEFINE_CRYPT_CLASS(TFormat_HEX, TCryptFormat)
ADL_DEFINE_CRYPT_CLASS(TFormat_MIME64, TFormat_HEX)

namespace {

// The text of a DecodeData call; none for a size of 0 or less.
std::string_view Text(const void* value, int32_t size) {
  if (size <= 0) return {};
  return {static_cast<const char*>(value), static_cast<std::size_t>(size)};
}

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
  return textcoding::HexEncode(value, size, CharTable());
}

rtl::AnsiString TFormat_HEX::DecodeData(const void* value, int32_t size) const {
  return textcoding::HexDecode(Text(value, size), CharTable(), ShortClassName(&ClassType()));
}

bool TFormat_HEX::IsValidData(const void* value, int32_t size) const {
  return textcoding::AllInTable(static_cast<const char*>(value), size, CharTable());
}

std::string_view TFormat_MIME64::CharTable() const { return textcoding::KMime64Table; }

rtl::AnsiString TFormat_MIME64::EncodeData(const void* value, int32_t size) const {
  return textcoding::Base64Encode(value, size);
}

rtl::AnsiString TFormat_MIME64::DecodeData(const void* value, int32_t size) const {
  return textcoding::Base64Decode(Text(value, size), CharTable());
}

}  // namespace adl
