// Numbers, currency amounts, dates and times read from any text, by the
// runtime and by the engine's conversion of a text value to each type.
// A number that reads must print and read back as itself.
#include <string>

#include "engine/core/value/variant.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"
#include "rtl/text/float_text.h"
#include "rtl/text/number_text.h"
#include "rtl/time/date_time_text.h"

namespace fuzz {

int FuzzNumberDateText(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  const std::u16string text = input.WideText(512);
  const rtl::FormatSettings& settings = (options & 1) != 0 ? rtl::FormatSettings::German()
                                                           : rtl::FormatSettings::English();
  int64_t integer = 0;
  if (rtl::TryStrToInt64(text, integer))
    FuzzCheck(rtl::StrToInt64(rtl::IntToStr(integer)) == integer, "an integer prints and reads back");
  int32_t small = 0;
  if (rtl::TryStrToInt(text, small)) FuzzCheck(small == integer, "32-bit and 64-bit reading agree");
  long double number = 0;
  if (rtl::TryStrToFloat(text, number, settings)) (void)rtl::FloatToStr(number, settings);
  rtl::Currency amount{};
  if (rtl::TryStrToCurr(text, amount, settings)) (void)rtl::CurrToStr(amount, settings);
  rtl::TDateTime when = 0;
  if (rtl::TryStrToDate(text, when, settings)) (void)rtl::DateToStr(when, settings);
  if (rtl::TryStrToTime(text, when, settings)) (void)rtl::TimeToStr(when, settings);
  if (rtl::TryStrToDateTime(text, when, settings)) (void)rtl::DateTimeToStr(when, settings);

  // The engine's own reading of a text value as each type.
  const auto target = static_cast<adl::TADLBaseFieldType>(options % (adl::bftBFile + 1));
  adl::TADLVariant value;
  try {
    if ((options & 0x80) != 0) {
      value.SetAsWideString(text);
    } else {
      value.SetAsString(rtl::WideToAnsi(text));
    }
    value.Cast(target);
    (void)value.AsWideString();
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
