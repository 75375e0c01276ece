// The B-tree index: the stored page form, range scans, unique checks,
// record numbers and range estimates, navigation with the key-path cache,
// emptying and dropping, and the errors of its operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "btree_fixture.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::BTreeFixture;
using test::CodeOf;
using test::IndexOn;

constexpr int32_t IndexSession = BTreeFixture::Session;

// 256-byte pages hold 21 leaf entries of an integer key.
constexpr uint16_t SmallPage = 256;
constexpr int32_t LeafCapacity = (SmallPage - 18) / 11;

TEST(BTreeIndexTest, StoredFormOfARootLeaf) {
  BTreeFixture tree(SmallPage);
  tree.Insert(7, 3);
  int32_t root = tree.Index.RootPageNo();
  tree.Table.Apply();
  std::vector<uint8_t> page = tree.Pages.Stored(root);
  const std::vector<uint8_t> header = {1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 5, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 18), header);
  // The entry: flag 0 and K = 7, then record id 3 / 0.
  const std::vector<uint8_t> entry = {0, 7, 0, 0, 0, 3, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(page.begin() + 18, page.begin() + 29), entry);
  tree.Index.CheckInvariants(IndexSession);
}

// A full root leaf splits into two leaves under a new root node. Halves,
// unless the entry that overflowed it was appended at the end of the last
// page: then the left leaf stays full and only that entry moves, so keys
// added in order fill their pages.
TEST(BTreeIndexTest, RootLeafSplitsInHalvesOrAfterAnAppend) {
  struct Case {
    const char* What;
    int32_t LastKey;    // inserted after 7 .. 6 + LeafCapacity fill the root
    int32_t LeftCount;  // entries kept by the left leaf
    int32_t RightFirstKey;
  };
  const int32_t half = (LeafCapacity + 1) / 2;
  for (const Case& c : {Case{"appended", 7 + LeafCapacity, LeafCapacity, 7 + LeafCapacity},
                        Case{"inserted first", 0, half, 6 + half}}) {
    SCOPED_TRACE(c.What);
    BTreeFixture tree(SmallPage);
    for (int32_t k = 7; k < 7 + LeafCapacity; ++k) tree.Insert(k, k);
    int32_t root = tree.Index.RootPageNo();
    tree.Insert(c.LastKey, 1);
    tree.Table.Apply();
    std::vector<uint8_t> page = tree.Pages.Stored(root);
    EXPECT_EQ(page[1], 0);   // a node now
    EXPECT_EQ(page[14], 2);  // with two entries
    int32_t first = rtl::GetLE<int32_t>(page.data() + 18 + 5);
    int32_t second = rtl::GetLE<int32_t>(page.data() + 18 + 9 + 5);
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + 18, page.begin() + 23), std::vector<uint8_t>(5, 0));  // zero key
    EXPECT_EQ(rtl::GetLE<int32_t>(page.data() + 18 + 9 + 1), c.RightFirstKey);  // second's first key
    std::vector<uint8_t> left = tree.Pages.Stored(first), right = tree.Pages.Stored(second);
    EXPECT_EQ(left[14] + right[14], LeafCapacity + 1);
    EXPECT_EQ(left[14], c.LeftCount);
    EXPECT_EQ(rtl::GetLE<int32_t>(left.data() + 6), second);
    EXPECT_EQ(rtl::GetLE<int32_t>(right.data() + 2), first);
    EXPECT_EQ(left[0] + right[0], 0);
    tree.Index.CheckInvariants(IndexSession);
  }
}

TEST(BTreeIndexTest, CreateIndexOnAnAllocatedPageMakesAnEmptyRoot) {
  BTreeFixture tree(SmallPage);
  TADLPage* page = tree.Table.AddPage(IndexSession, dbstIndex, tree.Table.State, true);
  auto def = IndexOn({u"K"});
  TADLBTreeIndex index(test::AnyIndexManager(), &tree.Table);
  index.CreateIndex(IndexSession, page->PageNo(), *def);
  EXPECT_EQ(def->RootPageNo(), page->PageNo());
  EXPECT_EQ(index.RootPageNo(), page->PageNo());
  std::vector<uint8_t> record = tree.Table.Record(4);
  index.InsertRecord(IndexSession, record.data(), {1, 0});
  index.CheckInvariants(IndexSession);
  TADLKeyPath path;
  ASSERT_TRUE(index.MoveToFirst(IndexSession, path));
  EXPECT_EQ(index.GetReference(IndexSession, path).PageNo, 1);
}

// Keys 1 to 9, with 5 three times; the scan's record ids are K * 10 + copy.
class BTreeScanTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int32_t k = 9; k >= 1; --k)
      for (int32_t copy = 0; copy < (k == 5 ? 3 : 1); ++copy) Tree.Insert(k, k * 10 + copy);
  }
  TADLScanSearchCondition Condition(TADLSearchCondition condition, int32_t k) {
    Keys.push_back(Tree.Table.Record(k));
    TADLScanSearchCondition result;
    result.Condition = condition;
    result.KeyRecordBuffer = Keys.back().data();
    result.KeyFieldCount = 1;
    result.IndexID = 7;
    return result;
  }
  // The keys of the scan's records, resumed after record `from` when given.
  std::vector<int32_t> Scan(const TADLScanSearchCondition& start, const TADLScanSearchCondition* end, bool forward,
                            std::optional<int32_t> resumeAfter = {}) {
    auto info = Tree.Index.CreateSearchInfo();
    std::vector<int32_t> keys;
    TADLRecordID recordID{};
    std::vector<uint8_t> record;
    bool restart = true;
    if (resumeAfter) {
      record = Tree.Table.Record(*resumeAfter / 10);
      recordID = {*resumeAfter, 0};
      restart = false;
    }
    while (Tree.Index.FindRecord(IndexSession, restart, forward, start, end, record.empty() ? nullptr : record.data(),
                                 recordID, info.get())) {
      keys.push_back(recordID.PageNo / 10);
      restart = false;
      if (keys.size() > 20) break;
    }
    EXPECT_EQ(Tree.Index.HeldPageCount(), 0);
    return keys;
  }

  BTreeFixture Tree{SmallPage};
  std::list<std::vector<uint8_t>> Keys;
};

TEST_F(BTreeScanTest, RangeScansAsATable) {
  using V = std::vector<int32_t>;
  struct Case {
    TADLSearchCondition Start;
    int32_t StartKey;
    std::optional<std::pair<TADLSearchCondition, int32_t>> End;
    bool Forward;
    std::optional<int32_t> ResumeAfter;
    V Expected;
  };
  const Case cases[] = {
      {scGreaterEqual, 3, {{scLowerEqual, 7}}, true, {}, V{3, 4, 5, 5, 5, 6, 7}},
      {scLowerEqual, 7, {{scGreaterEqual, 3}}, false, {}, V{7, 6, 5, 5, 5, 4, 3}},
      {scGreater, 3, {{scLower, 7}}, true, {}, V{4, 5, 5, 5, 6}},
      {scEqual, 5, {}, true, {}, V{5, 5, 5}},
      {scEqual, 5, {}, false, {}, V{5, 5, 5}},
      {scEqual, 10, {}, true, {}, V{}},
      {scGreater, 9, {}, true, {}, V{}},
      {scGreaterEqual, 8, {}, true, {}, V{8, 9}},
      {scLower, 3, {}, true, {}, V{1, 2}},
      {scLower, 3, {}, false, {}, V{2, 1}},
      {scNone, 0, {}, true, {}, V{1, 2, 3, 4, 5, 5, 5, 6, 7, 8, 9}},
      {scGreaterEqual, 8, {{scLowerEqual, 2}}, true, {}, V{}},  // start beyond the end
      // Resumed from a record outside the start bound: on with the first inside.
      {scGreaterEqual, 4, {{scLowerEqual, 6}}, true, 20, V{4, 5, 5, 5, 6}},
      {scLowerEqual, 6, {{scGreaterEqual, 4}}, false, 80, V{6, 5, 5, 5, 4}},
      // Resumed from a record inside: on after it.
      {scGreaterEqual, 4, {{scLowerEqual, 6}}, true, 40, V{5, 5, 5, 6}},
      // Resumed from the very first entry, outside the bound.
      {scGreaterEqual, 1, {}, true, 10, V{2, 3, 4, 5, 5, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    TADLScanSearchCondition start = Condition(c.Start, c.StartKey);
    std::optional<TADLScanSearchCondition> end;
    if (c.End) end = Condition(c.End->first, c.End->second);
    EXPECT_EQ(Scan(start, end ? &*end : nullptr, c.Forward, c.ResumeAfter), c.Expected)
        << int(c.Start) << " " << c.StartKey << (c.Forward ? " forward" : " backward");
  }
}

// A scan reads its leaf ahead once it moves on; a change of the tree between
// its steps is seen by the next step all the same.
TEST_F(BTreeScanTest, StepsAfterAChangeOfTheTreeSeeTheChange) {
  const TADLScanSearchCondition start = Condition(scEqual, 5);
  for (bool insert : {false, true}) {
    SCOPED_TRACE(insert ? "insert" : "delete");
    auto info = Tree.Index.CreateSearchInfo();
    TADLRecordID recordID{};
    std::vector<int32_t> ids;
    for (bool restart = true;
         Tree.Index.FindRecord(IndexSession, restart, true, start, nullptr, nullptr, recordID, info.get());
         restart = false) {
      ids.push_back(recordID.PageNo);
      if (ids.size() != 2) continue;
      if (insert)
        Tree.Insert(5, 53);
      else
        Tree.Delete(5, 52);
    }
    EXPECT_EQ(ids, insert ? (std::vector<int32_t>{50, 51, 52, 53}) : (std::vector<int32_t>{50, 51}));
    EXPECT_EQ(Tree.Index.HeldPageCount(), 0);
    Tree.Index.CheckInvariants(IndexSession);
    // Back to keys 1 to 9 with three fives.
    if (insert)
      Tree.Delete(5, 53);
    else
      Tree.Insert(5, 52);
  }
}

TEST_F(BTreeScanTest, ScanStateErrors) {
  TADLScanSearchCondition start = Condition(scGreaterEqual, 1);
  TADLRecordID recordID{};
  EXPECT_EQ(CodeOf([&] { Tree.Index.FindRecord(IndexSession, true, true, start, nullptr, nullptr, recordID, nullptr); }),
            20077);
  auto info = Tree.Index.CreateSearchInfo();
  ASSERT_TRUE(Tree.Index.FindRecord(IndexSession, true, true, start, nullptr, nullptr, recordID, info.get()));
  EXPECT_EQ(CodeOf([&] { Tree.Index.FindRecord(IndexSession, true, true, start, nullptr, nullptr, recordID, info.get()); }),
            20078);
}

TEST(BTreeIndexTest, PartialKeyScanOverTwoColumns) {
  BTreeFixture tree(SmallPage, IndexOn({u"K", u"V"}));
  for (int32_t k = 1; k <= 4; ++k)
    for (int32_t v = 3; v >= 1; --v) tree.Insert(k, k * 10 + v);
  std::vector<uint8_t> key = tree.Table.Record(2, 999);  // V is not compared
  TADLScanSearchCondition start;
  start.Condition = scEqual;
  start.KeyRecordBuffer = key.data();
  start.KeyFieldCount = 1;
  auto info = tree.Index.CreateSearchInfo();
  std::vector<int32_t> ids;
  TADLRecordID recordID{};
  for (bool restart = true; tree.Index.FindRecord(IndexSession, restart, true, start, nullptr, nullptr, recordID, info.get());
       restart = false)
    ids.push_back(recordID.PageNo);
  EXPECT_EQ(ids, (std::vector<int32_t>{21, 22, 23}));
  EXPECT_EQ(tree.Index.KeyRef().CompareFieldCount(), 2);  // the shared layout never changes
  std::vector<uint8_t> a = tree.Table.Record(2, 1), b = tree.Table.Record(2, 5);
  EXPECT_EQ(tree.Index.CompareRecordBuffersByIndex(a.data(), b.data(), 1), 0);
  EXPECT_EQ(tree.Index.CompareRecordBuffersByIndex(a.data(), b.data(), 2), -1);
}

// Searches on a text key over several levels of pages, where the
// collation orders otherwise than the bytes: the first entry each
// condition finds, and the run of equal keys, are those the full compare
// of the keys gives, ascending and descending.
TEST(BTreeIndexTest, TextKeySearchesAgreeWithTheFullCompare) {
  const std::u16string_view stored[] = {u"a",         u"A",         u"ab",       u"a b",      u"a-b",      u"ab10",
                                        u"ab2",       u"\u00e4",   u"\u00c4",  u"ae",       u"Garten",   u"G\u00e4rten",
                                        u"Stra\u00dfe", u"Strasse", u"CA_000042", u"CA_000051", u"CA_00004", u"abcdefghijkl",
                                        u"abcdefghijkm", u"ABCDEFGHIJKL"};
  const std::u16string_view missing[] = {u"b", u"Gartenzwerg", u"CA_000043", u"abcdefghijk", u"0"};
  for (const bool descending : {false, true}) {
    // 42 entries of 25 bytes: leaves of nine, under a node.
    BTreeFixture tree(SmallPage, IndexOn({u"T", u"K"}, descending));
    int32_t id = 1;
    for (int32_t copy = 0; copy < 2; ++copy) {
      for (const std::u16string_view text : stored) tree.Insert(copy, id++, text);
      tree.Insert(copy, id++);  // T NULL
    }
    const std::vector<int32_t> walked = tree.Walk();
    std::vector<std::u16string_view> searched(std::begin(stored), std::end(stored));
    searched.insert(searched.end(), std::begin(missing), std::end(missing));
    for (const std::u16string_view text : searched) {
      std::vector<uint8_t> key = tree.Table.Record(0, 0, text);
      // The record's order against the key by the full compare.
      const auto order = [&](int32_t recordID) {
        return tree.Index.CompareRecordBuffersByIndex(tree.Table.Records.Records.at({recordID, 0}).data(), key.data(), 1);
      };
      for (const TADLSearchCondition condition : {scEqual, scGreaterEqual, scGreater, scLowerEqual, scLower}) {
        TADLScanSearchCondition search;
        search.Condition = condition;
        search.KeyRecordBuffer = key.data();
        search.KeyFieldCount = 1;
        const auto meets = [&](int32_t recordID) {
          const int32_t o = order(recordID);
          switch (condition) {
            case scEqual: return o == 0;
            case scGreaterEqual: return o >= 0;
            case scGreater: return o > 0;
            case scLowerEqual: return o <= 0;
            default: return o < 0;
          }
        };
        const auto expected = std::find_if(walked.begin(), walked.end(), meets);
        TADLRecordID found{};
        const bool any = tree.Index.FindFirstRecord(IndexSession, search, found);
        ASSERT_EQ(any, expected != walked.end()) << descending << int(condition);
        if (any) {
          EXPECT_EQ(found.PageNo, *expected) << descending << int(condition);
        }
      }
      // The scan of the key's run.
      TADLScanSearchCondition equal;
      equal.Condition = scEqual;
      equal.KeyRecordBuffer = key.data();
      equal.KeyFieldCount = 1;
      std::vector<int32_t> expectedRun, run;
      std::copy_if(walked.begin(), walked.end(), std::back_inserter(expectedRun),
                   [&](int32_t recordID) { return order(recordID) == 0; });
      auto info = tree.Index.CreateSearchInfo();
      TADLRecordID recordID{};
      for (bool restart = true;
           tree.Index.FindRecord(IndexSession, restart, true, equal, nullptr, nullptr, recordID, info.get());
           restart = false)
        run.push_back(recordID.PageNo);
      EXPECT_EQ(run, expectedRun) << descending;
    }
  }
}

// Lookups that keep landing on one leaf try it first: they still find
// exactly the tree's entries, also at the leaf's ends, and a leaf emptied
// and freed by deletes between two lookups is not searched again.
TEST(BTreeIndexTest, KeyLookupsOnTheLeafTheyRepeatFindTheTreesEntries) {
  BTreeFixture tree(SmallPage);
  // Even keys 2..400, record id = key.
  for (int32_t k = 2; k <= 400; k += 2) tree.Insert(k, k);
  std::set<int32_t> stored;
  for (int32_t k = 2; k <= 400; k += 2) stored.insert(k);
  const auto lookUp = [&](int32_t k) {
    std::vector<uint8_t> key = tree.Table.Record(k);
    TADLScanSearchCondition search;
    search.Condition = scEqual;
    search.KeyRecordBuffer = key.data();
    search.KeyFieldCount = 1;
    TADLRecordID found{};
    const bool any = tree.Index.FindFirstRecord(IndexSession, search, found);
    ASSERT_EQ(any, stored.count(k) != 0) << k;
    if (any) {
      EXPECT_EQ(found.PageNo, k);
    }
  };
  for (int32_t k = 0; k <= 402; ++k) lookUp(k);
  for (int32_t k = 402; k >= 0; --k) lookUp(k);
  // Around one leaf's entries, then all of them deleted: the leaf merges
  // away, its page freed as it was.
  for (int32_t k = 100; k <= 104; ++k) lookUp(k);
  for (int32_t k = 60; k <= 160; k += 2) {
    tree.Delete(k, k);
    stored.erase(k);
  }
  EXPECT_EQ(tree.Index.HeldPageCount(), 0);
  for (int32_t k = 100; k <= 104; ++k) lookUp(k);
  for (int32_t k = 50; k <= 170; ++k) lookUp(k);
  tree.Index.CheckInvariants(IndexSession);
}

// Lookups in no order pick their leaf from a copy of the root: each finds
// the tree's first entry of its key (NULL, runs of equal keys across leaf
// ends, missing keys) while inserts split leaves, deletes merge them and
// the tree grows a level and shrinks back between the lookups.
TEST(BTreeIndexTest, ScatteredKeyLookupsFindTheTreesFirstEntries) {
  BTreeFixture tree(SmallPage);
  std::map<int32_t, std::optional<int32_t>> keyOf;  // record id -> K
  int32_t nextID = 1;
  const auto insert = [&](std::optional<int32_t> k) {
    tree.Insert(k, nextID);
    keyOf[nextID++] = k;
  };
  const auto remove = [&](int32_t id) {
    tree.Delete(keyOf.at(id), id);
    keyOf.erase(id);
  };
  const auto lookUp = [&](std::optional<int32_t> k) {
    const std::vector<int32_t> walked = tree.Walk();
    const auto expected = std::find_if(walked.begin(), walked.end(), [&](int32_t id) { return keyOf.at(id) == k; });
    std::vector<uint8_t> key = tree.Table.Record(k);
    TADLScanSearchCondition search;
    search.Condition = scEqual;
    search.KeyRecordBuffer = key.data();
    search.KeyFieldCount = 1;
    TADLRecordID found{};
    const bool any = tree.Index.FindFirstRecord(IndexSession, search, found);
    ASSERT_EQ(any, expected != walked.end()) << k.value_or(-1);
    if (any) {
      EXPECT_EQ(found.PageNo, *expected) << k.value_or(-1);
    }
  };
  // Keys 0..119 in a scattered order, each once to four times: runs of
  // equal keys reach over leaf ends.
  for (int32_t i = 0; i < 120; ++i)
    for (int32_t copy = 0; copy <= (i * 7) % 4; ++copy) insert((i * 37) % 120);
  insert(std::nullopt);
  insert(std::nullopt);
  const auto scattered = [&] {
    for (int32_t i = 0; i < 130; ++i) lookUp((i * 53) % 130 - 3);
    lookUp(std::nullopt);
  };
  scattered();
  // Leaves split under the copied root.
  for (int32_t i = 0; i < 60; ++i) insert(40 + (i * 11) % 20);
  scattered();
  // Leaves emptied and merged away.
  for (int32_t id = 1; id < nextID; id += 2)
    if (keyOf.count(id) != 0 && keyOf.at(id).value_or(0) % 3 != 0) remove(id);
  scattered();
  EXPECT_EQ(tree.Index.HeldPageCount(), 0);
  // A level more, and back.
  const int32_t grownFrom = nextID;
  for (int32_t i = 0; i < 600; ++i) insert(200 + i);
  for (int32_t i = 0; i < 20; ++i) lookUp(200 + (i * 97) % 600);
  scattered();
  for (int32_t id = grownFrom; id < nextID; ++id) remove(id);
  scattered();
  tree.Index.CheckInvariants(IndexSession);
}

TEST(BTreeIndexTest, UniqueChecksTreatNullKeysAsEqual) {
  BTreeFixture tree(SmallPage, IndexOn({u"K"}, false, true));
  std::vector<uint8_t> one = tree.Table.Record(1), two = tree.Table.Record(2), none = tree.Table.Record({});
  EXPECT_TRUE(tree.Index.CanInsertRecord(IndexSession, one.data()));  // no root page yet
  tree.Insert(1, 1);
  EXPECT_FALSE(tree.Index.CanInsertRecord(IndexSession, one.data()));
  EXPECT_TRUE(tree.Index.CanInsertRecord(IndexSession, none.data()));
  tree.Insert({}, 2);
  EXPECT_FALSE(tree.Index.CanInsertRecord(IndexSession, none.data()));
  EXPECT_TRUE(tree.Index.CanInsertRecord(IndexSession, two.data()));
  std::vector<uint8_t> oneOtherValue = tree.Table.Record(1, 55);
  for (const auto* record : {&one, &none}) EXPECT_FALSE(tree.Index.PrepareInsertRecord(IndexSession, record->data()));
  EXPECT_TRUE(tree.Index.PrepareInsertRecord(IndexSession, two.data()));
  EXPECT_TRUE(tree.Index.CanUpdateRecord(IndexSession, one.data(), oneOtherValue.data()));  // key unchanged
  EXPECT_FALSE(tree.Index.CanUpdateRecord(IndexSession, two.data(), one.data()));
  EXPECT_TRUE(tree.Index.CanUpdateRecord(IndexSession, one.data(), two.data()));

  BTreeFixture plain(SmallPage);
  plain.Insert(1, 1);
  EXPECT_TRUE(plain.Index.CanInsertRecord(IndexSession, one.data()));
}

TEST(BTreeIndexTest, UpdateMovesTheEntryOnlyWhenTheKeyChanges) {
  BTreeFixture tree(SmallPage);
  for (int32_t id = 1; id <= 40; ++id) tree.Insert(id, id);
  tree.Table.Apply();
  std::vector<uint8_t> before = tree.Table.Record(5, 5), sameKey = tree.Table.Record(5, 77);
  tree.Index.UpdateRecord(IndexSession, before.data(), sameKey.data(), {5, 0});
  EXPECT_EQ(tree.Table.Cache()->ActiveSessionID(), -1);  // no page touched
  std::vector<uint8_t> moved = tree.Table.Record(100, 5);
  tree.Index.UpdateRecord(IndexSession, before.data(), moved.data(), {5, 0});
  std::vector<int32_t> ids = tree.Walk();
  EXPECT_EQ(ids.back(), 5);
  EXPECT_EQ(ids.size(), 40u);
  EXPECT_EQ(CodeOf([&] { tree.Index.UpdateRecord(IndexSession, before.data(), moved.data(), {5, 0}); }), 20027);
  EXPECT_EQ(CodeOf([&] { tree.Delete(3, 99); }), 20027);
  EXPECT_EQ(tree.Index.HeldPageCount(), 0);
  tree.Index.CheckInvariants(IndexSession);
}

// Shows the records whose ids are listed.
class TShown : public TADLVisibleRecords {
public:
  explicit TShown(std::set<int32_t> ids) : FIds(std::move(ids)) {}
  bool IsRecordVisible(const TADLRecordID& recordID) const override { return FIds.count(recordID.PageNo) != 0; }

private:
  std::set<int32_t> FIds;
};

TEST(BTreeIndexTest, RecordNumbersBothWays) {
  BTreeFixture tree(SmallPage);
  EXPECT_EQ(CodeOf([&] { tree.Index.GetRecordIDByRecNo(IndexSession, 1, nullptr); }), 20074);
  std::vector<uint8_t> absent = tree.Table.Record(1);
  EXPECT_EQ(tree.Index.GetRecNoByRecordID(IndexSession, {1, 0}, absent.data(), nullptr), -1);
  const int32_t count = 100;
  for (int32_t id = 1; id <= count; ++id) tree.Insert((id * 37) % count, id);
  std::vector<int32_t> order = tree.Walk();
  for (int32_t recNo = 1; recNo <= count; ++recNo) {
    int32_t id = order[static_cast<std::size_t>(recNo - 1)];
    EXPECT_EQ(tree.Index.GetRecordIDByRecNo(IndexSession, recNo, nullptr).PageNo, id);
    std::vector<uint8_t> record = tree.Table.Record((id * 37) % count, id);
    EXPECT_EQ(tree.Index.GetRecNoByRecordID(IndexSession, {id, 0}, record.data(), nullptr), recNo);
  }
  for (int64_t wrong : {int64_t{0}, int64_t{-1}, int64_t{count + 1}})
    EXPECT_EQ(CodeOf([&] { tree.Index.GetRecordIDByRecNo(IndexSession, wrong, nullptr); }), 20075) << wrong;
  std::vector<uint8_t> record = tree.Table.Record(3, 999);
  EXPECT_EQ(tree.Index.GetRecNoByRecordID(IndexSession, {999, 0}, record.data(), nullptr), -1);

  // Only the first and third entries shown: the third is number 2.
  TShown shown({order[0], order[2], order[60]});
  std::vector<uint8_t> third = tree.Table.Record((order[2] * 37) % count, order[2]);
  EXPECT_EQ(tree.Index.GetRecNoByRecordID(IndexSession, {order[2], 0}, third.data(), &shown), 2);
  std::vector<uint8_t> later = tree.Table.Record((order[60] * 37) % count, order[60]);
  EXPECT_EQ(tree.Index.GetRecNoByRecordID(IndexSession, {order[60], 0}, later.data(), &shown), 3);
  EXPECT_EQ(tree.Index.GetRecordIDByRecNo(IndexSession, 3, &shown).PageNo, order[60]);
  EXPECT_EQ(CodeOf([&] { tree.Index.GetRecordIDByRecNo(IndexSession, 4, &shown); }), 20075);
  EXPECT_EQ(tree.Index.HeldPageCount(), 0);
}

TEST(BTreeIndexTest, RangeEstimates) {
  BTreeFixture tree(SmallPage);
  std::vector<uint8_t> low = tree.Table.Record(100), high = tree.Table.Record(300);
  TADLScanSearchCondition from, to;
  from.Condition = scGreaterEqual;
  from.KeyRecordBuffer = low.data();
  from.KeyFieldCount = 1;
  to.Condition = scLowerEqual;
  to.KeyRecordBuffer = high.data();
  to.KeyFieldCount = 1;
  EXPECT_EQ(tree.Index.GetApproxRangeRecordCount(IndexSession, 0, from, to), 0);  // no root page
  for (int32_t k = 0; k < 1000; ++k) tree.Insert(k, k + 1);
  int64_t estimate = tree.Index.GetApproxRangeRecordCount(IndexSession, 1000, from, to);
  EXPECT_NEAR(static_cast<double>(estimate), 200.0, 60.0);
  EXPECT_EQ(tree.Index.GetApproxRangeRecordCount(IndexSession, 1000, to, from), estimate);  // either order
  EXPECT_EQ(tree.Index.CompareConditions(from, to), -1);
  EXPECT_EQ(tree.Index.CompareConditions(to, from), 1);
  // The lower bound above the upper one: nothing.
  from.KeyRecordBuffer = high.data();
  to.KeyRecordBuffer = low.data();
  EXPECT_EQ(tree.Index.GetApproxRangeRecordCount(IndexSession, 1000, from, to), 0);
  // Beyond every key: no position, nothing.
  std::vector<uint8_t> beyond = tree.Table.Record(5000);
  from.KeyRecordBuffer = beyond.data();
  to.KeyRecordBuffer = beyond.data();
  EXPECT_EQ(tree.Index.GetApproxRangeRecordCount(IndexSession, 1000, from, to), 0);
}

TEST(BTreeIndexTest, NavigationReadsRecordsAndCachesThePosition) {
  BTreeFixture tree(SmallPage);
  TADLNavigationInfo info;
  info.GetRecordMode = grmNext;
  tree.Index.GetRecordBuffer(IndexSession, info);
  EXPECT_EQ(info.GetRecordResult, grrEOF);  // no root page
  for (int32_t id = 1; id <= 60; ++id) tree.Insert(61 - id, id);  // id 60 has the smallest key

  std::vector<uint8_t> buffer(tree.Table.Record(0).size());
  auto fill = [&](int32_t k, int32_t id) {
    std::vector<uint8_t> record = tree.Table.Record(k, id);
    std::copy(record.begin(), record.end(), buffer.begin());
  };
  info.RecordBuffer = buffer.data();
  info.FirstPosition = true;
  tree.Index.GetRecordBuffer(IndexSession, info);
  ASSERT_EQ(info.GetRecordResult, grrOK);
  EXPECT_EQ(info.RecordID.PageNo, 60);
  EXPECT_FALSE(info.FirstPosition);
  EXPECT_EQ(info.GetRecordMode, grmNext);
  EXPECT_EQ(buffer, tree.Table.Record(1, 60));  // read through the record manager
  EXPECT_EQ(tree.Index.KeyPathCacheCount(), 1);
  std::vector<int32_t> ids{info.RecordID.PageNo};
  // The record buffer is scribbled over: the cached position is used.
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    tree.Index.GetRecordBuffer(IndexSession, info);
    if (info.GetRecordResult != grrOK) break;
    ids.push_back(info.RecordID.PageNo);
  }
  EXPECT_EQ(info.GetRecordResult, grrEOF);
  EXPECT_TRUE(info.LastPosition);
  EXPECT_EQ(ids.size(), 60u);
  EXPECT_EQ(ids.back(), 1);

  info.GetRecordMode = grmPrior;
  tree.Index.GetRecordBuffer(IndexSession, info);
  EXPECT_EQ(info.RecordID.PageNo, 1);
  tree.Index.GetRecordBuffer(IndexSession, info);
  EXPECT_EQ(info.RecordID.PageNo, 2);
  // Without the cache the record is found by its key.
  tree.Index.ClearIndexCache(IndexSession);
  EXPECT_EQ(tree.Index.KeyPathCacheCount(), 0);
  fill(59, 2);
  tree.Index.GetRecordBuffer(IndexSession, info);
  EXPECT_EQ(info.RecordID.PageNo, 3);
  // At the first record: BOF with FirstPosition set.
  info.RecordID = {60, 0};
  fill(1, 60);
  tree.Index.ClearIndexCache(IndexSession);
  tree.Index.GetRecordBuffer(IndexSession, info);
  EXPECT_EQ(info.GetRecordResult, grrBOF);
  EXPECT_TRUE(info.FirstPosition);
  EXPECT_FALSE(info.LastPosition);
  // A record the index does not hold.
  info = {};
  info.GetRecordMode = grmNext;
  info.RecordID = {500, 0};
  fill(5, 500);
  info.RecordBuffer = buffer.data();
  tree.Index.GetRecordBuffer(IndexSession, info);
  EXPECT_EQ(info.GetRecordResult, grrError);
  info.GetRecordMode = grmCurrent;
  EXPECT_EQ(CodeOf([&] { tree.Index.GetRecordBuffer(IndexSession, info); }), 20053);
  EXPECT_EQ(tree.Index.HeldPageCount(), 0);
}

TEST(BTreeIndexTest, ClearingEveryPathAfterAChangeForgetsPathsCachedSinceTheLastClear) {
  BTreeFixture tree(SmallPage);
  for (int32_t id = 1; id <= 40; ++id) tree.Insert(id, id);
  std::vector<uint8_t> buffer(tree.Table.Record(0).size());
  TADLNavigationInfo info;
  info.GetRecordMode = grmNext;
  info.RecordBuffer = buffer.data();
  info.FirstPosition = true;
  tree.Index.GetRecordBuffer(IndexSession, info);
  ASSERT_EQ(info.RecordID.PageNo, 1);
  // Each round caches a path, takes the entry before it off its leaf (the
  // cached entry moves down one place) and clears the paths as a change
  // of the table does: a path kept from before would skip a record.
  for (int32_t id = 2; id <= 30; ++id) {
    tree.Index.GetRecordBuffer(IndexSession, info);
    ASSERT_EQ(info.GetRecordResult, grrOK);
    ASSERT_EQ(info.RecordID.PageNo, id);
    tree.Delete(id - 1, id - 1);
    tree.Index.ClearIndexCache(-1);
  }
  tree.Index.GetRecordBuffer(IndexSession, info);
  EXPECT_EQ(info.RecordID.PageNo, 31);
  EXPECT_EQ(tree.Index.HeldPageCount(), 0);
}

TEST(BTreeIndexTest, EmptyingKeepsTheRootAndDroppingFreesEverything) {
  BTreeFixture tree(SmallPage);
  for (int32_t id = 1; id <= 200; ++id) tree.Insert(id % 17, id);
  tree.Table.Apply();
  int32_t root = tree.Index.RootPageNo();
  ASSERT_GT(tree.Pages.AllocatedCount(), 10);
  tree.Index.DropIndex(IndexSession, true);
  tree.Table.Apply();
  EXPECT_EQ(tree.Pages.AllocatedCount(), 1);
  EXPECT_EQ(tree.Index.RootPageNo(), root);
  EXPECT_TRUE(tree.Walk().empty());
  tree.Insert(3, 1);
  EXPECT_EQ(tree.Walk(), std::vector<int32_t>{1});
  tree.Index.DropIndex(IndexSession, false);
  tree.Table.Apply();
  EXPECT_EQ(tree.Pages.AllocatedCount(), 0);
  EXPECT_EQ(tree.Index.RootPageNo(), -1);
  tree.Index.DropIndex(IndexSession, false);  // nothing left to drop
  tree.Insert(4, 2);                     // a new root
  EXPECT_EQ(tree.Walk(), std::vector<int32_t>{2});
}

TEST(BTreeIndexTest, ErrorsOfTheIndexObject) {
  BTreeFixture tree(SmallPage);
  EXPECT_EQ(CodeOf([&] { TADLBTreeIndex index(nullptr, &tree.Table); }), 11881);
  EXPECT_EQ(CodeOf([&] { TADLBTreeIndex index(test::AnyIndexManager(), nullptr); }), 11882);
  TADLBTreeIndex unopened(test::AnyIndexManager(), &tree.Table);
  EXPECT_EQ(CodeOf([&] { unopened.KeyRef(); }), 20044);
  tree.Table.WithoutFields = true;
  auto def = IndexOn({u"K"});
  EXPECT_EQ(CodeOf([&] { unopened.OpenIndex(*def); }), 20044);
  tree.Table.WithoutFields = false;

  auto position = tree.Index.CreateIndexPosition();
  EXPECT_EQ(CodeOf([&] { tree.Index.CompareRecordPositionsInIndex(nullptr, position.get()); }), 10384);
  EXPECT_EQ(CodeOf([&] { tree.Index.CompareRecordPositionsInIndex(position.get(), nullptr); }), 10385);
  TADLKeyPath empty;
  EXPECT_EQ(CodeOf([&] { tree.Index.MoveToNext(IndexSession, empty); }), 20069);
  EXPECT_EQ(CodeOf([&] { tree.Index.GetReference(IndexSession, empty); }), 20068);

  tree.Insert(1, 1);
  TADLBTreePage root = tree.Index.LoadPage(IndexSession, tree.Index.RootPageNo());
  TADLKeyPath path;
  std::vector<uint8_t> key(5, 0);
  EXPECT_EQ(CodeOf([&] { root.InsertNodeEntry(key, 3, path); }), 20020);
  EXPECT_EQ(CodeOf([&] { root.DeleteNodeEntry(path, true); }), 20024);
  root.Release();

  // Positions compare by their paths.
  auto other = tree.Index.CreateIndexPosition();
  std::vector<uint8_t> record = tree.Table.Record(1, 1);
  tree.Insert(2, 2);
  std::vector<uint8_t> second = tree.Table.Record(2, 2);
  ASSERT_TRUE(tree.Index.GetIndexPosition(IndexSession, {1, 0}, record.data(), *position));
  ASSERT_TRUE(tree.Index.GetIndexPosition(IndexSession, {2, 0}, second.data(), *other));
  EXPECT_EQ(tree.Index.CompareRecordPositionsInIndex(position.get(), other.get()), -1);
  EXPECT_FALSE(tree.Index.GetIndexPosition(IndexSession, {3, 0}, second.data(), *other));
}

// Deletes start on leaves the session's deletes before them took entries
// off. A cancel gives back the pages its changes made: a leaf remembered on
// one of them must not serve, even when the page is a leaf again, of
// another index over the same keys, holding the very entry deleted.
TEST(BTreeIndexTest, DeletesAfterACancelLeaveAnotherIndexOnTheReusedPagesAlone) {
  BTreeFixture tree(256);
  TADLBTreeIndex other(test::AnyIndexManager(), &tree.Table);
  other.OpenIndex(*IndexOn({u"K"}));
  for (int32_t key = 0; key < 10; ++key) tree.Insert(key, key + 1);
  tree.Table.Apply();
  // Appended keys split the root leaf onto new pages, the first of them
  // full; a delete there leaves that leaf remembered.
  for (int32_t key = 10; key < 100; ++key) tree.Insert(key, key + 1);
  tree.Delete(5, 6);
  tree.Table.CancelChanges();
  // The other index's root leaf takes the first page given back.
  for (int32_t key = 0; key < 10; ++key) {
    const std::vector<uint8_t> record = tree.Table.Record(key, key + 1);
    other.InsertRecord(BTreeFixture::Session, record.data(), {key + 1, 0});
  }
  for (int32_t key = 0; key < 10; key += 2) tree.Delete(key, key + 1);
  EXPECT_EQ(tree.Walk(), (std::vector<int32_t>{2, 4, 6, 8, 10}));
  std::vector<int32_t> others;
  TADLKeyPath path;
  for (bool more = other.MoveToFirst(BTreeFixture::Session, path); more;
       more = other.MoveToNext(BTreeFixture::Session, path))
    others.push_back(other.GetReference(BTreeFixture::Session, path).PageNo);
  EXPECT_EQ(others, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  tree.Index.CheckInvariants(BTreeFixture::Session);
  other.CheckInvariants(BTreeFixture::Session);
}

// A cascade deletes the referencing records of one key after another, each
// key's in record id order: their entries lie next to each other, and a
// delete takes the following records' along. Every page must end byte for
// byte as the deletes one by one leave it, merges and the slots past the
// end included, whether runs end early or would merge.
TEST(BTreeIndexTest, RunsOfDeletesLeaveEveryPageAsSingleDeletesDo) {
  constexpr int32_t Keys = 40;
  for (const uint16_t pageSize : {SmallPage, uint16_t{512}}) {
    SCOPED_TRACE(pageSize);
    BTreeFixture single(pageSize), runs(pageSize);
    std::vector<std::vector<uint8_t>> records;
    std::vector<TADLRecordID> ids;
    for (int32_t id = 1; id <= 30 * Keys; ++id) {
      single.Insert(id % Keys, id);
      runs.Insert(id % Keys, id);
    }
    single.Table.Apply();
    runs.Table.Apply();
    int32_t taken = 0;
    // Keys in order, their records by id, but for the last key each time
    // in two halves, which breaks the runs at the middle.
    for (int32_t key = 0; key < Keys; ++key) {
      records.clear();
      ids.clear();
      std::vector<int32_t> order;
      for (int32_t id = key == 0 ? Keys : key; id <= 30 * Keys; id += Keys) order.push_back(id);
      if (key % 7 == 6) std::rotate(order.begin(), order.begin() + order.size() / 2, order.end());
      for (int32_t id : order) {
        records.push_back(runs.Table.Record(key, id));
        ids.push_back({id, 0});
      }
      std::vector<const uint8_t*> buffers;
      for (const std::vector<uint8_t>& record : records) buffers.push_back(record.data());
      for (std::size_t i = 0; i < order.size(); ++i) single.Delete(key, order[i]);
      for (std::size_t i = 0; i < order.size();) {
        const std::span<const uint8_t* const> next = std::span(buffers).subspan(i + 1);
        const int32_t count =
            runs.Index.DeleteRecords(IndexSession, buffers[i], ids[i], next, std::span(ids).subspan(i + 1));
        ASSERT_GE(count, 1);
        taken += count - 1;
        i += static_cast<std::size_t>(count);
      }
      single.Table.Apply();
      runs.Table.Apply();
      ASSERT_EQ(runs.Walk(), single.Walk()) << key;
      runs.Index.CheckInvariants(IndexSession);
    }
    EXPECT_GT(taken, 5 * Keys);
    EXPECT_EQ(runs.Index.RootPageNo(), single.Index.RootPageNo());
    ASSERT_EQ(runs.Pages.AllocatedCount(), single.Pages.AllocatedCount());
    for (int32_t pageNo = 0; pageNo < single.Pages.AllocatedCount() + 8; ++pageNo)
      EXPECT_EQ(runs.Pages.Stored(pageNo), single.Pages.Stored(pageNo)) << pageNo;
  }
}

// Deletes in the order of another index (a cascade's referencing records by
// their primary key) take one entry off each of many leaves in turn. Here
// every other leaf first falls below half full while its neighbours are
// full, then the neighbours shrink while it stays, and then its next
// deletes must merge. What the remembered leaves keep of their neighbours
// must leave every page as deletes searched from the root do, which
// remember nothing: each of those runs in a session of its own, applied
// before the next.
TEST(BTreeIndexTest, ScatteredDeletesMergeAsDeletesFromTheRootDo) {
  constexpr int32_t Count = 600;
  BTreeFixture remembered(SmallPage), searched(SmallPage);
  for (int32_t id = 1; id <= Count; ++id) {
    remembered.Insert(id, id);
    searched.Insert(id, id);
  }
  remembered.Table.Apply();
  searched.Table.Apply();
  // The ids of each leaf, in key order.
  std::vector<std::vector<int32_t>> leaves;
  TADLKeyPath path;
  for (bool more = searched.Index.MoveToFirst(IndexSession, path); more;
       more = searched.Index.MoveToNext(IndexSession, path)) {
    if (path.Item(path.Count() - 1).EntryNo == 0) leaves.emplace_back();
    leaves.back().push_back(searched.Index.GetReference(IndexSession, path).PageNo);
  }
  ASSERT_GT(leaves.size(), 8u);
  int32_t session = IndexSession;
  // Round by round one entry off each leaf of the given parity, from its
  // end, while it holds more than `keep`.
  const auto shrink = [&](std::size_t parity, std::size_t keep) {
    for (bool any = true; any;) {
      any = false;
      for (std::size_t leaf = parity; leaf < leaves.size(); leaf += 2) {
        if (leaves[leaf].size() <= keep) continue;
        const int32_t id = leaves[leaf].back();
        leaves[leaf].pop_back();
        any = true;
        remembered.Delete(id, id);
        session = session == IndexSession ? IndexSession + 1 : IndexSession;
        const std::vector<uint8_t> record = searched.Table.Record(id, id);
        searched.Index.DeleteRecord(session, record.data(), {id, 0});
        searched.Table.Records.Records.erase({id, 0});
        searched.Table.Apply();
      }
    }
    ASSERT_EQ(remembered.Walk(), searched.Walk());
    remembered.Index.CheckInvariants(IndexSession);
  };
  // Just below half full, the neighbours just above it (and so not merging
  // themselves), then down to one entry.
  const std::size_t full = leaves.front().size();
  shrink(0, full / 2 - 1);
  shrink(1, full / 2 + 1);
  shrink(0, 1);
  remembered.Table.Apply();
  ASSERT_EQ(remembered.Pages.AllocatedCount(), searched.Pages.AllocatedCount());
  for (int32_t pageNo = 0; pageNo < searched.Pages.AllocatedCount() + 8; ++pageNo)
    EXPECT_EQ(remembered.Pages.Stored(pageNo), searched.Pages.Stored(pageNo)) << pageNo;
}

}  // namespace
}  // namespace adl
