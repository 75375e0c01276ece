// Two names whose upper-cased hashes (GetNameHashW) are equal, for the tests
// of lookups that must compare the names after the hash.
#pragma once

#include <string_view>

#include "engine/core/text/name_hash.h"

namespace adl::test {

inline constexpr std::u16string_view CollidingName1 = u"F6WRK56F";
inline constexpr std::u16string_view CollidingName2 = u"FN7IHV3G";
static_assert(WideNameCRC(CollidingName1) == WideNameCRC(CollidingName2));

}  // namespace adl::test
