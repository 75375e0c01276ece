// The field class for each field type (the platform's default field
// classes) and the types' names as messages show them.
#pragma once

#include <memory>
#include <string>

#include "rtl/db/field/field.h"
#include "rtl/db/field/field_type.h"

namespace rtl {

// A new field of the class that serves `type`, of that type; nullptr for a
// type without a field class here.
std::unique_ptr<TField> CreateFieldOfType(TFieldType type);

// "String", "Integer", "WideMemo", ...
std::u16string FieldTypeName(TFieldType type);

// Types whose Size is the length of the value (strings, GUIDs, bytes).
bool HasSizedValue(TFieldType type);

// Whether a field of `fieldType` can be bound to a definition of `defType`:
// the same type, or another type its field class serves (fixed and variable
// strings, the BLOB kinds).
bool CompatibleTypes(TFieldType fieldType, TFieldType defType);

}  // namespace rtl
