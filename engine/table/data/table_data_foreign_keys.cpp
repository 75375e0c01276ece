// TADLTableData: the record checks that reach the table's indexes and the
// related tables of its foreign keys, and the key actions a change of a
// referenced record runs in the referencing tables.
#include <memory>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/expr/expression/expression.h"
#include "engine/table/data/partner_cursor.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/scope_guard.h"

namespace adl {

// ---- Checks of the record being stored ---------------------------------------

bool TADLTableData::IsUniqueConstraintFailed(int32_t sessionID, int32_t indexID, uint8_t* newRecordBuffer,
                                             uint8_t* oldRecordBuffer, bool toInsert,
                                             const TADLRecordID& /*currentRecordID*/) {
  if (InternalGetRecordCount() == 0) return false;
  TADLIndex& index = FIndexManager->OpenIndex(indexID);
  return toInsert ? !index.CanInsertRecord(sessionID, newRecordBuffer)
                  : !index.CanUpdateRecord(sessionID, oldRecordBuffer, newRecordBuffer);
}

bool TADLTableData::IsForeignKeyNull(TADLCursor& cursor, const TADLConstraintDefForeignKeyAction& constraintDef,
                                     bool& matchFullViolated) {
  matchFullViolated = false;
  const TADLConstraintForeignKeyMatchType matchType = constraintDef.MatchType();
  if (matchType != cfkmtDefault && matchType != cfkmtFull && matchType != cfkmtPartial)
    throw EADLException(11421, msg::SForeignKeyInvalidMatchType,
                        {constraintDef.Name(), FTableName, static_cast<int32_t>(matchType)});
  const TADLFieldDefs& fieldDefs = FFieldManager->FieldDefs();
  const TADLConstRecordView record = cursor.RecordView(static_cast<const uint8_t*>(cursor.CurrentRecordBuffer()));
  const auto columnCount = static_cast<int32_t>(constraintDef.Columns.size());
  int32_t nullCount = 0;
  for (int32_t i = 0; i < columnCount; ++i) {
    const int32_t objectID = constraintDef.Columns[static_cast<std::size_t>(i)].ColumnObjectID;
    const int32_t fieldNo = fieldDefs.GetDefNumberByObjectId(objectID);
    if (fieldNo < 0)
      throw EADLException(11422, msg::SForeignKeyInvalidColumn, {constraintDef.Name(), FTableName, i, objectID});
    if (record.IsFieldNull(fieldNo)) ++nullCount;
  }
  switch (matchType) {
    case cfkmtFull:
      // Either every column or none may be NULL.
      matchFullViolated = nullCount > 0 && nullCount < columnCount;
      return nullCount == columnCount;
    case cfkmtPartial:
      return nullCount == columnCount;
    default:
      return nullCount > 0;
  }
}

std::unique_ptr<TADLExpression> TADLTableData::CreateForeignKeyCheckExpression(
    TADLCursor& referencedCursor, TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) {
  const TADLIndexDefs* indexDefs = referencedCursor.GetIndexDefs();
  const TADLIndexDef* primary = indexDefs != nullptr ? indexDefs->FindPrimaryIndex() : nullptr;
  if (primary == nullptr)
    throw EADLException(11424, msg::SForeignKeyNoPrimaryKey,
                        {constraintDef.Name(), FTableName, constraintDef.ReferencedTableName()});
  if (primary->ColumnCount() < static_cast<int32_t>(constraintDef.Columns.size()))
    throw EADLException(11425, msg::SForeignKeyPrimaryKeyColumns,
                        {constraintDef.Name(), FTableName, primary->Name(), constraintDef.ReferencedTableName()});
  auto expression = std::make_unique<TADLExpression>(cursor.Session(), nullptr);
  expression->PrepareForeignKeyCheck(&referencedCursor, &cursor, constraintDef, *primary);
  return expression;
}

bool TADLTableData::IsCurrentRecordForeignKeyViolated(TADLCursor& cursor, TADLCursor& referencedCursor,
                                                      const TADLConstraintDefForeignKey& constraintDef) {
  bool matchFullViolated = false;
  const bool isNull = IsForeignKeyNull(cursor, constraintDef, matchFullViolated);
  if (matchFullViolated) return true;
  if (isNull) return false;
  std::unique_ptr<TADLExpression> expression = CreateForeignKeyCheckExpression(referencedCursor, cursor, constraintDef);
  return !StorageTableData(referencedCursor)
              .FindRecord(referencedCursor, expression.get(), nullptr, true, true, nullptr, nullptr, false, true);
}

bool TADLTableData::IsForeignKeyConstraintFailed(TADLCursor& cursor,
                                                 const TADLConstraintDefForeignKey& constraintDef) {
  bool matchFullViolated = false;
  const bool isNull = IsForeignKeyNull(cursor, constraintDef, matchFullViolated);
  if (matchFullViolated) return true;
  if (isNull) return false;
  TADLPartnerCursor partner;
  try {
    partner = TADLPartnerCursor::Open(cursor, constraintDef, false, true);
  } catch (const rtl::Exception& e) {
    throw EADLException(11423, msg::SForeignKeyCannotOpenReferenced, {constraintDef.Name(), FTableName, e.Message()});
  }
  return IsCurrentRecordForeignKeyViolated(cursor, partner.Cursor(), constraintDef);
}

// ---- Key actions ---------------------------------------------------------------

bool TADLTableData::IsPrimaryKeyUpdated(TADLCursor& cursor) {
  const TADLIndexDef* primary = FIndexManager ? FIndexManager->IndexDefs().FindPrimaryIndex() : nullptr;
  return primary != nullptr &&
         CompareRecordBuffersByIndex(primary->ObjectID(), cursor.CurrentRecordBuffer(), cursor.EditRecordBuffer(), 0) !=
             0;
}

void TADLTableData::ExecuteForeignKeyActions(TADLCursor& cursor, bool toUpdate) {
  if (!FConstraintManager) return;
  // An update that keeps the primary key leaves every referencing record
  // as it is.
  if (toUpdate && !IsPrimaryKeyUpdated(cursor)) return;
  std::vector<const TADLConstraintDefForeignKeyAction*> restricts;
  std::vector<const TADLConstraintDefForeignKeyAction*> changes;
  for (const TADLConstraintDef* def : FConstraintManager->ConstraintDefs()) {
    if (def->ConstraintType() != ctFKAction) continue;
    const auto* actionDef = static_cast<const TADLConstraintDefForeignKeyAction*>(def);
    const TADLConstraintForeignKeyAction action = toUpdate ? actionDef->UpdateAction() : actionDef->DeleteAction();
    if (action == cfkaNoAction) continue;
    (action == cfkaDefault ? restricts : changes).push_back(actionDef);
  }
  // Every restriction is checked before any action changes a referencing
  // table: a refusal then leaves them all as they were.
  for (const TADLConstraintDefForeignKeyAction* actionDef : restricts) {
    TADLPartnerCursor partner = TADLPartnerCursor::Open(cursor, *actionDef, false, false);
    if (SelectReferencingRecords(partner.Cursor(), cursor, *actionDef, toUpdate)) continue;
    throw EADLException(toUpdate ? 11454 : 11455, toUpdate ? msg::SForeignKeyCannotUpdate : msg::SForeignKeyCannotDelete,
                        {FTableName, actionDef->ReferencedFKName(), actionDef->ReferencedTableName()});
  }
  for (const TADLConstraintDefForeignKeyAction* actionDef : changes) {
    const TADLConstraintForeignKeyAction action = toUpdate ? actionDef->UpdateAction() : actionDef->DeleteAction();
    TADLPartnerCursor partner = TADLPartnerCursor::Open(cursor, *actionDef, false, false);
    if (SelectReferencingRecords(partner.Cursor(), cursor, *actionDef, toUpdate)) continue;
    if (action > cfkaNoAction)
      throw EADLException(11456, msg::SForeignKeyInvalidAction,
                          {static_cast<int32_t>(action), FTableName, actionDef->ReferencedFKName(),
                           actionDef->ReferencedTableName()});
    if (action == cfkaCascade && !toUpdate)
      partner.TableData().DeleteVisibleRecords(partner.Cursor());
    else
      ApplyForeignKeyAction(partner.Cursor(), cursor, *actionDef, action);
  }
}

bool TADLTableData::SelectReferencingRecords(TADLCursor& referencingCursor, TADLCursor& cursor,
                                             const TADLConstraintDefForeignKeyAction& actionDef, bool toUpdate) {
  const TADLIndexDef* primary = FIndexManager ? FIndexManager->IndexDefs().FindPrimaryIndex() : nullptr;
  if (primary == nullptr)
    throw EADLException(11457, msg::SForeignKeyNoPrimaryKey,
                        {actionDef.ReferencedFKName(), actionDef.ReferencedTableName(), FTableName});
  if (primary->ColumnCount() < static_cast<int32_t>(actionDef.Columns.size()))
    throw EADLException(11458, msg::SForeignKeyPrimaryKeyColumns,
                        {actionDef.ReferencedFKName(), actionDef.ReferencedTableName(), primary->Name(), FTableName});
  TADLTableData& referencing = StorageTableData(referencingCursor);
  uint8_t* const current = cursor.CurrentRecordBuffer();
  // The referencing records hold the old key of an updated record.
  if (toUpdate) cursor.SetCurrentRecordBuffer(cursor.EditRecordBuffer());
  rtl::Finally(
      [&] {
        auto filter = std::make_unique<TADLExpression>(referencingCursor.Session(), nullptr);
        TADLExpression& expression = *filter;
        referencingCursor.SetSQLFilter(std::move(filter));
        expression.PrepareForeignKeyActionFilter(&referencingCursor, &cursor, actionDef, *primary);
        if (!referencing.InMemory()) referencing.GetRecordCount(referencingCursor, false);
        referencing.ActivateRecordBitmap(referencingCursor);
      },
      [&] { cursor.SetCurrentRecordBuffer(current); });
  return CursorRecordBitmap(referencingCursor).GetRecordCount() == 0;
}

void TADLTableData::ApplyForeignKeyAction(TADLCursor& referencingCursor, TADLCursor& cursor,
                                          const TADLConstraintDefForeignKeyAction& actionDef,
                                          TADLConstraintForeignKeyAction action) {
  const TADLIndexDef* primary = FIndexManager ? FIndexManager->IndexDefs().FindPrimaryIndex() : nullptr;
  if (action == cfkaCascade && primary == nullptr)
    throw EADLException(11460, msg::SForeignKeyNoPrimaryKey,
                        {actionDef.ReferencedFKName(), actionDef.ReferencedTableName(), FTableName});
  const TADLFieldDefs& referencingFields = *referencingCursor.FieldDefs();
  TADLWideStringList names;
  std::vector<std::unique_ptr<TADLVariant>> values;
  for (std::size_t i = 0; i < actionDef.Columns.size(); ++i) {
    const std::u16string& columnName = actionDef.Columns[i].ColumnName;
    const TADLFieldDef* field = referencingFields.GetFieldDefByName(columnName);
    if (field == nullptr)
      throw EADLException(11458, msg::SForeignKeyFieldMissing, {actionDef.Name(), FTableName, columnName});
    names.Add(field->Name());
    auto value = std::make_unique<TADLVariant>(field->BaseFieldType());
    switch (action) {
      case cfkaSetNull:
        value->SetNull(field->BaseFieldType());
        break;
      case cfkaSetDefault:
        value->Assign(&field->DefaultValue(), true);
        break;
      case cfkaCascade: {
        const std::u16string& keyField = primary->GetIndexColumn(static_cast<int32_t>(i)).FieldName();
        const int32_t fieldNo = cursor.FieldDefs()->GetDefNumberByName(keyField);
        if (fieldNo < 0) throw EADLException(11461, msg::SForeignKeyFieldMissing, {actionDef.Name(), FTableName, keyField});
        cursor.GetFieldValue(*value, fieldNo, true, true);
        break;
      }
      default:
        throw EADLException(11462, msg::SForeignKeyInvalidAction,
                            {static_cast<int32_t>(action), FTableName, actionDef.ReferencedFKName(),
                             actionDef.ReferencedTableName()});
    }
    values.push_back(std::move(value));
  }
  std::vector<const TADLVariant*> valuePointers;
  for (const auto& value : values) valuePointers.push_back(value.get());
  StorageTableData(referencingCursor)
      .UpdateVisibleRecords(referencingCursor, names, valuePointers, action == cfkaCascade);
}

}  // namespace adl
