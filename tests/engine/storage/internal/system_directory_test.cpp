// The system directory at page 3 (stored items, short directories) and the
// session slots shared between the sessions of one and of two processes.
#include "engine/storage/internal/system_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/internal/active_session_file.h"
#include "engine/storage/page/disk_page_manager.h"
#include "rtl/base/little_endian.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/storage_test_util.h"

namespace adl {
namespace {

using test::CodeOf;

class SystemDirectoryTest : public ::testing::Test {
protected:
  test::TDiskDatabase DB;
  void SetUp() override { DB.Create(); }

  // Reads from behind the 21-byte page header, so the result begins with the directory file's own
  // 10-byte header and the items follow at 10.
  std::vector<uint8_t> Page3Data(std::size_t count) {
    std::vector<uint8_t> bytes(count);
    DB.PM->ReadPageBuffer(bytes.data(), SystemDirectoryPageNo, 21, static_cast<int32_t>(count), true);
    return bytes;
  }
};

TEST_F(SystemDirectoryTest, ItemsAreStoredInOrderAndLoadBack) {
  TADLSystemDirectory directory(DB.PM.get());
  directory.CreateDirectory();
  directory.CreateFile(dbftActiveSessionsList, 4);
  directory.CreateFile(dbftTablesList, 5);
  // 300 does not fit in one byte, so the stored item also shows the byte order of page numbers.
  directory.CreateFile(dbftStoredFunctionManager, 300);
  directory.SaveDirectory();

  // 10 header bytes and three items of 5 bytes each.
  std::vector<uint8_t> stored = Page3Data(25);
  EXPECT_EQ(std::string(stored.begin(), stored.begin() + 4), "ADSF");
  EXPECT_EQ(rtl::ReadLE<uint32_t>(stored, 4), 15u);
  // An item is a 4-byte little-endian page number and one byte for the file type. 44, 1, 0, 0 is
  // 44 + 256 = 300, followed by type 3.
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 10, stored.end()),
            (std::vector<uint8_t>{4, 0, 0, 0, 2, 5, 0, 0, 0, 1, 44, 1, 0, 0, 3}));

  TADLSystemDirectory loaded(DB.PM.get());
  loaded.LoadDirectory();
  EXPECT_EQ(loaded.FileList().size(), 3u);
  EXPECT_EQ(loaded.GetFileFirstPageNo(dbftActiveSessionsList), 4);
  EXPECT_EQ(loaded.GetFileFirstPageNo(dbftTablesList), 5);
  EXPECT_EQ(loaded.GetFileFirstPageNo(dbftStoredFunctionManager), 300);
  // A type that is not in the directory gives -1 and raises nothing.
  EXPECT_EQ(loaded.GetFileFirstPageNo(dbftUnknown), -1);

  // Page 3 is taken now: a second directory cannot have it.
  TADLSystemDirectory second(DB.PM.get());
  EXPECT_EQ(CodeOf([&] { second.CreateDirectory(); }), 30392);
}

TEST_F(SystemDirectoryTest, TwoItemsLoadOneDoesNot) {
  TADLSystemDirectory directory(DB.PM.get());
  directory.CreateDirectory();
  directory.CreateFile(dbftActiveSessionsList, 4);
  directory.SaveDirectory();
  TADLSystemDirectory one(DB.PM.get());
  // Saving a directory of one item works; loading it is what raises.
  EXPECT_EQ(CodeOf([&] { one.LoadDirectory(); }), 10633);

  directory.CreateFile(dbftTablesList, 5);
  // The same object saves again over page 3, and the content grows from 5 to 10 bytes.
  directory.SaveDirectory();
  TADLSystemDirectory two(DB.PM.get());
  two.LoadDirectory();
  EXPECT_EQ(two.GetFileFirstPageNo(dbftTablesList), 5);
  // A format without stored functions.
  EXPECT_EQ(two.GetFileFirstPageNo(dbftStoredFunctionManager), -1);

  // Bytes after the last whole item are ignored.
  TADLInternalDBFile file(DB.PM.get(), 5, -1, false, true, nullptr);
  file.OpenFile(SystemDirectoryPageNo);
  file.ReadFile(0, dbstNone, 0);
  // Moves to the end, so that the write appends and leaves both items as they are.
  file.DataStream()->SetPosition(file.DataStream()->Size());
  // Three bytes are less than an item: 13 bytes in all hold two whole items and a rest.
  file.DataStream()->WriteBuffer("\x07\x00\x00", 3);
  file.WriteFile(0, dbstNone, 0);
  TADLSystemDirectory uneven(DB.PM.get());
  uneven.LoadDirectory();
  EXPECT_EQ(uneven.FileList().size(), 2u);
}

class SessionSlotsTest : public SystemDirectoryTest {
protected:
  // Start page of the slot file, set by SetUp. The tests open the file by it, and the helper
  // process gets it as an argument.
  int32_t SlotsPage = -1;
  void SetUp() override {
    DB.Create();  // MaxSessionCount 1
    TADLActiveSessionFile slots(DB.PM.get(), {});
    SlotsPage = slots.CreateFile(DB.PM->DBHeader().MaxSessionCount);
    DB.PM->CloseDatabase();
    DB.Reopen(false);
  }
};

TEST_F(SessionSlotsTest, OneSlotServesOneSessionOfAnyProcessAtATime) {
  ASSERT_EQ(DB.PM->DBHeader().MaxSessionCount, 1u);
  // Two objects on one page manager stand for two sessions of the same process, which must see
  // each other's slots as another process does.
  TADLActiveSessionFile first(DB.PM.get(), {});
  first.OpenFile(SlotsPage);
  TADLActiveSessionFile second(DB.PM.get(), {});
  second.OpenFile(SlotsPage);
  EXPECT_FALSE(first.IsAnySessionConnected());
  EXPECT_EQ(first.Connect(), 0);
  EXPECT_TRUE(second.IsAnySessionConnected());
  EXPECT_EQ(CodeOf([&] { second.Connect(); }), 10842);

  test::THelperProcess other({rtl::WideToUtf8(DB.Name), "slot", std::to_string(SlotsPage)});
  ASSERT_EQ(other.Receive(), "open");
  EXPECT_EQ(other.Ask("c"), "error 10842");
  // Releases slot 0, the number Connect returned; the helper then gets the same slot.
  first.Disconnect(0);
  EXPECT_EQ(other.Ask("c"), "0");
  EXPECT_EQ(CodeOf([&] { first.Connect(); }), 10842);
  // The holder dies: its slot is free again.
  other.Kill();
  EXPECT_EQ(second.Connect(), 0);
  second.Disconnect(0);
  // A slot can be given up once; a second release raises.
  EXPECT_EQ(CodeOf([&] { second.Disconnect(0); }), 20095);
  // 10000 lies far outside a file of one slot and raises 10656, the code UnlockByte gives for a
  // position beyond the file.
  EXPECT_EQ(CodeOf([&] { second.Disconnect(10000); }), 10656);
}

}  // namespace
}  // namespace adl
