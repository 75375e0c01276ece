// The format classes: how the ciphers and hashes turn binary results into
// text and back (digests, MACs, encoded strings), and how the engine writes
// binary values as hexadecimal or Base64 text.
//
// A format holds no state, so a format object only names its class: the
// library takes a `const TCryptFormat&` where it takes a format class, and a
// temporary serves as well as any other instance:
//   TFormat_HEX().Encode(bytes, size)   // "00AB" for the bytes 0x00 0xAB
// TFormat_Copy stands for "no format". All routines are thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/crypto/base/object.h"
#include "rtl/text/code_page.h"

namespace adl {

class TCryptFormat : public TCryptObject {
  ADL_CRYPT_CLASS
public:
  // The string forms raise ERangeError for an empty string.
  rtl::AnsiString Encode(std::string_view value) const;
  rtl::AnsiString Encode(const void* value, int32_t size) const;
  rtl::AnsiString Decode(std::string_view value) const;
  rtl::AnsiString Decode(const void* value, int32_t size) const;
  bool IsValid(std::string_view value) const;
  bool IsValid(const void* value, int32_t size) const;

protected:
  // The base encodes and decodes to nothing and calls nothing valid.
  virtual rtl::AnsiString EncodeData(const void* value, int32_t size) const;
  virtual rtl::AnsiString DecodeData(const void* value, int32_t size) const;
  virtual bool IsValidData(const void* value, int32_t size) const;
};

// Copies the bytes both ways; any size of 0 or more is valid.
class TFormat_Copy : public TCryptFormat {
  ADL_CRYPT_CLASS
protected:
  rtl::AnsiString EncodeData(const void* value, int32_t size) const override;
  rtl::AnsiString DecodeData(const void* value, int32_t size) const override;
  bool IsValidData(const void* value, int32_t size) const override;
};

// Upper-case hexadecimal, high nibble first. Decoding accepts lower-case
// digits, and an X or $ prefix marker (the first one discards what came
// before it); any other character raises ECryptException "Input is not an
// valid HEX format.". Validity accepts the separators of the table as well.
class TFormat_HEX : public TCryptFormat {
  ADL_CRYPT_CLASS
public:
  virtual std::string_view CharTable() const;

protected:
  rtl::AnsiString EncodeData(const void* value, int32_t size) const override;
  rtl::AnsiString DecodeData(const void* value, int32_t size) const override;
  bool IsValidData(const void* value, int32_t size) const override;
};

// Standard Base64 with "=" padding and no line breaks. Decoding skips every
// character that is neither a digit nor "=", and stops after the group in
// which "=" appears.
class TFormat_MIME64 : public TFormat_HEX {
  ADL_CRYPT_CLASS
public:
  std::string_view CharTable() const override;

protected:
  rtl::AnsiString EncodeData(const void* value, int32_t size) const override;
  rtl::AnsiString DecodeData(const void* value, int32_t size) const override;
};

}  // namespace adl
