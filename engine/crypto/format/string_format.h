// The string formats: text codings identified by a number, kept in a
// process-wide registry, used by the string coding of the protection objects
// and by the saved states of the random generators.
//
// A string format holds no state; its object stands for its class. The six
// built-in formats are registered on first use of the registry; registering
// more (RegisterTextFormats) belongs to start-up, as the registry is not
// locked. The conversion routines themselves are thread-safe.
//
//   number  class                 coding
//   1       TStringFormat         bytes copied
//   16      TStringFormat_HEX     hexadecimal, upper case (the default is 4196)
//   1016    TStringFormat_HEXL    hexadecimal, lower case
//   4196    TStringFormat_MIME64  Base64
//   21845   TStringFormat_UU      UU coding, lines of up to 45 bytes
//   22616   TStringFormat_XX      XX coding, lines of up to 45 bytes
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "rtl/text/code_page.h"

namespace adl {

class TStringFormat {
public:
  virtual ~TStringFormat() = default;
  // Text to bytes.
  virtual rtl::AnsiString ToStr(const char* value, int32_t len) const;
  // Bytes to text.
  virtual rtl::AnsiString StrTo(const char* value, int32_t len) const;
  virtual std::string_view Name() const;
  virtual int32_t Format() const;
  // Whether ToStr (toStr true) or StrTo (false) can take the value.
  virtual bool IsValid(const char* value, int32_t len, bool toStr) const;
};

// Decoding looks each character (upper-cased first) up among the 16 digits
// and the X and $ prefix markers and skips any other character.
class TStringFormat_HEX : public TStringFormat {
public:
  rtl::AnsiString ToStr(const char* value, int32_t len) const override;
  rtl::AnsiString StrTo(const char* value, int32_t len) const override;
  std::string_view Name() const override;
  int32_t Format() const override;
  bool IsValid(const char* value, int32_t len, bool toStr) const override;
  virtual std::string_view CharTable() const;

protected:
  // Whether decoding upper-cases a character before looking it up.
  virtual bool UpperCaseInput() const;
};

class TStringFormat_HEXL : public TStringFormat_HEX {
public:
  std::string_view Name() const override;
  int32_t Format() const override;
  std::string_view CharTable() const override;

protected:
  bool UpperCaseInput() const override;
};

// Decoding pads the text with "=" to a whole number of groups of four; each
// "=" counts as zero bits and costs one byte of the result.
class TStringFormat_MIME64 : public TStringFormat_HEX {
public:
  rtl::AnsiString ToStr(const char* value, int32_t len) const override;
  rtl::AnsiString StrTo(const char* value, int32_t len) const override;
  std::string_view Name() const override;
  int32_t Format() const override;
  std::string_view CharTable() const override;
};

// Lines of at most 45 bytes, without separators between them: the digit of
// the line's byte count, then four digits per three bytes (the last group
// zero-filled), most significant bits first.
class TStringFormat_UU : public TStringFormat {
public:
  rtl::AnsiString ToStr(const char* value, int32_t len) const override;
  rtl::AnsiString StrTo(const char* value, int32_t len) const override;
  std::string_view Name() const override;
  int32_t Format() const override;
  bool IsValid(const char* value, int32_t len, bool toStr) const override;
  virtual std::string_view CharTable() const;
};

class TStringFormat_XX : public TStringFormat_UU {
public:
  std::string_view Name() const override;
  int32_t Format() const override;
  std::string_view CharTable() const override;
};

// Replaces the registered format with the same number, or appends; formats
// numbered -1 are ignored. The formats must outlive the registry.
void RegisterTextFormats(std::initializer_list<const TStringFormat*> formats);
// The registered format with this number (-1: the default, 4196), or nullptr.
const TStringFormat* FindTextFormat(int32_t formatNumber);

// Bytes to text in a registered format. A negative len means up to the first
// zero byte. Empty for no value, format 0 or nothing to convert. Raises
// EStringFormat for an unknown format or bytes the format cannot express.
rtl::AnsiString BinaryToTextFormat(const void* value, int32_t len, int32_t formatNumber);
// Text to bytes, the same way round; raises EStringFormat for invalid text.
rtl::AnsiString TextFormatToBinary(const void* value, int32_t len, int32_t formatNumber);

// `s` cut into pieces of `width` characters, each whole piece followed by
// CR LF; unchanged when width <= 0 or width >= its length.
rtl::AnsiString InsertLineBreaks(const rtl::AnsiString& s, int32_t width);
rtl::AnsiString RemoveLineBreaks(const rtl::AnsiString& s);

}  // namespace adl
