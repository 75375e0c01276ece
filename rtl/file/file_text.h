// Text files in the encodings the system reads and writes: a byte-order mark
// selects UTF-8, UTF-16 LE or UTF-16 BE; text without one is in the ANSI code
// page. Text is written back with the mark of its encoding (none for ANSI),
// so a file keeps the encoding it was read in. Ill-formed input becomes
// U+FFFD; a dangling last byte of UTF-16 is dropped.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

enum TTextEncoding { teAnsi, teUtf8, teUtf16LE, teUtf16BE };

struct TDecodedText {
  std::u16string Text;
  TTextEncoding Encoding = teAnsi;
};

TDecodedText DecodeText(std::string_view bytes);
std::string EncodeText(std::u16string_view text, TTextEncoding encoding);

// Raise EOSError when the file cannot be read or written.
TDecodedText ReadTextFile(std::u16string_view fileName);
void WriteTextFile(std::u16string_view fileName, std::u16string_view text, TTextEncoding encoding);

}  // namespace rtl
