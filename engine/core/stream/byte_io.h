// TADLByteReader and TADLByteWriter: the runtime's checked little-endian
// reader and writer (rtl/base/byte_io.h) for the engine's stored forms.
//
// A field that would pass the end raises the native error code in force
// (given at construction, changed with SetNativeErrorCode where a form
// names each field's failure) with the short-read or short-write text
// ("Cannot read from stream. Position = ..."), so a damaged or truncated
// form fails before anything is made from its sizes.
#pragma once

#include <cstdint>
#include <span>

#include "rtl/base/byte_io.h"

namespace adl {

class TADLByteReader : public rtl::TByteReader {
public:
  TADLByteReader(std::span<const uint8_t> bytes, int32_t nativeErrorCode)
      : rtl::TByteReader(bytes), FNativeErrorCode(nativeErrorCode) {}
  void SetNativeErrorCode(int32_t value) { FNativeErrorCode = value; }

protected:
  [[noreturn]] void RaiseOverrun(std::size_t count) const override;

private:
  int32_t FNativeErrorCode;
};

class TADLByteWriter : public rtl::TByteWriter {
public:
  TADLByteWriter(std::span<uint8_t> bytes, int32_t nativeErrorCode)
      : rtl::TByteWriter(bytes), FNativeErrorCode(nativeErrorCode) {}
  void SetNativeErrorCode(int32_t value) { FNativeErrorCode = value; }

protected:
  [[noreturn]] void RaiseOverrun(std::size_t count) const override;

private:
  int32_t FNativeErrorCode;
};

}  // namespace adl
