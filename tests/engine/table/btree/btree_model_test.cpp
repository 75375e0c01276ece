// The B-tree index against a model: random insertions and deletions with
// many duplicate keys, on pages small enough that splits, merges and root
// collapses happen within a few dozen entries; the tree's integrity and
// invariants are checked after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "btree_fixture.h"
#include "support/soak.h"

namespace adl {
namespace {

using test::BTreeFixture;
using test::IndexOn;

struct TModelCase {
  uint16_t PageSize;
  bool Descending;
  uint32_t Seed;
};

class BTreeModelTest : public ::testing::TestWithParam<TModelCase> {};

// The model's record ids in index order: by key (descending when asked),
// any order among equal keys, so both sides are sorted by id within a key.
std::vector<int32_t> InKeyOrder(const std::multimap<int32_t, int32_t>& model, bool descending) {
  std::vector<std::pair<int32_t, int32_t>> entries(model.begin(), model.end());
  std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return descending ? a.first > b.first : a.first < b.first;
    return a.second < b.second;
  });
  std::vector<int32_t> ids;
  for (const auto& entry : entries) ids.push_back(entry.second);
  return ids;
}

std::vector<int32_t> ById(std::vector<int32_t> walked, const std::map<int32_t, int32_t>& keyOf, bool descending) {
  std::stable_sort(walked.begin(), walked.end(), [&](int32_t a, int32_t b) {
    int32_t ka = keyOf.at(a), kb = keyOf.at(b);
    if (ka != kb) return descending ? ka > kb : ka < kb;
    return a < b;
  });
  return walked;
}

TEST_P(BTreeModelTest, RandomChangesKeepTheTreeEqualToTheModel) {
  const TModelCase param = GetParam();
  BTreeFixture tree(param.PageSize, IndexOn({u"K"}, param.Descending));
  std::mt19937 random(param.Seed);
  std::multimap<int32_t, int32_t> model;  // key -> record id
  std::map<int32_t, int32_t> keyOf;       // record id -> key
  int32_t nextID = 1;
  int32_t root = -1;

  auto check = [&](int step) {
    SCOPED_TRACE(step);
    tree.Index.CheckIntegrity(BTreeFixture::Session);
    tree.Index.CheckInvariants(BTreeFixture::Session);
    ASSERT_EQ(tree.Index.HeldPageCount(), 0);
    if (root == -1) root = tree.Index.RootPageNo();
    ASSERT_EQ(tree.Index.RootPageNo(), root);  // the root keeps its number
  };
  auto compareWalks = [&] {
    std::vector<int32_t> expected = InKeyOrder(model, param.Descending);
    std::vector<int32_t> forward = tree.Walk(true);
    std::vector<int32_t> backward = tree.Walk(false);
    std::reverse(backward.begin(), backward.end());
    // The walks deliver keys in order; equal keys in any order.
    ASSERT_EQ(ById(forward, keyOf, param.Descending), expected);
    ASSERT_EQ(ById(backward, keyOf, param.Descending), expected);
  };

  // Grow, shrink to nothing, grow again: every split, merge and collapse.
  // The tree is checked whole after each step; the normal run's hundreds
  // of entries already fill several levels of these small pages, the soak
  // run takes twice as many steps.
  const int scale = test::SoakSize(1, 2);
  const int phases[][2] = {{600 * scale, 85}, {600 * scale, 15}, {300 * scale, 60}};
  int step = 0;
  for (const auto& phase : phases) {
    for (int n = 0; n < phase[0]; ++n, ++step) {
      bool insert = model.empty() || static_cast<int>(random() % 100) < phase[1];
      if (insert) {
        int32_t key = static_cast<int32_t>(random() % 121) - 60;  // many duplicates, negatives, zero
        int32_t id = nextID++;
        tree.Insert(key, id);
        model.emplace(key, id);
        keyOf[id] = key;
      } else {
        auto it = std::next(model.begin(), static_cast<long>(random() % model.size()));
        tree.Delete(it->first, it->second);
        keyOf.erase(it->second);
        model.erase(it);
      }
      ASSERT_NO_FATAL_FAILURE(check(step));
      if (step % 50 == 0) {
        ASSERT_NO_FATAL_FAILURE(compareWalks());
      }
      // Now and then the changes are applied, so that later ones start
      // from shared pages again.
      if (step % 97 == 0) tree.Table.Apply();
    }
    ASSERT_NO_FATAL_FAILURE(compareWalks());
  }
  // Down to nothing: one empty root leaf remains.
  while (!model.empty()) {
    auto it = model.begin();
    tree.Delete(it->first, it->second);
    model.erase(it);
    ASSERT_NO_FATAL_FAILURE(check(step++));
  }
  EXPECT_TRUE(tree.Walk().empty());
  tree.Table.Apply();
  EXPECT_EQ(tree.Pages.AllocatedCount(), 1);
}

// A unique index whose inserts follow the check that prepared them, as a
// table's write does: the check's answer matches the model, and the insert
// lands where a search from the root would put it. Between check and
// insert the test now and then moves the table's change count, checks
// another key or deletes an entry: each makes the prepared place stale,
// and the insert must then search again.
TEST_P(BTreeModelTest, PreparedUniqueInsertsKeepTheTreeEqualToTheModel) {
  const TModelCase param = GetParam();
  BTreeFixture tree(param.PageSize, IndexOn({u"K"}, param.Descending, true));
  std::mt19937 random(param.Seed);
  std::map<int32_t, int32_t> model;  // key -> record id
  int32_t nextID = 1;
  const int steps = 1500 * test::SoakSize(1, 2);
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(step);
    const int32_t key = static_cast<int32_t>(random() % 401) - 200;
    const std::vector<uint8_t> record = tree.Table.Record(key);
    const bool free = !model.contains(key);
    if (static_cast<int>(random() % 100) < 25 && !model.empty()) {
      auto it = std::next(model.begin(), static_cast<long>(random() % model.size()));
      tree.Delete(it->first, it->second);
      model.erase(it);
    } else {
      ASSERT_EQ(tree.Index.PrepareInsertRecord(BTreeFixture::Session, record.data()), free);
      if (free) {
        switch (random() % 8) {
          case 0: ++tree.Table.Changes; break;
          case 1: {
            const std::vector<uint8_t> other = tree.Table.Record(key + 1);
            tree.Index.PrepareInsertRecord(BTreeFixture::Session, other.data());
            break;
          }
          case 2:
            if (!model.empty()) {
              tree.Delete(model.begin()->first, model.begin()->second);
              model.erase(model.begin());
            }
            break;
          default: break;
        }
        tree.Insert(key, nextID);
        model[key] = nextID++;
      }
    }
    tree.Index.CheckIntegrity(BTreeFixture::Session);
    tree.Index.CheckInvariants(BTreeFixture::Session);
    ASSERT_EQ(tree.Index.HeldPageCount(), 0);
    if (step % 97 == 0) tree.Table.Apply();
  }
  std::vector<int32_t> expected;
  for (const auto& entry : model) expected.push_back(entry.second);
  if (param.Descending) std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(tree.Walk(true), expected);
}

// Runs of ascending keys (which go onto the last leaf without a search
// from the root), descending runs and random keys, with deletes; between
// them the test now and then applies the changes, takes the unapplied ones
// back (also after the table's state moved on, as a failed apply does),
// deletes the last entry or the ones before it, or inserts below it: each
// leaves the remembered last leaf stale, and the next insert must not
// trust it. A unique index also checks each key first, as a table's write
// does.
TEST_P(BTreeModelTest, RunsOfInsertsAfterTheLastKeyKeepTheTreeEqualToTheModel) {
  const TModelCase param = GetParam();
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique);
    BTreeFixture tree(param.PageSize, IndexOn({u"K"}, param.Descending, unique));
    std::mt19937 random(param.Seed);
    std::multimap<int32_t, int32_t> model;  // key -> record id
    std::map<int32_t, int32_t> keyOf;       // record id -> key
    // Applied with the first entry, so that the root outlives a rollback.
    tree.Insert(0, 1);
    model.emplace(0, 1);
    keyOf[1] = 0;
    tree.Table.Apply();
    std::multimap<int32_t, int32_t> applied = model;
    int32_t nextID = 2;
    int32_t high = 0;  // above every key so far
    int32_t low = 0;   // below every key so far
    auto insert = [&](int32_t key) {
      if (unique) {
        const std::vector<uint8_t> record = tree.Table.Record(key);
        ASSERT_EQ(tree.Index.PrepareInsertRecord(BTreeFixture::Session, record.data()), !model.contains(key));
        if (model.contains(key)) return;
      }
      tree.Insert(key, nextID);
      model.emplace(key, nextID);
      keyOf[nextID++] = key;
    };
    const int steps = 1500 * test::SoakSize(1, 2);
    for (int step = 0; step < steps;) {
      // A run of one kind, then one thing that disturbs the last leaf.
      const int kind = static_cast<int>(random() % 4);
      const int run = 1 + static_cast<int>(random() % 40);
      for (int n = 0; n < run; ++n, ++step) {
        SCOPED_TRACE(step);
        if (kind == 0 || kind == 1) {
          ASSERT_NO_FATAL_FAILURE(insert(++high));
        } else if (kind == 2) {
          ASSERT_NO_FATAL_FAILURE(insert(--low));
        } else if (model.size() > 1 && random() % 3 == 0) {
          auto it = std::next(model.begin(), static_cast<long>(random() % model.size()));
          tree.Delete(it->first, it->second);
          keyOf.erase(it->second);
          model.erase(it);
        } else {
          ASSERT_NO_FATAL_FAILURE(insert(low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1))));
        }
        tree.Index.CheckIntegrity(BTreeFixture::Session);
        tree.Index.CheckInvariants(BTreeFixture::Session);
        ASSERT_EQ(tree.Index.HeldPageCount(), 0);
      }
      switch (random() % 6) {
        case 0:
          tree.Table.Apply();
          applied = model;
          break;
        case 5:
          // An apply that fails once the table's state moved on.
          ++tree.Table.State;
          [[fallthrough]];
        case 1:
          tree.Table.CancelChanges();
          model = applied;
          keyOf.clear();
          for (const auto& [key, id] : model) keyOf[id] = key;
          break;
        case 2:
          if (model.size() > 1) {
            auto last = std::prev(model.end());
            tree.Delete(last->first, last->second);
            keyOf.erase(last->second);
            model.erase(last);
          }
          break;
        case 3:
          ASSERT_NO_FATAL_FAILURE(insert(high - 1 - static_cast<int32_t>(random() % 3)));
          break;
        default:
          // The last leaf loses the entries before its last one, until it
          // merges into its neighbour with the last key.
          for (int n = 0; n < 12 && model.size() > 2; ++n) {
            auto before = std::prev(model.end(), 2);
            tree.Delete(before->first, before->second);
            keyOf.erase(before->second);
            model.erase(before);
          }
          break;
      }
      tree.Index.CheckIntegrity(BTreeFixture::Session);
      tree.Index.CheckInvariants(BTreeFixture::Session);
      std::vector<int32_t> expected = InKeyOrder(model, param.Descending);
      ASSERT_EQ(ById(tree.Walk(true), keyOf, param.Descending), expected);
    }
  }
}

// Deletes in the order of another key, as a cascade removes the records
// of one referenced key after another: each round takes every Stride-th
// record, so that its deletes land on many leaves, and the next round meets
// those leaves again. Between rounds the test now and then applies the
// changes, cancels them (the pages the deletes were on go back, or away
// when inserts since the last apply made them), or inserts keys that split
// leaves. Unique keys and runs of equal keys that span leaves.
TEST_P(BTreeModelTest, DeletesSpreadOverLeavesSurviveCancelsAndSplits) {
  const TModelCase param = GetParam();
  constexpr int32_t Count = 1500;
  constexpr int32_t Stride = 40;
  for (const bool unique : {true, false}) {
    SCOPED_TRACE(unique ? "unique" : "equal keys");
    BTreeFixture tree(param.PageSize, IndexOn({u"K"}, param.Descending, unique));
    std::mt19937 random(param.Seed);
    const auto keyFor = [&](int32_t id) { return unique ? id : id / 5; };
    std::map<int32_t, int32_t> keyOf;  // record id -> key
    for (int32_t id = 1; id <= Count; ++id) {
      tree.Insert(keyFor(id), id);
      keyOf[id] = keyFor(id);
    }
    tree.Table.Apply();
    std::map<int32_t, int32_t> applied = keyOf;
    auto appliedRecords = tree.Table.Records.Records;
    int32_t nextID = Count + 1;
    for (int32_t round = 0; round < Stride; ++round) {
      SCOPED_TRACE(round);
      for (int32_t id = round + 1; id <= Count; id += Stride) {
        auto it = keyOf.find(id);
        if (it == keyOf.end()) continue;
        tree.Delete(it->second, id);
        keyOf.erase(it);
      }
      switch (random() % 4) {
        case 0:
          tree.Table.CancelChanges();
          keyOf = applied;
          tree.Table.Records.Records = appliedRecords;
          break;
        case 1:
          tree.Table.Apply();
          applied = keyOf;
          appliedRecords = tree.Table.Records.Records;
          break;
        case 2:
          // New keys amid the next round's: a new leaf or two.
          for (int32_t n = 0; n < 30; ++n, ++nextID) {
            const int32_t key = keyFor(round + 2 + Stride * static_cast<int32_t>(random() % (Count / Stride)));
            tree.Insert(key, nextID);
            keyOf[nextID] = key;
          }
          break;
        default: break;
      }
      tree.Index.CheckIntegrity(BTreeFixture::Session);
      tree.Index.CheckInvariants(BTreeFixture::Session);
      ASSERT_EQ(tree.Index.HeldPageCount(), 0);
    }
    std::multimap<int32_t, int32_t> model;
    for (const auto& [id, key] : keyOf) model.emplace(key, id);
    EXPECT_EQ(ById(tree.Walk(true), keyOf, param.Descending), InKeyOrder(model, param.Descending));
  }
}

INSTANTIATE_TEST_SUITE_P(PagesAndOrders, BTreeModelTest,
                         ::testing::Values(TModelCase{256, false, 1}, TModelCase{512, true, 2},
                                           TModelCase{256, true, 3}));

}  // namespace
}  // namespace adl
