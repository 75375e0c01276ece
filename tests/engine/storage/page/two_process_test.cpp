// Two processes on one database file: byte locks held by the other process,
// their release when it dies, and page allocation taking turns.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/helper_process.h"
#include "engine/storage/page/disk_page_manager.h"
#include "support/storage_test_util.h"
#include "engine/storage/space/free_space_manager.h"

namespace adl {
namespace {

TEST(TwoProcessTest, AByteLockedByAnotherProcessIsFreedWhenItDies) {
  test::TDiskDatabase db;
  WriteFileBytes(db.Name, std::string(400, '\0'));
  test::THelperProcess other({rtl::WideToUtf8(db.Name), "lock", "330"});
  ASSERT_EQ(other.Receive(), "locked");
  TADLDatabaseFile file;
  TADLAccessMode access = amReadWrite;
  TADLShareMode share = smShared;
  file.OpenFile("", db.Name, access, share, false);
  EXPECT_TRUE(file.IsByteLocked(330));
  EXPECT_FALSE(file.LockByte(330, 1));
  EXPECT_TRUE(file.LockByte(331, 1));
  other.Kill();
  EXPECT_FALSE(file.IsByteLocked(330));
  EXPECT_TRUE(file.LockByte(330, 1));
}

TEST(TwoProcessTest, ProcessesAllocatingInTurnNeverShareAPage) {
  test::TDiskDatabase db;
  db.Create(128, 4);
  db.PM->CloseDatabase();
  db.Reopen(false);
  test::THelperProcess other({rtl::WideToUtf8(db.Name), "alloc"});
  ASSERT_EQ(other.Receive(), "open");
  std::set<int32_t> pages;
  for (int round = 0; round < 60; ++round) {
    int32_t mine = db.FSM().GetPage();
    int32_t theirs = std::stoi(other.Ask("g"));
    EXPECT_TRUE(pages.insert(mine).second) << mine;
    EXPECT_TRUE(pages.insert(theirs).second) << theirs;
    if (round % 5 == 4) {
      // Each frees a page of the other; the freed pages come back once.
      ASSERT_EQ(other.Ask("f " + std::to_string(mine)), "freed");
      db.FSM().FreePage(theirs);
      pages.erase(mine);
      pages.erase(theirs);
    }
  }
  EXPECT_EQ(other.Finish(), 0);
  EXPECT_EQ(db.PM->GetTotalPageCount(), 3 + static_cast<int32_t>(pages.size()) + db.PM->GetFreePageCount());
  db.FSM().CheckInvariants();
}

}  // namespace
}  // namespace adl
