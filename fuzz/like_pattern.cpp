// LIKE with any pattern against any text, 8-bit and wide, with and without
// case: a pattern without wildcards matches exactly its own text.
#include <string>

#include "engine/core/text/like_pattern.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

int FuzzLikePattern(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const bool caseInsensitive = (input.Byte() & 1) != 0;
  const std::span<const uint8_t> patternBytes = input.Part();
  const std::span<const uint8_t> textBytes = input.Rest();
  const std::string pattern = TFuzzInput::AsText(patternBytes);
  const std::string text = TFuzzInput::AsText(textBytes);
  try {
    (void)adl::MatchLikePattern(text, pattern, caseInsensitive);
    (void)adl::MatchLikePatternW(TFuzzInput::AsWideText(textBytes), TFuzzInput::AsWideText(patternBytes),
                                 caseInsensitive);
    if (text.find_first_of("%_[") == std::string::npos)
      FuzzCheck(adl::MatchLikePattern(text, text, false), "a text without wildcards matches itself");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
