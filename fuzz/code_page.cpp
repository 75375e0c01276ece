// The conversions between UTF-8, UTF-16 and the ANSI code page, and case
// mapping, on any bytes: the round trips that the documented rules promise
// must hold.
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace fuzz {
namespace {

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

int FuzzCodePage(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const std::string bytes = TFuzzInput::AsText(input.Rest());

  // Every byte of the code page has a character that maps back to it.
  const std::u16string fromAnsi = rtl::AnsiToWide(bytes);
  FuzzCheck(rtl::WideToAnsi(fromAnsi) == bytes, "ANSI text converts to UTF-16 and back");
  FuzzCheck(rtl::FitsAnsiCodePage(fromAnsi), "text from the code page fits it");

  // UTF-8 decoding settles after one pass (ill-formed input becomes U+FFFD).
  const std::u16string fromUtf8 = rtl::Utf8ToWide(bytes);
  FuzzCheck(rtl::Utf8ToWide(rtl::WideToUtf8(fromUtf8)) == fromUtf8, "decoded UTF-8 encodes and decodes to itself");

  // Well-formed UTF-16 survives UTF-8.
  const std::u16string wide = TFuzzInput::AsWideText(std::span<const uint8_t>(data, size));
  if (!HasLoneSurrogate(wide))
    FuzzCheck(rtl::Utf8ToWide(rtl::WideToUtf8(wide)) == wide, "UTF-16 converts to UTF-8 and back");
  FuzzCheck(rtl::FitsAnsiCodePage(wide) == (rtl::AnsiToWide(rtl::WideToAnsi(wide)) == wide),
            "FitsAnsiCodePage tells which text survives the code page");

  // Case maps one code unit to one.
  FuzzCheck(rtl::WideUpperCase(wide).size() == wide.size(), "upper case keeps the length");
  FuzzCheck(rtl::WideLowerCase(wide).size() == wide.size(), "lower case keeps the length");
  FuzzCheck(rtl::SameText(rtl::WideUpperCase(wide), wide), "a text is the same text as its upper case");
  (void)rtl::WideCompareText(fromAnsi, wide);
  (void)rtl::WideCompareStr(fromUtf8, wide);
  return 0;
}

}  // namespace fuzz
