// Conversions between the three vocabularies a table is described in: the
// dataset framework's field and index definitions, the components'
// advanced field and foreign-key definitions, and the engine's field,
// index and constraint definitions.
//
// Types map through the core's type catalogue (first matching row); a
// framework ftGuid field becomes CHAR(38). A conversion that raises leaves
// its target partly filled: callers refill it before using it again.
// Field lists keep their names in UTF-16 both ways.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "rtl/db/defs/index_defs.h"

namespace rtl {
class TFieldDefs;
class TIndexDefs;
}  // namespace rtl

namespace adl {

class TADLAdvFieldDef;
class TADLAdvFieldDefs;
class TADLConstraintDefForeignKey;
class TADLConstraintDefs;
class TADLFieldDefs;
class TADLForeignKeyDefs;
class TADLIndexDef;
class TADLIndexDefs;
struct TADLForeignKeyDef;

void FieldDefsToEngineFieldDefs(const rtl::TFieldDefs& fieldDefs, TADLFieldDefs& engineDefs);
void FieldDefsToAdvFieldDefs(const rtl::TFieldDefs& fieldDefs, TADLAdvFieldDefs& advFieldDefs);
void AdvFieldDefsToFieldDefs(const TADLAdvFieldDefs& advFieldDefs, rtl::TFieldDefs& fieldDefs);
// The size a column gets in the engine's definitions: a string column of size
// below 1 gets 20.
int32_t EngineFieldSize(const TADLAdvFieldDef& column);
// Unless temporary, required columns add NOT NULL, bounded ones CHECK, and
// primary and unique indexes their constraints; sizes as EngineFieldSize.
void AdvFieldDefsToEngineDefs(const TADLAdvFieldDefs& advFieldDefs, TADLFieldDefs& engineDefs,
                              const TADLIndexDefs& indexDefs, bool temporary, TADLConstraintDefs& constraintDefs);
// 11418 when the key names no column.
void ForeignKeyDefToConstraintDef(const TADLForeignKeyDef& foreignKeyDef, TADLConstraintDefForeignKey& constraintDef);
void ForeignKeyDefsToConstraintDefs(const TADLForeignKeyDefs& foreignKeyDefs, TADLConstraintDefs& constraintDefs);
void ConstraintDefsToForeignKeyDefs(const TADLConstraintDefs& constraintDefs, TADLForeignKeyDefs& foreignKeyDefs,
                                    bool clear);
// NOT NULL and CHECK go onto the visible column they concern (a hidden
// column's are skipped): 30032 / 30031 for an unknown column, 30039 for an
// unknown constraint type.
void EngineFieldDefsToAdvFieldDefs(const TADLFieldDefs& visibleFieldDefs, const TADLFieldDefs& fieldDefs,
                                   const TADLConstraintDefs& constraintDefs, TADLAdvFieldDefs& advFieldDefs);
void EngineFieldDefsToFieldDefs(const TADLFieldDefs& visibleFieldDefs, const TADLConstraintDefs& constraintDefs,
                                rtl::TFieldDefs& fieldDefs);
void IndexDefsToEngineIndexDefs(const rtl::TIndexDefs& indexDefs, TADLIndexDefs& engineIndexDefs,
                                const rtl::TFieldDefs& fieldDefs, const TADLAdvFieldDefs& advFieldDefs);
// 20048 without a name, 20049 without fields, 20050 for a field neither
// list knows. DescFields and CaseInsFields names compare exactly.
void BuildEngineIndexDef(TADLIndexDef& indexDef, std::u16string_view name, std::u16string_view fields,
                         rtl::TIndexOptions options, std::u16string_view descFields,
                         std::u16string_view caseInsFields, const rtl::TFieldDefs& fieldDefs,
                         const TADLAdvFieldDefs& advFieldDefs);
void EngineIndexDefsToIndexDefs(const TADLIndexDefs& engineIndexDefs, rtl::TIndexDefs& indexDefs);
// Every key referencing oldName (ignoring case) references newName.
void RedirectForeignKeyReferences(std::u16string_view oldName, std::u16string_view newName,
                                  TADLForeignKeyDefs& foreignKeyDefs);
// Names separated by ";" or ",", trimmed; empty pieces between two
// separators are kept, a trailing separator adds nothing. The names are
// views into fields.
std::vector<std::u16string_view> SplitFieldList(std::u16string_view fields);
// Ignoring case.
bool ContainsFieldDef(const rtl::TFieldDefs& fieldDefs, std::u16string_view name);
// Ordinals 0..3 kept, any other becomes acaNone.
TADLCompressionAlgorithm CompressionAlgorithmFromOrdinal(int ordinal);

}  // namespace adl
