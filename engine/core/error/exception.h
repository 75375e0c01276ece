// EADLException: the engine's one exception type.
//
// Every engine failure carries a five-digit native error code chosen at the
// raise site; the message always ends in " - Native error: " and the code
// written with at least five digits ("... - Native error: 02011").
//
// ECryptException is the cipher library's own exception (engine/crypto). It
// is declared here because the library's hexadecimal format runs on the
// core's codec (text/binary_text.h), which raises it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"

namespace adl {

class EADLException : public rtl::Exception {
public:
  EADLException(int32_t nativeErrorCode, std::u16string_view errorMsg);
  // Formats `errorMsg` with `args`; when they do not fit the pattern the text
  // is the raw pattern followed by " Arguments are invalid!", and the
  // exception still carries its code.
  EADLException(int32_t nativeErrorCode, std::u16string_view errorMsg,
                std::span<const rtl::FormatArg> args);
  EADLException(int32_t nativeErrorCode, std::u16string_view errorMsg,
                std::initializer_list<rtl::FormatArg> args)
      : EADLException(nativeErrorCode, errorMsg,
                      std::span<const rtl::FormatArg>(args.begin(), args.size())) {}

  int32_t NativeError() const noexcept { return FNativeError; }
  const char* ClassName() const noexcept override { return "EADLException"; }

private:
  int32_t FNativeError;
};

// The declaring macro needs an unqualified base name.
using CryptExceptionBase = rtl::Exception;

RTL_DECLARE_EXCEPTION(ECryptException, CryptExceptionBase)

}  // namespace adl
