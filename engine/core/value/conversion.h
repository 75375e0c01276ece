// Value conversion: the one place where a value block of one storage type
// becomes a block of another. Typed values, comparisons and index keys all
// convert through it.
//
// Text is read up to its first zero character: 8-bit for bftChar,
// bftVarchar, bftBlob and bftClob, UTF-16 for the wide types including
// bftWideClob. Text follows the user's locale (the settings passed in),
// except that text becomes a float with "." as the decimal separator first
// and the locale's only when that fails, so every float written as text
// reads back. A failure inside a conversion (text that does not parse, a
// range check, a float out of range) raises 30051; a pair of types without
// a rule, or a text result that would be empty, raises 30052; both name the
// SQL types ("Cannot cast from 'STRING' to 'INTEGER'"). The source block is
// never changed. Thread-safe, given the settings are not being replaced.
#pragma once

#include <cstdint>

#include "engine/core/value/field_types.h"
#include "engine/core/value/block.h"
#include "rtl/text/format_settings.h"

namespace adl {

// The user's locale for the engine's conversions: set by the program from
// its language before the engine does any work; English until then.
const rtl::FormatSettings& ValueFormatSettings();
void SetValueFormatSettings(const rtl::FormatSettings& settings);

// A new block holding the value at `buffer` (of `fromType`) as `toType`;
// `size` receives the block's size (GetValueBufferSize of the result; for a
// text, its characters and the terminator; for a BLOB, the data without the
// two zero bytes kept behind it). `sourceSize`, when not -1, bounds how far
// text is read from the source.
ValueBlockPtr ConvertValue(const void* buffer, TADLBaseFieldType fromType,
                           TADLBaseFieldType toType, int32_t& size, int32_t sourceSize = -1,
                           const rtl::FormatSettings& settings = ValueFormatSettings());
// The same for a fixed-width `toType` (FixedValueSize above 0), written
// into `value` without allocating; returns its size.
int32_t ConvertFixedValue(const void* buffer, TADLBaseFieldType fromType, TADLBaseFieldType toType,
                          FixedValueBytes& value, int32_t sourceSize = -1,
                          const rtl::FormatSettings& settings = ValueFormatSettings());
ValueBlockPtr ConvertValueBuffer(const void* buffer, TADLBaseFieldType fromType,
                                 TADLBaseFieldType toType);

}  // namespace adl
