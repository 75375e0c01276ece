// The conversions between a record buffer's engine form of a field and the
// form the dataset framework's field exchanges, one table per direction.
//
// Most types are exchanged as stored. The others: a single-precision or
// extended value is exchanged as a Double; dates, times and date-times as a
// TDateTime; a timestamp as a 16-byte TSQLTimeStamp; variable bytes with
// the 2-byte length the framework puts in front (the engine keeps only the
// column's bytes); and an integer column narrower or wider than its field
// (the narrow auto-increment types behind the 4-byte auto-increment field)
// is widened by the engine type and range-checked on the way back.
// Pure routines; the caller owns every buffer.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/value/field_types.h"
#include "rtl/db/field/field_type.h"
#include "rtl/text/format_settings.h"

namespace adl {

class TADLCursor;

enum class TADLFieldConversion : uint8_t {
  Straight, Single, Extended, Date, Time, DateTime, TimeStamp, VarBytes, IntegerWidth
};

// What a data field needs to move its value: the conversion, the column's
// engine type and memory size and the field's buffer size.
struct TADLFieldAccess {
  TADLFieldConversion Conversion = TADLFieldConversion::Straight;
  TADLAdvancedFieldType EngineType = aftUnknown;
  int32_t EngineSize = 0;     // the column's MemoryDataSize
  int32_t FieldDataSize = 0;  // the framework field's DataSize
  // The bytes of a text unit (1 or 2) where field and column hold text of
  // one width, which the field then reads where the record holds it; 0
  // for other fields.
  int32_t TextUnit = 0;
};

// The bytes of a unit of the framework's text types, which is also their
// terminator's size; 0 for other types.
int32_t TextUnitSize(rtl::TFieldType type);

TADLFieldAccess MakeFieldAccess(TADLAdvancedFieldType engineType, int32_t engineSize, rtl::TFieldType fieldType,
                                int32_t fieldDataSize);

// Visible field fieldNo of recordBuffer into the field's buffer in the
// framework's form: false when NULL; a nil buffer only asks that.
bool ReadFieldValue(const TADLCursor& cursor, int32_t fieldNo, const uint8_t* recordBuffer, void* buffer,
                    const TADLFieldAccess& access);

// The field's buffer in the engine's form: the buffer itself when no
// conversion is needed, else `scratch` (at least ScratchSize bytes) filled.
// ERangeError for an integer the column cannot hold.
const void* ToEngineForm(const void* buffer, std::span<uint8_t> scratch, const TADLFieldAccess& access,
                         const rtl::FormatSettings& settings);
// The scratch ToEngineForm needs for this field.
int32_t ScratchSize(const TADLFieldAccess& access);

}  // namespace adl
