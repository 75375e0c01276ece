// The comparison of a CHECK constraint's bound with a field value read raw
// from a record buffer: in the bound's type when the two agree, otherwise
// in their compatible storage type, each side converted into a temporary
// block unless it is a text of the same width. Strings compare by the
// pinned collation, case-sensitive; unsigned integers of every width
// compare unsigned.
#pragma once

#include <cstdint>

#include "engine/core/value/field_types.h"

namespace adl {

class TADLVariant;

// < 0, 0 or > 0 as bound orders before, with or after the value at
// fieldData (of fieldType; texts zero-terminated). 30044 for types without
// a compatible one, 30140 for a missing value, 30047 for a type that does
// not compare.
int32_t CompareConstraintBound(const TADLVariant& bound, const void* fieldData, TADLBaseFieldType fieldType);

}  // namespace adl
