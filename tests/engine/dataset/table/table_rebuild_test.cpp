// The table component's rebuild: restructuring with the referencing keys
// and views, a record that cannot be copied, a final rename that fails, a
// repair that loses a record, a rebuild into another database, and views.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "definitions_fixture.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/session.h"
#include "engine/core/session/sql_processor.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"

namespace adl::test {
namespace {

// An SQL layer whose every statement reads the table "Parent".
class TParentReader : public TADLSQLProcessor {
public:
  // Adds "Parent" whatever the statement's text says, which is how a view created in these tests
  // comes to depend on that table. The list is optional, hence the null check, and no cursor is
  // produced.
  TADLCursor* OpenQuery(TADLWideStringList* tableNames) override {
    TADLSQLProcessor::OpenQuery(tableNames);
    if (tableNames != nullptr) tableNames->Add(u"Parent");
    return nullptr;
  }
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override { return nullptr; }
};

// Registered through TADLScopedService, so it serves only for the scope of the test that declares
// it. The session and the query it is given play no part in the processor it makes.
class TParentReaderFactory : public TADLSQLProcessorFactory {
public:
  std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession&, TADLQuery*) const override {
    return std::make_unique<TParentReader>();
  }
};

// Each test starts from Parent with the rows 1|p1, 2|p2, 3|p3 and Child with 10|1, 11|2, whose key
// FK_Parent references Parent. After a rebuild the tests compare rows and ChildKeys with these,
// and look for leftover tables by the prefix TEMP_TABLE_, under which a rebuild makes its new
// table.
class TableRebuild : public TableFixture {
protected:
  TableRebuild() { CreateParentAndChild(); }

  // Parent opened and closed, so its restructure targets are its own.
  std::unique_ptr<TADLTable> ParentToRestructure() {
    auto parent = Table(u"Parent");
    parent->Open();
    parent->Close();
    return parent;
  }

  // Reads the keys through a new component on each call, so the result reflects the stored
  // definitions and not what a component used earlier still holds. A key appears as its name, an
  // arrow and the referenced table, as in FK_Parent->Parent.
  std::vector<std::u16string> ChildKeys() {
    auto child = Table(u"Child");
    child->Open();
    std::vector<std::u16string> keys;
    for (int32_t i = 0; i < child->ForeignKeyDefs().Count(); ++i)
      keys.push_back(child->ForeignKeyDefs().GetDef(i)->Name + u"->" +
                     child->ForeignKeyDefs().GetDef(i)->ReferencedTableName);
    child->Close();
    return keys;
  }

  static bool Contains(const std::string& log, const char* text) { return log.find(text) != std::string::npos; }

  const std::vector<std::u16string> FOriginalKeys{u"FK_Parent->Parent"};
};

TEST_F(TableRebuild, RestructureChangesColumnsAndKeepsRowsIndexesAndReferencingKeys) {
  // Has to be in place before CreateView, since the processors it makes report the view's
  // dependency on Parent.
  const TADLScopedService<TADLSQLProcessorFactory> sql(std::make_unique<TParentReaderFactory>());
  FDatabase->Handle()->CreateView(u"ParentView", u"SELECT * FROM Parent", nullptr, false, u"");
  auto parent = ParentToRestructure();
  parent->RestructureFieldDefs().DeleteFieldDef(u"Name");
  parent->RestructureFieldDefs().Add(u"Extra", aftInteger, 0, false);
  std::string log = "before\r\n";
  EXPECT_TRUE(parent->RestructureTable(log)) << log;
  EXPECT_EQ(log, "before\r\n");
  EXPECT_FALSE(parent->Active());
  EXPECT_FALSE(parent->Exclusive());

  EXPECT_EQ(FieldNames(u"Parent"), (std::vector<std::u16string>{u"Id", u"Extra"}));
  // Name is gone and Extra is new, so each copied record has only its Id and a NULL, shown as "-".
  EXPECT_EQ(Rows(u"Parent"), (std::vector<std::string>{"1|-", "2|-", "3|-"}));
  parent->IndexDefs().Update();
  EXPECT_GE(parent->IndexDefs().IndexOf(u"PK"), 0);
  // The key of the referencing table follows the new table under its own
  // name and still holds; the view reading the table went with the old one.
  EXPECT_EQ(ChildKeys(), FOriginalKeys);
  auto child = Table(u"Child");
  child->Open();
  // No parent has the Id 99, so the append must be refused if the key is still enforced. The
  // failed append leaves the child in insert state, which is why Cancel follows.
  EXPECT_ANY_THROW(Append(*child, 12, 99));
  child->Cancel();
  child->Close();
  EXPECT_EQ(FDatabase->Handle()->FindView(u"ParentView"), nullptr);
  EXPECT_TRUE(TablesLike(u"TEMP_TABLE_").empty());
}

TEST_F(TableRebuild, ARestructuredReferencingTableKeepsItsOwnKey) {
  auto child = Table(u"Child");
  child->Open();
  child->Close();
  child->RestructureFieldDefs().Add(u"Note", aftString, 10, false);
  std::string log;
  EXPECT_TRUE(child->RestructureTable(log)) << log;
  EXPECT_EQ(Rows(u"Child"), (std::vector<std::string>{"10|1|-", "11|2|-"}));
  EXPECT_EQ(ChildKeys(), FOriginalKeys);
  // The parent's side of the key followed: a referenced parent stays.
  auto parent = Table(u"Parent");
  parent->Open();
  // Parent 1 is referenced by child 10. The position is asserted because deleting another record,
  // such as the unreferenced 3, would rightly succeed.
  ASSERT_TRUE(parent->Locate(u"Id", 1, {}));
  EXPECT_ANY_THROW(parent->Delete());
  parent->Close();
  EXPECT_TRUE(TablesLike(u"TEMP_TABLE_").empty());
}

TEST_F(TableRebuild, UnchangedTargetsRebuildTheSameTable) {
  auto parent = ParentToRestructure();
  std::string log;
  EXPECT_TRUE(parent->RestructureTable(log));
  EXPECT_EQ(log, "");
  EXPECT_EQ(Rows(u"Parent"), (std::vector<std::string>{"1|p1", "2|p2", "3|p3"}));
  EXPECT_EQ(ChildKeys(), FOriginalKeys);
  EXPECT_TRUE(TablesLike(u"TEMP_TABLE_").empty());
}

TEST_F(TableRebuild, ARecordThatCannotBeCopiedLeavesTheTableAsItWas) {
  auto parent = Table(u"Parent");
  parent->Open();
  parent->Append();
  parent->FieldByName(u"Id")->SetAsInteger(4);
  parent->Post();  // Name NULL
  parent->Close();
  // Set on the restructure target only, after record 4 was stored with a NULL Name under the old
  // definition. Records 1 to 3 fit the new definition and record 4 does not, so the copy fails.
  parent->RestructureFieldDefs().Find(u"Name")->Required = true;
  std::string log;
  EXPECT_FALSE(parent->RestructureTable(log));
  EXPECT_TRUE(Contains(log, "Error - restructure table 'Parent' failed. Cannot copy data due to error: \r\n")) << log;
  // All four records are still there, including the one that stopped the copy: a failed
  // restructure does not replace the table.
  EXPECT_EQ(Rows(u"Parent"), (std::vector<std::string>{"1|p1", "2|p2", "3|p3", "4|-"}));
  EXPECT_EQ(ChildKeys(), FOriginalKeys);
  EXPECT_TRUE(TablesLike(u"TEMP_TABLE_").empty());
}

TEST_F(TableRebuild, AFailingFinalRenamePutsTheNamesBack) {
  auto parent = ParentToRestructure();
  parent->RestructureFieldDefs().Add(u"Extra", aftInteger, 0, false);
  // Holding the new table open keeps it from being renamed.
  std::unique_ptr<TADLTable> holder;
  parent->SetOnProgress([&](rtl::TComponent*, double, TADLTableOperation, bool&) {
    // Progress can be reported more than once; the table is opened on the first report and then
    // held until the end of the test.
    if (holder != nullptr) return;
    const std::vector<std::u16string> temporary = TablesLike(u"TEMP_TABLE_");
    ASSERT_EQ(temporary.size(), 1u);
    holder = Table(temporary[0]);
    holder->Open();
  });
  std::string log;
  EXPECT_FALSE(parent->RestructureTable(log));
  // The text stops after "Parent_" because the rest of the temporary name is not fixed.
  EXPECT_TRUE(
      Contains(log, "Error - restructure table 'Parent' failed. Cannot rename temporary table 'TEMP_TABLE_Parent_"))
      << log;
  EXPECT_EQ(FieldNames(u"Parent"), (std::vector<std::u16string>{u"Id", u"Name"}));
  EXPECT_EQ(Rows(u"Parent"), (std::vector<std::string>{"1|p1", "2|p2", "3|p3"}));
  EXPECT_EQ(ChildKeys(), FOriginalKeys);
  // An ASSERT inside the callback leaves only the callback, so the pointer is checked here before
  // it is used.
  ASSERT_NE(holder, nullptr);
  holder->Close();
  // The held table could not be renamed and still exists, so the test closes it first and then
  // deletes it.
  holder->DeleteTable(true);
}

TEST_F(TableRebuild, RepairKeepsTheRecordsItCouldCopyAndTheDamagedOriginal) {
  // A record of the new table's key, put there while the copy runs: the
  // original's record 3 cannot be copied.
  auto parent = Table(u"Parent");
  bool injected = false;
  parent->SetOnProgress([&](rtl::TComponent*, double, TADLTableOperation operation, bool&) {
    EXPECT_EQ(operation, tbopRepair);
    if (injected) return;
    // Injecting once is enough, and a second record with key 3 would itself be refused.
    injected = true;
    auto newTable = Table(TablesLike(u"TEMP_TABLE_").at(0));
    newTable->Open();
    Append(*newTable, 3, u"injected");
    newTable->Close();
  });
  std::string log;
  // The result is false although a repaired table takes the name Parent, because record 3 was lost
  // on the way. RestructureTable, faced with a copy error, keeps the original in place instead.
  EXPECT_FALSE(parent->RepairTable(log, false));
  EXPECT_TRUE(Contains(log, "Error - repair table 'Parent' failed. Cannot copy data due to error: \r\n")) << log;
  const std::vector<std::u16string> damaged = TablesLike(u"Parent_DAMAGED_");
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_TRUE(Contains(log, rtl::WideToAnsi(damaged[0]).c_str())) << log;
  std::vector<std::string> repaired = Rows(u"Parent");
  // The injected record went in while the copy was running, so the order of the rows is not relied
  // on.
  std::sort(repaired.begin(), repaired.end());
  EXPECT_EQ(repaired, (std::vector<std::string>{"1|p1", "2|p2", "3|injected"}));
  // The original is kept whole under its new name, so p3, which the repaired table lacks, can
  // still be recovered from it.
  EXPECT_EQ(Rows(damaged[0]), (std::vector<std::string>{"1|p1", "2|p2", "3|p3"}));
  // The referencing key follows the repaired table.
  EXPECT_EQ(ChildKeys(), FOriginalKeys);
  EXPECT_TRUE(TablesLike(u"TEMP_TABLE_").empty());
}

TEST_F(TableRebuild, RepairIntoAnotherDatabaseHandsTheKeysBack) {
  TADLDatabase other(nullptr);
  other.SetDatabaseName("DB_OTHER");
  other.SetDatabaseFileName(FDir.File("other.adb"));
  other.CreateDatabase();
  other.Open();
  auto child = Table(u"Child");
  TADLForeignKeyDefs keys;
  std::string log;
  // Only Child goes to the other database, which has no Parent for FK_Parent to reference. The key
  // is therefore returned in the list, and the copy is checked below to have none.
  EXPECT_TRUE(child->RepairTable(log, false, &other, &keys)) << log;
  ASSERT_EQ(keys.Count(), 1);
  EXPECT_EQ(keys.GetDef(0)->Name, u"FK_Parent");
  EXPECT_EQ(keys.GetDef(0)->ReferencedTableName, u"Parent");

  TADLTable copy(nullptr);
  copy.SetDatabaseName("DB_OTHER");
  copy.SetTableName(u"Child");
  copy.Open();
  EXPECT_EQ(copy.RecordCount(), 2);
  EXPECT_EQ(copy.ForeignKeyDefs().Count(), 0);
  copy.Close();
  // Nothing changed at home.
  EXPECT_EQ(Rows(u"Child"), (std::vector<std::string>{"10|1", "11|2"}));
  EXPECT_EQ(ChildKeys(), FOriginalKeys);
  other.Close();
}

TEST_F(TableRebuild, AViewIsRefused) {
  const TADLScopedService<TADLSQLProcessorFactory> sql(std::make_unique<TParentReaderFactory>());
  FDatabase->Handle()->CreateView(u"ParentView", u"SELECT * FROM Parent", nullptr, false, u"");
  auto view = Table(u"ParentView");
  std::string log;
  EXPECT_FALSE(view->RestructureTable(log));
  // The log was empty before the call, so comparing the whole text also shows that the refusal is
  // its only message.
  EXPECT_EQ(log, "Error - restructure table 'ParentView' failed. 'ParentView' is a view, not a table\r\n");
  EXPECT_FALSE(view->RepairTable(log, false));
  EXPECT_NE(FDatabase->Handle()->FindView(u"ParentView"), nullptr);
  EXPECT_TRUE(TablesLike(u"TEMP_TABLE_").empty());
}

}  // namespace
}  // namespace adl::test
