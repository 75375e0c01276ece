// TADLTable: definition changes. Each operation works through a cursor of
// its own (the table-operation cursor) that lives for the call, while the
// database is held under flag 3 (the index operations: flag 5); flags and
// Exclusive come back on every path. The rebuild behind RestructureTable
// and RepairTable is in table_rebuild.cpp.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/table/table.h"
#include "engine/dataset/table/table_operations.h"
#include "engine/dataset/table/table_operation_messages.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/field/field.h"
#include "rtl/text/format.h"

namespace adl {

// ---- Shared by the operations ----------------------------------------------

void TADLTableOperations::WithDBFlag(TADLTable& table, int32_t flag, const std::function<void()>& work) {
  // The flag is raised outside the guarded part, so a failure to raise it does not lower it. Once
  // raised, it is lowered whether work returns or throws, and the exception goes on to the caller.
  table.SetDBFlag(flag, true);
  rtl::Finally(work, [&] { table.SetDBFlag(flag, false); });
}

// A table without a database component passes, since there is nothing to ask.
void TADLTableOperations::CheckWritable(const TADLTable& table) {
  if (table.Database() != nullptr && table.Database()->ReadOnly()) rtl::DatabaseError(tblmsg::SDatabaseReadOnly);
}

// The database must already be held when this is called, because its Handle is read for the
// session. The cursor comes back configured but not opened. The caller's code stands for the one
// case where CreateTableCursor returns nullptr instead of throwing.
std::unique_ptr<TADLCursor> TADLTableOperations::OperationCursor(TADLTable& table, bool openView, int32_t code) {
  std::unique_ptr<TADLCursor> cursor = table.CreateTableCursor(openView);
  if (cursor == nullptr) throw EADLException(code, msg::SCannotCreateCursor);
  cursor->SetSession(table.Database()->Handle());
  cursor->SetTableName(table.TableName());
  TADLCursorFlags& flags = cursor->Flags();
  flags.Temporary = table.Temporary();
  flags.InMemory = table.InMemory();
  flags.ReadOnly = false;
  // Set on the cursor alone: the table's own Exclusive property stays as the user left it.
  flags.Exclusive = true;
  return cursor;
}

// For work that needs only the database and no cursor. The close is paired with a successful open,
// so a nullptr throws before there is anything to close.
void TADLTableOperations::WithOpenedDatabase(TADLTable& table, int32_t code,
                                             const std::function<void(TADLDatabase&)>& work) {
  TADLDatabase* database = table.OpenDatabase();
  if (database == nullptr) throw EADLException(code, msg::SNilPointer);
  rtl::Finally([&] { work(*database); }, [&] { table.CloseDatabase(database); });
}

// Only data fields whose name has no definition yet are added, at the end. Existing definitions
// keep their place and content, and a second call adds nothing.
void TADLTableOperations::AddPersistentFieldDefs(TADLTable& table) {
  rtl::TFieldDefs& fieldDefs = *table.FieldDefs();
  for (const auto& owned : *table.Fields()) {
    const rtl::TField& field = *owned;
    if (field.FieldKind() != rtl::fkData || ContainsFieldDef(fieldDefs, field.FieldName())) continue;
    fieldDefs.Add(field.FieldName(), field.DataType(), field.Size(), field.Required());
  }
}

// The call of a closed table that needs a table-operation cursor: flag 3,
// the read-only check when asked, the cursor, the work.
void TADLTableOperations::RunOnCursor(TADLTable& table, bool checkWritable, bool openView, int32_t code,
                                      const std::function<void(TADLCursor&)>& work) {
  WithDBFlag(table, 3, [&] {
    if (checkWritable) CheckWritable(table);
    // The cursor is local to the guarded work, so it is destroyed before WithDBFlag lowers the
    // flag, also when work throws. It must not outlive the hold on the database.
    std::unique_ptr<TADLCursor> cursor = OperationCursor(table, openView, code);
    work(*cursor);
  });
}

// ---- Creating, deleting, emptying, renaming --------------------------------

void TADLTable::CreateTable() {
  CheckInactive();
  CheckTableName();
  TADLTableOperations::RunOnCursor(*this, true, true, 10919, [&](TADLCursor& cursor) { CreateTableOn(cursor, false); });
}

void TADLTable::CreateTableOn(TADLCursor& cursor, bool opensNext) {
  cursor.Flags().CreateTableStarted = true;
  cursor.SetComment(FComment);
  cursor.Flags().MemoryTableAllocBy = FMemoryTableAllocBy;
  // Comes before the conversions below, so that persistent fields reach the advanced definitions
  // when those are built from FieldDefs.
  TADLTableOperations::AddPersistentFieldDefs(*this);
  // The advanced definitions win where both are given.
  if (AdvFieldDefs().Count() == 0) FieldDefsToAdvFieldDefs(*FieldDefs(), EditAdvFieldDefs());
  else if (!opensNext) AdvFieldDefsToFieldDefs(AdvFieldDefs(), *FieldDefs());
  // IndexDefs replace the advanced index definitions rather than add to them: with two IndexDefs
  // and three advanced ones, the three are dropped. With no IndexDefs the advanced ones stay. This
  // follows the field conversion because it reads both field lists, and precedes the engine
  // conversion, which reads the index list.
  if (IndexDefs().Count() > 0) {
    EditAdvIndexDefs().Clear();
    IndexDefsToEngineIndexDefs(IndexDefs(), EditAdvIndexDefs(), *FieldDefs(), AdvFieldDefs());
  }
  TADLFieldDefs& fieldDefs = EditEngineFieldDefs();
  TADLConstraintDefs& constraintDefs = EditEngineConstraintDefs();
  // Both lists are the dataset's and may still hold an earlier call's definitions. Constraints
  // come from two sources, the fields and then the foreign keys, so the clearing has to precede
  // both.
  fieldDefs.Clear();
  constraintDefs.Clear();
  AdvFieldDefsToEngineDefs(AdvFieldDefs(), fieldDefs, AdvIndexDefs(), Temporary(), constraintDefs);
  ForeignKeyDefsToConstraintDefs(ForeignKeyDefs(), constraintDefs);
  cursor.CreateTable(&fieldDefs, &EditAdvIndexDefs(), &constraintDefs);
  // The engine names a temporary table itself.
  if (cursor.Flags().Temporary) SetTableName(cursor.TableName());
}

void TADLTable::CreateAndOpenTemporaryTable() {
  CheckInactive();
  ADL_ASSERT(Temporary());
  // The open's own hold of the database, taken first: the open keeps it.
  SetDBFlag(0, true);
  try {
    TADLTableOperations::CheckWritable(*this);
    std::unique_ptr<TADLCursor> cursor = TADLTableOperations::OperationCursor(*this, true, 10919);
    // Also sets TableName to the generated name, which must be in place before Open.
    CreateTableOn(*cursor, true);
    // Handed over only after the creation succeeded. If CreateTableOn throws, the local cursor is
    // destroyed during unwinding and FCreatedCursor stays empty.
    FCreatedCursor = std::move(cursor);
    Open();
  } catch (...) {
    // Dropped before the database is let go, and so that a later open cannot pick up a cursor left
    // from this attempt.
    FCreatedCursor.reset();
    // An exception can arrive when the table is already open, as from a handler run after the
    // open. The hold then belongs to the open table and must stay.
    if (!Active()) SetDBFlag(0, false);
    throw;
  }
}

void TADLTable::DeleteTable(bool cascade) {
  CheckInactive();
  CheckTableName();
  // openView is false here, as for emptying and renaming: a view of this name is not opened as its
  // query's result.
  TADLTableOperations::RunOnCursor(*this, true, false, 10920, [&](TADLCursor& cursor) { cursor.DeleteTable(cascade); });
}

void TADLTable::EmptyTable() {
  CheckInactive();
  TADLTableOperations::RunOnCursor(*this, true, false, 10921, [&](TADLCursor& cursor) { cursor.EmptyTable(); });
}

void TADLTable::RenameTable(std::u16string_view newTableName) {
  CheckInactive();
  // Refuses before the database is held. RunOnCursor checks again under flag 3, which covers a
  // table whose Database() is still null here.
  TADLTableOperations::CheckWritable(*this);
  TADLTableOperations::RunOnCursor(*this, true, false, 10922,
                                   [&](TADLCursor& cursor) { cursor.RenameTable(newTableName); });
  // Reached only when the engine has renamed the table, so after a failure TableName still names
  // the existing one.
  SetTableName(newTableName);
}

void TADLTable::RenameField(std::u16string_view fieldName, std::u16string_view newFieldName) {
  CheckInactive();
  TADLTableOperations::RunOnCursor(*this, true, true, 10959,
                                   [&](TADLCursor& cursor) { cursor.RenameField(fieldName, newFieldName); });
}

// ---- Constraints -------------------------------------------------------------

void TADLTableOperations::CheckExists(TADLTable& table) {
  if (!table.Exists()) rtl::DatabaseErrorFmt(msg::STableDoesNotExist, {table.TableName()}, &table);
}

void TADLTable::AddForeignKey(const TADLForeignKeyDef& foreignKeyDef) {
  CheckInactive();
  TADLTableOperations::WithDBFlag(*this, 3, [&] {
    TADLTableOperations::CheckWritable(*this);
    TADLTableOperations::CheckExists(*this);
    std::unique_ptr<TADLCursor> cursor = TADLTableOperations::OperationCursor(*this, true, 11580);
    TADLConstraintDefForeignKey constraintDef;
    ForeignKeyDefToConstraintDef(foreignKeyDef, constraintDef);
    // No component definitions are passed, so edits made to them on the closed table play no part
    // in this open.
    cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    cursor->InternalInitFieldDefs();
    cursor->AddForeignKey(constraintDef);
  });
}

void TADLTable::DeleteConstraint(std::u16string_view name, bool cascade) {
  CheckInactive();
  TADLTableOperations::WithDBFlag(*this, 3, [&] {
    TADLTableOperations::CheckWritable(*this);
    TADLTableOperations::CheckExists(*this);
    std::unique_ptr<TADLCursor> cursor = TADLTableOperations::OperationCursor(*this, true, 11579);
    cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    cursor->DeleteConstraint(name, cascade, false);
  });
}

// ---- Indexes -------------------------------------------------------------------

// An index operation runs on the open cursor, which must be exclusive for a
// table shared by sessions, or on the closed table opened exclusively for
// the call. The index definitions are read again afterwards.
void TADLTableOperations::RunIndexOperation(TADLTable& table, int32_t code,
                                            const std::function<void(TADLCursor&)>& work) {
  // Brings the field definitions up to date before the work, since AddIndex builds its engine
  // definition from them.
  table.FieldDefs()->Update();
  const bool exclusive = table.Exclusive();
  WithDBFlag(table, 5, [&] {
    TADLTableOperations::CheckWritable(table);
    if (table.Active()) {
      // A pending edit is settled first, and the dataset is told that its cursor may move, because
      // work uses the very cursor the dataset reads through.
      table.CheckBrowseMode();
      table.CursorPosChanged();
      TADLCursor& cursor = *table.Handle();
      // A table opened without Exclusive is refused before work starts, unless it is in memory or
      // temporary. This is the only use of code: errors from the cursor itself keep their own
      // numbers.
      if (!table.InMemory() && !table.Temporary() && !cursor.Flags().Exclusive)
        throw EADLException(code, msg::STableNotExclusive, {table.TableName()});
      work(cursor);
      // Leaves only the lambda: flag 5 is still lowered and the index definitions are still marked
      // below.
      return;
    }
    rtl::Finally(
        [&] {
          // OpenTableCursor works from the component's settings, so the property itself is changed
          // for the call. A table with Exclusive false goes to true and back to false, after the
          // cursor is gone; one already true ends true.
          table.SetExclusive(true);
          std::unique_ptr<TADLCursor> cursor = table.OpenTableCursor();
          work(*cursor);
        },
        [&] { table.SetExclusive(exclusive); });
  });
  // Only marks the definitions out of date; the next use reads them. An operation that throws does
  // not get here.
  table.IndexDefs().SetUpdated(false);
}

void TADLTable::AddIndex(std::u16string_view name, std::u16string_view fields, rtl::TIndexOptions options,
                         std::u16string_view descFields, std::u16string_view caseInsFields) {
  TADLTableOperations::RunIndexOperation(*this, 11617, [&](TADLCursor& cursor) {
    // Both checks run inside the operation, after the writable and exclusive checks, so on a
    // shared open table 11617 comes before 20046 or 20047.
    if (name.empty()) throw EADLException(20046, tblmsg::SInvalidIndexName, {std::u16string()});
    if (fields.empty()) throw EADLException(20047, tblmsg::SCannotFindIndexField, {std::u16string()});
    TADLIndexDef indexDef;
    BuildEngineIndexDef(indexDef, name, fields, options, descFields, caseInsFields, *FieldDefs(), AdvFieldDefs());
    cursor.AddIndex(indexDef);
  });
}

// The name goes to the cursor unchecked, even when empty; unlike AddIndex, there is no test here.
void TADLTable::DeleteIndex(std::u16string_view name) {
  TADLTableOperations::RunIndexOperation(*this, 11618, [&](TADLCursor& cursor) { cursor.DeleteIndex(name); });
}

void TADLTable::DeleteAllIndexes() {
  TADLTableOperations::RunIndexOperation(*this, 11619, [&](TADLCursor& cursor) { cursor.DeleteAllIndexes(); });
}

}  // namespace adl
