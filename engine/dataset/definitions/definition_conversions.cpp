/*
 * Translates column, index and foreign key definitions between the framework's, the advanced and
 * the engine's forms. On the way to the engine, a column's required flag and its minimum and
 * maximum become separate NOT NULL and CHECK constraints; on the way back they are folded into the
 * column again. Lists of column names travel as one string, joined by JoinNames and taken apart by
 * SplitFieldList. The list conversions clear their target first, except that
 * ForeignKeyDefsToConstraintDefs appends and ConstraintDefsToForeignKeyDefs lets the caller
 * choose. AdvFieldDefsToEngineDefs empties the constraint list, so foreign keys have to be added
 * after it.
 */
#include "engine/dataset/definitions/definition_conversions.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/value/field_types.h"
#include "engine/dataset/definitions/adv_field_defs.h"
#include "engine/dataset/definitions/foreign_key_defs.h"
#include "engine/table/manager/constraint_manager.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// The text form of a GUID: 32 hexadecimal digits, 4 hyphens and 2 braces.
constexpr int32_t GuidSize = 38;
constexpr int32_t DefaultStringSize = 20;

// A framework field's engine type and size; ftGuid is CHAR(38).
void MapFrameworkField(const rtl::TFieldDef& fieldDef, TADLAdvancedFieldType& type, int32_t& size) {
  if (fieldDef.DataType() == rtl::ftGuid) {
    type = aftChar;
    size = GuidSize;
    return;
  }
  type = FieldTypeToAdvancedFieldType(fieldDef.DataType());
  size = fieldDef.Size();
}

bool IsSizedStringType(TADLBaseFieldType type) {
  return type == bftChar || type == bftWideChar || type == bftVarchar || type == bftWideVarchar;
}

// Strips spaces and every code unit below them, such as tabs and line ends, from both ends; blank
// text gives an empty view. The result points into the caller's text.
std::u16string_view Trimmed(std::u16string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && text[first] <= u' ') ++first;
  while (last > first && text[last - 1] <= u' ') --last;
  return text.substr(first, last - first);
}

// Names are compared exactly, case included, so a name in the descending or case-insensitive list
// has to be spelled as in the index's field list.
bool ListHas(const std::vector<std::u16string_view>& list, std::u16string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The column names of an index or constraint joined with ";".
template <typename Items, typename NameOf>
std::u16string JoinNames(const Items& items, NameOf nameOf) {
  std::u16string text;
  for (const auto& item : items) {
    // nameOf returns nullptr to leave an item out. With A and C descending and B ascending, the
    // descending names join to "A;C".
    const std::u16string* name = nameOf(item);
    if (name == nullptr) continue;
    if (!text.empty()) text += u';';
    text += *name;
  }
  return text;
}

}  // namespace

TADLCompressionAlgorithm CompressionAlgorithmFromOrdinal(int ordinal) {
  // The test relies on acaNone being the lowest and acaPPM the highest enumerator. A number
  // outside that range falls back to no compression instead of becoming an invalid enum value.
  return ordinal >= acaNone && ordinal <= acaPPM ? static_cast<TADLCompressionAlgorithm>(ordinal) : acaNone;
}

// ---- Field definitions ----------------------------------------------------------

void FieldDefsToEngineFieldDefs(const rtl::TFieldDefs& fieldDefs, TADLFieldDefs& engineDefs) {
  engineDefs.Clear();
  for (int i = 0; i < fieldDefs.Count(); ++i) {
    // Both outputs are set on each path through MapFrameworkField, so the locals need no initial
    // value.
    TADLAdvancedFieldType type;
    int32_t size;
    MapFrameworkField(*fieldDefs[i], type, size);
    // The engine's definition receives name, type and size only. Required is not carried over,
    // since the engine expresses it as a NOT NULL constraint and no constraint list is passed
    // here.
    TADLFieldDef* def = engineDefs.AddCreated();
    def->SetName(fieldDefs[i]->Name());
    def->SetFieldDefDataType(type, size);
  }
}

void FieldDefsToAdvFieldDefs(const rtl::TFieldDefs& fieldDefs, TADLAdvFieldDefs& advFieldDefs) {
  advFieldDefs.Clear();
  for (int i = 0; i < fieldDefs.Count(); ++i) {
    TADLAdvancedFieldType type;
    int32_t size;
    MapFrameworkField(*fieldDefs[i], type, size);
    // The size is stored as given, so a string column may hold 0 here until EngineFieldSize
    // replaces it.
    advFieldDefs.Add(fieldDefs[i]->Name(), type, size, fieldDefs[i]->Required());
  }
}

// This direction loses information: defaults, limits, auto-increment and BLOB settings have no
// place in the target, so converting back with FieldDefsToAdvFieldDefs leaves them at their
// initial values.
void AdvFieldDefsToFieldDefs(const TADLAdvFieldDefs& advFieldDefs, rtl::TFieldDefs& fieldDefs) {
  fieldDefs.Clear();
  for (int32_t i = 0; i < advFieldDefs.Count(); ++i) {
    const TADLAdvFieldDef& adv = *advFieldDefs.GetDef(i);
    rtl::TFieldDef* def = fieldDefs.AddFieldDef();
    def->SetName(adv.Name);
    def->SetDataType(AdvancedFieldTypeToFieldType(adv.DataType));
    def->SetSize(adv.Size);
    def->SetRequired(adv.Required);
  }
}

int32_t EngineFieldSize(const TADLAdvFieldDef& column) {
  const bool sized = IsSizedStringType(AdvancedFieldTypeToBaseFieldType(column.DataType));
  // A CHAR column of size 0 becomes 20 and one of size 5 stays 5, while an integer column keeps
  // its 0.
  return sized && column.Size < 1 ? DefaultStringSize : column.Size;
}

void AdvFieldDefsToEngineDefs(const TADLAdvFieldDefs& advFieldDefs, TADLFieldDefs& engineDefs,
                              const TADLIndexDefs& indexDefs, bool temporary, TADLConstraintDefs& constraintDefs) {
  engineDefs.Clear();
  constraintDefs.Clear();
  for (int32_t i = 0; i < advFieldDefs.Count(); ++i) {
    const TADLAdvFieldDef& adv = *advFieldDefs.GetDef(i);
    TADLFieldDef* def = engineDefs.AddCreated();
    def->SetName(adv.Name);
    def->SetFieldDefDataType(adv.DataType, EngineFieldSize(adv));
    def->SetAutoincIncrement(adv.AutoincIncrement);
    def->SetAutoincInitialValue(adv.AutoincInitialValue);
    def->SetAutoincMinValue(adv.AutoincMinValue);
    def->SetAutoincMaxValue(adv.AutoincMaxValue);
    def->SetAutoincCycled(adv.AutoincCycled);
    def->DefaultValue().Assign(&adv.DefaultValue(), true);
    def->SetBLOBCompressionAlgorithm(CompressionAlgorithmFromOrdinal(adv.BlobCompressionAlgorithm));
    def->SetBLOBCompressionMode(adv.BlobCompressionMode);
    def->SetBLOBBlockSize(adv.BlobBlockSize);
    // A temporary table gets its columns with defaults, auto-increment and BLOB settings, but its
    // constraint list stays empty: neither column limits nor indexes add to it.
    if (temporary) continue;
    if (adv.Required) constraintDefs.AddNotNull()->SetNames(adv.Name);
    // One CHECK carries both limits, and one of them may be NULL. A minimum of 1 with no maximum
    // gives a single check holding 1 and NULL.
    if (!adv.MinValue().IsNull() || !adv.MaxValue().IsNull()) {
      TADLConstraintDefCheck* check = constraintDefs.AddCheck();
      check->SetNames(adv.Name);
      check->MinValue().Assign(&adv.MinValue(), true);
      check->MaxValue().Assign(&adv.MaxValue(), true);
    }
  }
  if (temporary) return;
  // Index definitions come after the loop, so whatever they add follows the NOT NULL and CHECK
  // entries of the columns.
  for (int32_t i = 0; i < indexDefs.Count(); ++i) IndexDefToConstraintDef(*indexDefs.GetIndexDef(i), constraintDefs);
}

void EngineFieldDefsToAdvFieldDefs(const TADLFieldDefs& visibleFieldDefs, const TADLFieldDefs& fieldDefs,
                                   const TADLConstraintDefs& constraintDefs, TADLAdvFieldDefs& advFieldDefs) {
  advFieldDefs.Clear();
  for (int32_t i = 0; i < visibleFieldDefs.Count(); ++i) {
    const TADLFieldDef& def = *visibleFieldDefs.GetDef(i);
    // Required starts as false and is raised by the constraint loop below. Entry i of advFieldDefs
    // matches visible column i, and visibleColumn depends on that.
    TADLAdvFieldDef* adv = advFieldDefs.Add(def.Name(), def.AdvancedFieldType(), def.FieldSize(), false);
    adv->AutoincIncrement = def.AutoincIncrement();
    adv->AutoincInitialValue = def.AutoincInitialValue();
    adv->AutoincMinValue = def.AutoincMinValue();
    adv->AutoincMaxValue = def.AutoincMaxValue();
    adv->AutoincCycled = def.AutoincCycled();
    adv->BlobCompressionAlgorithm = CompressionAlgorithmFromOrdinal(def.BLOBCompressionAlgorithm());
    adv->BlobCompressionMode = def.BLOBCompressionMode();
    adv->BlobBlockSize = def.BLOBBlockSize();
    adv->DefaultValue().Assign(&def.DefaultValue(), true);
  }
  // The visible column standing for the stored column of that object id.
  auto visibleColumn = [&](int32_t objectID, int32_t errorCode) -> TADLAdvFieldDef* {
    // The id leads to a position among the stored columns, and the visible column referring to
    // that position is the one wanted. If id 7 is stored at position 2 and visible column 0 refers
    // to 2, the result is entry 0. An unknown id raises the caller's error code, whereas a stored
    // column that is not visible gives nullptr and its constraint is skipped.
    const int32_t position = fieldDefs.GetDefNumberByObjectId(objectID);
    if (position < 0) throw EADLException(errorCode, msg::SFieldNoNotFound, {int64_t{objectID}});
    for (int32_t i = 0; i < visibleFieldDefs.Count(); ++i) {
      if (visibleFieldDefs.GetDef(i)->FieldNoReference() == position) return advFieldDefs.GetDef(i);
    }
    return nullptr;
  };
  for (int32_t i = 0; i < constraintDefs.Count(); ++i) {
    const TADLConstraintDef* constraint = constraintDefs.GetDef(i);
    switch (constraint->ConstraintType()) {
      case ctNotNull: {
        const auto* notNull = static_cast<const TADLConstraintDefNotNull*>(constraint);
        if (TADLAdvFieldDef* adv = visibleColumn(notNull->ColumnObjectID(), 30032)) adv->Required = true;
        break;
      }
      case ctCheck: {
        const auto* check = static_cast<const TADLConstraintDefCheck*>(constraint);
        if (TADLAdvFieldDef* adv = visibleColumn(check->ColumnObjectID(), 30031)) {
          // Both limits are replaced together, so if two checks concern one column, the later one
          // wins.
          adv->MinValue().Assign(&check->MinValue(), true);
          adv->MaxValue().Assign(&check->MaxValue(), true);
        }
        break;
      }
      // Keys and unique constraints change nothing in a column's definition. They are named so
      // that only an unexpected type reaches the error below.
      case ctPK:
      case ctFK:
      case ctUnique:
      case ctFKAction: break;
      default: throw EADLException(30039, msg::SNotImplementedYet);
    }
  }
}

void EngineFieldDefsToFieldDefs(const TADLFieldDefs& visibleFieldDefs, const TADLConstraintDefs& constraintDefs,
                                rtl::TFieldDefs& fieldDefs) {
  fieldDefs.Clear();
  for (int32_t i = 0; i < visibleFieldDefs.Count(); ++i) {
    const TADLFieldDef& def = *visibleFieldDefs.GetDef(i);
    rtl::TFieldDef* fieldDef = fieldDefs.AddFieldDef();
    fieldDef->SetName(def.Name());
    fieldDef->SetDataType(AdvancedFieldTypeToFieldType(def.AdvancedFieldType()));
    fieldDef->SetSize(def.FieldSize());
    fieldDef->SetRequired(false);
  }
  for (int32_t i = 0; i < constraintDefs.Count(); ++i) {
    const TADLConstraintDef* constraint = constraintDefs.GetDef(i);
    if (constraint->ConstraintType() != ctNotNull) continue;
    // The id is looked up among the visible columns directly. One that is not found is skipped,
    // where EngineFieldDefsToAdvFieldDefs would raise for an id unknown to the stored columns.
    const TADLFieldDef* def =
        visibleFieldDefs.GetDefByObjectId(static_cast<const TADLConstraintDefNotNull*>(constraint)->ColumnObjectID());
    if (def == nullptr) continue;
    if (rtl::TFieldDef* fieldDef = fieldDefs.Find(def->Name())) fieldDef->SetRequired(true);
  }
}

// ---- Index definitions ----------------------------------------------------------

void IndexDefsToEngineIndexDefs(const rtl::TIndexDefs& indexDefs, TADLIndexDefs& engineIndexDefs,
                                const rtl::TFieldDefs& fieldDefs, const TADLAdvFieldDefs& advFieldDefs) {
  engineIndexDefs.Clear();
  for (int i = 0; i < indexDefs.Count(); ++i) {
    const rtl::TIndexDef& indexDef = *indexDefs[i];
    // The new entry is added before its contents are checked, so an exception leaves
    // engineIndexDefs partly filled.
    BuildEngineIndexDef(*engineIndexDefs.AddCreated(), indexDef.Name(), indexDef.Fields(), indexDef.Options(),
                        indexDef.DescFields(), indexDef.CaseInsFields(), fieldDefs, advFieldDefs);
  }
}

void BuildEngineIndexDef(TADLIndexDef& indexDef, std::u16string_view name, std::u16string_view fields,
                         rtl::TIndexOptions options, std::u16string_view descFields,
                         std::u16string_view caseInsFields, const rtl::TFieldDefs& fieldDefs,
                         const TADLAdvFieldDefs& advFieldDefs) {
  // Empty names are rejected before indexDef is touched. An unknown field is found only inside the
  // loop, when the definition is already partly filled, so a caller must discard it after an
  // exception.
  if (name.empty()) throw EADLException(20048, msg::SInvalidIndexName, {std::u16string()});
  if (fields.empty()) throw EADLException(20049, msg::SCannotFindIndexField, {std::u16string()});
  indexDef.SetName(name);
  indexDef.SetIndexType(itBTree);
  indexDef.SetUnique(options.Contains(rtl::ixUnique));
  indexDef.SetPrimary(options.Contains(rtl::ixPrimary));
  const std::vector<std::u16string_view> fieldList = SplitFieldList(fields);
  const std::vector<std::u16string_view> descList = SplitFieldList(descFields);
  const std::vector<std::u16string_view> caseInsList = SplitFieldList(caseInsFields);
  // The option covers the whole index only when no column is listed. For fields "A;B;C" with
  // ixDescending, an empty descFields makes all three descending, while "B" makes only B so.
  // Case-insensitivity follows the same rule.
  const bool allDescending = options.Contains(rtl::ixDescending) && descList.empty();
  const bool allCaseInsensitive = options.Contains(rtl::ixCaseInsensitive) && caseInsList.empty();
  // The columns must exist before the loop fetches them by index.
  indexDef.SetColumnCount(static_cast<int32_t>(fieldList.size()));
  for (std::size_t i = 0; i < fieldList.size(); ++i) {
    const std::u16string_view fieldName = fieldList[i];
    // Being known to either list is enough, so a column present only in the advanced definitions
    // can still be indexed.
    if (fieldDefs.IndexOf(fieldName) < 0 && advFieldDefs.Find(fieldName) == nullptr)
      throw EADLException(20050, msg::SCannotFindIndexField, {std::u16string(fieldName)});
    TADLIndexColumn& column = indexDef.GetIndexColumn(static_cast<int32_t>(i));
    column.SetFieldName(fieldName);
    column.SetDescending(allDescending || ListHas(descList, fieldName));
    column.SetCaseInsensitive(allCaseInsensitive || ListHas(caseInsList, fieldName));
  }
}

void EngineIndexDefsToIndexDefs(const TADLIndexDefs& engineIndexDefs, rtl::TIndexDefs& indexDefs) {
  indexDefs.Clear();
  for (int32_t i = 0; i < engineIndexDefs.Count(); ++i) {
    const TADLIndexDef& def = *engineIndexDefs.GetIndexDef(i);
    std::vector<const TADLIndexColumn*> columns;
    for (int32_t c = 0; c < def.ColumnCount(); ++c) columns.push_back(&def.GetIndexColumn(c));
    const std::u16string fields = JoinNames(columns, [](const TADLIndexColumn* c) { return &c->FieldName(); });
    // An index on A ascending and B descending gives fields "A;B" and descending fields "B".
    const std::u16string descFields = JoinNames(
        columns, [](const TADLIndexColumn* c) { return c->Descending() ? &c->FieldName() : nullptr; });
    const std::u16string caseInsFields = JoinNames(
        columns, [](const TADLIndexColumn* c) { return c->CaseInsensitive() ? &c->FieldName() : nullptr; });
    // Direction and case handling are left out of the options and reported by the two name lists.
    // An index descending throughout therefore lists each column, which BuildEngineIndexDef turns
    // back into the same columns.
    rtl::TIndexOptions options;
    if (def.Unique()) options.Include(rtl::ixUnique);
    if (def.Primary()) options.Include(rtl::ixPrimary);
    rtl::TIndexDef* added = indexDefs.Add(def.Name(), fields, options);
    added->SetDescFields(descFields);
    added->SetCaseInsFields(caseInsFields);
  }
}

// ---- Foreign keys ---------------------------------------------------------------

void ForeignKeyDefToConstraintDef(const TADLForeignKeyDef& foreignKeyDef, TADLConstraintDefForeignKey& constraintDef) {
  constraintDef.SetName(foreignKeyDef.Name);
  constraintDef.SetReferencedTableName(foreignKeyDef.ReferencedTableName);
  constraintDef.SetObjectID(-1);
  // The casts carry enumerators over by number, so the match type and action enums of both sides
  // must keep equal values. ConstraintDefsToForeignKeyDefs relies on the same in reverse.
  constraintDef.SetMatchType(static_cast<TADLConstraintForeignKeyMatchType>(foreignKeyDef.MatchType));
  constraintDef.SetDeleteAction(static_cast<TADLConstraintForeignKeyAction>(foreignKeyDef.DeleteAction));
  constraintDef.SetUpdateAction(static_cast<TADLConstraintForeignKeyAction>(foreignKeyDef.UpdateAction));
  const std::vector<std::u16string_view> columns = SplitFieldList(foreignKeyDef.Columns);
  // When this raises, the name and actions are already set and, under
  // ForeignKeyDefsToConstraintDefs, the constraint is already in the list.
  if (columns.empty())
    throw EADLException(11418, msg::SNoForeignKeyColumns, {foreignKeyDef.Name, foreignKeyDef.ReferencedTableName});
  constraintDef.Columns.clear();
  // The split names are views into foreignKeyDef.Columns, so each is copied into a string the
  // constraint owns.
  for (const std::u16string_view column : columns) constraintDef.Columns.push_back({std::u16string(column), -1});
}

void ForeignKeyDefsToConstraintDefs(const TADLForeignKeyDefs& foreignKeyDefs, TADLConstraintDefs& constraintDefs) {
  for (int32_t i = 0; i < foreignKeyDefs.Count(); ++i)
    ForeignKeyDefToConstraintDef(*foreignKeyDefs.GetDef(i), *constraintDefs.AddFK());
}

void ConstraintDefsToForeignKeyDefs(const TADLConstraintDefs& constraintDefs, TADLForeignKeyDefs& foreignKeyDefs,
                                    bool clear) {
  // Without clearing, the keys are appended to those already there, and no check for duplicates is
  // made.
  if (clear) foreignKeyDefs.Clear();
  for (int32_t i = 0; i < constraintDefs.Count(); ++i) {
    const TADLConstraintDef* constraint = constraintDefs.GetDef(i);
    if (constraint->ConstraintType() != ctFK) continue;
    const auto* key = static_cast<const TADLConstraintDefForeignKey*>(constraint);
    foreignKeyDefs.Add(key->Name(),
                       JoinNames(key->Columns, [](const TADLConstraintColumn& c) { return &c.ColumnName; }),
                       key->ReferencedTableName(), static_cast<TADLForeignKeyMatchType>(key->MatchType()),
                       static_cast<TADLForeignKeyAction>(key->DeleteAction()),
                       static_cast<TADLForeignKeyAction>(key->UpdateAction()));
  }
}

void RedirectForeignKeyReferences(std::u16string_view oldName, std::u16string_view newName,
                                  TADLForeignKeyDefs& foreignKeyDefs) {
  // Case is ignored: redirecting "Orders" to "Sales" also changes a reference written "ORDERS".
  // Only the referenced table name is altered, not the key's own name or columns.
  const std::u16string oldUpper = rtl::WideUpperCase(oldName);
  for (int32_t i = 0; i < foreignKeyDefs.Count(); ++i) {
    TADLForeignKeyDef& def = *foreignKeyDefs.GetDef(i);
    if (rtl::WideUpperCase(def.ReferencedTableName) == oldUpper) def.ReferencedTableName = newName;
  }
}

// ---- Names ----------------------------------------------------------------------

std::vector<std::u16string_view> SplitFieldList(std::u16string_view fields) {
  // The views point into the caller's text, which must outlive the list. "A; B,C;" gives A, B and
  // C, as a trailing separator adds nothing, but "A;;B" gives an empty name between A and B. Empty
  // text gives an empty list.
  std::vector<std::u16string_view> list;
  size_t start = 0;
  while (start < fields.size()) {
    size_t end = fields.find_first_of(u";,", start);
    // For the last name, end becomes the text's size and start then moves one past it, which ends
    // the loop.
    if (end == std::u16string_view::npos) end = fields.size();
    list.push_back(Trimmed(fields.substr(start, end - start)));
    start = end + 1;
  }
  return list;
}

bool ContainsFieldDef(const rtl::TFieldDefs& fieldDefs, std::u16string_view name) {
  // The wanted name is upper-cased once, outside the loop, and the comparison ignores case.
  const std::u16string upper = rtl::WideUpperCase(name);
  for (int i = 0; i < fieldDefs.Count(); ++i) {
    if (rtl::WideUpperCase(fieldDefs[i]->Name()) == upper) return true;
  }
  return false;
}

}  // namespace adl
