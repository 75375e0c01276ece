/*
 * Drives TMemoryDataSet through moving, editing, bookmarks, calculated and lookup fields, filters
 * and notifications to controls. The larger fixture attaches a data source and a link and runs its
 * tests once per buffer count, so the same results must come out however many records are
 * buffered. The small fixture starts closed, and tests that need rows call its Open first. Both
 * read the ID of the active record, so a wrong buffer after a move, post or cancel shows up as a
 * wrong number. Some tests also compare the dataset's Log, where internal hooks leave their names
 * in call order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/memory_data_set.h"
#include "rtl/db/field/binary_fields.h"
#include "rtl/db/dataset/data_link.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/field/numeric_fields.h"
#include "rtl/db/field/string_fields.h"

namespace {

using namespace rtl;
using rtl::testing::TMemoryDataSet;

constexpr int kRows = 25;

// A persistent field of class F named `name`, added to `ds`.
template <typename F>
F* AddField(TDataSet& ds, const std::u16string& name, TFieldKind kind = fkData) {
  // The dataset takes ownership of the field. The pointer handed back is a plain view of it,
  // usable as long as the dataset keeps the field.
  auto field = std::make_unique<F>();
  field->SetFieldName(name);
  field->SetFieldKind(kind);
  return ds.Fields()->Add(std::move(field));
}

// A dataset of kRows records (ID 1..kRows, NAME "R<ID>") seen through a data
// link that asks for `bufferCount` records, as a grid does.
class NavigationTest : public ::testing::TestWithParam<int> {
protected:
  // Rows are added after Open because appending needs an open dataset. The link gets its buffer
  // count before it is connected, and First comes last so that each test starts on ID 1.
  void SetUp() override {
    ds.SetName(u"Table1");
    ds.FieldDefs()->Add(u"ID", ftInteger);
    ds.FieldDefs()->Add(u"NAME", ftString, 20);
    ds.Open();
    for (int i = 1; i <= kRows; ++i) AppendRow(i);
    source.SetDataSet(&ds);
    link.SetBufferCount(GetParam());
    link.SetDataSource(&source);
    ds.First();
  }

  void AppendRow(int id) {
    ds.Append();
    ds.FieldByName(u"ID")->SetAsInteger(id);
    ds.FieldByName(u"NAME")->SetAsString(u"R" + IntToText(id));
    ds.Post();
  }
  static std::u16string IntToText(int i) {
    std::string s = std::to_string(i);
    return std::u16string(s.begin(), s.end());
  }
  int Id() { return ds.FieldByName(u"ID")->AsInteger(); }
  // The IDs of the link's window, as a grid would paint them.
  std::vector<int> Window() {
    std::vector<int> ids;
    // The loop overwrites the link's active row to read the others, so the old one is kept and put
    // back; otherwise reading the window would change the state under test.
    int active = link.ActiveRecord();
    for (int i = 0; i < link.RecordCount(); ++i) {
      link.SetActiveRecord(i);
      ids.push_back(Id());
    }
    link.SetActiveRecord(active);
    return ids;
  }
  // Every ID from the first to the last record.
  std::vector<int> AllIds() {
    std::vector<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(Id());
    return ids;
  }

  // Members are destroyed in reverse order: the link goes first, then the source, and the dataset
  // they refer to last.
  TMemoryDataSet ds;
  TDataSource source{nullptr};
  TDataLink link;
};

// Walking onto the last record with Next does not set Eof; it takes one more Next that finds
// nothing. Last sets it at once. The same holds for Bof with Prior and First.
TEST_P(NavigationTest, NextAndPriorStopAtBothEnds) {
  EXPECT_EQ(ds.BufferCount(), GetParam());
  EXPECT_EQ(Id(), 1);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(Id(), 1);
  for (int i = 2; i <= kRows; ++i) {
    ds.Next();
    ASSERT_EQ(Id(), i);
    ASSERT_FALSE(ds.Eof());
    ASSERT_FALSE(ds.Bof());
  }
  ds.Next();  // past the last record
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(Id(), kRows);
  // The failed Next left the position on 25, so one Prior gives 24 and clears Eof.
  ds.Prior();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(Id(), kRows - 1);

  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(Id(), kRows);
  for (int i = kRows - 1; i >= 1; --i) {
    ds.Prior();
    ASSERT_EQ(Id(), i);
  }
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(Id(), 1);

  // MoveBy returns the distance really covered, with its sign. From ID 1, 10 steps lead to 11; of
  // the next 100 only 25 - 11 = 14 are possible, and of the 100 backwards only 24.
  EXPECT_EQ(ds.MoveBy(10), 10);
  EXPECT_EQ(Id(), 11);
  EXPECT_EQ(ds.RecNo(), 11);
  EXPECT_EQ(ds.MoveBy(100), kRows - 11);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.MoveBy(-100), -(kRows - 1));
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecordCount(), kRows);
}

TEST_P(NavigationTest, TheLinkWindowFollowsTheActiveRecord) {
  int count = GetParam();
  std::vector<int> first(count);
  for (int i = 0; i < count; ++i) first[i] = i + 1;
  EXPECT_EQ(Window(), first);
  EXPECT_EQ(link.ActiveRecord(), 0);
  // With 10 buffers the move leads from ID 1 to ID 11, so the window becomes 2 to 11 with its last
  // row active. With 1 buffer the window is just ID 2, and front and back are the same row.
  ds.MoveBy(count);  // one beyond the window: it scrolls by one
  EXPECT_EQ(link.ActiveRecord(), count - 1);
  EXPECT_EQ(Window().back(), count + 1);
  EXPECT_EQ(Window().front(), 2);
  ds.Last();
  std::vector<int> last(count);
  // Gives 16 to 25 for 10 buffers and just 25 for one: the window ends on the last record, with no
  // blank rows below it.
  for (int i = 0; i < count; ++i) last[i] = kRows - count + 1 + i;
  EXPECT_EQ(Window(), last);
  EXPECT_EQ(link.ActiveRecord(), count - 1);
}

TEST_P(NavigationTest, InsertInTheMiddleGoesBeforeTheCurrentRecord) {
  ds.MoveBy(4);
  ASSERT_EQ(Id(), 5);
  ds.Insert();
  EXPECT_EQ(ds.State(), dsInsert);
  // The pending record starts with null fields, and it has no number until it is posted, hence the
  // RecNo of -1.
  EXPECT_TRUE(ds.FieldByName(u"ID")->IsNull());
  EXPECT_EQ(ds.RecNo(), -1);
  ds.FieldByName(u"ID")->SetAsInteger(100);
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(Id(), 100);
  ds.Next();
  EXPECT_EQ(Id(), 5);
  // Two steps back from 5 pass over 100 and land on 4, so the new record sits between them.
  ds.MoveBy(-2);
  EXPECT_EQ(Id(), 4);
  std::vector<int> expected{1, 2, 3, 4, 100};
  for (int i = 5; i <= kRows; ++i) expected.push_back(i);
  EXPECT_EQ(AllIds(), expected);
}

// A pending insert takes a place among the buffered records, so after Cancel the neighbours are
// checked too: 5 is active again, with 4 before it and 6 after it.
TEST_P(NavigationTest, CancelledInsertLeavesNoTrace) {
  ds.MoveBy(4);
  ds.Insert();
  ds.FieldByName(u"ID")->SetAsInteger(100);
  ds.Cancel();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(Id(), 5);
  ds.Prior();
  EXPECT_EQ(Id(), 4);
  ds.MoveBy(2);
  EXPECT_EQ(Id(), 6);
  EXPECT_EQ(ds.RecordCount(), kRows);
  EXPECT_EQ(ds.RowCount(), kRows);
}

TEST_P(NavigationTest, DeletingTheLastRecordMovesToTheNewLast) {
  ds.Last();
  ds.Delete();
  EXPECT_EQ(Id(), kRows - 1);
  EXPECT_EQ(ds.RecordCount(), kRows - 1);
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(Id(), kRows - 1);
  // Deleting in the middle moves to the next record.
  ds.First();
  // Two steps from ID 1 lead to ID 3. Once it is deleted, 4 is active and the record before it is
  // 2.
  ds.MoveBy(2);
  ds.Delete();
  EXPECT_EQ(Id(), 4);
  ds.Prior();
  EXPECT_EQ(Id(), 2);
  // Deleting everything leaves an empty dataset.
  ds.First();
  while (!ds.IsEmpty()) ds.Delete();
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.FieldByName(u"ID")->IsNull());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_P(NavigationTest, PostResynchronisesTheBuffersAroundTheRecord) {
  ds.MoveBy(6);
  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.FieldByName(u"NAME")->SetAsString(u"changed");
  // Assigning a field sets Modified and Post clears it. The second edit below assigns nothing,
  // which is why moving away drops that edit instead of storing it.
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_FALSE(ds.Modified());
  EXPECT_EQ(ds.FieldByName(u"NAME")->AsString(), u"changed");
  EXPECT_EQ(Id(), 7);
  ds.Prior();
  EXPECT_EQ(Id(), 6);
  ds.MoveBy(2);
  EXPECT_EQ(Id(), 8);
  ds.Prior();
  EXPECT_EQ(ds.FieldByName(u"NAME")->AsString(), u"changed");
  // An edit that changed nothing is cancelled by the browse-mode check.
  ds.Edit();
  ds.Next();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.Log.back(), "InternalCancel");
}

// A bookmark stands for a record, not for a position: it leads back there after other moves and
// becomes invalid once that record is deleted.
TEST_P(NavigationTest, BookmarksRoundTripAndCompareInTableOrder) {
  ds.MoveBy(6);
  TBookmark seven = ds.GetBookmark();
  ds.MoveBy(10);
  TBookmark seventeen = ds.GetBookmark();
  ds.First();
  ds.GotoBookmark(seven);
  EXPECT_EQ(Id(), 7);
  ds.GotoBookmark(seventeen);
  EXPECT_EQ(Id(), 17);
  EXPECT_LT(ds.CompareBookmarks(seven, seventeen), 0);
  EXPECT_GT(ds.CompareBookmarks(seventeen, seven), 0);
  EXPECT_EQ(ds.CompareBookmarks(seven, seven), 0);
  // An empty bookmark compares as greater than a real one, and two empty ones are equal.
  EXPECT_EQ(ds.CompareBookmarks({}, seven), 1);
  EXPECT_EQ(ds.CompareBookmarks({}, {}), 0);
  EXPECT_TRUE(ds.BookmarkValid(seven));
  ds.GotoBookmark(seven);
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(seven));
  EXPECT_THROW(ds.GotoBookmark(seven), EDatabaseError);  // "Record not found"
  ds.FreeBookmark(seven);
  EXPECT_TRUE(seven.empty());
  // No bookmark for a record being inserted.
  ds.Insert();
  EXPECT_TRUE(ds.GetBookmark().empty());
  ds.Cancel();
}

TEST_P(NavigationTest, RecNoMovesAndRefreshKeepsThePosition) {
  ds.SetRecNo(12);
  EXPECT_EQ(Id(), 12);
  ds.Refresh();
  EXPECT_EQ(Id(), 12);
  EXPECT_EQ(ds.Log.back(), "InternalRefresh");
}

// With 1 buffer each successful move replaces the whole window; with 10 many moves stay inside it
// and others scroll. The 25 rows fit in neither, so both sizes have to scroll.
INSTANTIATE_TEST_SUITE_P(BufferCounts, NavigationTest, ::testing::Values(1, 10));

// --- One buffer, no links -------------------------------------------------------------

class SmallTable : public ::testing::Test {
protected:
  void Open(int rows) {
    ds.SetName(u"T");
    ds.FieldDefs()->Add(u"ID", ftInteger);
    ds.FieldDefs()->Add(u"NAME", ftString, 10);
    ds.Open();
    // NAME is "n" and a single digit made by u'0' + i, so rows must not exceed 9: a tenth row
    // would get a colon in place of a digit.
    for (int i = 1; i <= rows; ++i) ds.AppendRecord({Variant(int32_t{i}), Variant(u"n" + std::u16string(1, char16_t(u'0' + i)))});
    ds.First();
  }
  int Id() { return ds.FieldByName(u"ID")->AsInteger(); }
  TMemoryDataSet ds;
};

// The IDs are entered as 2, 1, 3 to tell the operations apart: Edit creates 2, Insert puts 1
// before it and Append puts 3 at the end, so reading gives 1, 2, 3.
TEST_F(SmallTable, EmptyDataSetInsertAndAppend) {
  Open(0);
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  ds.Edit();  // nothing to edit: inserts
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName(u"ID")->SetAsInteger(2);
  ds.Post();
  ds.Insert();
  ds.FieldByName(u"ID")->SetAsInteger(1);
  ds.Post();
  ds.Append();
  ds.FieldByName(u"ID")->SetAsInteger(3);
  ds.Post();
  EXPECT_EQ(Id(), 3);
  std::vector<int> ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(Id());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
}

// The handlers write to the same Log as the internal hooks, so one list shows how the two
// interleave.
TEST_F(SmallTable, HooksAndEventsRunInThePlatformsOrder) {
  Open(3);
  auto record = [this](const char* name) { return [this, name](TDataSet*) { ds.Log.push_back(name); }; };
  ds.BeforeInsert = record("BeforeInsert");
  ds.AfterInsert = record("AfterInsert");
  ds.BeforeScroll = record("BeforeScroll");
  ds.AfterScroll = record("AfterScroll");
  ds.OnNewRecord = record("OnNewRecord");
  ds.BeforePost = record("BeforePost");
  ds.AfterPost = record("AfterPost");
  ds.BeforeEdit = record("BeforeEdit");
  ds.AfterEdit = record("AfterEdit");
  ds.BeforeCancel = record("BeforeCancel");
  ds.AfterCancel = record("AfterCancel");
  ds.BeforeDelete = record("BeforeDelete");
  ds.AfterDelete = record("AfterDelete");
  ds.BeforeClose = record("BeforeClose");
  ds.AfterClose = record("AfterClose");

  ds.Log.clear();
  ds.Insert();
  ds.FieldByName(u"ID")->SetAsInteger(9);
  ds.Post();
  // The scroll pair belongs to the insert, because another record becomes active; Post stays on it
  // and causes none. OnNewRecord runs after InternalInsert but before AfterInsert, so values it
  // sets are in place when AfterInsert is called.
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "InternalInitRecord",
                                              "InternalInsert", "OnNewRecord", "AfterInsert", "AfterScroll",
                                              "BeforePost", "InternalPost", "AfterPost"}));
  ds.Log.clear();
  ds.Edit();
  ds.FieldByName(u"ID")->SetAsInteger(8);
  ds.Cancel();
  // Edit and Cancel stay on the same record, so no scroll events appear. The 8 is dropped and ID
  // reads 9 again.
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"BeforeEdit", "InternalEdit", "AfterEdit", "BeforeCancel",
                                              "InternalCancel", "AfterCancel"}));
  EXPECT_EQ(Id(), 9);
  ds.Log.clear();
  ds.Delete();
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"BeforeDelete", "BeforeScroll", "InternalDelete",
                                              "AfterDelete", "AfterScroll"}));
  ds.Log.clear();
  ds.Close();
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"BeforeClose", "InternalClose", "AfterClose"}));
}

TEST_F(SmallTable, InsertRecordStoresTheValuesThroughInternalAddRecord) {
  Open(2);
  ds.Next();
  ds.Log.clear();
  // Values are matched to fields by position, and the record goes before the active one, so 7
  // lands in front of 2.
  ds.InsertRecord({Variant(int32_t{7}), Variant::Null()});
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.Log.back(), "InternalAddRecord");
  EXPECT_EQ(Id(), 7);
  EXPECT_TRUE(ds.FieldByName(u"NAME")->IsNull());
  ds.Next();
  EXPECT_EQ(Id(), 2);
}

TEST_F(SmallTable, MisuseRaisesTheFrameworksErrors) {
  Open(2);
  auto message = [](const std::function<void()>& f) -> std::u16string {
    try {
      f();
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    // Reached when nothing was thrown; the marker differs from each expected text, so a missing
    // error fails the comparison.
    return u"(none)";
  };
  EXPECT_EQ(message([this] { ds.Post(); }), u"T: Dataset not in edit or insert mode");
  EXPECT_EQ(message([this] { ds.FieldByName(u"X"); }), u"T: Field 'X' not found");
  EXPECT_EQ(message([this] { ds.FieldByName(u"ID")->SetAsInteger(1); }), u"T: Dataset not in edit or insert mode");
  EXPECT_EQ(message([this] { ds.CheckInactive(); }),
            u"T: Cannot perform this operation on an open dataset");
  ds.ReadOnly = true;
  EXPECT_EQ(message([this] { ds.Edit(); }), u"T: Cannot modify a read-only dataset");
  EXPECT_EQ(message([this] { ds.Insert(); }), u"T: Cannot modify a read-only dataset");
  ds.Close();
  EXPECT_EQ(message([this] { ds.First(); }), u"T: Cannot perform this operation on a closed dataset");
  EXPECT_EQ(ds.RecordCount(), 0);
}

// The handler picks what follows a failed post: daRetry runs InternalPost again and daAbort ends
// in EAbort. Without a handler the original error reaches the caller.
TEST_F(SmallTable, PostErrorEventCanRetryOrAbort) {
  struct Failing : TMemoryDataSet {
    int failures = 0;
    // Fails as many times as the counter says, then behaves normally. Throwing before the base
    // call means that a failed attempt stores no row.
    void InternalPost() override {
      if (failures > 0) {
        --failures;
        DatabaseError(u"locked");
      }
      TMemoryDataSet::InternalPost();
    }
  } failing;
  failing.FieldDefs()->Add(u"ID", ftInteger);
  failing.Open();
  int calls = 0;
  failing.OnPostError = [&calls](TDataSet*, EDatabaseError& e, TDataAction& action) {
    EXPECT_EQ(e.Message(), u"locked");
    ++calls;
    action = daRetry;
  };
  // Two failures call the handler twice; the third attempt gets through and stores one row.
  failing.failures = 2;
  failing.Append();
  failing.FieldByName(u"ID")->SetAsInteger(1);
  failing.Post();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(failing.RowCount(), 1);

  failing.OnPostError = [](TDataSet*, EDatabaseError&, TDataAction& action) { action = daAbort; };
  failing.failures = 1;
  failing.Append();
  EXPECT_THROW(failing.Post(), EAbort);
  EXPECT_EQ(failing.State(), dsInsert);  // a failed post keeps the edit
  failing.OnPostError = nullptr;
  failing.failures = 1;
  EXPECT_THROW(failing.Post(), EDatabaseError);
  // The record has stayed pending through both failed posts, so this call stores it as the second
  // row without a new Append.
  failing.Post();
  EXPECT_EQ(failing.RowCount(), 2);
}

TEST_F(SmallTable, AFailedInsertLeavesTheBuffersAsTheyWere) {
  struct Refusing : TMemoryDataSet {
    bool refuse = false;
    void InternalInsert() override {
      if (refuse) throw EDatabaseError(u"no");
      TMemoryDataSet::InternalInsert();
    }
  } refusing;
  refusing.FieldDefs()->Add(u"ID", ftInteger);
  refusing.Open();
  for (int i = 1; i <= 3; ++i) refusing.AppendRecord({Variant(int32_t{i})});
  refusing.First();
  refusing.Next();
  refusing.refuse = true;
  EXPECT_THROW(refusing.Insert(), EDatabaseError);
  EXPECT_EQ(refusing.State(), dsBrowse);
  EXPECT_EQ(refusing.FieldByName(u"ID")->AsInteger(), 2);
  EXPECT_EQ(refusing.RecordCount(), 3);
  // Append is refused the same way; a non-null ID shows that an existing record is active and not
  // a blank one.
  EXPECT_THROW(refusing.Append(), EDatabaseError);
  EXPECT_EQ(refusing.State(), dsBrowse);
  EXPECT_FALSE(refusing.FieldByName(u"ID")->IsNull());
  // A failing OnNewRecord handler undoes the insert the same way.
  refusing.refuse = false;
  refusing.First();
  refusing.Next();
  // OnNewRecord runs after InternalInsert, so this error comes later in the insert than the
  // refusal above and there is more to undo.
  refusing.OnNewRecord = [](TDataSet*) { throw EDatabaseError(u"no"); };
  EXPECT_THROW(refusing.Insert(), EDatabaseError);
  EXPECT_EQ(refusing.State(), dsBrowse);
  EXPECT_EQ(refusing.FieldByName(u"ID")->AsInteger(), 2);
  refusing.Next();
  EXPECT_EQ(refusing.FieldByName(u"ID")->AsInteger(), 3);
}

// --- Calculated and lookup fields ---------------------------------------------------------

TEST(CalculatedFields, AreRecomputedForEveryRecordAndAfterChanges) {
  TMemoryDataSet ds;
  auto* id = AddField<TIntegerField>(ds, u"ID");
  auto* twice = AddField<TIntegerField>(ds, u"TWICE", fkCalculated);
  auto* label = AddField<TStringField>(ds, u"LABEL");
  label->SetSize(5);
  label->SetFieldKind(fkCalculated);
  int calcs = 0;
  ds.OnCalcFields = [&](TDataSet*) {
    ++calcs;
    if (id->IsNull()) return;
    twice->SetAsInteger(id->AsInteger() * 2);
    label->SetAsString(u"#" + id->AsString() + u"-long");
  };
  ds.FieldDefs()->Add(u"ID", ftInteger);
  ds.Open();
  EXPECT_FALSE(ds.DefaultFields());
  // Each calculated field takes its data size plus one byte: 4 + 1 for the integer and 6 + 1 for
  // the text, whose 5 characters need a terminator. That makes 12; ID is a data field and does not
  // count.
  EXPECT_EQ(ds.CalcFieldsSize(), 4 + 1 + 6 + 1);
  for (int i = 1; i <= 3; ++i) ds.AppendRecord({Variant(int32_t{i})});
  for (ds.First(); !ds.Eof(); ds.Next()) {
    EXPECT_EQ(twice->AsInteger(), id->AsInteger() * 2);
    // For ID 1 the handler sets "#1-long", 7 characters, of which the first 5 remain: "#1-lo".
    EXPECT_EQ(label->AsString(), u"#" + id->AsString() + u"-lo");  // cut to the field's Size
  }
  ds.First();
  ds.Edit();
  calcs = 0;
  id->SetAsInteger(21);  // a change of a data field recomputes at once
  EXPECT_EQ(calcs, 1);
  EXPECT_EQ(twice->AsInteger(), 42);
  ds.Cancel();
  // Cancel brings back ID 1, and the calculated value has to follow it: 2 again, not 42.
  EXPECT_EQ(twice->AsInteger(), 2);
  EXPECT_EQ(ds.FieldCount(), 3);
  ds.Close();
  EXPECT_EQ(ds.FieldCount(), 3);  // persistent fields stay
}

TEST(CalculatedFields, BlobsCannotBeCalculated) {
  TMemoryDataSet ds;
  ds.FieldDefs()->Add(u"ID", ftInteger);
  AddField<TBytesField>(ds, u"B", fkCalculated);
  EXPECT_THROW(ds.Open(), EDatabaseError);
  EXPECT_FALSE(ds.Active());
}

// KeyFields names the key in this dataset, LookupKeyFields the field to match in the other one,
// and LookupResultField the value to take. Key b gives Banana; x has no match and gives null.
TEST(LookupFields, TakeTheirValueFromTheLookupDataSet) {
  TMemoryDataSet names;
  names.FieldDefs()->Add(u"KEY", ftString, 4);
  names.FieldDefs()->Add(u"TEXT", ftString, 20);
  names.Open();
  names.AppendRecord({Variant(u"a"), Variant(u"Apple")});
  names.AppendRecord({Variant(u"b"), Variant(u"Banana")});
  names.First();

  TMemoryDataSet items;
  auto* key = AddField<TStringField>(items, u"KEY");
  key->SetSize(4);
  auto* text = AddField<TStringField>(items, u"FRUIT", fkLookup);
  text->SetLookupDataSet(&names);
  text->SetKeyFields(u"KEY");
  text->SetLookupKeyFields(u"KEY");
  text->SetLookupResultField(u"TEXT");
  items.FieldDefs()->Add(u"KEY", ftString, 4);
  items.Open();
  items.AppendRecord({Variant(u"b")});
  items.AppendRecord({Variant(u"x")});
  items.First();
  EXPECT_EQ(text->AsString(), u"Banana");
  items.Next();
  EXPECT_TRUE(text->IsNull());
  EXPECT_EQ(names.FieldByName(u"KEY")->AsString(), u"a");  // the lookup did not move it
}

// The inner block destroys the lookup dataset while the field lives on. The field's pointer has to
// be cleared at that moment, or it would dangle.
TEST(LookupFields, ForgetALookupDataSetThatGoes) {
  TMemoryDataSet items;
  auto* text = AddField<TStringField>(items, u"FRUIT", fkLookup);
  {
    TMemoryDataSet names;
    text->SetLookupDataSet(&names);
    EXPECT_EQ(text->LookupDataSet(), &names);
  }
  EXPECT_EQ(text->LookupDataSet(), nullptr);
}

// --- Filters, Locate and Lookup ---------------------------------------------------------

TEST_F(SmallTable, FilterRecordHidesRecordsTheHandlerRefuses) {
  Open(6);
  ds.SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName(u"ID")->AsInteger() % 2 == 0; });
  ds.SetFiltered(true);
  ds.First();
  std::vector<int> ids;
  for (; !ds.Eof(); ds.Next()) ids.push_back(Id());
  EXPECT_EQ(ids, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.SetFiltered(false);
  ds.First();
  EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(SmallTable, LocateMovesAndLookupDoesNot) {
  Open(5);
  // The stored text is n4, so N4 matches just when case is ignored. The same search without the
  // option fails, and a failed Locate leaves the position at 4.
  EXPECT_TRUE(ds.Locate(u"NAME", Variant(u"N4"), {loCaseInsensitive}));
  EXPECT_EQ(Id(), 4);
  EXPECT_FALSE(ds.Locate(u"NAME", Variant(u"N4"), {}));
  EXPECT_EQ(Id(), 4);
  EXPECT_TRUE(ds.Locate(u"ID;NAME", Variant::FromArray({Variant(int32_t{2}), Variant(u"n2")}), {}));
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(ds.Lookup(u"ID", Variant(int32_t{5}), u"NAME").AsString(), u"n5");
  EXPECT_TRUE(ds.Lookup(u"ID", Variant(int32_t{9}), u"NAME").IsNull());
  EXPECT_EQ(Id(), 2);
}

// During loading SetActive is merely remembered; EndLoading then performs the open.
TEST_F(SmallTable, ActiveSetWhileLoadingOpensWhenLoadingEnds) {
  ds.FieldDefs()->Add(u"ID", ftInteger);
  ds.BeginLoading();
  ds.SetActive(true);
  EXPECT_FALSE(ds.Active());
  ds.EndLoading();
  EXPECT_TRUE(ds.Active());
}

// --- Controls ---------------------------------------------------------------------------

TEST_F(SmallTable, DisabledControlsHearOneChangeWhenEnabledAgain) {
  Open(4);
  TDataSource source(nullptr);
  source.SetDataSet(&ds);
  int changes = 0;
  // Assigned after the source is connected, so a notification caused by connecting is not counted.
  source.OnDataChange = [&changes](TDataSource*, TField*) { ++changes; };
  // Disabling is counted: two calls need two EnableControls. The first one still reports nothing,
  // and the second reports both moves as a single change.
  ds.DisableControls();
  ds.DisableControls();
  ds.Next();
  ds.Last();
  ds.EnableControls();
  EXPECT_EQ(changes, 0);
  ds.EnableControls();
  EXPECT_EQ(changes, 1);
  ds.Prior();
  EXPECT_EQ(changes, 2);
}

}  // namespace
