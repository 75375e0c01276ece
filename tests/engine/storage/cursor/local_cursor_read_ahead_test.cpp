// A cursor reading on in one direction over a shared disk table takes a
// batch of records under one table lock and serves its next reads from it.
// Its reads must still step exactly as single reads do (ends, direction
// changes, record numbers), show every change made through this process at
// the next read, and another process's commit from the next batch on, or
// once the batch has aged. Key searches keep what they may between two of
// them (the leaf of the last lookup, the columns a filter reads), and must
// still answer as a search from nothing would.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/expr/expression/expression.h"
#include "engine/table/data/read_ahead.h"
#include "rtl/base/system.h"
#include "support/fake_ticks.h"
#include "support/helper_process.h"
#include "support/temp_dir.h"
#include "support/workload_tables.h"

namespace adl {
namespace {

using namespace test::workload;

// Keys 10, 20, ...: room for inserts between them, and more records than
// two batches hold.
constexpr int32_t RecordCount = 2 * TADLReadAhead::MaxRecords + 20;
int32_t KeyAt(int32_t position) { return 10 * position; }

class LocalCursorReadAheadTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreateDatabase(Name);
    Writer = Session(Name, false);
    Writer->SetConnected(true);
    Reader = Session(Name, false);
    Reader->SetConnected(true);
    TOpenTable items(*Writer, u"Items");
    for (int32_t position = 1; position <= RecordCount; ++position) {
      Insert(items, KeyAt(position), position);
      Model[KeyAt(position)] = position;
    }
  }
  void TearDown() override {
    Reader->SetConnected(false);
    Writer->SetConnected(false);
  }

  static void Insert(TOpenTable& items, int32_t key, int32_t value) {
    items.NewRecord();
    items.SetInt(ifId, key);
    items.SetInt(ifOwner, 0);
    items.SetInt(ifVal, value);
    items.SetText(ifName, "name " + std::to_string(key));
    ASSERT_EQ(items.Post(true), 0) << rtl::WideToUtf8(items.Cursor().ErrorMessage());
  }
  static void Update(TOpenTable& items, int32_t key, int32_t value) {
    ASSERT_TRUE(items.MoveTo(key));
    items.Edit();
    items.SetInt(ifVal, value);
    ASSERT_EQ(items.Post(false), 0) << rtl::WideToUtf8(items.Cursor().ErrorMessage());
  }
  // A reader in key order, on its first record: the read that took a batch.
  static std::unique_ptr<TOpenTable> OnFirstRecord(TADLBaseSession& session) {
    auto items = std::make_unique<TOpenTable>(session, u"Items");
    items->Cursor().SetIndexName(u"ById");
    items->Cursor().InternalFirst();
    EXPECT_EQ(items->Cursor().GetRecordBuffer(grmNext), grrOK);
    return items;
  }
  // (key, value) of every record from the current one on, then EOF.
  static std::vector<std::pair<int32_t, int32_t>> ReadToTheEnd(TOpenTable& items) {
    std::vector<std::pair<int32_t, int32_t>> seen{{items.Int(ifId), items.Int(ifVal)}};
    TADLGetRecordResult result = grrOK;
    while ((result = items.Cursor().GetRecordBuffer(grmNext)) == grrOK) seen.emplace_back(items.Int(ifId), items.Int(ifVal));
    EXPECT_EQ(result, grrEOF) << rtl::WideToUtf8(items.Cursor().ErrorMessage());
    return seen;
  }
  std::vector<std::pair<int32_t, int32_t>> Expected() const { return {Model.begin(), Model.end()}; }

  TempDir Dir;
  std::u16string Name = Dir.File("ahead.adb");
  std::unique_ptr<TADLLocalSession> Writer;
  std::unique_ptr<TADLLocalSession> Reader;
  std::map<int32_t, int32_t> Model;
};

TEST_F(LocalCursorReadAheadTest, ReadsStepAsSingleReadsDo) {
  std::unique_ptr<TOpenTable> items = OnFirstRecord(*Reader);
  TADLCursor& cursor = items->Cursor();
  EXPECT_EQ(ReadToTheEnd(*items), Expected());
  // Back from the end to the start, then forward again after a turn in the
  // middle: the turn reads the record before, not the next one of a batch.
  std::vector<int32_t> backwards;
  while (cursor.GetRecordBuffer(grmPrior) == grrOK) backwards.push_back(items->Int(ifId));
  ASSERT_EQ(backwards.size(), static_cast<std::size_t>(RecordCount));
  EXPECT_EQ(backwards.front(), KeyAt(RecordCount));
  EXPECT_EQ(backwards.back(), KeyAt(1));
  for (int32_t position = 1; position <= 7; ++position) ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
  ASSERT_EQ(cursor.GetRecordBuffer(grmPrior), grrOK);
  EXPECT_EQ(items->Int(ifId), KeyAt(6));
  ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(items->Int(ifId), KeyAt(7));
  // A record served from a batch has the record number a locate gives it.
  const int64_t recNo = cursor.GetRecNo();
  ASSERT_TRUE(items->MoveTo(KeyAt(7)));
  EXPECT_EQ(cursor.GetRecNo(), recNo);
}

// A reader that goes leaves its batch's buffer to the next one on its
// thread: readers one after the other, and one beside another, each read
// the records of their own scan, whatever the buffer held before.
TEST_F(LocalCursorReadAheadTest, ReadersOneAfterAnotherReadTheirOwnRecords) {
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<TOpenTable> items = OnFirstRecord(*Reader);
    EXPECT_EQ(ReadToTheEnd(*items), Expected()) << "round " << round;
    TOpenTable changes(*Writer, u"Items");
    Update(changes, KeyAt(round + 1), -round);
    Model[KeyAt(round + 1)] = -round;
  }
  std::unique_ptr<TOpenTable> first = OnFirstRecord(*Reader);
  std::unique_ptr<TOpenTable> second = OnFirstRecord(*Writer);
  EXPECT_EQ(ReadToTheEnd(*first), Expected());
  first.reset();
  EXPECT_EQ(ReadToTheEnd(*second), Expected());
}

// Each change is made after the reader took its batch, to a record inside
// it and, where it matters, to one past it.
TEST_F(LocalCursorReadAheadTest, ChangesThroughThisProcessAreSeenAtTheNextRead) {
  const int32_t near = KeyAt(3);
  const int32_t far = KeyAt(TADLReadAhead::MaxRecords + 5);
  const struct {
    const char* Name;
    std::function<void()> Change;
  } cases[] = {
      {"an update through another cursor of the reader's session",
       [&] {
         TOpenTable other(*Reader, u"Items");
         Update(other, near, -1);
         Model[near] = -1;
       }},
      {"updates through another session",
       [&] {
         TOpenTable other(*Writer, u"Items");
         Update(other, near, -2);
         Update(other, far, -3);
         Model[near] = -2;
         Model[far] = -3;
       }},
      {"an insert and a delete through another session",
       [&] {
         TOpenTable other(*Writer, u"Items");
         Insert(other, near + 5, -4);
         ASSERT_TRUE(other.MoveTo(KeyAt(4)));
         other.Cursor().InternalDelete();
         ASSERT_EQ(other.Cursor().ErrorCode(), 0);
         Model[near + 5] = -4;
         Model.erase(KeyAt(4));
       }},
      {"a committed transaction of another session",
       [&] {
         Writer->StartTransaction();
         {
           TOpenTable other(*Writer, u"Items");
           Update(other, near, -5);
         }
         Writer->Commit(false);
         Model[near] = -5;
       }},
      {"a rolled-back transaction of another session",
       [&] {
         Writer->StartTransaction();
         {
           TOpenTable other(*Writer, u"Items");
           Update(other, near, -6);
         }
         Writer->Rollback();
       }},
  };
  for (const auto& change : cases) {
    SCOPED_TRACE(change.Name);
    std::unique_ptr<TOpenTable> items = OnFirstRecord(*Reader);
    change.Change();
    EXPECT_EQ(ReadToTheEnd(*items), Expected());
  }
}

// The helper process changes a record inside the reader's batch and one
// past it; with the tick frozen the batch never ages.
TEST_F(LocalCursorReadAheadTest, AnotherProcesssCommitIsSeenByTheNextBatchOrOnceTheBatchAged) {
  test::TFakeTicks ticks(1000);
  test::THelperProcess helper({rtl::WideToUtf8(Name), "items"});
  ASSERT_EQ(helper.Receive(), "open");
  const auto update = [&](int32_t key, int32_t value) {
    ASSERT_EQ(helper.Ask("u " + std::to_string(key) + " " + std::to_string(value)), "updated");
    Model[key] = value;
  };

  const int32_t near = KeyAt(3);
  const int32_t far = KeyAt(TADLReadAhead::MaxRecords + 5);
  {
    std::unique_ptr<TOpenTable> items = OnFirstRecord(*Reader);
    update(near, -1);
    update(far, -2);
    std::vector<std::pair<int32_t, int32_t>> seen = ReadToTheEnd(*items);
    // Inside the batch the record may show either value.
    for (auto& [key, value] : seen)
      if (key == near && value == 3) value = -1;
    EXPECT_EQ(seen, Expected());
  }
  {
    std::unique_ptr<TOpenTable> items = OnFirstRecord(*Reader);
    update(near, -3);
    ticks.Now += TADLReadAhead::MaxAge + 1;
    EXPECT_EQ(ReadToTheEnd(*items), Expected());
  }
}

// A search by key on the Id index of the cursor.
bool FindById(TADLCursor& cursor, int32_t key) {
  cursor.SetIndexName(u"ById");
  std::vector<uint8_t> keyBuffer(static_cast<std::size_t>(cursor.KeyBufferSize()), 0);
  TADLRecordView view = cursor.RecordView(keyBuffer.data());
  view.SetAllFieldsNull();
  view.SetFieldData(ifId, &key);
  cursor.SetKeyBuffer(keyBuffer.data());
  cursor.SetKeyFieldCount(1);
  const bool found = cursor.FindKey(scEqual);
  cursor.SetKeyBuffer(nullptr);
  return found;
}

// A Locate, and a FindKey (also through a filter, which the search tests
// on the record it reads), keep the record they read for the re-read of the
// current record that follows; that re-read must still show what a read of
// its own would: changes made through this process, the caller's own edits
// of the record buffer undone, another process's commit once the kept
// record has aged, and always once the cursor has locked the record to edit
// it.
TEST_F(LocalCursorReadAheadTest, TheRecordASearchReadServesTheNextReadOfTheCurrentRecordOnlyWhileItHolds) {
  test::TFakeTicks ticks(1000);
  TOpenTable items(*Reader, u"Items");
  TADLCursor& cursor = items.Cursor();
  const std::function<bool(int32_t)> searches[] = {
      [&](int32_t key) { return cursor.Locate(u"Id", rtl::Variant(key), false, false); },
      [&](int32_t key) { return FindById(cursor, key); },
      [&](int32_t key) { return FindById(cursor, key); },
  };
  const char* const names[] = {"Locate", "FindKey", "FindKey through a filter"};
  for (int32_t way = 0; way < 3; ++way) {
    SCOPED_TRACE(names[way]);
    if (way == 2) cursor.ActivateFilters(u"Val > -100", false, false);
    const int32_t position = 3 + way;
    const int32_t key = KeyAt(position);
    const auto find = [&] { ASSERT_TRUE(searches[way](key)); };
    const auto reread = [&] {
      EXPECT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK) << rtl::WideToUtf8(cursor.ErrorMessage());
      EXPECT_EQ(items.Int(ifId), key);
      return items.Int(ifVal);
    };

    find();
    EXPECT_EQ(reread(), position);
    {
      SCOPED_TRACE("an update through another session");
      find();
      TOpenTable other(*Writer, u"Items");
      Update(other, key, -1);
      EXPECT_EQ(reread(), -1);
    }
    {
      SCOPED_TRACE("the record buffer changed by the caller");
      find();
      items.SetInt(ifVal, 77);
      EXPECT_EQ(reread(), -1);
    }
    test::THelperProcess helper({rtl::WideToUtf8(Name), "items"});
    ASSERT_EQ(helper.Receive(), "open");
    {
      SCOPED_TRACE("another process's commit, the kept record aged");
      find();
      ASSERT_EQ(helper.Ask("u " + std::to_string(key) + " -2"), "updated");
      ticks.Now += TADLReadAhead::MaxAge + 1;
      EXPECT_EQ(reread(), -2);
    }
    {
      SCOPED_TRACE("another process's commit before the search");
      ASSERT_EQ(helper.Ask("u " + std::to_string(key) + " -3"), "updated");
      find();
      EXPECT_EQ(reread(), -3);
    }
    {
      SCOPED_TRACE("another process's commit between the search and the record lock");
      find();
      ASSERT_EQ(helper.Ask("u " + std::to_string(key) + " -4"), "updated");
      items.Edit();
      EXPECT_EQ(reread(), -4);
      cursor.InternalCancel(false);
      cursor.SetEditRecordBuffer(nullptr);
    }
  }
}

// A key search through a filter or range hands the record it tested to the
// read that follows; the read must still answer for the view as it is then:
// a record changed meanwhile so that the view no longer shows it, or a view
// changed meanwhile, is not shown, and a record the view never showed is
// not found.
TEST_F(LocalCursorReadAheadTest, AKeySearchThroughAViewHandsOverItsRecordOnlyWhileTheViewShowsIt) {
  TOpenTable items(*Reader, u"Items");
  TADLCursor& cursor = items.Cursor();
  TOpenTable other(*Writer, u"Items");
  const int32_t key = KeyAt(9);
  const auto reread = [&] { return cursor.GetRecordBuffer(grmCurrent); };
  cursor.ActivateFilters(u"Val >= 0", false, false);
  ASSERT_TRUE(FindById(cursor, key));
  ASSERT_EQ(reread(), grrOK);
  EXPECT_EQ(items.Int(ifVal), 9);

  SCOPED_TRACE("the record leaves the view between the search and the read");
  ASSERT_TRUE(FindById(cursor, key));
  Update(other, key, -5);
  EXPECT_EQ(reread(), grrError);
  EXPECT_FALSE(FindById(cursor, key));

  Update(other, key, 12);
  std::vector<uint8_t> past(static_cast<std::size_t>(cursor.KeyBufferSize()), 0);
  TADLRecordView pastView = cursor.RecordView(past.data());
  pastView.SetAllFieldsNull();
  const int32_t pastKey = key + 1;
  pastView.SetFieldData(ifId, &pastKey);
  const std::pair<const char*, std::function<void()>> viewChanges[] = {
      {"a new filter", [&] { cursor.ActivateFilters(u"Val > 100", false, false); }},
      {"a range past the key", [&] { cursor.ApplyRange(past.data(), nullptr, 1, 0, false, false); }},
  };
  for (const auto& [name, change] : viewChanges) {
    SCOPED_TRACE(name);
    cursor.ActivateFilters(u"Val >= 0", false, false);
    ASSERT_TRUE(FindById(cursor, key));
    change();
    EXPECT_NE(reread(), grrOK);
    cursor.ResetRange();
  }
}

// Lookups that keep landing on one leaf search it first. They must find
// exactly what the tree holds, keys in order or not, present or between two
// stored ones, and see a change made between two of them on that leaf by
// another cursor of the session or by another session.
TEST_F(LocalCursorReadAheadTest, KeyLookupsFindWhatTheTreeHoldsWhateverLeafTheyTryFirst) {
  TOpenTable items(*Reader, u"Items");
  TADLCursor& cursor = items.Cursor();
  const auto lookUp = [&](int32_t key) {
    const bool found = FindById(cursor, key);
    ASSERT_EQ(found, Model.count(key) != 0) << key;
    if (!found) return;
    ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK) << key;
    EXPECT_EQ(items.Int(ifId), key);
    EXPECT_EQ(items.Int(ifVal), Model[key]);
  };
  std::vector<int32_t> keys;
  for (int32_t position = 0; position <= RecordCount + 1; ++position) {
    keys.push_back(KeyAt(position));
    keys.push_back(KeyAt(position) + 5);
  }
  const auto n = keys.size();
  const std::pair<const char*, std::function<int32_t(std::size_t)>> orders[] = {
      {"ascending", [&](std::size_t i) { return keys[i]; }},
      {"descending", [&](std::size_t i) { return keys[n - 1 - i]; }},
      // 97 is prime to the count: every key once, in jumps.
      {"jumping", [&](std::size_t i) { return keys[i * 97 % n]; }},
      {"to and fro", [&](std::size_t i) { return keys[i % 2 == 0 ? i / 2 : n - 1 - i / 2]; }},
  };
  ASSERT_NE(n % 97, 0u);
  for (const auto& [name, keyAt] : orders) {
    SCOPED_TRACE(name);
    for (std::size_t i = 0; i < n; ++i) lookUp(keyAt(i));
  }

  const int32_t key = KeyAt(100);
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"an insert through another cursor of the session",
       [&] {
         TOpenTable other(*Reader, u"Items");
         Insert(other, key + 5, -1);
         Model[key + 5] = -1;
       }},
      {"a delete through another session",
       [&] {
         TOpenTable other(*Writer, u"Items");
         ASSERT_TRUE(other.MoveTo(key));
         other.Cursor().InternalDelete();
         ASSERT_EQ(other.Cursor().ErrorCode(), 0);
         Model.erase(key);
       }},
      {"an insert through another session",
       [&] {
         TOpenTable other(*Writer, u"Items");
         Insert(other, key + 3, -2);
         Model[key + 3] = -2;
       }},
      {"a committed transaction of another session",
       [&] {
         Writer->StartTransaction();
         {
           TOpenTable other(*Writer, u"Items");
           ASSERT_TRUE(other.MoveTo(key + 5));
           other.Cursor().InternalDelete();
           ASSERT_EQ(other.Cursor().ErrorCode(), 0);
           Insert(other, key + 7, -3);
         }
         Writer->Commit(false);
         Model.erase(key + 5);
         Model[key + 7] = -3;
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    for (const int32_t near : {key - 20, key - 10}) lookUp(near);
    change();
    for (const int32_t near : {key, key + 3, key + 5, key + 7, key - 10}) lookUp(near);
  }
}

// A filtered lookup reads only the columns its filter tests: a filter
// changed between two lookups, or bound to another cursor, brings its own.
TEST_F(LocalCursorReadAheadTest, AFilteredKeyLookupTestsTheFilterInForceThen) {
  TOpenTable items(*Reader, u"Items");
  TADLCursor& cursor = items.Cursor();
  cursor.ActivateFilters(u"Val >= 3", false, false);
  EXPECT_TRUE(FindById(cursor, KeyAt(3)));
  EXPECT_FALSE(FindById(cursor, KeyAt(2)));
  cursor.ActivateFilters(u"Name = 'name 20'", false, false);
  EXPECT_FALSE(FindById(cursor, KeyAt(3)));
  EXPECT_TRUE(FindById(cursor, KeyAt(2)));

  // The same expression parsed again, then bound to another cursor.
  TOpenTable other(*Reader, u"Items");
  TADLExpression expression(Reader.get(), nullptr);
  const auto read = [](const std::vector<bool>* fields) {
    std::vector<int32_t> fieldNos;
    for (std::size_t fieldNo = 0; fields != nullptr && fieldNo < fields->size(); ++fieldNo)
      if ((*fields)[fieldNo]) fieldNos.push_back(static_cast<int32_t>(fieldNo));
    return fieldNos;
  };
  expression.ParseForFilter(&cursor, u"Val >= 3", false, false);
  EXPECT_EQ(read(expression.FieldsRead(&cursor)), std::vector<int32_t>{ifVal});
  EXPECT_EQ(read(expression.FieldsRead(&cursor)), std::vector<int32_t>{ifVal});
  expression.ParseForFilter(&cursor, u"Name = 'x' AND Owner = 1", false, false);
  EXPECT_EQ(read(expression.FieldsRead(&cursor)), (std::vector<int32_t>{ifOwner, ifName}));
  expression.AssignCursor(&other.Cursor());
  EXPECT_EQ(expression.FieldsRead(&cursor), nullptr);
  EXPECT_EQ(read(expression.FieldsRead(&other.Cursor())), (std::vector<int32_t>{ifOwner, ifName}));
}

// A scan in stored order reads each row's text from the value pages
// through a hold kept from row to row of its batch. Rows on several row and
// value pages, NULL and full-width texts, deleted rows and rows the scanning
// session changes between two of its reads must all read back as stored,
// forwards and backwards.
TEST_F(LocalCursorReadAheadTest, AScanInStoredOrderReadsEveryTextAsStored) {
  using TNames = std::vector<std::pair<int32_t, std::optional<std::string>>>;
  const auto nameOf = [](TOpenTable& items) -> std::optional<std::string> {
    char text[64] = {};
    if (!items.Cursor().GetFieldData(ifName, text, items.Record())) return std::nullopt;
    return std::string(text);
  };
  const auto rename = [](TOpenTable& items, int32_t key, const std::optional<std::string>& name) {
    ASSERT_TRUE(items.MoveTo(key));
    items.Edit();
    items.Cursor().SetFieldData(ifName, name ? name->c_str() : nullptr, items.Record());
    ASSERT_EQ(items.Post(false), 0) << rtl::WideToUtf8(items.Cursor().ErrorMessage());
  };
  const auto remove = [](TOpenTable& items, int32_t key) {
    ASSERT_TRUE(items.MoveTo(key));
    items.Cursor().InternalDelete();
    ASSERT_EQ(items.Cursor().ErrorCode(), 0) << rtl::WideToUtf8(items.Cursor().ErrorMessage());
  };
  std::map<int32_t, std::optional<std::string>> names;
  for (int32_t position = 1; position <= RecordCount; ++position)
    names[KeyAt(position)] = "name " + std::to_string(KeyAt(position));
  {
    TOpenTable changes(*Writer, u"Items");
    for (int32_t position = 2; position <= RecordCount; position += 5) {
      const int32_t key = KeyAt(position);
      if (position % 3 == 0) {
        remove(changes, key);
        names.erase(key);
      } else {
        names[key] = position % 3 == 1 ? std::nullopt : std::optional(std::string(40, 'a' + position % 26));
        rename(changes, key, names[key]);
      }
    }
  }
  TOpenTable items(*Reader, u"Items");
  TADLCursor& cursor = items.Cursor();
  const auto read = [&](TADLGetRecordMode mode, std::size_t count, TNames& seen) {
    TADLGetRecordResult result = grrOK;
    while (seen.size() < count && (result = cursor.GetRecordBuffer(mode)) == grrOK)
      seen.emplace_back(items.Int(ifId), nameOf(items));
    return result;
  };
  TNames forwards, backwards;
  cursor.InternalFirst();
  EXPECT_EQ(read(grmNext, SIZE_MAX, forwards), grrEOF);
  cursor.InternalLast();
  EXPECT_EQ(read(grmPrior, SIZE_MAX, backwards), grrBOF);
  EXPECT_EQ(std::map(forwards.begin(), forwards.end()), names);
  EXPECT_EQ(TNames(backwards.rbegin(), backwards.rend()), forwards);

  // Mid-scan the scanning session renames a row ahead (its text moves to
  // another value item) and deletes the one after it.
  TNames changed;
  cursor.InternalFirst();
  ASSERT_EQ(read(grmNext, forwards.size() / 3, changed), grrOK);
  const std::size_t renamed = 2 * forwards.size() / 3;
  {
    TOpenTable other(*Reader, u"Items");
    forwards[renamed].second = std::string(40, 'z');
    rename(other, forwards[renamed].first, forwards[renamed].second);
    remove(other, forwards[renamed + 1].first);
    forwards.erase(forwards.begin() + static_cast<std::ptrdiff_t>(renamed) + 1);
  }
  EXPECT_EQ(read(grmNext, SIZE_MAX, changed), grrEOF);
  EXPECT_EQ(changed, forwards);
}

}  // namespace
}  // namespace adl
