// Fields of a separator-delimited text ("2.3.1" with "."), counted from 1.
// Neither routine raises.
#pragma once

#include <cstdint>
#include <string>

namespace app::support {

// 0 for a blank text, else the separator's occurrences (left to right,
// without overlap) + 1; -1 on failure.
int cf_CountElements(const std::u16string& text, const std::u16string& separator);

// The index-th field; empty beyond the last. Index 0 is no field: an
// information box says so and the result is "error", as on failure.
std::u16string cf_GetElement(const std::u16string& text, const std::u16string& separator, uint16_t index);

}  // namespace app::support
