// The size of the long randomised and multi-process tests. A normal run
// (the sanitizer build of ./test.sh) takes the smaller size, chosen so that
// each test still reaches every path its full size does; ADL_SOAK=1
// (scripts/soak.sh) takes the full size.
#pragma once

#include <cstdlib>
#include <string_view>

namespace adl::test {

inline bool SoakRun() {
  const char* value = std::getenv("ADL_SOAK");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// The run's size: ciSize normally, soakSize under ADL_SOAK.
template <class T>
T SoakSize(T ciSize, T soakSize) {
  return SoakRun() ? soakSize : ciSize;
}

}  // namespace adl::test
