/*
 * A linear scan with an exact comparison after upper-casing, so a catalogue row is found only if
 * its SqlName is upper case.
 */
#include "engine/expr/parser/type_names.h"

#include <string>

#include "rtl/text/text_case.h"

namespace adl {

TADLAdvancedFieldType SQLTypeNameToAdvancedFieldType(std::string_view name) {
  const std::string upper = rtl::AnsiUpperCase(name);
  for (const TSQLFieldType& row : SQLFieldTypes)
    if (row.SqlName == upper) return row.AdvancedFieldType;
  return aftUnknown;
}

}  // namespace adl
