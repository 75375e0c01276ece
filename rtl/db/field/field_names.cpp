/*
 * Splits a semicolon-separated list into trimmed names, keeping their order and duplicates.
 */
#include "rtl/db/field/field_names.h"

namespace rtl {

namespace {

// Control characters such as tabs and line breaks count as blanks too.
bool IsFieldListBlank(char16_t c) { return c <= u' '; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsFieldListBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsFieldListBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::u16string> ExtractFieldNames(std::u16string_view fieldNames) {
  std::vector<std::u16string> names;
  std::size_t pos = 0;
  // "A;;B" yields an empty middle name, but "A;" yields just A.
  while (pos < fieldNames.size()) {
    std::size_t end = fieldNames.find(u';', pos);
    if (end == std::u16string_view::npos) end = fieldNames.size();
    names.emplace_back(Trim(fieldNames.substr(pos, end - pos)));
    pos = end + 1;
  }
  return names;
}

}  // namespace rtl
