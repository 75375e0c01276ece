/*
 * Keeps a table's constraint definitions and checks record buffers against them. Definitions come
 * from a stream, from an index or as the action side of a foreign key. LinkObjectId turns their
 * column and index names into object ids, and CheckConstraints finds fields and indexes by those
 * ids, so linking has to come before checking. Changes move FDefinitionsStamp on, so that copies
 * held elsewhere are taken again, while FEmpty tells whether there is anything to check.
 * Violations and unresolved names are raised as EADLException.
 */
#include "engine/table/manager/constraint_manager.h"

#include <span>
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/record/record_buffer.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/constraint_bound.h"
#include "engine/core/text/strings.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/system.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"

namespace adl {

void TADLBaseConstraintManager::LoadFromStream(rtl::TStream& stream) {
  // Moved on before and after: also a load that fails part-way is a change.
  FDefinitionsStamp.NoteChange();
  FConstraintDefs.LoadFromStream(stream);
  FDefinitionsStamp.NoteChange();
  // A load that yields no definitions leaves FEmpty as it was; LinkObjectIds is what recomputes it
  // from the count.
  if (FConstraintDefs.Count() > 0) FEmpty = false;
}

void TADLBaseConstraintManager::SaveToStream(rtl::TStream& stream) { FConstraintDefs.SaveToStream(stream); }

// Fills the ids in place, one column after another, so an exception on a later column leaves the
// earlier ones linked. The stamp moves first and so covers that case as well.
void TADLBaseConstraintManager::LinkObjectId(TADLConstraintDef& constraintDef) {
  FDefinitionsStamp.NoteChange();
  const TADLFieldDefs& fieldDefs = FTableData->FieldManager()->FieldDefs();
  auto fieldObjectID = [&](std::u16string_view columnName, int32_t errorCode) {
    const TADLFieldDef* field = fieldDefs.GetFieldDefByName(columnName);
    if (field == nullptr) throw EADLException(errorCode, msg::SFieldNotFound, {columnName});
    return field->ObjectID();
  };
  switch (constraintDef.ConstraintType()) {
    case ctPK:
    case ctUnique: {
      auto& unique = static_cast<TADLConstraintDefUnique&>(constraintDef);
      bool primary = constraintDef.ConstraintType() == ctPK;
      const TADLIndexDef* index = FTableData->IndexManager()->IndexDefs().GetIndexDefByName(unique.IndexName());
      if (index == nullptr)
        throw EADLException(primary ? 30325 : 30326, msg::SConstraintIndexNotFound, {unique.IndexName()});
      // CheckConstraints passes this id to the uniqueness test and DeleteConstraintForIndexID
      // matches on it, so it must be set before either runs.
      unique.SetIndexObjectID(index->ObjectID());
      for (TADLConstraintColumn& column : unique.Columns)
        column.ColumnObjectID = fieldObjectID(column.ColumnName, primary ? 30331 : 30332);
      break;
    }
    case ctFK:
      for (TADLConstraintColumn& column : static_cast<TADLConstraintDefForeignKey&>(constraintDef).Columns)
        column.ColumnObjectID = fieldObjectID(column.ColumnName, 11419);
      break;
    case ctNotNull: {
      auto& notNull = static_cast<TADLConstraintDefNotNull&>(constraintDef);
      notNull.SetColumnObjectID(fieldObjectID(notNull.ColumnName(), 30027));
      break;
    }
    case ctCheck: {
      auto& check = static_cast<TADLConstraintDefCheck&>(constraintDef);
      check.SetColumnObjectID(fieldObjectID(check.ColumnName(), 30027));
      break;
    }
    case ctFKAction:
      break;
  }
}

void TADLBaseConstraintManager::LinkObjectIds() {
  for (TADLConstraintDef* def : FConstraintDefs) LinkObjectId(*def);
  // Reached only when every definition was linked; an exception above leaves FEmpty at its former
  // value.
  FEmpty = FConstraintDefs.Count() == 0;
}

// Each name is set before the next definition is looked at, so names given in this pass count as
// taken too. With two unnamed NOT NULL constraints on a column Price, the first becomes
// $C_NotNull$Price and the second, finding that taken, something like $C_NotNull$Price4711.
void TADLBaseConstraintManager::FillConstraintAutoNames() {
  FDefinitionsStamp.NoteChange();
  for (TADLConstraintDef* def : FConstraintDefs) {
    if (!def->Name().empty()) continue;
    std::u16string name = u"$";
    switch (def->ConstraintType()) {
      case ctFK:
      case ctFKAction:
        // Replaces the whole name, so foreign keys carry no leading dollar sign.
        name = rtl::AnsiToWide(GenerateUniqueName("FOREIGN_KEY_"));
        break;
      case ctNotNull:
        name += u"C_NotNull$" + static_cast<TADLConstraintDefNotNull*>(def)->ColumnName();
        break;
      case ctCheck:
        name += u"C_Check$" + static_cast<TADLConstraintDefCheck*>(def)->ColumnName();
        break;
      case ctPK:
      case ctUnique:
        throw EADLException(30038, msg::SNotImplementedYet);
    }
    // The number is appended to the base name and not to the last candidate, so repeated
    // collisions do not make the name grow.
    std::u16string candidate = name;
    while (FConstraintDefs.GetDefByName(candidate) != nullptr) candidate = name + rtl::IntToStr(rtl::Random(65535));
    def->SetName(candidate);
  }
}

void TADLBaseConstraintManager::CheckConstraints(TADLCursor& cursor, int32_t sessionID, uint8_t* newRecordBuffer,
                                                 uint8_t* oldRecordBuffer, bool toInsert,
                                                 const TADLRecordID& currentRecordID, bool skipFKCheck) {
  const TADLFieldDefs& fieldDefs = FTableData->FieldManager()->FieldDefs();
  // newRecordBuffer must hold at least GetRecordBufferSize bytes in the layout of the current
  // field definitions.
  const TADLRecordView record(
      std::span<uint8_t>(newRecordBuffer, static_cast<std::size_t>(FTableData->GetRecordBufferSize())), fieldDefs);
  auto fieldNo = [&](int32_t objectID, int32_t errorCode) {
    const int32_t no = fieldDefs.GetDefNumberByObjectId(objectID);
    if (no < 0) throw EADLException(errorCode, msg::SFieldNoNotFound, {objectID});
    return no;
  };
  auto uniqueFailed = [&](const TADLConstraintDefUnique& unique) {
    return FTableData->IsUniqueConstraintFailed(sessionID, unique.IndexObjectID(), newRecordBuffer, oldRecordBuffer,
                                                toInsert, currentRecordID);
  };
  for (const TADLConstraintDef* def : FConstraintDefs) {
    switch (def->ConstraintType()) {
      case ctPK: {
        const auto& primary = static_cast<const TADLConstraintDefUnique&>(*def);
        // NULL is refused before the index is consulted, so a key with a NULL column reports 30330
        // and not a duplicate. The unique case below has no such test and leaves NULL keys to
        // IsUniqueConstraintFailed.
        for (const TADLConstraintColumn& column : primary.Columns) {
          const int32_t no = fieldNo(column.ColumnObjectID, 30329);
          if (record.IsFieldNull(no))
            throw EADLException(30330, msg::SConstraintNotNull, {def->Name(), fieldDefs.GetDef(no)->Name()});
        }
        if (uniqueFailed(primary)) throw EADLException(30319, msg::SPrimaryKeyDuplicate, {def->Name()});
        break;
      }
      case ctFK:
        // The flag is tested first, so with skipFKCheck no foreign key lookup is made at all.
        if (!skipFKCheck &&
            FTableData->IsForeignKeyConstraintFailed(cursor, static_cast<const TADLConstraintDefForeignKey&>(*def)))
          throw EADLException(11420, msg::SForeignKeyViolated, {def->Name(), FTableData->TableName()});
        break;
      case ctUnique:
        if (uniqueFailed(static_cast<const TADLConstraintDefUnique&>(*def)))
          throw EADLException(30320, msg::SUniqueDuplicate, {def->Name()});
        break;
      case ctNotNull: {
        const int32_t no = fieldNo(static_cast<const TADLConstraintDefNotNull&>(*def).ColumnObjectID(), 30024);
        if (record.IsFieldNull(no))
          throw EADLException(30026, msg::SConstraintNotNull, {def->Name(), fieldDefs.GetDef(no)->Name()});
        break;
      }
      case ctCheck:
        CheckRange(static_cast<const TADLConstraintDefCheck&>(*def), record);
        break;
      case ctFKAction:
        break;
      default:
        throw EADLException(30036, msg::SNotImplementedYet);
    }
  }
}

// Both bounds are inclusive, and a NULL bound leaves its side open. With a minimum of 10 and a
// maximum of 20, the value 10 compares as 0 and passes, 9 makes the minimum compare positive and
// raises 30029, and 21 makes the maximum compare negative and raises 30030.
void TADLBaseConstraintManager::CheckRange(const TADLConstraintDefCheck& check, const TADLRecordView& record) {
  const TADLFieldDefs& fieldDefs = record.FieldDefs();
  const int32_t no = fieldDefs.GetDefNumberByObjectId(check.ColumnObjectID());
  if (no < 0) throw EADLException(30028, msg::SFieldNoNotFound, {check.ColumnObjectID()});
  // A NULL field satisfies the check, as in SQL, where only a false condition is a violation.
  // Returning here also keeps the bytes of a NULL field out of the comparison.
  if (record.IsFieldNull(no)) return;
  const TADLFieldDef& field = *fieldDefs.GetDef(no);
  const void* value = record.FieldBytes(field).data();
  if (!check.MinValue().IsNull() && CompareConstraintBound(check.MinValue(), value, field.BaseFieldType()) > 0)
    throw EADLException(30029, msg::SCheckBelowMinimum, {check.Name(), field.Name(), check.MinValue().AsWideString()});
  if (!check.MaxValue().IsNull() && CompareConstraintBound(check.MaxValue(), value, field.BaseFieldType()) < 0)
    throw EADLException(30030, msg::SCheckAboveMaximum, {check.Name(), field.Name(), check.MaxValue().AsWideString()});
}

// The index must already be among the index manager's definitions, because LinkObjectId looks it
// up by name and raises 30325 or 30326 when it is missing.
TADLConstraintDef* TADLBaseConstraintManager::AddConstraintFromIndex(const TADLIndexDef& indexDef) {
  FDefinitionsStamp.NoteChange();
  TADLConstraintDef* def = IndexDefToConstraintDef(indexDef, FConstraintDefs);
  if (def == nullptr) return nullptr;
  FEmpty = false;
  def->SetObjectID(FTableData->NewObjectId());
  LinkObjectId(*def);
  return def;
}

void TADLBaseConstraintManager::DeleteConstraintForIndexID(int32_t indexObjectID) {
  FDefinitionsStamp.NoteChange();
  for (int32_t i = 0; i < FConstraintDefs.Count(); ++i) {
    const TADLConstraintDef* def = FConstraintDefs.GetDef(i);
    // The type is tested before the cast, since only these two kinds are TADLConstraintDefUnique
    // objects with an index id.
    if ((def->ConstraintType() == ctPK || def->ConstraintType() == ctUnique) &&
        static_cast<const TADLConstraintDefUnique*>(def)->IndexObjectID() == indexObjectID) {
      FConstraintDefs.Delete(i);
      break;
    }
  }
  FEmpty = FConstraintDefs.Count() == 0;
}

TADLConstraintDefForeignKeyAction* TADLBaseConstraintManager::AddForeignKeyAction(
    const TADLConstraintDefForeignKey& constraintDef, std::u16string_view referencedTableName,
    int32_t referencedTableObjectID) {
  // The name makes a round trip through the ANSI code page, so the collision test sees the same
  // text that is stored. A key FK1 gives FK1_Action, or FK1_Action_ with a generated suffix when
  // that is taken.
  std::u16string name = rtl::AnsiToWide(rtl::WideToAnsi(constraintDef.Name() + u"_Action"));
  if (FConstraintDefs.GetDefByName(name) != nullptr)
    name = rtl::AnsiToWide(GenerateUniqueName(rtl::WideToAnsi(constraintDef.Name() + u"_Action_")));
  FDefinitionsStamp.NoteChange();
  TADLConstraintDefForeignKeyAction* action = FConstraintDefs.AddFKAction();
  if (action == nullptr) return nullptr;
  action->SetName(name);
  action->SetObjectID(FTableData->NewObjectId());
  action->SetReferencedTableName(referencedTableName);
  action->SetReferencedTableObjectID(referencedTableObjectID);
  action->SetReferencedFKName(constraintDef.Name());
  action->SetReferencedFKObjectID(constraintDef.ObjectID());
  // The column ids come along with the copy and are those of the key's own table; LinkObjectId
  // leaves this kind alone, so the key should be linked before it is copied.
  action->Columns = constraintDef.Columns;
  action->SetDeleteAction(constraintDef.DeleteAction());
  action->SetUpdateAction(constraintDef.UpdateAction());
  action->SetMatchType(constraintDef.MatchType());
  return action;
}

TADLConstraintDefUnique* IndexDefToConstraintDef(const TADLIndexDef& indexDef, TADLConstraintDefs& constraintDefs) {
  TADLConstraintDefUnique* def = nullptr;
  // Primary is tested first, so an index flagged both primary and unique becomes a primary key.
  if (indexDef.Primary())
    def = constraintDefs.AddPK();
  else if (indexDef.Unique())
    def = constraintDefs.AddUnique();
  else
    return nullptr;
  def->SetName(indexDef.Name());
  def->SetIndexName(indexDef.Name());
  // The -1 stands for an unresolved column until LinkObjectId replaces it.
  for (int32_t i = 0; i < indexDef.ColumnCount(); ++i)
    def->Columns.push_back({indexDef.GetIndexColumn(i).FieldName(), -1});
  return def;
}

}  // namespace adl
