/*
 * Covers the path of notifications from a dataset through a data source to its links. The fixture
 * supplies ten records and one source; recording links log each call, so the tests can compare
 * exact sequences. Further tests follow the record window of a grid, the state a source passes on,
 * and master and detail datasets whose links could form a loop. The links are locals of the tests
 * and go before the fixture's source and dataset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_data_set.h"
#include "rtl/db/dataset/data_link.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/dataset/db_error.h"

namespace {

using namespace rtl;
using rtl::testing::TMemoryDataSet;

// A link that writes each notification into a shared log, prefixed with
// its own name.
class RecordingLink : public TDataLink {
public:
  RecordingLink(std::string name, std::vector<std::string>& log) : FName(std::move(name)), FLog(log) {}
  // Detaches while this is still a RecordingLink; in the base destructor the overrides and FName
  // would already be gone.
  ~RecordingLink() override { SetDataSource(nullptr); }

protected:
  void ActiveChanged() override { Write("ActiveChanged " + std::to_string(Active())); }
  void CheckBrowseMode() override { Write("CheckBrowseMode"); }
  void DataSetChanged() override { Write("DataSetChanged"); }
  void DataSetScrolled(int distance) override { Write("DataSetScrolled " + std::to_string(distance)); }
  void EditingChanged() override { Write("EditingChanged " + std::to_string(Editing())); }
  void LayoutChanged() override { Write("LayoutChanged"); }
  void RecordChanged(TField* field) override {
    // A null field means the record as a whole and is logged as a dash.
    Write("RecordChanged " + (field == nullptr ? std::string("-") : std::string(field->FieldName().begin(), field->FieldName().end())));
  }
  void UpdateData() override { Write("UpdateData"); }

private:
  void Write(const std::string& entry) { FLog.push_back(FName + ": " + entry); }

  std::string FName;
  std::vector<std::string>& FLog;
};

class DataLinkTest : public ::testing::Test {
protected:
  // Adds IDs 1 to 10, then closes the dataset, so each test opens it itself and starts on the
  // first record. The source is connected last, so the filling passes no events through it.
  void SetUp() override {
    ds.FieldDefs()->Add(u"ID", ftInteger);
    ds.FieldDefs()->Add(u"NAME", ftString, 10);
    ds.Open();
    for (int i = 1; i <= 10; ++i) ds.AppendRecord({Variant(int32_t{i}), Variant(u"x")});
    ds.First();
    ds.Close();
    source.SetDataSet(&ds);
  }

  TMemoryDataSet ds;
  // Declared after ds and so destroyed before it.
  TDataSource source{nullptr};
  std::vector<std::string> log;
};

TEST_F(DataLinkTest, LinksHearTheEditingCycleInOrder) {
  RecordingLink link("L", log);
  link.SetDataSource(&source);
  // Writes into the same log as the link, which fixes the order between the two. The numbers are 0
  // for closed, 1 for browse and 2 for edit.
  source.OnStateChange = [&](TDataSource* s) { log.push_back("state " + std::to_string(s->State())); };
  ds.Open();
  ds.Next();
  ds.Edit();
  ds.FieldByName(u"NAME")->SetAsString(u"y");
  ds.Post();
  ds.Close();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "L: ActiveChanged 1", "state 1",          // open: browse
                     "L: CheckBrowseMode",                     // every move checks browse mode first
                     "L: DataSetScrolled 1",                   // next: the one-record window moves
                     "L: CheckBrowseMode",
                     "L: EditingChanged 1", "state 2",        // edit
                     "L: RecordChanged -",
                     "L: RecordChanged NAME",                  // the field change
                     "L: UpdateData",                          // post: the link writes back
                     "L: CheckBrowseMode",
                     "L: EditingChanged 0", "state 1",        // browse again
                     "L: DataSetChanged",                      // resync
                     "L: ActiveChanged 0", "state 0"}));
}

TEST_F(DataLinkTest, SingleRecordLinksHearEventsBeforeGrids) {
  RecordingLink grid("grid", log);
  // More than one buffer makes this link count as a grid. It is attached first and still hears
  // each event second, so the order comes from the window size and not from attachment.
  grid.SetBufferCount(4);
  RecordingLink editor("editor", log);
  grid.SetDataSource(&source);
  editor.SetDataSource(&source);
  ds.Open();
  log.clear();
  ds.Last();
  EXPECT_EQ(log, (std::vector<std::string>{"editor: CheckBrowseMode", "grid: CheckBrowseMode",
                                            "editor: DataSetChanged", "grid: DataSetChanged"}));
}

TEST_F(DataLinkTest, AGridsWindowScrollsWithTheRing) {
  RecordingLink grid("grid", log);
  // The window starts over records 1 to 3. Two steps reach record 3 at index 2, and the third
  // moves the window to 2 to 4, with index 2 now on record 4.
  grid.SetBufferCount(3);
  grid.SetDataSource(&source);
  ds.Open();
  EXPECT_EQ(ds.BufferCount(), 3);
  EXPECT_EQ(grid.RecordCount(), 3);
  ds.Next();
  ds.Next();
  EXPECT_EQ(grid.ActiveRecord(), 2);
  log.clear();
  ds.Next();  // beyond the window: it moves one record down
  EXPECT_EQ(grid.ActiveRecord(), 2);
  // Record 4 minus 2 is record 2, the top of the window, so nothing moves and the distance is 0.
  // Prior then goes to record 1 and shifts the window back by one.
  ds.MoveBy(-2);
  EXPECT_EQ(grid.ActiveRecord(), 0);
  ds.Prior();  // above the window: it moves one record up
  EXPECT_EQ(grid.ActiveRecord(), 0);
  // Every move logs this check as well; removing it leaves only the scroll distances.
  std::erase(log, "grid: CheckBrowseMode");
  EXPECT_EQ(log, (std::vector<std::string>{"grid: DataSetScrolled 1", "grid: DataSetScrolled 0",
                                            "grid: DataSetScrolled -1"}));
  // A smaller grid keeps the active record in its window.
  grid.SetBufferCount(1);
  EXPECT_EQ(ds.BufferCount(), 1);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 1);
  ds.Next();
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 2);
}

TEST_F(DataLinkTest, TheSourceFollowsTheDataSetAndLetsGoOfIt) {
  RecordingLink link("L", log);
  link.SetDataSource(&source);
  ds.Open();
  // Disabling the source makes its links inactive although the dataset stays open, and enabling it
  // brings them back.
  source.SetEnabled(false);
  EXPECT_FALSE(link.Active());
  source.SetEnabled(true);
  EXPECT_TRUE(link.Active());
  source.SetAutoEdit(false);
  // Without AutoEdit a link cannot start editing: Edit answers false and the dataset stays in
  // browse state.
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(ds.State(), dsBrowse);
  source.SetAutoEdit(true);
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(ds.State(), dsEdit);
  // Leaves edit state before the source is switched to another dataset.
  ds.Cancel();
  {
    // Lives only in this block, so its destructor runs while the source is still connected to it.
    TMemoryDataSet other;
    other.FieldDefs()->Add(u"ID", ftInteger);
    other.Open();
    source.SetDataSet(&other);
    EXPECT_TRUE(link.Active());
  }
  EXPECT_EQ(source.DataSet(), nullptr);  // the dataset told its source before it went
  EXPECT_FALSE(link.Active());
  link.SetDataSourceFixed(true);
  EXPECT_THROW(link.SetDataSource(nullptr), EDatabaseError);
  // Must be undone before link is destroyed: its destructor calls SetDataSource(nullptr), which
  // raises while the source is fixed, and an exception leaving a destructor ends the program.
  link.SetDataSourceFixed(false);
}

// A detail table that follows a master through a TMasterDataLink.
class DetailDataSet : public TMemoryDataSet {
public:
  // The handlers only count, so a test can tell a master change from a lost master by comparing
  // the two totals.
  DetailDataSet() : MasterLink(this) {
    MasterLink.OnMasterChange = [this](TMasterDataLink*) { ++MasterChanges; };
    MasterLink.OnMasterDisable = [this](TMasterDataLink*) { ++MasterDisables; };
  }
  // Reports the master's source, which lets the loop check follow the chain from this dataset to
  // its master.
  TDataSource* GetDataSource() override { return MasterLink.DataSource(); }
  void SetMasterSource(TDataSource* source) {
    // The check comes before the link is changed, so a refused source leaves the old link in
    // place.
    if (IsLinkedTo(source)) DatabaseError(u"Circular datalinks are not allowed", this);
    MasterLink.SetDataSource(source);
  }

  TMasterDataLink MasterLink;
  int MasterChanges = 0;
  int MasterDisables = 0;
};

TEST_F(DataLinkTest, MasterLinkReportsMovesAndChangesOfItsFields) {
  ds.Open();
  DetailDataSet detail;
  detail.FieldDefs()->Add(u"ID", ftInteger);
  detail.Open();
  detail.SetMasterSource(&source);
  EXPECT_EQ(detail.MasterDisables, 1);  // linked, but no master fields yet
  // Naming a field turns the link into a working one and counts as the first master change; the
  // move to the next record is the second.
  detail.MasterLink.SetFieldNames(u"ID");
  ASSERT_EQ(detail.MasterLink.Fields().size(), 1u);
  EXPECT_EQ(detail.MasterChanges, 1);
  ds.Next();
  EXPECT_EQ(detail.MasterChanges, 2);
  ds.Edit();
  ds.FieldByName(u"NAME")->SetAsString(u"z");  // not a master field
  EXPECT_EQ(detail.MasterChanges, 3);          // (edit itself is a record change)
  // ID is a master field, so this change is reported and the count goes from 3 to 4.
  ds.FieldByName(u"ID")->SetAsInteger(99);
  EXPECT_EQ(detail.MasterChanges, 4);
  ds.Cancel();
  // An empty list of names disables the link again, just as having no names did at first.
  detail.MasterLink.SetFieldNames(u"");
  EXPECT_EQ(detail.MasterDisables, 2);
  detail.MasterLink.SetFieldNames(u"ID;NAME");
  EXPECT_EQ(detail.MasterLink.Fields().size(), 2u);
  // A single unknown name in the list makes the whole call fail, although ID exists.
  EXPECT_THROW(detail.MasterLink.SetFieldNames(u"ID;NOPE"), EDatabaseError);
}

TEST_F(DataLinkTest, CircularLinksAreRefused) {
  DetailDataSet a;
  a.SetName(u"A");
  DetailDataSet b;
  TDataSource sourceA(nullptr);
  sourceA.SetName(u"SourceA");
  sourceA.SetDataSet(&a);
  TDataSource sourceB(nullptr);
  sourceB.SetDataSet(&b);
  b.SetMasterSource(&sourceA);  // A is the master of B
  try {
    // This would close the loop a, sourceB, b, sourceA and back to a. The message starts with A,
    // the name of the refusing dataset.
    a.SetMasterSource(&sourceB);  // B cannot become the master of A
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"A: Circular datalinks are not allowed");
  }
  TDataSource other(nullptr);
  a.SetMasterSource(&other);
  // The same check works from the source's side: b leads to sourceA, a and then other, so other
  // cannot serve b.
  EXPECT_THROW(other.SetDataSet(&b), EDatabaseError);  // B leads back to `other` through A
  // True although the assignment was refused, because the chain from b through a already ends at
  // other.
  EXPECT_TRUE(other.IsLinkedTo(&b));
  // From a the chain reaches other, which has no dataset, so it never gets to sourceB.
  EXPECT_FALSE(sourceB.IsLinkedTo(&a));
  // Lets go of other, which is declared last and destroyed first, while a still exists.
  a.SetMasterSource(nullptr);
}

}  // namespace
