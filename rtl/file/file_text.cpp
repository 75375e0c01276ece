/*
 * Converts whole text files to and from UTF-16, with the encoding recorded as a byte mark at the
 * front. Reading picks the decoder by that mark and takes unmarked bytes as ANSI; writing puts the
 * same mark back, so a caller can save in the encoding DecodeText reported.
 */
#include "rtl/file/file_text.h"

#include "rtl/text/code_page.h"
#include "rtl/file/file_handle.h"

namespace rtl {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  // The halved size drops an odd last byte.
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the unsigned casts a byte from 0x80 up could turn negative and spoil the other half.
    // Little-endian AC 20 gives (0x20 << 8) | 0xAC = 0x20AC.
    auto first = static_cast<unsigned char>(bytes[2 * i]);
    auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  // Lone surrogates become U+FFFD as in the UTF-8 path.
  return Utf8ToWide(WideToUtf8(text));
}

std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto high = static_cast<char>(text[i] >> 8);
    auto low = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i] = bigEndian ? high : low;
    bytes[2 * i + 1] = bigEndian ? low : high;
  }
  return bytes;
}

}  // namespace

TDecodedText DecodeText(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return {Utf8ToWide(bytes.substr(kUtf8Mark.size())), teUtf8};
  if (bytes.starts_with(kUtf16LEMark)) return {DecodeUtf16(bytes.substr(2), false), teUtf16LE};
  if (bytes.starts_with(kUtf16BEMark)) return {DecodeUtf16(bytes.substr(2), true), teUtf16BE};
  return {AnsiToWide(bytes), teAnsi};
}

std::string EncodeText(std::u16string_view text, TTextEncoding encoding) {
  switch (encoding) {
    case teUtf8:
      return std::string(kUtf8Mark) + WideToUtf8(text);
    case teUtf16LE:
      return std::string(kUtf16LEMark) + EncodeUtf16(text, false);
    case teUtf16BE:
      return std::string(kUtf16BEMark) + EncodeUtf16(text, true);
    case teAnsi:
      break;
  }
  return WideToAnsi(text);
}

TDecodedText ReadTextFile(std::u16string_view fileName) {
  TFileHandle file(fileName, {.Access = faRead, .Share = fsDenyNone});
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  // Trims the buffer to the bytes really read, in case the file shrank after Size.
  bytes.resize(
      static_cast<std::size_t>(file.Read(bytes.data(), static_cast<int64_t>(bytes.size()), 0)));
  return DecodeText(bytes);
}

void WriteTextFile(std::u16string_view fileName, std::u16string_view text, TTextEncoding encoding) {
  // Encoding comes before the open, which empties an existing file, so an exception while encoding
  // leaves the old content intact.
  std::string bytes = EncodeText(text, encoding);
  TFileHandle file(fileName, {.Access = faWrite, .Share = fsDenyWrite, .Creation = fcCreateAlways});
  file.Write(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
  // Closed explicitly because the destructor would swallow a failure reported at close.
  file.Close();
}

}  // namespace rtl
