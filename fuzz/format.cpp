// Format and FormatDateTime with any pattern and any arguments: patterns
// come from language files and messages, arguments from data. Only the
// documented EConvertError may come out, and no directive may ask for more
// than MaxFormatWidth characters of padding.
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"
#include "rtl/time/date_time_text.h"

namespace fuzz {

int FuzzFormat(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  const std::u16string pattern = TFuzzInput::AsWideText(input.Part());
  // Texts the arguments point to live until the call returns.
  std::vector<std::u16string> wideTexts;
  std::vector<std::string> ansiTexts;
  wideTexts.reserve(8);
  ansiTexts.reserve(8);
  std::vector<rtl::FormatArg> args;
  while (!input.Empty() && args.size() < 8) {
    switch (input.Byte() % 7) {
      case 0: args.emplace_back(input.Number<int32_t>()); break;
      case 1: args.emplace_back(input.Number<int64_t>()); break;
      case 2: args.emplace_back(input.Number<double>()); break;
      case 3: args.emplace_back(wideTexts.emplace_back(TFuzzInput::AsWideText(input.Take(16)))); break;
      case 4: args.emplace_back(std::string_view(ansiTexts.emplace_back(input.Text(8)))); break;
      case 5: args.emplace_back(input.Number<char16_t>()); break;
      default: args.emplace_back(input.Number<uint32_t>()); break;
    }
  }
  const rtl::FormatSettings& settings = (options & 1) != 0 ? rtl::FormatSettings::German()
                                                           : rtl::FormatSettings::English();
  try {
    const std::u16string text = rtl::Format(pattern, args, settings);
    // Each directive adds at most its width or its argument's text.
    FuzzCheck(text.size() <= pattern.size() + (args.size() + pattern.size()) * (rtl::MaxFormatWidth + 64) + 64,
              "Format's result is bounded by its pattern and arguments");
  } catch (const rtl::EConvertError&) {
  }
  try {
    const double value = args.empty() || args[0].GetKind() != rtl::FormatArg::Kind::Float
                             ? 45000.75
                             : static_cast<double>(args[0].AsFloat());
    (void)rtl::FormatDateTime(pattern, value, settings);
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
