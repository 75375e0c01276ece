// What the typed record access of a local cursor (the record reader and the
// row appender) and the cursor's own insert share: the open cursor's field
// definitions, the wrong-kind error and the flags an insert failure names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/value/field_types.h"
#include "engine/storage/cursor/local_cursor.h"

namespace adl {

// The field definitions of a cursor open on its table; "Nil pointer
// occured" (20081) on a closed one.
inline const TADLFieldDefs& OpenCursorFieldDefs(const TADLLocalCursor& cursor) {
  if (cursor.FieldDefs() == nullptr || cursor.TableData() == nullptr || !cursor.IsOpen())
    throw EADLException(20081, msg::SNilPointer);
  return *cursor.FieldDefs();
}

// A field read or written as a kind its type is not (30077).
[[noreturn]] inline void RaiseWrongFieldKind(const TADLFieldDef& def) {
  throw EADLException(30077, msg::SCannotConvertToType,
                      {std::string(AdvancedFieldTypeToSQLName(def.AdvancedFieldType()))});
}

// A table's in-memory or temporary flag as an insert failure shows it.
inline std::u16string_view InsertFlagText(bool value) { return value ? u"-1" : u"0"; }

}  // namespace adl
