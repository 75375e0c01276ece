// AssignVariantToField: stores a computed value into a field of the record a
// dataset is editing (INSERT values, UPDATE's SET values on the row path).
// NULL clears the field; dates and times go through the field's date-time
// setter, BLOB fields receive the value's bytes through a write stream, text
// goes into character fields through the field's text setter, and every
// other type takes the value as a platform variant.
#pragma once

namespace rtl {
class TField;
}

namespace adl {

class TADLVariant;

// 30359 "Value is Null" without a value; CheckValueFitsField's refusals.
void AssignVariantToField(const TADLVariant* value, rtl::TField& field);

// Refuses a value the field would not keep whole: 30358 for text longer
// than a character field, 30360 for a text value with a NUL character
// before its end (it would end there).
void CheckValueFitsField(const TADLVariant& value, const rtl::TField& field);

}  // namespace adl
