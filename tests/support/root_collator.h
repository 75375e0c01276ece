// ICU's root-locale collator alone at one strength: the order the system's
// text comparisons must give, for differential tests against it.
#pragma once

#include <unicode/ucol.h>

#include <cstdint>
#include <string_view>

namespace adl::test {

class TRootCollator {
public:
  explicit TRootCollator(UColAttributeValue strength) {
    UErrorCode status = U_ZERO_ERROR;
    FHandle = ucol_open("", &status);
    ucol_setStrength(FHandle, strength);
  }
  ~TRootCollator() { ucol_close(FHandle); }
  TRootCollator(const TRootCollator&) = delete;
  TRootCollator& operator=(const TRootCollator&) = delete;

  // -1, 0 or 1.
  int Order(std::u16string_view a, std::u16string_view b) const {
    const UCollationResult r =
        ucol_strcoll(FHandle, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
  }

private:
  UCollator* FHandle;
};

}  // namespace adl::test
