// The definition changes of a disk table's DDL, made on its managers before
// the disk part stores them (disk_table_data.cpp). Foreign keys and their
// actions belong to the related tables as well: those steps are not here
// yet and raise "Not implemented yet" (30036).
#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/storage/table/disk_table_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

constexpr int32_t ForeignKeysNotYetCode = 30036;

[[noreturn]] void RaiseForeignKeysNotYet() { throw EADLException(ForeignKeysNotYetCode, msg::SNotImplementedYet); }

// A table that has only actions, and no keys, counts as linked here. RenameFieldDefinition and
// CreateForeignKeyActionsOf test the keys alone and let such a table pass.
bool HasForeignKeyLinks(const TADLConstraintDefs& defs) {
  return defs.ForeignKeysExists() || defs.ForeignKeysActionsExists();
}

}  // namespace

// Checks only, nothing is changed on any path. Open cursors are refused first unless designMode is
// set. For a table with foreign key links, cascade merely selects the error: 11481 without it,
// 30036 with it.
void TADLDiskTableData::DropTableLinks(TADLBaseSession& /*session*/, bool cascade, bool designMode) {
  if (!designMode && !CursorList().empty())
    throw EADLException(20017, msg::SCannotDeleteTableOpen, {TableName()});
  // The manager may be absent here, so it is tested before its definitions are read. The renames
  // below read it without a test and need it to exist.
  if (ConstraintManager() == nullptr || !HasForeignKeyLinks(ConstraintManager()->ConstraintDefs())) return;
  if (!cascade) throw EADLException(11481, msg::SCannotDeleteTableFKViolated, {TableName()});
  RaiseForeignKeysNotYet();
}

void TADLDiskTableData::CreateForeignKeyActionsOf(TADLCursor& /*cursor*/) {
  if (ConstraintManager()->ConstraintDefs().ForeignKeysExists()) RaiseForeignKeysNotYet();
}

// The link check comes before SetTableName, so a refused rename leaves both the name and the
// metadata state as they were.
void TADLDiskTableData::RenameTableDefinitions(TADLCursor& /*cursor*/, std::u16string_view newTableName) {
  if (HasForeignKeyLinks(ConstraintManager()->ConstraintDefs())) RaiseForeignKeysNotYet();
  SetTableName(newTableName);
  IncrementTableMetaDataState(ltoRename);
}

// Every check runs before SetName, so a rename that throws leaves the field definition and the
// metadata state untouched.
void TADLDiskTableData::RenameFieldDefinition(TADLCursor& /*cursor*/, std::u16string_view fieldName,
                                              std::u16string_view newFieldName) {
  TADLFieldDefs& fields = FieldManager()->FieldDefs();
  TADLFieldDef* field = fields.GetFieldDefByName(fieldName);
  if (field == nullptr) throw EADLException(30343, msg::SFieldNotFound, {std::u16string(fieldName)});
  // The search covers the field being renamed too, so giving a field its present name raises
  // 30344.
  if (fields.GetFieldDefByName(newFieldName) != nullptr)
    throw EADLException(30344, msg::SFieldAlreadyExists, {std::u16string(fieldName), std::u16string(newFieldName)});
  // Names are compared in upper case, so an index column stored as "Name" also blocks the rename
  // of "NAME".
  const std::u16string upperName = rtl::WideUpperCase(fieldName);
  // Index columns refer to their field by name and only the field definition is renamed below. A
  // field used by an index is therefore refused, or that index would go on naming a field that is
  // gone.
  for (const TADLIndexDef* index : IndexManager()->IndexDefs())
    for (int32_t i = 0; i < index->ColumnCount(); ++i)
      if (rtl::WideUpperCase(index->GetIndexColumn(i).FieldName()) == upperName)
        throw EADLException(11489, msg::SCannotRenameIndexedField,
                            {std::u16string(fieldName), TableName(), index->Name()});
  // Any foreign key of the table stops the rename, whether or not it uses this field.
  if (ConstraintManager()->ConstraintDefs().ForeignKeysExists()) RaiseForeignKeysNotYet();
  field->SetName(newFieldName);
  IncrementTableMetaDataState(ltoRenameField);
}

// Brings the open cursors in line after the index manager's list has changed. A cursor without a
// list of its own skips the copy but is still told to update. The copy comes first so that the
// update runs with the new list in place.
void TADLDiskTableData::UpdateCursorIndexDefs() {
  for (TADLCursor* cursor : CursorList()) {
    if (TADLIndexDefs* defs = cursor->GetIndexDefs()) defs->Assign(IndexManager()->IndexDefs());
    cursor->UpdateIndexDefinitions();
  }
}

// The index manager goes first because UpdateCursorIndexDefs copies from its list. If CreateIndex
// throws, neither the cursors nor the two state counters have moved.
void TADLDiskTableData::AddIndexDefinition(TADLIndexDef& indexDef, TADLCursor& cursor) {
  IndexManager()->CreateIndex(cursor, indexDef);
  UpdateCursorIndexDefs();
  IncrementTableMetaDataState(ltoCreateTable);
  IncrementTableState(ltoAddIndex);
}

// Same order as AddIndexDefinition, for the same reason. Both pass ltoCreateTable to the metadata
// state; only the operation passed to the table state tells an added index from a deleted one.
void TADLDiskTableData::DeleteIndexDefinition(int32_t indexID, TADLCursor& cursor) {
  IndexManager()->DropIndex(CursorSessionID(cursor), indexID);
  UpdateCursorIndexDefs();
  IncrementTableMetaDataState(ltoCreateTable);
  IncrementTableState(ltoDeleteIndex);
}

void TADLDiskTableData::AddForeignKeyDefinition(TADLCursor& /*cursor*/,
                                                const TADLConstraintDefForeignKey& /*constraintDef*/) {
  RaiseForeignKeysNotYet();
}

// Raises for every constraint, not just foreign keys, as the name is never looked up.
void TADLDiskTableData::DeleteConstraintDefinition(TADLCursor& /*cursor*/, std::u16string_view /*name*/,
                                                   bool /*cascade*/, bool /*fkPartialDelete*/) {
  RaiseForeignKeysNotYet();
}

void TADLDiskTableData::RenameReferenceDefinitions(TADLCursor& /*cursor*/, std::u16string_view /*oldName*/,
                                                   std::u16string_view /*newName*/) {
  RaiseForeignKeysNotYet();
}

// Needs no return statement, because RaiseForeignKeysNotYet is [[noreturn]].
TADLConstraintDefForeignKeyAction* TADLDiskTableData::AddForeignKeyActionDefinition(
    TADLCursor& /*cursor*/, const TADLConstraintDefForeignKey& /*constraintDef*/,
    std::u16string_view /*referencedTableName*/, int32_t /*referencedTableObjectID*/) {
  RaiseForeignKeysNotYet();
}

}  // namespace adl
