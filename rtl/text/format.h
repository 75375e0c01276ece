// Format: the platform's printf-like text formatting with typed arguments.
//
// Directives: "%" ["index:"] ["-"] [width] ["." precision] type, with "*"
// taking width or precision from the next argument and "%%" for a percent
// sign. Types: d u x (integers; precision = minimum digits, x in upper case),
// e f g n (floats; f and n default to 2 decimals, e and g to 15 digits),
// s (strings and characters; precision = maximum length), p (pointers).
// An argument of the wrong kind or a missing one raises EConvertError, so
// callers can fall back; so do a width or precision above MaxFormatWidth,
// which keeps a format or "*" argument from outside from asking for
// gigabytes of padding. Argument views must outlive the call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "rtl/text/format_settings.h"
#include "rtl/text/number_text.h"

namespace rtl {

inline constexpr int MaxFormatWidth = 4096;

class FormatArg {
public:
  enum class Kind { Integer, Int64, Float, AnsiText, WideText, WideChar, Pointer };

  // Integers up to 32 bits travel as Integer, wider ones (and Cardinal, as in
  // the platform) as Int64. Booleans and characters are not integers here.
  template <IntegerValue T>
  FormatArg(T v) {  // NOLINT(google-explicit-constructor): arguments convert implicitly
    if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
      FKind = Kind::Integer;
    } else {
      FKind = Kind::Int64;
    }
    FInt = static_cast<int64_t>(v);
  }
  FormatArg(bool) = delete;
  FormatArg(float v) : FKind(Kind::Float), FFloat(v) {}
  FormatArg(double v) : FKind(Kind::Float), FFloat(v) {}
  FormatArg(long double v) : FKind(Kind::Float), FFloat(v) {}
  FormatArg(const char16_t* s) : FKind(Kind::WideText), FWide(s) {}
  FormatArg(std::u16string_view s) : FKind(Kind::WideText), FWide(s) {}
  FormatArg(const std::u16string& s) : FKind(Kind::WideText), FWide(s) {}
  // 8-bit text is ANSI (the system's code page).
  FormatArg(const char* s) : FKind(Kind::AnsiText), FAnsi(s) {}
  FormatArg(std::string_view s) : FKind(Kind::AnsiText), FAnsi(s) {}
  FormatArg(const std::string& s) : FKind(Kind::AnsiText), FAnsi(s) {}
  FormatArg(char16_t c) : FKind(Kind::WideChar), FInt(c) {}
  FormatArg(char c) : FKind(Kind::WideChar), FInt(static_cast<unsigned char>(c)) {}
  FormatArg(const void* p) : FKind(Kind::Pointer), FInt(reinterpret_cast<intptr_t>(p)) {}

  Kind GetKind() const { return FKind; }
  int64_t AsInt() const { return FInt; }
  long double AsFloat() const { return FFloat; }
  std::u16string_view WideText() const { return FWide; }
  std::string_view AnsiText() const { return FAnsi; }

private:
  Kind FKind;
  int64_t FInt = 0;
  long double FFloat = 0;
  std::u16string_view FWide;
  std::string_view FAnsi;
};

std::u16string Format(std::u16string_view format, std::span<const FormatArg> args,
                      const FormatSettings& settings);
std::u16string Format(std::u16string_view format, std::span<const FormatArg> args);
std::u16string Format(std::u16string_view format, std::initializer_list<FormatArg> args,
                      const FormatSettings& settings);
// Uses the English settings ("." as decimal separator).
std::u16string Format(std::u16string_view format, std::initializer_list<FormatArg> args);

}  // namespace rtl
