#include "rtl/text/unit_search.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The unit at every place of texts around the four-unit words, alone and
// after an earlier one; units that differ only in the high byte, or that are
// one above or below it, are not it.
TEST(UnitSearch, FindsTheFirstUnitAtEveryPlace) {
  for (const char16_t unit : {u'?', u'\0', u'\u0416'}) {
    const std::u16string others = {static_cast<char16_t>(unit + 1), static_cast<char16_t>(unit ^ 0x100),
                                   static_cast<char16_t>(unit - 1 + 0x10000), static_cast<char16_t>(unit | 0x8000)};
    for (std::size_t length = 0; length <= 11; ++length) {
      std::u16string text(length, u'a');
      for (std::size_t k = 0; k < length; ++k) text[k] = others[k % others.size()];
      SCOPED_TRACE(testing::Message() << "unit " << int(unit) << " length " << length);
      EXPECT_EQ(rtl::FindUnit(text, unit), std::u16string_view::npos);
      for (std::size_t at = 0; at < length; ++at) {
        std::u16string one = text;
        one[at] = unit;
        EXPECT_EQ(rtl::FindUnit(one, unit), at);
        one[length - 1] = unit;
        EXPECT_EQ(rtl::FindUnit(one, unit), at);
      }
    }
  }
}

}  // namespace
