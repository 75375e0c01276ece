// AssignVariantToField: stores a computed value into a field of the record a
// dataset is editing (INSERT values, UPDATE's SET values on the row path).
// NULL clears the field; dates and times go through the field's date-time
// setter, BLOB fields receive the value's bytes through a write stream, and
// every other type takes the value as a platform variant.
#pragma once

namespace rtl {
class TField;
}

namespace adl {

class TADLVariant;

// 30359 "Value is Null" without a value.
void AssignVariantToField(const TADLVariant* value, rtl::TField& field);

}  // namespace adl
