// Text types and the conversions between them.
//
// WideString/UnicodeString are UTF-16 as stored. AnsiString holds bytes in
// one fixed code page, Windows-1252 (the system's ANSI code page); the
// conversion to it writes '?' for characters that code page lacks. File names
// go to the OS as UTF-8. All routines are pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

using WideString = std::u16string;
using UnicodeString = std::u16string;
using AnsiString = std::string;

WideString AnsiToWide(std::string_view ansi);
// The same into `out`, which takes ansi.size() code units.
void AnsiToWide(std::string_view ansi, char16_t* out);
AnsiString WideToAnsi(std::u16string_view wide);
// True when every character of `wide` has a place in the ANSI code page.
bool FitsAnsiCodePage(std::u16string_view wide);
// Writes the ANSI bytes of `wide` to `out` (wide.size() bytes) in one pass;
// false, with `out` partly written, at the first character the code page
// lacks.
bool TryWideToAnsi(std::u16string_view wide, char* out);
// The ANSI byte for one UTF-16 code unit, or '?' when there is none.
char WideCharToAnsi(char16_t c);
char16_t AnsiCharToWide(char c);

// UTF-8 <-> UTF-16. Ill-formed input (lone surrogates, bad UTF-8 sequences)
// becomes U+FFFD.
std::string WideToUtf8(std::u16string_view wide);
WideString Utf8ToWide(std::string_view utf8);

// Overwrite the string's own buffer before emptying it (for secrets).
void WipeAnsiString(AnsiString& s);
void WipeWideString(WideString& s);
// Overwrite memory in a way the optimiser cannot drop.
void SecureZero(void* p, std::size_t size);

}  // namespace rtl
