// TADLTableData: the storage-independent parts of the table DDL, and
// keeping the foreign keys of related tables in step: a foreign key lives
// in its referencing table and its key action in the referenced one; the
// operations here create, rename and delete the two together, reaching the
// related table through a partner cursor. The storage kinds call these
// parts first and store what changed afterwards.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/text/name_hash.h"
#include "engine/table/data/partner_cursor.h"
#include "engine/table/data/table_data.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// The prefix the dataset layer gives foreign keys while it rebuilds a
// referenced table under another name.
constexpr std::u16string_view TempForeignKeyPrefix = u"ADLFKTNP_";

// ForeignKeyDefs relies on this test for its cast, so a kind added here must also be a
// TADLConstraintDefForeignKeyAction.
bool IsForeignKeyKind(const TADLConstraintDef& def) {
  return def.ConstraintType() == ctFK || def.ConstraintType() == ctFKAction;
}

// The foreign keys and key actions of the definitions, in list order.
std::vector<TADLConstraintDefForeignKeyAction*> ForeignKeyDefs(const TADLConstraintDefs& defs) {
  // The result points at the definitions themselves and owns nothing. It is valid only as long as
  // none of them is deleted.
  std::vector<TADLConstraintDefForeignKeyAction*> result;
  for (TADLConstraintDef* def : defs)
    if (IsForeignKeyKind(*def)) result.push_back(static_cast<TADLConstraintDefForeignKeyAction*>(def));
  return result;
}

// The partner cursor already open on that table, else a new one, kept.
TADLPartnerCursor& PartnerFor(std::vector<TADLPartnerCursor>& partners, TADLCursor& cursor,
                              const TADLConstraintDefForeignKeyAction& def) {
  for (TADLPartnerCursor& partner : partners)
    if (rtl::SameText(partner.Cursor().TableName(), def.ReferencedTableName())) return partner;
  // Adding to the vector can move its elements, so a reference returned earlier may be used only
  // until the next call that opens a partner.
  partners.push_back(TADLPartnerCursor::Open(cursor, def, true, false));
  return partners.back();
}

}  // namespace

// Cursors can hold index definitions of their own, which go stale when the index manager's change.
// A cursor without such a copy skips the assignment but is still told to update. AddIndex and
// DeleteIndex call this once the index manager is done.
void TADLTableData::RefreshCursorIndexDefs() {
  for (TADLCursor* cursor : FCursorList) {
    if (TADLIndexDefs* defs = cursor->EditIndexDefs()) defs->Assign(FIndexManager->IndexDefs());
    cursor->UpdateIndexDefinitions();
  }
}

// ---- Dropping, emptying, renaming ---------------------------------------------

void TADLTableData::DeleteTable(TADLBaseSession& session, bool cascade, bool designMode) {
  // Design mode lifts only the check for open cursors; the foreign key check below still applies.
  if (!designMode && !FCursorList.empty()) throw EADLException(20017, msg::SCannotDeleteTableOpen, {FTableName});
  const TADLConstraintDefs& defs = FConstraintManager->ConstraintDefs();
  // Without cascade, one foreign key in either direction is enough to refuse, even one that refers
  // to this same table.
  if (!cascade && (defs.ForeignKeysExists() || defs.ForeignKeysActionsExists()))
    throw EADLException(11481, msg::SCannotDeleteTableFKViolated, {FTableName});
  // The partners in the related tables go; those of self-references go
  // with the table.
  for (const TADLConstraintDefForeignKeyAction* def : ForeignKeyDefs(defs)) {
    if (rtl::SameText(def->ReferencedTableName(), FTableName)) continue;
    TADLPartnerCursor partner = TADLPartnerCursor::OpenForSession(session, FInMemory, *def, true, false);
    // The last argument asks for a partial delete: the related table drops only its own half.
    // Otherwise it would open this table again to delete the half it was called from. If Orders
    // refers to Customers, deleting Orders removes the key action in Customers, found by
    // ReferencedFKName.
    partner.Cursor().DeleteConstraint(def->ReferencedFKName(), false, true);
    partner.Close();
  }
}

void TADLTableData::EmptyTable(TADLCursor& cursor, bool /*skipFKCheck*/) {
  // The cursor passed in only supplies the session. The table must have no cursor in its list, and
  // what is emptied here is the indexes.
  if (!FCursorList.empty()) throw EADLException(10072, msg::SCannotDeleteTableOpen, {FTableName});
  EmptyAllIndexes(CursorSessionID(cursor));
}

void TADLTableData::RenameTable(TADLCursor& cursor, std::u16string_view newTableName) {
  if (!FCursorList.empty()) throw EADLException(10150, msg::SCannotRenameTableOpen, {FTableName});
  const TADLConstraintDefs& defs = FConstraintManager->ConstraintDefs();
  if (defs.ForeignKeysExists() || defs.ForeignKeysActionsExists()) {
    // The related tables are changed while this table still has its old name. If one of them
    // fails, the exception leaves before SetTableName and this table keeps its name.
    const std::u16string oldName = FTableName;
    RenameReferencingTables(cursor, oldName, newTableName);
  }
  SetTableName(newTableName);
  IncrementTableMetaDataState(ltoRename);
}

// Works in two passes: open a partner on each related table, then change their definitions. A
// partner that cannot be opened therefore stops the rename before any definition has changed. Two
// keys to the same table share one partner, so that table is changed once.
void TADLTableData::RenameReferencingTables(TADLCursor& cursor, std::u16string_view oldName,
                                            std::u16string_view newName) {
  std::vector<TADLPartnerCursor> partners;
  // A self-reference needs no partner. The last call, on this table, gives it the new name.
  for (const TADLConstraintDefForeignKeyAction* def : ForeignKeyDefs(FConstraintManager->ConstraintDefs()))
    if (!rtl::SameText(def->ReferencedTableName(), oldName)) PartnerFor(partners, cursor, *def);
  for (TADLPartnerCursor& partner : partners)
    partner.TableData().RenameReferenceTableName(partner.Cursor(), oldName, newName);
  RenameReferenceTableName(cursor, oldName, newName);
}

// Runs in the table that holds the definitions, not in the one being renamed. When A becomes B,
// each foreign key or action here that names A names B afterwards.
void TADLTableData::RenameReferenceTableName(TADLCursor& /*cursor*/, std::u16string_view oldName,
                                             std::u16string_view newName) {
  for (TADLConstraintDefForeignKeyAction* def : ForeignKeyDefs(FConstraintManager->EditConstraintDefs())) {
    if (rtl::SameText(def->ReferencedTableName(), oldName)) def->SetReferencedTableName(newName);
    // Prefixes are stripped from all foreign keys and actions of the table, not just from those
    // that name the renamed table.
    RemoveTempForeignKeyPrefixes(*def);
  }
  IncrementTableMetaDataState(ltoRenameReferencedTableName);
}

// Each half finds the other by name, so the definition's own name and its partner's name must lose
// the prefix together. RenameReferencingTables runs this on both tables, which keeps the two
// halves matching.
void TADLTableData::RemoveTempForeignKeyPrefixes(TADLConstraintDefForeignKeyAction& constraintDef) {
  constraintDef.SetName(StripTempForeignKeyPrefix(constraintDef.Name()));
  constraintDef.SetReferencedFKName(StripTempForeignKeyPrefix(constraintDef.ReferencedFKName()));
}

// Returns a name without the prefix unchanged. "ADLFKTNP_Orders" has the nine-character prefix and
// becomes "Orders".
std::u16string TADLTableData::StripTempForeignKeyPrefix(std::u16string_view name) {
  if (name.size() < TempForeignKeyPrefix.size() ||
      !rtl::SameText(name.substr(0, TempForeignKeyPrefix.size()), TempForeignKeyPrefix))
    return std::u16string(name);
  // The name is known to start with the prefix here, so this catches the bare prefix, which would
  // leave an empty name.
  if (name.size() <= TempForeignKeyPrefix.size()) throw EADLException(11585, msg::SForeignKeyTempName, {name});
  return std::u16string(name.substr(TempForeignKeyPrefix.size()));
}

void TADLTableData::RenameField(TADLCursor& /*cursor*/, std::u16string_view fieldName,
                                std::u16string_view newFieldName) {
  // All checks come before SetName, so a refused rename changes nothing.
  TADLFieldDefs& fieldDefs = FFieldManager->EditFieldDefs();
  TADLFieldDef* field = fieldDefs.GetFieldDefByName(fieldName);
  if (field == nullptr) throw EADLException(30343, msg::SFieldNotFound, {fieldName});
  // Renaming a field to the name it already has fails here as well, since the lookup finds the
  // field itself.
  if (fieldDefs.GetFieldDefByName(newFieldName) != nullptr)
    throw EADLException(30344, msg::SFieldAlreadyExists, {fieldName, newFieldName});
  // Index columns refer to their field by name, so a renamed field would no longer be found by its
  // indexes.
  for (const TADLIndexDef* index : FIndexManager->IndexDefs())
    for (int32_t i = 0; i < index->ColumnCount(); ++i)
      if (rtl::SameText(index->GetIndexColumn(i).FieldName(), fieldName))
        throw EADLException(11489, msg::SCannotRenameIndexedField, {fieldName, FTableName, index->Name()});
  const TADLConstraintDefs& constraintDefs = FConstraintManager->ConstraintDefs();
  if (constraintDefs.ForeignKeysExists()) {
    // Foreign key columns are compared by object ID, which AddForeignKey fills in from the field,
    // and not by name.
    for (const TADLConstraintDefForeignKeyAction* def : ForeignKeyDefs(constraintDefs))
      for (const TADLConstraintColumn& column : def->Columns)
        if (column.ColumnObjectID == field->ObjectID())
          throw EADLException(11488, msg::SCannotRenameFieldInForeignKey, {fieldName, FTableName, def->Name()});
  }
  field->SetName(newFieldName);
  IncrementTableMetaDataState(ltoRenameField);
}

// ---- Indexes -------------------------------------------------------------------

void TADLTableData::AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) {
  // The caller's position is put back whether the index is built or the work fails.
  const TADLSavedPosition saved = cursor.SavePosition();
  rtl::Finally(
      [&] {
        FIndexManager->CreateIndex(cursor, indexDef);
        // Only a lasting index on a lasting table gets a constraint. DeleteIndex tests the same
        // two flags, so it looks for a constraint just where one was made.
        if (!indexDef.Temporary() && !cursor.Flags().Temporary) FConstraintManager->AddConstraintFromIndex(indexDef);
        RefreshCursorIndexDefs();
        IncrementTableMetaDataState(ltoCreateTable);
        IncrementTableState(ltoAddIndex);
      },
      [&] { cursor.RestorePosition(saved); });
}

void TADLTableData::DeleteIndex(int32_t indexID, TADLCursor& cursor) {
  const TADLIndexDef* indexDef = FIndexManager->IndexDefs().GetDefByObjectId(indexID);
  if (indexDef == nullptr) throw EADLException(11497, msg::SCannotFindIndexByID, {indexID});
  // The definition is read and its constraint removed before DropIndex, after which indexDef may
  // no longer be valid.
  if (!indexDef->Temporary() && !cursor.Flags().Temporary) FConstraintManager->DeleteConstraintForIndexID(indexID);
  // The cursors are refreshed only after the drop; earlier they would copy the definition of the
  // index that is going away.
  FIndexManager->DropIndex(CursorSessionID(cursor), indexID);
  RefreshCursorIndexDefs();
  IncrementTableMetaDataState(ltoCreateTable);
  IncrementTableState(ltoDeleteIndex);
}

// ---- Foreign keys --------------------------------------------------------------

TADLConstraintDefForeignKeyAction* TADLTableData::AddForeignKeyAction(TADLCursor& /*cursor*/,
                                                                      const TADLConstraintDefForeignKey& constraintDef,
                                                                      std::u16string_view referencedTableName,
                                                                      int32_t referencedTableObjectID) {
  // Runs in the referenced table, with the referencing table's name as referencedTableName. The
  // constraint manager keeps the action; callers copy its name and object ID into the foreign key,
  // which links the two halves.
  TADLConstraintDefForeignKeyAction* action =
      FConstraintManager->AddForeignKeyAction(constraintDef, referencedTableName, referencedTableObjectID);
  if (action == nullptr) throw EADLException(11875, msg::SNilPointer);
  IncrementTableMetaDataState(ltoAddForeignKey);
  return action;
}

// Works on a local copy of the key: column IDs are filled in, the definition and then the existing
// records are checked, and only then is the action made in the referenced table and the key added
// here. A failed check thus leaves the definitions of both tables as they were. A self-reference
// uses this table and its cursor for both sides.
void TADLTableData::AddForeignKey(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) {
  const bool selfReferencing = rtl::SameText(constraintDef.ReferencedTableName(), FTableName);
  TADLPartnerCursor partner;
  if (!selfReferencing) partner = TADLPartnerCursor::Open(cursor, constraintDef, true, false);
  TADLCursor& referencedCursor = selfReferencing ? cursor : partner.Cursor();
  TADLTableData& referenced = selfReferencing ? *this : partner.TableData();
  TADLConstraintDefs& defs = FConstraintManager->EditConstraintDefs();
  if (defs.GetDefByName(constraintDef.Name()) != nullptr)
    throw EADLException(11588, msg::SForeignKeyNameTaken, {constraintDef.Name(), FTableName});
  TADLConstraintDefForeignKey key;
  key.Assign(constraintDef);
  // The caller's definition may carry only column names. They are resolved to object IDs in the
  // copy, because RenameField later recognises the columns of a key by ID.
  for (TADLConstraintColumn& column : key.Columns) {
    const TADLFieldDef* field = FFieldManager->FieldDefs().GetFieldDefByName(column.ColumnName);
    if (field == nullptr)
      throw EADLException(11587, msg::SForeignKeyColumnMissing, {key.Name(), column.ColumnName, FTableName});
    column.ColumnObjectID = field->ObjectID();
  }
  // The definition goes first: testing records makes sense only once the columns are known to pair
  // up with the primary key.
  CheckForeignKeyDefinition(key, referencedCursor, selfReferencing);
  CheckForeignKeyOnExistingRecords(cursor, referencedCursor, key);
  // The key needs its ID before the action is made, since the action is built from the key.
  key.SetObjectID(NewObjectId());
  const TADLConstraintDefForeignKeyAction* action =
      referenced.AddForeignKeyAction(referencedCursor, key, FTableName, -1);
  // The name and ID of the action are known only once the referenced table has made it, so the
  // link back is filled in before the key is stored.
  key.SetReferencedFKName(action->Name());
  key.SetReferencedFKObjectID(action->ObjectID());
  defs.AddFK()->Assign(key);
  FConstraintManager->SetEmpty(false);
  IncrementTableMetaDataState(ltoAddForeignKey);
}

// The key's columns pair with those of the referenced table's primary key by position, not by
// name. A primary key of two columns needs a foreign key of exactly two; one column fails with
// 11443.
void TADLTableData::CheckForeignKeyDefinition(const TADLConstraintDefForeignKey& constraintDef,
                                              TADLCursor& referencedCursor, bool selfReferencing) {
  const TADLIndexDefs* indexDefs = selfReferencing ? &FIndexManager->IndexDefs() : referencedCursor.GetIndexDefs();
  // A referenced cursor without index definitions is treated like a table without a primary key
  // and ends in 11442.
  const TADLIndexDef* primary = indexDefs != nullptr ? indexDefs->FindPrimaryIndex() : nullptr;
  const std::u16string& referencedName = constraintDef.ReferencedTableName();
  if (primary == nullptr)
    throw EADLException(11442, msg::SForeignKeyReferencedNoPrimaryKey, {constraintDef.Name(), FTableName, referencedName});
  if (primary->ColumnCount() != static_cast<int32_t>(constraintDef.Columns.size()))
    throw EADLException(11443, msg::SForeignKeyReferencedKeySize, {constraintDef.Name(), FTableName, referencedName});
  const TADLFieldDefs& fields = FFieldManager->FieldDefs();
  const TADLFieldDefs& referencedFields = selfReferencing ? fields : *referencedCursor.FieldDefs();
  for (int32_t i = 0; i < primary->ColumnCount(); ++i) {
    const std::u16string& columnName = constraintDef.Columns[static_cast<std::size_t>(i)].ColumnName;
    const std::u16string& keyName = primary->GetIndexColumn(i).FieldName();
    const TADLFieldDef* field = fields.GetFieldDefByName(columnName);
    if (field == nullptr)
      throw EADLException(11444, msg::SForeignKeyFieldMissing, {constraintDef.Name(), FTableName, columnName});
    const TADLFieldDef* keyField = referencedFields.GetFieldDefByName(keyName);
    if (keyField == nullptr)
      throw EADLException(11445, msg::SForeignKeyPrimaryFieldMissing,
                          {constraintDef.Name(), FTableName, keyName, referencedName});
    // The base types need not be equal, only compatible, but both fields must be scalar.
    if (GetCompatibleBaseFieldType(field->BaseFieldType(), keyField->BaseFieldType()) == bftUnknown ||
        !IsScalarAdvancedFieldType(field->AdvancedFieldType()) ||
        !IsScalarAdvancedFieldType(keyField->AdvancedFieldType()))
      throw EADLException(11446, msg::SForeignKeyTypesMismatch,
                          {constraintDef.Name(), FTableName, columnName, keyName, referencedName});
  }
}

// Walks the whole table and stops at the first record that violates the key. The walk reads into a
// buffer of its own, so the caller's current record is not overwritten.
void TADLTableData::CheckForeignKeyOnExistingRecords(TADLCursor& cursor, TADLCursor& referencedCursor,
                                                     const TADLConstraintDefForeignKey& constraintDef) {
  uint8_t* const former = cursor.CurrentRecordBuffer();
  const TADLSavedPosition saved = cursor.SavePosition();
  uint8_t* buffer = cursor.AllocateRecordBuffer();
  rtl::Finally(
      [&] {
        cursor.SetCurrentRecordBuffer(buffer);
        cursor.InternalFirst();
        while (cursor.GetRecordBuffer(grmNext) == grrOK)
          if (IsCurrentRecordForeignKeyViolated(cursor, referencedCursor, constraintDef))
            throw EADLException(11586, msg::SForeignKeyViolated, {constraintDef.Name(), FTableName});
      },
      [&] {
        // The order matters: the cursor gets its former buffer back before the temporary one is
        // freed, so it never points at freed memory. The position is restored last, with the
        // caller's buffer in place.
        cursor.SetCurrentRecordBuffer(former);
        cursor.FreeRecordBuffer(buffer);
        cursor.RestorePosition(saved);
      });
}

// Makes the key actions for the foreign keys this table already has in its definitions. First all
// actions are added in memory, and a failure there takes them all back. Only when every key has
// its action are the partner tables saved. If Orders refers to Customers and Products, a failure
// on Products also removes the action from Customers.
void TADLTableData::CreateForeignKeyActions(TADLCursor& cursor) {
  struct TAddedAction {
    TADLTableData* Table;
    std::u16string Name;
  };
  std::vector<TADLPartnerCursor> partners;
  // Each action is noted by table and name, not by its number, because deleting one definition can
  // shift the numbers of others.
  std::vector<TAddedAction> added;
  try {
    for (TADLConstraintDef* def : FConstraintManager->EditConstraintDefs()) {
      if (def->ConstraintType() != ctFK) continue;
      auto& key = static_cast<TADLConstraintDefForeignKey&>(*def);
      const bool selfReferencing = rtl::SameText(key.ReferencedTableName(), FTableName);
      TADLPartnerCursor* partner = selfReferencing ? nullptr : &PartnerFor(partners, cursor, key);
      TADLCursor& partnerCursor = selfReferencing ? cursor : partner->Cursor();
      TADLTableData& partnerTable = selfReferencing ? *this : partner->TableData();
      CheckForeignKeyDefinition(key, partnerCursor, selfReferencing);
      const TADLConstraintDefForeignKeyAction* action =
          partnerTable.AddForeignKeyAction(partnerCursor, key, FTableName, -1);
      added.push_back({&partnerTable, action->Name()});
      key.SetReferencedFKName(action->Name());
      key.SetReferencedFKObjectID(action->ObjectID());
    }
  } catch (...) {
    // The actions already made would refer to a table that is never
    // created: they go again before the failure passes on.
    for (const TAddedAction& action : added) {
      TADLConstraintDefs& defs = action.Table->FConstraintManager->EditConstraintDefs();
      const int32_t index = defs.GetDefNumberByName(action.Name);
      if (index >= 0) defs.Delete(index);
    }
    throw;
  }
  // A self-reference has no partner here; its action is among this table's own definitions. Each
  // partner is handled on its own, so a failure in one does not keep the next from being saved.
  for (TADLPartnerCursor& partner : partners) {
    try {
      TADLTableData& table = partner.TableData();
      table.SaveMetaData(CursorSessionID(partner.Cursor()));
      // The state must be raised before ApplyChanges, which is passed the state numbers as they
      // stand after the increase.
      table.IncrementTableMetaDataState(ltoAddForeignKey);
      table.ApplyChanges(table.FTableState.TableState, dbstTableMetaData, table.FTableState.TableMetaDataState);
    } catch (const rtl::Exception&) {
      // The action stays in memory; the partner table stores it with its
      // next change of definitions.
    }
  }
}

void TADLTableData::DeleteConstraint(TADLCursor& cursor, std::u16string_view name, bool cascade,
                                     bool fkPartialDelete) {
  // A primary key is removed through its index, together with the foreign keys that depend on it.
  // A foreign key or action takes its other half along unless fkPartialDelete is set. Other
  // constraints are just deleted by number.
  TADLConstraintDefs& defs = FConstraintManager->EditConstraintDefs();
  const TADLConstraintDef* def = defs.GetDefByName(name);
  if (def == nullptr) throw EADLException(11482, msg::SConstraintDoesNotExist, {name, FTableName});
  if (def->ConstraintType() == ctPK) {
    if (!cascade && defs.ForeignKeysActionsExists())
      throw EADLException(11483, msg::SCannotDeletePrimaryKeyReferenced, {name, FTableName});
    // The index ID and the action names are copied first, because the deletes below change the
    // list they come from.
    const int32_t indexID = static_cast<const TADLConstraintDefUnique*>(def)->IndexObjectID();
    std::vector<std::u16string> actions;
    for (const TADLConstraintDef* other : defs)
      if (other->ConstraintType() == ctFKAction) actions.push_back(other->Name());
    // A full delete, not a partial one, so the foreign key in each referencing table goes together
    // with its action.
    for (const std::u16string& action : actions) DeleteConstraint(cursor, action, true, false);
    // DeleteIndex removes the constraint that belongs to the index and raises the table states, so
    // this path returns without deleting by name.
    DeleteIndex(indexID, cursor);
    return;
  }
  if (IsForeignKeyKind(*def) && !fkPartialDelete) {
    const auto& key = static_cast<const TADLConstraintDefForeignKeyAction&>(*def);
    const std::u16string partnerName = key.ReferencedFKName();
    // A self-reference has both halves in this list, so the other one is deleted directly and no
    // partner is opened.
    if (GetNameHashW(key.ReferencedTableName(), true) == FTableNameCRC) {
      const int32_t index = defs.GetDefNumberByName(partnerName);
      if (index < 0) throw EADLException(12364, msg::SConstraintDoesNotExist, {partnerName, FTableName});
      defs.Delete(index);
    } else {
      TADLPartnerCursor partner = TADLPartnerCursor::Open(cursor, key, true, false);
      // The partial flag keeps the related table from calling back here for the half being
      // deleted. It goes first, so if it fails, the definition in this table is still there.
      partner.Cursor().DeleteConstraint(partnerName, false, true);
      partner.Close();
    }
  }
  // The number is looked up only now, because deleting the other half of a self-reference can
  // shift it. With the halves at 2 and 5, deleting 2 moves this one to 4.
  const int32_t index = defs.GetDefNumberByName(name);
  if (index < 0) throw EADLException(12172, msg::SConstraintDoesNotExist, {name, FTableName});
  defs.Delete(index);
  IncrementTableMetaDataState(ltoDeleteConstraint);
}

}  // namespace adl
