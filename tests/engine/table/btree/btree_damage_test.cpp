// Damaged index pages and failing page access: a damaged page raises the
// corruption error (never a read out of bounds), an integrity check names
// what is wrong, and every page obtained is given back after any error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "btree_fixture.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::BTreeFixture;
using test::CodeOf;

constexpr int32_t Session = BTreeFixture::Session;

// A two-level tree of 100 keys on 256-byte pages, applied, with the page
// numbers of its root and leaves in order.
struct TDamagedTree : BTreeFixture {
  TDamagedTree() : BTreeFixture(256) {
    for (int32_t k = 0; k < 100; ++k) Insert(k, k + 1);
    Table.Apply();
    Pages.Bound(1000);
    Root = Index.RootPageNo();
    std::vector<uint8_t> root = Pages.Stored(Root);
    for (int32_t i = 0; i < root[14]; ++i) Leaves.push_back(rtl::GetLE<int32_t>(root.data() + 18 + i * 9 + 5));
  }
  // Changes the stored bytes of a page; the cache reads them again.
  void Damage(int32_t pageNo, const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> bytes = Pages.Stored(pageNo);
    change(bytes);
    Pages.Store(pageNo, bytes);
    ++Table.State;
  }
  int32_t Root;
  std::vector<int32_t> Leaves;
};

// The offset of the root's last child page number.
int32_t LastChild(const TDamagedTree& tree) { return 18 + static_cast<int32_t>(tree.Leaves.size() - 1) * 9 + 5; }

void PutInt32(std::vector<uint8_t>& bytes, int32_t offset, int32_t value) { rtl::PutLE<int32_t>(bytes.data() + offset, value); }

TEST(BTreeDamageTest, DamagedPagesRaiseTheCorruptionError) {
  struct Case {
    const char* What;
    std::function<void(TDamagedTree&)> Damage;
    std::function<void(TDamagedTree&)> Use;
  };
  auto walk = [](TDamagedTree& tree) { tree.Walk(); };
  auto walkBack = [](TDamagedTree& tree) { tree.Walk(false); };
  auto insert = [](TDamagedTree& tree) { tree.Insert(1000, 500); };  // into the last leaf
  auto recNo = [](TDamagedTree& tree) {
    std::vector<uint8_t> record = tree.Table.Record(99, 100);
    tree.Index.GetRecNoByRecordID(Session, {100, 0}, record.data(), nullptr);
  };
  const Case cases[] = {
      {"key size", [](TDamagedTree& t) { t.Damage(t.Root, [](auto& b) { b[12] = 9; }); }, walk},
      {"entry count", [](TDamagedTree& t) { t.Damage(t.Leaves[1], [](auto& b) { b[14] = b[15] = 0xFF; }); }, walk},
      {"entries past the page", [](TDamagedTree& t) { t.Damage(t.Leaves[1], [](auto& b) { b[16] = 200; }); }, walk},
      {"link outside", [](TDamagedTree& t) { t.Damage(t.Leaves[2], [](auto& b) { PutInt32(b, 6, 5000); }); }, walk},
      {"negative link", [](TDamagedTree& t) { t.Damage(t.Leaves[2], [](auto& b) { PutInt32(b, 2, -7); }); }, walk},
      {"child outside", [](TDamagedTree& t) { t.Damage(t.Root, [&](auto& b) { PutInt32(b, LastChild(t), 4000); }); },
       insert},
      {"child outside, walking",
       [](TDamagedTree& t) { t.Damage(t.Root, [](auto& b) { PutInt32(b, 18 + 9 + 5, 4000); }); }, walk},
      {"negative child",
       [](TDamagedTree& t) { t.Damage(t.Root, [](auto& b) { PutInt32(b, 18 + 5, -2); }); }, walk},
      {"child is the root",
       [](TDamagedTree& t) { t.Damage(t.Root, [&](auto& b) { PutInt32(b, LastChild(t), t.Root); }); }, insert},
      {"leaf marked root", [](TDamagedTree& t) { t.Damage(t.Leaves[0], [](auto& b) { b[0] = 1; }); }, walk},
      {"root not marked", [](TDamagedTree& t) { t.Damage(t.Root, [](auto& b) { b[0] = 0; }); }, walk},
      {"empty leaf", [](TDamagedTree& t) { t.Damage(t.Leaves[1], [](auto& b) { b[14] = 0; }); }, walk},
      {"empty root node", [](TDamagedTree& t) { t.Damage(t.Root, [](auto& b) { b[14] = 0; }); }, insert},
      {"right link cycle",
       [](TDamagedTree& t) { t.Damage(t.Leaves[1], [&](auto& b) { PutInt32(b, 6, t.Leaves[0]); }); }, walk},
      {"left link skips",
       [](TDamagedTree& t) { t.Damage(t.Leaves[3], [&](auto& b) { PutInt32(b, 2, t.Leaves[1]); }); }, walkBack},
      {"left link loop in counting",
       [](TDamagedTree& t) {
         int32_t last = t.Leaves.back();
         t.Damage(last, [&](auto& b) { PutInt32(b, 2, last); });
       },
       recNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TDamagedTree tree;
    c.Damage(tree);
    EADLException error = test::RaisedBy([&] { c.Use(tree); });
    EXPECT_EQ(error.NativeError(), 20079);
    EXPECT_NE(error.Message().find(u"Repair the table"), std::u16string::npos);
    EXPECT_EQ(tree.Index.HeldPageCount(), 0);
    tree.Table.CancelChanges();
  }
}

TEST(BTreeDamageTest, IntegrityCheckNamesTheFault) {
  {
    TDamagedTree tree;
    tree.Index.CheckIntegrity(Session);
    // Two keys of a leaf swapped.
    tree.Damage(tree.Leaves[1], [](auto& b) {
      std::vector<uint8_t> first(b.begin() + 18, b.begin() + 29);
      std::copy(b.begin() + 29, b.begin() + 40, b.begin() + 18);
      std::copy(first.begin(), first.end(), b.begin() + 29);
    });
    EXPECT_EQ(CodeOf([&] { tree.Index.CheckIntegrity(Session); }), 20028);
    EXPECT_EQ(tree.Index.HeldPageCount(), 0);
  }
  {
    TDamagedTree tree;
    tree.Damage(tree.Leaves[1], [&](auto& b) { PutInt32(b, 6, tree.Leaves[3]); });
    EXPECT_EQ(CodeOf([&] { tree.Index.CheckIntegrity(Session); }), 20034);
    EXPECT_EQ(tree.Index.HeldPageCount(), 0);
  }
  {
    TDamagedTree tree;
    tree.Damage(tree.Leaves[2], [&](auto& b) { PutInt32(b, 2, tree.Leaves[0]); });
    EXPECT_EQ(CodeOf([&] { tree.Index.CheckIntegrity(Session); }), 20033);
  }
  {
    TDamagedTree tree;
    // A separator above the first key of its child.
    tree.Damage(tree.Root, [](auto& b) { PutInt32(b, 18 + 2 * 9 + 1, 1000); });
    int32_t code = CodeOf([&] { tree.Index.CheckIntegrity(Session); });
    EXPECT_TRUE(code == 20029 || code == 20031) << code;
  }
}

TEST(BTreeDamageTest, PagesGoBackAfterFailedReadsAndAllocations) {
  TDamagedTree tree;
  std::vector<int32_t> before = tree.Walk();
  for (int failAt = 1; failAt <= 4; ++failAt) {
    ++tree.Table.State;  // every page is read again
    tree.Pages.FailRead = tree.Pages.Reads + failAt;
    EXPECT_EQ(CodeOf([&] { tree.Walk(); }), 10466);
    EXPECT_EQ(tree.Index.HeldPageCount(), 0);
  }
  tree.Pages.FailRead = 0;
  EXPECT_EQ(tree.Walk(), before);

  // An insertion whose split cannot get a page: its changes are cancelled.
  tree.Pages.FailAllocation = tree.Pages.Allocations + 1;
  int32_t id = 1000;
  EXPECT_EQ(CodeOf([&] {
              for (;; ++id) tree.Insert(40, id);
            }),
            20037);
  EXPECT_EQ(tree.Index.HeldPageCount(), 0);
  tree.Table.CancelChanges();
  tree.Index.CheckIntegrity(Session);
  tree.Index.CheckInvariants(Session);
  EXPECT_EQ(tree.Walk(), before);
}

}  // namespace
}  // namespace adl
