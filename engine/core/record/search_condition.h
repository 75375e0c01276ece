// How the records of a key search compare with the key.
#pragma once

#include <cstdint>

namespace adl {

enum TADLSearchCondition : uint8_t { scNone, scEqual, scLower, scGreater, scLowerEqual, scGreaterEqual };

}  // namespace adl
