// Field lists as the framework writes them: names separated by ";", blanks
// around each name ignored ("Name; Key" names Name and Key).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

std::vector<std::u16string> ExtractFieldNames(std::u16string_view fieldNames);

}  // namespace rtl
