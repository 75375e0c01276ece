#include "engine/core/error/exception.h"

#include "engine/core/error/messages.h"

namespace adl {
namespace {

std::u16string NativeErrorSuffix(int32_t code) {
  return rtl::Format(u" - Native error: %.5d", {code});
}

std::u16string FormatOrFallback(std::u16string_view pattern, std::span<const rtl::FormatArg> args) {
  try {
    return rtl::Format(pattern, args);
  } catch (const rtl::Exception&) {
    return std::u16string(pattern) + std::u16string(msg::SArgumentsInvalid);
  }
}

}  // namespace

EADLException::EADLException(int32_t nativeErrorCode, std::u16string_view errorMsg)
    : rtl::Exception(std::u16string(errorMsg) + NativeErrorSuffix(nativeErrorCode)),
      FNativeError(nativeErrorCode) {}

EADLException::EADLException(int32_t nativeErrorCode, std::u16string_view errorMsg,
                             std::span<const rtl::FormatArg> args)
    : rtl::Exception(FormatOrFallback(errorMsg, args) + NativeErrorSuffix(nativeErrorCode)),
      FNativeError(nativeErrorCode) {}

}  // namespace adl
