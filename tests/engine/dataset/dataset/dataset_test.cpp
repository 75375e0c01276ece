// The dataset over a local cursor: opening and the database reference,
// navigation through the framework's buffer ring, bookmarks and record
// numbers, filters, locate, lookup and find, and what the SQL processor
// asks of it.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/dataset_fixture.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/session/session.h"
#include "rtl/base/application_exception.h"
#include "rtl/db/dataset/data_link.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/field/string_fields.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "support/stub_cursor.h"

namespace adl {
namespace {

using test::AppendIds;
using test::CodeOf;
using test::TFixtureDataSet;

// The static counter runs on through all tests of the process, so no two calls return the same
// name: T1 first, then T2. A test that wants the table of another dataset has to ask that
// dataset's cursor for the name.
std::u16string UniqueTableName() {
  static int counter = 0;
  return u"T" + rtl::AnsiToWide(std::to_string(++counter));
}

// Builds an open table with Id running from 1 to `rows` and Name left unset. Appending leaves the
// dataset on the last record, hence the First() before it is returned. With rows 0 the table is
// open and empty.
std::unique_ptr<TFixtureDataSet> IdTable(int rows) {
  auto dataSet = std::make_unique<TFixtureDataSet>(
      UniqueTableName(), std::vector<test::TColumn>{{u"Id", aftInteger, 0}, {u"Name", aftString, 10}});
  dataSet->Open();
  AppendIds(*dataSet, 1, rows);
  dataSet->First();
  return dataSet;
}

// Walks the dataset itself, so the caller's position is lost and the dataset ends at Eof. A test
// that checks a position does so before this call or moves again after it.
std::vector<int> IdsForward(rtl::TDataSet& dataSet) {
  std::vector<int> ids;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) ids.push_back(dataSet.FieldByName(u"Id")->AsInteger());
  return ids;
}

// The mirror of IdsForward: it starts at the last record and stops at Bof. Comparing both walks
// shows that Prior and Next visit the same records in opposite order.
std::vector<int> IdsBackward(rtl::TDataSet& dataSet) {
  std::vector<int> ids;
  for (dataSet.Last(); !dataSet.Bof(); dataSet.Prior()) ids.push_back(dataSet.FieldByName(u"Id")->AsInteger());
  return ids;
}

// Both ends are included, so Range(1, 3) gives 1, 2, 3. When last is below first the result is
// empty.
std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int i = first; i <= last; ++i) ids.push_back(i);
  return ids;
}

// Takes its argument by value, so the caller's vector is untouched. The braces build the result
// from the iterator pair, as reverse iterators don't convert to int and can't be read as two
// elements.
std::vector<int> Reversed(std::vector<int> ids) { return {ids.rbegin(), ids.rend()}; }

// Records which data events reach a link of the dataset.
class TEventLink : public rtl::TDataLink {
public:
  // In order of arrival, so a test can compare the whole sequence and not just the presence of an
  // event.
  std::vector<std::string> Events;

protected:
  // The framework makes the same call for opening and closing; the link's Active() at that moment
  // tells them apart.
  void ActiveChanged() override { Events.push_back(Active() ? "open" : "close"); }
  // The distance scrolled is dropped: the tests care only that a scroll was reported.
  void DataSetScrolled(int) override { Events.push_back("scroll"); }
  void DataSetChanged() override { Events.push_back("changed"); }
  void EditingChanged() override { Events.push_back("editing"); }
};

// The ring's size follows the attached link, so each pass runs the same navigation over a
// different ring. The sizes 1, 3 and 20 all stay below the 25 records, which forces the dataset to
// fetch again in both directions instead of serving the walk from its buffers.
TEST(DataSetTest, NavigationAgreesWithRecordOrderForEveryBufferCount) {
  auto dataSet = IdTable(25);
  for (int bufferCount : {1, 3, 20}) {
    SCOPED_TRACE(bufferCount);
    rtl::TDataSource source(nullptr);
    TEventLink link;
    // Set before the link is connected, so the dataset meets the wanted count as soon as the
    // source is attached.
    link.SetBufferCount(bufferCount);
    link.SetDataSource(&source);
    source.SetDataSet(dataSet.get());
    EXPECT_EQ(IdsForward(*dataSet), Range(1, 25));
    EXPECT_EQ(IdsBackward(*dataSet), Reversed(Range(1, 25)));
    // Back and forth inside the ring.
    dataSet->First();
    // From record 1, seven forward is 8 and three back is 5. The field value and RecNo are checked
    // separately because one comes from the buffer and the other is a record number, and the two
    // must agree.
    dataSet->MoveBy(7);
    dataSet->MoveBy(-3);
    EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 5);
    EXPECT_EQ(dataSet->RecNo(), 5);
    EXPECT_EQ(dataSet->RecordCount(), 25);
    // Source and link live for one pass while the dataset lives for all of them, so they are taken
    // off before the next pass attaches its own.
    source.SetDataSet(nullptr);
  }
  dataSet->Close();
  // A closed dataset answers 0 instead of raising.
  EXPECT_EQ(dataSet->RecordCount(), 0);
}

// The source is attached while the dataset is closed, so that opening is the first event logged.
// Next gives "scroll", Edit the first "editing", and Post the second "editing" followed by
// "changed". Setting the field adds nothing, since TEventLink doesn't override the notification
// for field changes.
TEST(DataSetTest, ADataSourceSeesOpenScrollPostAndClose) {
  auto dataSet = IdTable(3);
  dataSet->Close();
  rtl::TDataSource source(nullptr);
  TEventLink link;
  link.SetDataSource(&source);
  source.SetDataSet(dataSet.get());
  dataSet->Open();
  dataSet->Next();
  dataSet->Edit();
  dataSet->FieldByName(u"Name")->SetAsString(u"x");
  dataSet->Post();
  dataSet->Close();
  EXPECT_EQ(link.Events, (std::vector<std::string>{"open", "scroll", "editing", "editing", "changed", "close"}));
}

TEST(DataSetTest, APostedRecordShowsAndTheNextFetchReadsAgain) {
  auto dataSet = IdTable(5);
  dataSet->SetRecNo(3);
  dataSet->Edit();
  dataSet->FieldByName(u"Name")->SetAsString(u"three");
  dataSet->Post();
  EXPECT_EQ(dataSet->FieldByName(u"Name")->AsString(), u"three");
  EXPECT_EQ(dataSet->RecNo(), 3);
  dataSet->Refresh();
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 3);
  EXPECT_EQ(dataSet->FieldByName(u"Name")->AsString(), u"three");
  // After a delete the next fetch starts from the cursor, not the buffers.
  dataSet->Delete();
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 4);
  EXPECT_EQ(IdsForward(*dataSet), (std::vector<int>{1, 2, 4, 5}));
  // Record numbers start at 1, so 0 raises an error and isn't taken as the first record.
  EXPECT_EQ(CodeOf([&] { dataSet->SetRecNo(0); }), 11622);
}

// A bookmark that was never set sorts after a set one: none against record 1 gives 1. A bookmark
// whose record was deleted sorts before the existing ones: record 2, once deleted, against record
// 1 gives -1. The rest compare by record number, and equal bookmarks give 0.
TEST(DataSetTest, CompareBookmarksOrdersByRecordNumberWithDeletedRecordsFirst) {
  auto dataSet = IdTable(4);
  std::vector<rtl::TBookmark> marks;
  // The index is one below the Id: marks[1] belongs to record 2, the one deleted next.
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) marks.push_back(dataSet->GetBookmark());
  dataSet->GotoBookmark(marks[1]);
  dataSet->Delete();  // record 2
  // A named object, because the cases hold references to their bookmarks. For the same reason
  // marks must not grow once the cases are built.
  const rtl::TBookmark none;
  struct Case {
    const rtl::TBookmark& A;
    const rtl::TBookmark& B;
    int Expected;
  } cases[] = {{none, none, 0},         {none, marks[0], 1},     {marks[0], none, -1},
               {marks[0], marks[0], 0}, {marks[0], marks[2], -1}, {marks[3], marks[2], 1},
               {marks[1], marks[0], -1}, {marks[0], marks[1], 1}};
  for (const Case& c : cases) EXPECT_EQ(dataSet->CompareBookmarks(c.A, c.B), c.Expected);
  EXPECT_FALSE(dataSet->BookmarkValid(marks[1]));
  EXPECT_TRUE(dataSet->BookmarkValid(marks[2]));
  // Comparing leaves the dataset where it was.
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 3);
  dataSet->GotoBookmark(marks[3]);
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 4);
}

TEST(DataSetTest, GotoCurrentFollowsADataSetOfTheSameTable) {
  auto dataSet = IdTable(5);
  dataSet->SetRecNo(4);
  // Built on the table name of the first dataset's cursor, so two datasets share one table. It is
  // left closed at first to get the error for unopened tables.
  TFixtureDataSet same(dataSet->Handle()->TableName(), {{u"Id", aftInteger, 0}, {u"Name", aftString, 10}});
  EXPECT_EQ(test::DatabaseErrorOf([&] { same.GotoCurrent(*dataSet); }),
            u"Error in GoToCurrent - tables are not opened");
  same.Open();
  same.GotoCurrent(*dataSet);
  EXPECT_EQ(same.FieldByName(u"Id")->AsInteger(), 4);
  EXPECT_EQ(same.RecNo(), 4);
  // Same columns and same rows but a table of its own, so it is the table that decides and not the
  // structure.
  auto other = IdTable(5);
  EXPECT_EQ(test::DatabaseErrorOf([&] { other->GotoCurrent(*dataSet); }),
            u"Error in GoToCurrent - tables are different");
  // Inserting: no record number yet.
  same.Insert();
  EXPECT_EQ(same.RecNo(), -1);
  same.Cancel();
}

// One record among more than the framework's Integer counts.
class THugeCursor : public test::TStubCursor {
public:
  // 3 * 2^30 = 3221225472, above the 32-bit maximum of 2147483647. The shift has to be done in
  // int64_t, as it would overflow a plain int.
  static constexpr int64_t Huge = int64_t{3} << 30;
  // Gives the cursor a single Id field and empty index and constraint definitions before it is put
  // in the open state, so the dataset finds a complete structure when it opens on it.
  THugeCursor() {
    TADLFieldDefs fields;
    test::AddField(fields, u"Id", aftInteger);
    AssignFieldDefs(fields);
    AssignIndexDefs(TADLIndexDefs());
    AssignConstraintDefs(TADLConstraintDefs());
    SetOpenState(nullptr);
  }
  // Plays a table of one record. The first grmNext delivers it and clears FirstPosition, so the
  // next one reports the end; grmPrior reports the beginning at once. Any other mode delivers the
  // record again. The fields are set to NULL so that the buffer holds defined contents.
  TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode mode) override {
    if (mode == grmNext && !FirstPosition) return grrEOF;
    if (mode == grmPrior) return grrBOF;
    FirstPosition = false;
    CurrentRecordID = {1, 0};
    RecordView(CurrentRecordBuffer()).SetAllFieldsNull();
    GetCalcFieldsAndBookMarkData(false);
    return grrOK;
  }
  int64_t GetRecordCount() override { return Huge; }
  int64_t GetRecNo() override { return Huge; }
};

class THugeDataSet : public TFixtureDataSet {
public:
  THugeDataSet() : TFixtureDataSet(u"", {}) {}

protected:
  // Opening takes its cursor from here, which is how the oversized counts get under an otherwise
  // ordinary dataset.
  std::unique_ptr<TADLCursor> CreateHandle() override { return std::make_unique<THugeCursor>(); }
};

// Cut to 32 bits, 3221225472 would turn into -1073741824. The dataset has to return the largest
// int32_t instead, for the count and for the record number.
TEST(DataSetTest, CountsAndNumbersBeyondTheIntegerRangeAreClamped) {
  THugeDataSet dataSet;
  dataSet.Open();
  EXPECT_EQ(dataSet.RecordCount(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(dataSet.RecNo(), std::numeric_limits<int32_t>::max());
}

TEST(DataSetTest, SwitchingIndexesSetsTheIndexFieldsAndResetsTheRange) {
  auto dataSet = IdTable(3);
  EXPECT_FALSE(dataSet->IsIndexActive());
  dataSet->SwitchToIndex(u"ById");
  EXPECT_TRUE(dataSet->IsIndexActive());
  EXPECT_EQ(dataSet->IndexFieldCount(), 1);
  // The width of the one integer key column in bytes.
  EXPECT_EQ(dataSet->KeySize(), 4);
  EXPECT_TRUE(dataSet->GetIsIndexField(dataSet->FieldByName(u"Id")));
  EXPECT_FALSE(dataSet->GetIsIndexField(dataSet->FieldByName(u"Name")));
  // No range is set yet, so there is nothing to reset and the call returns false.
  EXPECT_FALSE(dataSet->ResetCursorRange());
  // A nonzero byte at the key offset makes the range start count as posted. ResetCursorRange then
  // reports true and zeroes it, which the next check reads through the same pointer.
  uint8_t* start = dataSet->KeyBuffer(kbCurRangeStart);
  start[dataSet->Handle()->KeyOffset()] = 1;  // a posted key
  EXPECT_TRUE(dataSet->ResetCursorRange());
  EXPECT_EQ(start[dataSet->Handle()->KeyOffset()], 0);
  const EADLException e = test::RaisedBy([&] { dataSet->SwitchToIndex(u"NoSuchIndex"); });
  EXPECT_EQ(e.Message(), u"Cannot find index NoSuchIndex - Native error: 10325");
}

// The flags together hold one reference: the open dataset already has it, so setting flag 3, even
// twice, leaves the count alone. Closing doesn't release the database while flag 3 is set;
// clearing that last flag does.
TEST(DataSetTest, TheDatabaseIsHeldWhileAnyFlagIsSet) {
  auto dataSet = IdTable(1);
  TADLDatabase* database = dataSet->Database();
  ASSERT_NE(database, nullptr);
  const int32_t references = database->RefCount();
  dataSet->SetDBFlag(3, true);
  dataSet->SetDBFlag(3, true);
  EXPECT_EQ(database->RefCount(), references);
  dataSet->Close();
  EXPECT_EQ(dataSet->Database(), database);
  dataSet->SetDBFlag(5, false);  // not set: nothing
  dataSet->SetDBFlag(3, false);
  EXPECT_EQ(dataSet->Database(), nullptr);
}

// Switching to memory overwrites the database name, and switching back doesn't restore "OTHER".
TEST(DataSetTest, InMemoryNamesTheMemoryDatabase) {
  TFixtureDataSet dataSet(UniqueTableName(), {{u"Id", aftInteger, 0}});
  dataSet.SetInMemory(false);
  dataSet.SetDatabaseName("OTHER");
  dataSet.SetInMemory(true);
  EXPECT_EQ(dataSet.DatabaseName(), "MEMORY");
  dataSet.SetInMemory(false);
  EXPECT_EQ(dataSet.DatabaseName(), "MEMORY");
}

TEST(DataSetTest, AnUnopenableDatabaseIsNamedInTheError) {
  // A database component whose file does not exist.
  TADLDatabase missing(nullptr);
  missing.SetDatabaseName("NO_SUCH_DATABASE");
  missing.SetDatabaseFileName(u"/nonexistent-folder/none.adb");
  TFixtureDataSet dataSet(UniqueTableName(), {{u"Id", aftInteger, 0}});
  dataSet.SetInMemory(false);
  dataSet.SetDatabaseName("NO_SUCH_DATABASE");
  const EADLException e = test::RaisedBy([&] { dataSet.Open(); });
  EXPECT_EQ(e.NativeError(), 11245);
  EXPECT_EQ(e.Message(), u"Cannot open database 'NO_SUCH_DATABASE' - Native error: 11245");
  EXPECT_FALSE(dataSet.Active());
  EXPECT_EQ(dataSet.Database(), nullptr);
}

TEST(DataSetTest, CalculatedFieldsAreCutAndFollowPostEditAndLocate) {
  auto dataSet = IdTable(3);
  dataSet->Close();
  // Once a dataset has fields of its own, opening creates no default ones. The table's columns
  // therefore need their fields made here, before the calculated ones are added, or Id would be
  // missing when the handler asks for it.
  dataSet->FieldDefs()->Update();
  for (int i = 0; i < dataSet->FieldDefs()->Count(); ++i) dataSet->FieldDefs()->Items(i)->CreateField();
  auto calc = std::make_unique<rtl::TStringField>();
  calc->SetFieldName(u"Calc");
  calc->SetSize(4);
  calc->SetFieldKind(rtl::fkCalculated);
  // The list takes ownership; the returned pointer stays usable for the checks below.
  rtl::TField* calcField = dataSet->Fields()->Add(std::move(calc));
  auto wide = std::make_unique<rtl::TWideStringField>();
  wide->SetFieldName(u"WideCalc");
  wide->SetSize(2);
  wide->SetFieldKind(rtl::fkCalculated);
  rtl::TField* wideField = dataSet->Fields()->Add(std::move(wide));
  // For Id 1 the first text is "row1-long", cut to the field's size 4 as "row1". The wide one is
  // cut at 2 characters, not bytes, leaving the ideograph and "1".
  dataSet->OnCalcFields = [](rtl::TDataSet* ds) {
    // Handed over raw, longer than the field: the dataset cuts it.
    const std::string text = "row" + rtl::WideToAnsi(ds->FieldByName(u"Id")->AsString()) + "-long";
    ds->FieldByName(u"Calc")->SetData(text.c_str());
    ds->FieldByName(u"WideCalc")->SetAsString(u"\u4e2d" + ds->FieldByName(u"Id")->AsString() + u"...");
  };
  dataSet->Open();
  EXPECT_EQ(calcField->AsString(), u"row1");
  EXPECT_EQ(wideField->AsString(), u"\u4e2d1");
  dataSet->Edit();
  // Changing a data field during an edit recalculates at once, so "row7" shows before anything is
  // posted.
  dataSet->FieldByName(u"Id")->SetAsInteger(7);
  EXPECT_EQ(calcField->AsString(), u"row7");
  dataSet->Post();
  EXPECT_EQ(calcField->AsString(), u"row7");
  ASSERT_TRUE(dataSet->Locate(u"Id", rtl::Variant(3), {}));
  EXPECT_EQ(calcField->AsString(), u"row3");
  // The result is calculated for the record looked up, number 2, although the dataset stands on 3.
  EXPECT_EQ(dataSet->Lookup(u"Id", rtl::Variant(2), u"Calc").AsString(), u"row2");
}

TEST(DataSetTest, FiltersReachTheCursor) {
  auto dataSet = IdTable(10);
  // Filtered with nothing set still goes to the first record.
  dataSet->SetRecNo(5);
  dataSet->SetFiltered(true);
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 1);
  // A handler assigned to the open, filtered dataset.
  dataSet->SetOnFilterRecord(
      [](rtl::TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"Id")->AsInteger() % 2 == 0; });
  EXPECT_EQ(IdsForward(*dataSet), (std::vector<int>{2, 4, 6, 8, 10}));
  // Text and handler apply together: the handler keeps the even Ids, the text those above 5, which
  // leaves 6, 8 and 10.
  dataSet->SetFilterText(u"Id > 5");
  EXPECT_EQ(IdsForward(*dataSet), (std::vector<int>{6, 8, 10}));
  EXPECT_EQ(dataSet->RecordCount(), 3);
  // A handler that raises lets the scan go on with the record accepted.
  rtl::SetApplicationExceptionHandler([](const void*, std::exception_ptr) {});
  dataSet->SetOnFilterRecord([](rtl::TDataSet*, bool&) { throw rtl::Exception(u"handler"); });
  EXPECT_EQ(IdsForward(*dataSet), (std::vector<int>{6, 7, 8, 9, 10}));
  rtl::SetApplicationExceptionHandler(nullptr);
  dataSet->SetOnFilterRecord(nullptr);
  dataSet->SetFiltered(false);
  EXPECT_EQ(IdsForward(*dataSet), Range(1, 10));
}

// Filtered is never switched on here. Each Find call applies the filter text for its own search,
// and the plain walk at the end sees all ten records again.
TEST(DataSetTest, FindRecordUsesTheFilterOnlyForItsSearch) {
  auto dataSet = IdTable(10);
  dataSet->SetFilterText(u"Id > 6");
  ASSERT_TRUE(dataSet->FindFirst());
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 7);
  ASSERT_TRUE(dataSet->FindNext());
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 8);
  ASSERT_TRUE(dataSet->FindLast());
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 10);
  EXPECT_FALSE(dataSet->FindNext());
  EXPECT_EQ(IdsForward(*dataSet), Range(1, 10));
}

TEST(DataSetTest, LocateAndLookup) {
  auto dataSet = IdTable(10);
  dataSet->SetRecNo(4);
  // A failed Locate must put the cursor back as well as the buffers. The Next that follows shows
  // it: from 4 it has to reach 5. The Lookup calls are checked in the same way.
  EXPECT_FALSE(dataSet->Locate(u"Id", rtl::Variant(42), {}));
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 4);
  dataSet->Next();
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 5);
  // Lookup leaves the framework's record where it is.
  EXPECT_EQ(dataSet->Lookup(u"Id", rtl::Variant(9), u"Id").AsInteger(), 9);
  EXPECT_TRUE(dataSet->Lookup(u"Id", rtl::Variant(99), u"Id").IsNull());
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 5);
  dataSet->Next();
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 6);
  ASSERT_TRUE(dataSet->Locate(u"Id", rtl::Variant(9), {}));
  EXPECT_EQ(dataSet->RecNo(), 9);
  dataSet->Next();
  EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 10);
}

TEST(DataSetTest, ApplyProjectionReopensOnTheSameCursorUnlessNothingChanges) {
  auto dataSet = IdTable(3);
  TADLCursor* cursor = dataSet->Handle();
  TADLWideStringList names;
  names.Add(u"Id");
  names.Add(u"Name");
  // Both columns, in table order and under their own names, are what the dataset already shows, so
  // no projection is set.
  dataSet->ApplyProjection(names, names);
  EXPECT_FALSE(dataSet->IsProjectionSet());
  TADLWideStringList one;
  one.Add(u"Name");
  TADLWideStringList alias;
  alias.Add(u"Label");
  // Leaves one column, Name, shown as Label. The dataset is reopened for this, yet the cursor
  // pointer and the count of created handles stay as they were.
  dataSet->ApplyProjection(one, alias);
  EXPECT_TRUE(dataSet->IsProjectionSet());
  EXPECT_EQ(dataSet->Handle(), cursor);
  EXPECT_EQ(dataSet->HandlesCreated, 1);
  ASSERT_EQ(dataSet->FieldCount(), 1);
  EXPECT_NE(dataSet->FindField(u"Label"), nullptr);
  EXPECT_EQ(dataSet->RecordCount(), 3);
  dataSet->Close();
  EXPECT_EQ(dataSet->Database(), nullptr);
}

TEST(DataSetTest, BulkUpdateAndDeleteTouchOnlyTheFilteredRecords) {
  auto dataSet = IdTable(6);
  dataSet->SetFilterText(u"Id <= 3");
  dataSet->SetFiltered(true);
  TADLWideStringList names;
  names.Add(u"Name");
  TADLVariant value;
  value.SetAsString("low");
  // One value for each entry of names, matched by position.
  const TADLVariant* values[] = {&value};
  dataSet->UpdateVisibleRecords(names, values);
  // The new text replaces the old one, so the delete reaches 5 and 6 only. Record 4 matches
  // neither filter and keeps its unset name.
  dataSet->SetFilterText(u"Id >= 5");
  dataSet->DeleteVisibleRecords();
  dataSet->SetFiltered(false);
  std::vector<std::u16string> rows;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
    rows.push_back(dataSet->FieldByName(u"Id")->AsString() + u":" + dataSet->FieldByName(u"Name")->AsString());
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"1:low", u"2:low", u"3:low", u"4:"}));
  dataSet->SetReadOnly(true);
  EXPECT_EQ(CodeOf([&] { dataSet->DeleteVisibleRecords(); }), 11305);
}

std::vector<std::u16string> NamesOf(const TADLAdvFieldDefs& defs) {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < defs.Count(); ++i) names.push_back(defs.GetDef(i)->Name);
  return names;
}

std::vector<std::u16string> IndexNamesOf(const rtl::TIndexDefs& defs) {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < defs.Count(); ++i) names.push_back(defs[i]->Name());
  return names;
}

// The dataset keeps its current definitions and, apart from them, a copy for restructuring. Only
// reading the definitions from the table renews the copy; assigning, editing, clearing and closing
// leave it alone.
TEST(DataSetTest, TheRestructureCopiesHoldTheDefinitionsAsLastRead) {
  const std::vector<std::u16string> read{u"Id", u"Name"};
  auto dataSet = IdTable(0);
  TFixtureDataSet other(UniqueTableName(), {{u"Code", aftInteger, 0}});
  other.Open();
  // Gives the other dataset a foreign key, so that a copy wrongly following the assignment would
  // show a count of 1.
  other.EditForeignKeyDefs().AddForeignKeyDef()->Name = u"FK_Code";
  // Definitions replaced after the read leave the copies as read, open or
  // closed.
  const std::vector<std::u16string> readIndexes = IndexNamesOf(std::as_const(*dataSet).IndexDefs());
  ASSERT_FALSE(readIndexes.empty());
  dataSet->AssignDefinitions(other);
  EXPECT_EQ(NamesOf(dataSet->AdvFieldDefs()), std::vector<std::u16string>{u"Code"});
  EXPECT_EQ(NamesOf(dataSet->RestructureFieldDefs()), read);
  EXPECT_EQ(dataSet->RestructureForeignKeyDefs().Count(), 0);
  EXPECT_EQ(IndexNamesOf(dataSet->RestructureIndexDefs()), readIndexes);
  dataSet->Close();
  EXPECT_EQ(NamesOf(dataSet->RestructureFieldDefs()), read);
  // Index definitions edited or cleared after a read leave its copy too.
  dataSet->Open();
  dataSet->IndexDefs().Add(u"IX_Extra", u"Name", {});
  dataSet->ClearDefinitions();
  EXPECT_EQ(IndexNamesOf(dataSet->RestructureIndexDefs()), readIndexes);
  dataSet->Close();
  // The next open's read replaces an edited copy; closing keeps it.
  dataSet->RestructureFieldDefs().Add(u"Extra", aftInteger, 0, false);
  dataSet->Open();
  dataSet->Close();
  EXPECT_EQ(dataSet->AdvFieldDefs().Count(), 0);
  EXPECT_EQ(NamesOf(dataSet->RestructureFieldDefs()), read);
  EXPECT_EQ(dataSet->RestructureForeignKeyDefs().Count(), 0);
}

TEST(DataSetTest, TheSQLProcessorsCallsNeedACursor) {
  TFixtureDataSet dataSet(UniqueTableName(), {{u"Id", aftInteger, 0}});
  TADLVariant value;
  // Without a cursor each of these calls raises its own error code instead of returning an empty
  // result.
  EXPECT_EQ(CodeOf([&] { dataSet.GetFieldValue(value, 0, false, true); }), 10315);
  // The definitions read with the table stay after closing it; the SQL
  // processor clears them.
  dataSet.FieldDefs()->Update();
  EXPECT_EQ(dataSet.AdvFieldDefs().Count(), 0);  // only while open
  EXPECT_EQ(dataSet.FieldDefs()->Count(), 1);
  EXPECT_EQ(dataSet.IndexDefs().Count(), 1);
  EXPECT_EQ(dataSet.RestructureIndexDefs().Count(), 1);
  EXPECT_EQ(dataSet.EngineFieldDefs().Count(), 1);
  TFixtureDataSet copy(UniqueTableName(), {{u"Id", aftInteger, 0}});
  copy.AssignDefinitions(dataSet);
  EXPECT_EQ(copy.IndexDefs().Count(), 1);
  dataSet.ClearDefinitions();
  EXPECT_EQ(dataSet.FieldDefs()->Count(), 0);
  EXPECT_EQ(dataSet.IndexDefs().Count(), 0);
  EXPECT_EQ(CodeOf([&] { dataSet.SetSQLFilter(nullptr); }), 10300);
  EXPECT_EQ(CodeOf([&] { dataSet.GetCurrentRecordID(); }), 11352);
  EXPECT_EQ(CodeOf([&] { dataSet.DeleteVisibleRecords(); }), 11304);
  dataSet.Open();
  AppendIds(dataSet, 1, 2);
  dataSet.Last();
  // Reads column 0 of the current record as an engine value; after Last that is 2. SetFieldValue
  // below writes the same way and needs the edit state around it.
  dataSet.GetFieldValue(value, 0, false, true);
  EXPECT_EQ(value.AsInteger(), 2);
  dataSet.Edit();
  value.SetAsInteger(20);
  dataSet.SetFieldValue(value, 0, false);
  dataSet.Post();
  EXPECT_EQ(dataSet.FieldByName(u"Id")->AsInteger(), 20);
  // Record-event values refer to the buffer's bytes.
  ASSERT_EQ(dataSet.OldFieldValues().size(), 1u);
  dataSet.ReadFieldValues(dataSet.OldFieldValues());
  EXPECT_EQ(dataSet.OldFieldValues()[0]->AsInteger(), 20);
  TADLDataSet::ClearFieldValues(dataSet.OldFieldValues());
  EXPECT_TRUE(dataSet.OldFieldValues()[0]->IsNull());
  // An operator tree takes the cursor over.
  std::unique_ptr<TADLCursor> cursor = dataSet.ResetHandle();
  EXPECT_NE(cursor, nullptr);
  EXPECT_EQ(dataSet.Handle(), nullptr);
}

}  // namespace
}  // namespace adl
