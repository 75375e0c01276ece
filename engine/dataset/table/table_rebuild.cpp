// TADLTable: the rebuild behind RestructureTable and RepairTable, and the
// cursor's own repair.
//
// The rebuild creates a new table under a unique "TEMP_TABLE_" name (in
// another database: under the table's own name), copies the records across
// by field name and then swaps the two: the keys of other tables that
// reference the table are added again against the new table under
// "ADLFKTNP_" names, the old keys are taken off, the original is renamed
// aside, the new table takes the name (the engine points those keys at it
// and drops the prefix) and only then the original goes, with the views
// that read the table. A failure before the original goes puts the names
// and keys back and drops the new table, so the data is never left under a
// temporary name only. A repair keeps what it could copy: the original
// then stays, renamed to GenerateUniqueName(name + "_DAMAGED_").
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/session/session.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/table/record_copy.h"
#include "engine/dataset/table/table.h"
#include "engine/dataset/table/table_operation_messages.h"
#include "engine/dataset/table/table_operations.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

constexpr std::u16string_view TempTablePrefix = u"TEMP_TABLE_";
constexpr std::u16string_view TempForeignKeyPrefix = u"ADLFKTNP_";

// The message of the failure in flight; call inside a handler.
std::u16string CurrentErrorText() {
  try {
    throw;
  } catch (const rtl::Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return rtl::Utf8ToWide(e.what());
  } catch (...) {
    return std::u16string(tblmsg::SUnknownError);
  }
}

void CloseQuietly(TADLTable& table) {
  try {
    if (table.Active()) table.Close();
  } catch (const rtl::Exception&) {
  }
}

// A key of another table that references the rebuilt one.
struct TReferencingKey {
  std::u16string TableName;
  TADLForeignKeyDef Def;
};

class TTableRebuild {
public:
  TTableRebuild(TADLTable& table, bool repair, std::string& log, TADLDatabase* newDatabase, TADLForeignKeyDefs* fkDefs)
      : FTable(table), FRepair(repair), FLog(log), FSavedLog(log), FNewDatabase(newDatabase), FFKDefs(fkDefs),
        FName(table.TableName()) {}

  bool Run();

private:
  void Steps();
  bool IsView();
  void Append(std::u16string_view message, std::initializer_list<rtl::FormatArg> args) {
    FLog += rtl::WideToAnsi(rtl::Format(message, args));
  }
  // A message that ends with the failure in flight; with the new table's
  // name as third argument when withNewName.
  void LogFailure(std::u16string_view message, bool withNewName = false);
  // A table component of the same database and kind as the rebuilt one.
  std::unique_ptr<TADLTable> Sibling(std::u16string_view tableName, TADLDatabase* database = nullptr) const;
  std::u16string UniqueTableName(std::u16string_view prefix) const;
  // "TEMP_TABLE_" + the table's name + "_": the new table's and the
  // original's while it is put aside.
  std::u16string TemporaryPrefix() const { return std::u16string(TempTablePrefix) + FName + u"_"; }
  void BuildStructure();
  // The keys of other tables referencing this one, as the engine's key
  // actions of the table name them (11581 for one its table lacks).
  std::vector<TReferencingKey> ReferencingKeys();
  void AddKeys(const std::vector<TReferencingKey>& keys, size_t count, bool toNewTable);
  // Puts the new table in the original's place; false when that failed and
  // everything was put back.
  bool Swap(bool lost);
  void DropNewTable();
  void DropViewsReadingTable();

  TADLTable& FTable;
  bool FRepair;
  std::string& FLog;
  const std::string FSavedLog;
  TADLDatabase* FNewDatabase;
  TADLForeignKeyDefs* FFKDefs;
  const std::u16string FName;
  std::u16string FOperation;
  std::unique_ptr<TADLTable> FNewTable;
  std::vector<TReferencingKey> FKeys;
};

bool TTableRebuild::Run() {
  FTable.CheckInactive();
  FOperation = FRepair ? u"repair" : u"restructure";
  const bool exclusive = FTable.Exclusive();
  FTable.SetExclusive(true);
  FTable.SetRepair(FRepair);
  rtl::Finally([&] { Steps(); },
               [&] {
                 FTable.SetRepair(false);
                 if (FNewTable != nullptr) CloseQuietly(*FNewTable);
                 FNewTable.reset();
                 CloseQuietly(FTable);
                 FTable.SetExclusive(exclusive);
               });
  return FLog == FSavedLog;
}

void TTableRebuild::LogFailure(std::u16string_view message, bool withNewName) {
  const std::u16string error = CurrentErrorText();
  if (withNewName) Append(message, {FOperation, FName, FNewTable->TableName(), error});
  else Append(message, {FOperation, FName, error});
}

std::unique_ptr<TADLTable> TTableRebuild::Sibling(std::u16string_view tableName, TADLDatabase* database) const {
  auto table = std::make_unique<TADLTable>(nullptr);
  table->SetInMemory(FTable.InMemory());
  if (FTable.Temporary()) table->SetTemporary(true);
  table->SetDatabaseName(database != nullptr ? database->DatabaseName() : FTable.DatabaseName());
  table->SetSessionName(FTable.SessionName());
  table->SetTableName(tableName);
  return table;
}

std::u16string TTableRebuild::UniqueTableName(std::u16string_view prefix) const {
  std::unique_ptr<TADLTable> probe = Sibling(u"");
  do probe->SetTableName(rtl::AnsiToWide(GenerateUniqueName(rtl::WideToAnsi(prefix))));
  while (probe->Exists());
  return probe->TableName();
}

bool TTableRebuild::IsView() {
  bool view = false;
  TADLTableOperations::WithDBFlag(FTable, 3, [&] {
    if (TADLBaseSession* session = FTable.GetBaseSession()) view = session->FindView(FName) != nullptr;
  });
  return view;
}

void TTableRebuild::BuildStructure() {
  TADLTable& target = *FNewTable;
  TADLForeignKeyDefs& foreignKeys = target.EditForeignKeyDefs();
  if (FRepair) {
    FTable.Open();
    target.EditAdvFieldDefs().Assign(FTable.AdvFieldDefs());
    TADLDataSet::IndexDefsAssign(FTable.IndexDefs(), target.IndexDefs());
    foreignKeys.Assign(FTable.ForeignKeyDefs());
    FTable.Close();
    if (FNewDatabase != nullptr) {
      // The keys go to the caller, who adds them once every table is there.
      if (FFKDefs != nullptr) FFKDefs->Assign(foreignKeys);
      foreignKeys.Clear();
    }
  } else {
    target.EditAdvFieldDefs().Assign(FTable.RestructureFieldDefs());
    TADLDataSet::IndexDefsAssign(FTable.RestructureIndexDefs(), target.IndexDefs());
    foreignKeys.Assign(FTable.RestructureForeignKeyDefs());
  }
  RedirectForeignKeyReferences(FName, target.TableName(), foreignKeys);
}

void TTableRebuild::DropNewTable() {
  CloseQuietly(*FNewTable);
  try {
    FNewTable->DeleteTable(true);
  } catch (const rtl::Exception&) {
  }
}

std::vector<TReferencingKey> TTableRebuild::ReferencingKeys() {
  std::vector<TReferencingKey> keys;
  for (const TADLConstraintDef* def : FTable.EngineConstraintDefs()) {
    if (def->ConstraintType() != ctFKAction) continue;
    const auto& action = static_cast<const TADLConstraintDefForeignKeyAction&>(*def);
    // A key of the table on itself was rebuilt with the table.
    if (rtl::SameText(action.ReferencedTableName(), FName)) continue;
    std::unique_ptr<TADLTable> other = Sibling(action.ReferencedTableName());
    other->SetExclusive(true);
    other->Open();
    const TADLForeignKeyDef* found = other->ForeignKeyDefs().Find(action.ReferencedFKName());
    if (found == nullptr) throw EADLException(11581, tblmsg::SCannotFindForeignKey, {action.ReferencedFKName()});
    TReferencingKey key{action.ReferencedTableName(), {}};
    key.Def.Name = found->Name;
    key.Def.Columns = found->Columns;
    key.Def.ReferencedTableName = FName;
    key.Def.MatchType = static_cast<TADLForeignKeyMatchType>(action.MatchType());
    key.Def.DeleteAction = static_cast<TADLForeignKeyAction>(action.DeleteAction());
    key.Def.UpdateAction = static_cast<TADLForeignKeyAction>(action.UpdateAction());
    other->Close();
    keys.push_back(std::move(key));
  }
  return keys;
}

// The first count keys: toNewTable under the prefixed name against the new
// table, else as they were.
void TTableRebuild::AddKeys(const std::vector<TReferencingKey>& keys, size_t count, bool toNewTable) {
  for (size_t i = 0; i < count; ++i) {
    TADLForeignKeyDef def = keys[i].Def;
    if (toNewTable) {
      def.Name = std::u16string(TempForeignKeyPrefix) + def.Name;
      def.ReferencedTableName = FNewTable->TableName();
    }
    Sibling(keys[i].TableName)->AddForeignKey(def);
  }
}

void TTableRebuild::DropViewsReadingTable() {
  TADLTableOperations::WithDBFlag(FTable, 3, [&] {
    TADLBaseSession* session = FTable.GetBaseSession();
    if (session == nullptr) return;
    TADLWideStringList names;
    session->GetTablesList(names);
    const uint32_t hash = GetNameHashW(FName, true);
    for (int32_t i = 0; i < names.Count(); ++i) {
      const std::u16string name = names.Strings(i);
      std::unique_ptr<TADLViewDef> view = session->FindView(name);
      if (view != nullptr && view->FindChild(hash)) session->DropView(name, true);
    }
  });
}

bool TTableRebuild::Swap(bool lost) {
  // Any failure here first drops the new table (and with it the prefixed
  // keys), then puts back what was taken.
  size_t keysRemoved = 0;
  std::unique_ptr<TADLTable> original = Sibling(FName);
  const auto putBack = [&](bool renamedAside) {
    // The prefixed keys go first: the new table may not be droppable.
    for (const TReferencingKey& key : FKeys) {
      try {
        Sibling(key.TableName)->DeleteConstraint(std::u16string(TempForeignKeyPrefix) + key.Def.Name, false);
      } catch (const rtl::Exception&) {
      }
    }
    if (renamedAside) {
      try {
        original->RenameTable(FName);
      } catch (const rtl::Exception&) {
      }
    }
    DropNewTable();
    try {
      AddKeys(FKeys, keysRemoved, false);
    } catch (const rtl::Exception&) {
    }
  };
  try {
    for (; keysRemoved < FKeys.size(); ++keysRemoved)
      Sibling(FKeys[keysRemoved].TableName)->DeleteConstraint(FKeys[keysRemoved].Def.Name, false);
    original->RenameTable(UniqueTableName(lost ? FName + u"_DAMAGED_" : TemporaryPrefix()));
  } catch (...) {
    LogFailure(tblmsg::SRebuildDelete);
    putBack(original->TableName() != FName);
    return false;
  }
  try {
    FNewTable->RenameTable(FName);
  } catch (...) {
    LogFailure(tblmsg::SRebuildRename, true);
    putBack(true);
    return false;
  }
  if (lost) {
    Append(tblmsg::SRebuildDamagedKept, {FOperation, FName, original->TableName()});
    return true;
  }
  try {
    original->DeleteTable(true);
    DropViewsReadingTable();
  } catch (...) {
    LogFailure(tblmsg::SRebuildDelete);
  }
  return true;
}

void TTableRebuild::Steps() {
  if (IsView()) {
    Append(tblmsg::SRebuildView, {FOperation, FName, FName});
    return;
  }
  FNewTable = Sibling(u"", FNewDatabase);
  FNewTable->SetTableName(FNewDatabase != nullptr ? FName : UniqueTableName(TemporaryPrefix()));
  FNewTable->SetComment(FTable.Comment());
  FNewTable->FieldDefs()->Clear();
  FNewTable->EditAdvIndexDefs().Clear();
  try {
    BuildStructure();
  } catch (...) {
    LogFailure(tblmsg::SRebuildStructure);
    return;
  }
  try {
    FNewTable->CreateTable();
  } catch (...) {
    LogFailure(tblmsg::SRebuildCreate, true);
    return;
  }
  try {
    FNewTable->Open();
  } catch (...) {
    LogFailure(tblmsg::SRebuildOpenNew, true);
    DropNewTable();
    return;
  }
  try {
    FTable.Open();
  } catch (...) {
    LogFailure(tblmsg::SRebuildOpenSource);
    CloseQuietly(FTable);
    DropNewTable();
    return;
  }
  std::u16string copyLog;
  try {
    CopyDataSetRecords(FTable, *FNewTable, true, FRepair ? tbopRepair : tbopRestructure, true, nullptr, copyLog);
  } catch (...) {
    LogFailure(tblmsg::SRebuildCopy);
    CloseQuietly(FTable);
    DropNewTable();
    return;
  }
  if (!copyLog.empty()) Append(tblmsg::SRebuildCopyLog, {FOperation, FName, copyLog});
  // A restructure that lost a record leaves the table as it was; a repair
  // keeps what it could copy.
  const bool lost = FLog != FSavedLog;
  if (lost && !FRepair) {
    CloseQuietly(FTable);
    DropNewTable();
    return;
  }
  try {
    FNewTable->Close();
  } catch (...) {
    LogFailure(tblmsg::SRebuildCloseNew);
    CloseQuietly(FTable);
    DropNewTable();
    return;
  }
  if (FNewDatabase != nullptr) return;
  try {
    FKeys = ReferencingKeys();
    FTable.Close();
    AddKeys(FKeys, FKeys.size(), true);
  } catch (...) {
    LogFailure(tblmsg::SRebuildForeignKeys);
    CloseQuietly(FTable);
    DropNewTable();
    return;
  }
  CloseQuietly(FTable);
  Swap(lost);
}

}  // namespace

bool TADLTable::RebuildTable(bool repair, std::string& log, TADLDatabase* newDatabase, TADLForeignKeyDefs* fkDefs) {
  return TTableRebuild(*this, repair, log, newDatabase, fkDefs).Run();
}

bool TADLTable::RestructureTable() {
  std::string log;
  return RestructureTable(log);
}

bool TADLTable::RepairTable(std::string& log, bool useLowLevelTableAccess, TADLDatabase* newDatabase,
                            TADLForeignKeyDefs* fkDefs) {
  if (!useLowLevelTableAccess) return RebuildTable(true, log, newDatabase, fkDefs);
  CheckInactive();
  CheckTableName();
  bool result = false;
  TADLTableOperations::WithDBFlag(*this, 3, [&] {
    std::unique_ptr<TADLCursor> cursor = TADLTableOperations::OperationCursor(*this, true, 11166);
    std::unique_ptr<TADLConstraintDefs> keys = fkDefs != nullptr ? std::make_unique<TADLConstraintDefs>() : nullptr;
    result = newDatabase != nullptr ? cursor->RepairTable(log, newDatabase->Handle(), keys.get())
                                    : cursor->RepairTable(log, nullptr, nullptr);
    if (keys != nullptr && keys->Count() > 0) ConstraintDefsToForeignKeyDefs(*keys, *fkDefs, true);
  });
  return result;
}

bool TADLTable::RepairTable(bool useLowLevelTableAccess) {
  std::string log;
  return RepairTable(log, useLowLevelTableAccess);
}

}  // namespace adl
