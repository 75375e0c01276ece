// The stored-function file over a fake catalogue: the empty file and
// header of a new database, changes seen by another opening of the file and
// by another process, the copy a reader keeps, a failing save, and the lock
// byte held elsewhere.
#include "engine/storage/catalog/stored_function_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/storage/page/disk_page_manager.h"
#include "support/fake_stored_function_catalog.h"
#include "support/fake_ticks.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/storage_test_util.h"
#include "support/stub_cursor.h"

namespace adl {
namespace {

// Checks that several openings of one stored-function file agree on its contents. Managers with
// fake catalogues work through two page managers, or through a helper process, on the same
// database. Start links them: the manager made with create set stores the file's first page there,
// so it has to be built before a manager that opens the file. A change is saved to the file and
// its header, and another manager sees it once one of its own operations reloads. The tests
// compare manager results with the header and page bytes read directly.
class StoredFunctionFileTest : public ::testing::Test {
protected:
  test::TDiskDatabase DB;
  std::unique_ptr<TADLDiskPageManager> OtherPM;
  test::TStubSession Session;
  int32_t Start = -1;

  void SetUp() override {
    // The database is closed after creation and opened again before OtherPM opens it by name, so
    // that both page managers hold the same file at once.
    DB.Create();
    DB.PM->CloseDatabase();
    DB.Reopen(false);
    OtherPM = std::make_unique<TADLDiskPageManager>(TADLLockParams{});
    bool readOnly = false;
    OtherPM->OpenDatabase("", DB.Name, readOnly, false, false);
  }
  void TearDown() override { OtherPM->CloseDatabase(); }

  // Every manager gets a fake catalogue of its own, so functions can pass between managers only
  // through the file.
  std::unique_ptr<TADLDiskStoredFunctionManager> Manager(TADLDiskPageManager* pm, bool create) {
    return std::make_unique<TADLDiskStoredFunctionManager>(pm, std::make_unique<test::TFakeCatalog>(), create, Start);
  }
  // The cast is valid for managers built by Manager, which hands each of them a TFakeCatalog.
  static test::TFakeCatalog& Fake(TADLDiskStoredFunctionManager& m) {
    return static_cast<test::TFakeCatalog&>(m.Catalog());
  }
  // Returns whether the function was found; the computed value is dropped, as the tests only ask
  // which copy of the catalogue was used.
  bool Execute(TADLDiskStoredFunctionManager& m, std::u16string_view name) {
    TADLVariant result;
    return m.ExecuteStoredFunction(Session, name, result, nullptr);
  }
  // Reads the header from the database, not from a manager, so it shows what was really saved.
  TADLSFMHeader StoredHeader() {
    TADLSFMHeader header;
    DB.PM->ReadSFMHeader(header);
    return header;
  }
};

TEST_F(StoredFunctionFileTest, ANewCatalogueIsAnEmptyFileAndHeader) {
  auto manager = Manager(DB.PM.get(), true);
  EXPECT_FALSE(manager->NotLoaded());
  EXPECT_EQ(StoredHeader().Count, 0);
  std::vector<uint8_t> head(10);
  // The data starts at offset 21 with the letters ADSF. The six zero bytes after them include the
  // four-byte size at offset 25.
  DB.PM->ReadPageBuffer(head.data(), Start, 21, 10, true);
  EXPECT_EQ(head, (std::vector<uint8_t>{'A', 'D', 'S', 'F', 0, 0, 0, 0, 0, 0}));
  std::vector<uint8_t> type(2);
  DB.PM->ReadPageBuffer(type.data(), Start, 16, 2, true);
  EXPECT_EQ(type, (std::vector<uint8_t>{17, 0}));
}

// Follows changes in both directions between two managers and notes which operations reload: a
// lookup, a change, a listing and an export do, while execution uses the copy already loaded.
TEST_F(StoredFunctionFileTest, ChangesReachTheOtherOpeningAsItsOperationsReload) {
  auto mine = Manager(DB.PM.get(), true);
  auto theirs = Manager(OtherPM.get(), false);
  EXPECT_TRUE(theirs->NotLoaded());
  EXPECT_FALSE(Execute(*theirs, u"Total"));  // loads the empty catalogue

  mine->CreateStoredFunction(Session, u"Total RETURN 1");
  EXPECT_EQ(StoredHeader().Count, 1);
  // Execution keeps the copy it has; a lookup reloads.
  EXPECT_FALSE(Execute(*theirs, u"Total"));
  // The lookup replaces the stale copy, which is why the same execution succeeds on the next line.
  EXPECT_EQ(theirs->FindStoredFunction(u"Total"), u"Total RETURN 1");
  EXPECT_TRUE(Execute(*theirs, u"Total"));

  // A change made there is made on the current copy and seen here.
  theirs->AlterStoredFunction(Session, u"Total", u"Total RETURN 2");
  theirs->CreateStoredFunction(Session, u"Other RETURN 3");
  TADLWideStringList names, scripts;
  mine->GetStoredFunctions(names, scripts, false);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(scripts.Strings(0), u"Total RETURN 2");

  mine->DropStoredFunction(Session, u"Other");
  mine->DropStoredFunction(Session, u"Total");
  EXPECT_EQ(StoredHeader().Count, 0);
  std::vector<uint8_t> size(4);
  // Offset 25 is 21 plus the four letters, the place of the size field.
  DB.PM->ReadPageBuffer(size.data(), Start, 25, 4, true);
  EXPECT_EQ(size, std::vector<uint8_t>(4, 0));  // the file is empty again
  std::u16string sql;
  theirs->ExportStoredFunctionsToSQL(sql);
  EXPECT_EQ(sql, u"");
  // The export has reloaded the empty file, and that also cleared the functions held by the fake.
  EXPECT_TRUE(Fake(*theirs).Functions.empty());
}

// The helper answers x with whether the function executes, f with its script and c after creating
// one.
TEST_F(StoredFunctionFileTest, AnotherProcessFindsACreateAndExecutesItAfterAReload) {
  auto mine = Manager(DB.PM.get(), true);
  test::THelperProcess other({rtl::WideToUtf8(DB.Name), "sfm", std::to_string(Start)});
  // Waiting for this answer makes sure the helper has opened the file before it is asked anything.
  ASSERT_EQ(other.Receive(), "open");
  // This load has to come before the create; otherwise the first x would read the new function and
  // the stale copy could not be shown.
  EXPECT_EQ(other.Ask("x Total"), "no");  // its first use loads the empty catalogue
  mine->CreateStoredFunction(Session, u"Total RETURN 1");
  EXPECT_EQ(other.Ask("x Total"), "no");
  EXPECT_EQ(other.Ask("f Total"), "Total RETURN 1");
  EXPECT_EQ(other.Ask("x Total"), "yes");
  EXPECT_EQ(other.Ask("c Second RETURN 2"), "created");
  EXPECT_EQ(mine->FindStoredFunction(u"Second"), u"Second RETURN 2");
  EXPECT_EQ(other.Finish(), 0);
}

TEST_F(StoredFunctionFileTest, AFailingSaveLeavesTheCopyToBeReadAgain) {
  auto manager = Manager(DB.PM.get(), true);
  manager->CreateStoredFunction(Session, u"Kept RETURN 1");
  Fake(*manager).FailSave = true;
  // The save fails after the new function was given to the manager, so the copy in memory can no
  // longer be relied on and is marked as not loaded.
  EXPECT_EQ(test::CodeOf([&] { manager->CreateStoredFunction(Session, u"Lost RETURN 2"); }), 1);
  EXPECT_TRUE(manager->NotLoaded());
  EXPECT_EQ(StoredHeader().Count, 1);  // the header still describes the file
  Fake(*manager).FailSave = false;
  // Execution normally keeps its copy, but a copy marked as not loaded is read again first, so
  // Lost is gone and Kept remains.
  EXPECT_FALSE(Execute(*manager, u"Lost"));  // read again from the file
  EXPECT_TRUE(Execute(*manager, u"Kept"));
  EXPECT_FALSE(manager->NotLoaded());
}

TEST_F(StoredFunctionFileTest, ALockByteHeldElsewhereRefusesTheChange) {
  auto manager = Manager(DB.PM.get(), true);
  // The helper process locks the byte two past the start of the locked bytes, the one a change
  // needs.
  test::THelperProcess other({rtl::WideToUtf8(DB.Name), "lock", std::to_string(DB.PM->OffsetToLockedBytes() + 2)});
  // The lock must be in place before the create is tried, or the create could succeed.
  ASSERT_EQ(other.Receive(), "locked");
  {
    // The lock byte's wait runs out at once.
    test::TFastTicks ticks(1000);
    EXPECT_EQ(test::CodeOf([&] { manager->CreateStoredFunction(Session, u"Late RETURN 1"); }), 12301);
  }
  // The refused change also leaves the manager unloaded, so its next operation reads the file.
  EXPECT_TRUE(manager->NotLoaded());
  // The system releases the locks of a process that ends, so the same create now goes through.
  other.Kill();
  manager->CreateStoredFunction(Session, u"Late RETURN 1");
  EXPECT_EQ(manager->FindStoredFunction(u"Late"), u"Late RETURN 1");
}

}  // namespace
}  // namespace adl
