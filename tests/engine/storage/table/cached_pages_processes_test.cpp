// The pages a process keeps cached across commits: its own commits leave the
// pages they did not write in use without reading them again, and a page
// another process changed in between is read again, however many commits of
// this process brought its old copy forward before.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/storage/cursor/local_cursor.h"
#include "engine/table/cache/cache.h"
#include "engine/table/data/table_data.h"
#include "support/helper_process.h"
#include "support/temp_dir.h"
#include "support/workload_tables.h"

namespace adl {
namespace {

using namespace test::workload;

// Enough records that the first and the last lie on different row pages.
constexpr int32_t RecordCount = 400;

class CachedPagesProcessesTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreateDatabase(Name);
    Mine = Session(Name, false);
    Mine->SetConnected(true);
    Items = std::make_unique<TOpenTable>(*Mine, u"Items");
    for (int32_t key = 1; key <= RecordCount; ++key) {
      Items->NewRecord();
      Items->SetInt(ifId, key);
      Items->SetInt(ifOwner, 0);
      Items->SetInt(ifVal, key);
      Items->SetText(ifName, "name " + std::to_string(key));
      ASSERT_EQ(Items->Post(true), 0);
    }
  }
  void TearDown() override {
    Items.reset();
    Mine->SetConnected(false);
  }

  void Update(int32_t key, int32_t value) {
    ASSERT_TRUE(Items->MoveTo(key));
    Items->Edit();
    Items->SetInt(ifVal, value);
    ASSERT_EQ(Items->Post(false), 0) << rtl::WideToUtf8(Items->Cursor().ErrorMessage());
    CheckCaches();
  }
  int32_t ValueOf(int32_t key) {
    EXPECT_TRUE(Items->MoveTo(key));
    CheckCaches();
    return Items->Int(ifVal);
  }
  void CheckCaches() {
    TADLCache* cache = dynamic_cast<TADLLocalCursor&>(Items->Cursor()).TableData()->Cache();
    cache->CheckInvariants();
    cache->ParentCache()->CheckInvariants();
  }

  TempDir Dir;
  std::u16string Name = Dir.File("cached.adb");
  std::unique_ptr<TADLLocalSession> Mine;
  std::unique_ptr<TOpenTable> Items;
};

TEST_F(CachedPagesProcessesTest, AnotherProcesssChangeBetweenOwnCommitsIsReadAgain) {
  test::THelperProcess helper({rtl::WideToUtf8(Name), "items"});
  ASSERT_EQ(helper.Receive(), "open");
  // Every page cached, then brought forward by two commits of this process.
  EXPECT_EQ(ReadItems(*Mine).size(), static_cast<std::size_t>(RecordCount));
  EXPECT_EQ(ValueOf(1), 1);
  Update(RecordCount, -1);
  Update(RecordCount - 1, -2);
  EXPECT_EQ(ValueOf(1), 1);

  EXPECT_EQ(helper.Ask("u 1 -100"), "updated");
  Update(RecordCount, -3);
  EXPECT_EQ(ValueOf(1), -100);

  // And once more after a run of own commits long enough to restamp the
  // cache in between.
  for (int32_t i = 0; i < static_cast<int32_t>(TADLStampHistory::Capacity) + 6; ++i) Update(RecordCount - 2, i);
  EXPECT_EQ(helper.Ask("u 2 -200"), "updated");
  Update(RecordCount - 2, -4);
  EXPECT_EQ(ValueOf(2), -200);
  const std::map<int32_t, int32_t> values = ReadItems(*Mine);
  EXPECT_EQ(values.at(1), -100);
  EXPECT_EQ(values.at(RecordCount), -3);
}

}  // namespace
}  // namespace adl
