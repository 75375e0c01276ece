// The engine's version: the format version a closed database component
// reports, and the text datasets show as their current version.
#pragma once

#include <string>

namespace adl {

inline constexpr double EngineVersion = 16.0;

// The version in fixed notation with two decimals and a point whatever the
// program's settings, followed by one blank: "16.00 ".
std::u16string EngineVersionText();

}  // namespace adl
