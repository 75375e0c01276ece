// The SQL type names of CAST and of column definitions, matched against the
// engine's SQL type catalogue (engine/core/value/field_types.h) in row order.
// The way back is the catalogue's AdvancedFieldTypeToSQLName.
#pragma once

#include <string_view>

#include "engine/core/value/field_types.h"

namespace adl {

// The first catalogue row whose name equals `name` upper-cased (ANSI
// rules); aftUnknown when none does.
TADLAdvancedFieldType SQLTypeNameToAdvancedFieldType(std::string_view name);

}  // namespace adl
