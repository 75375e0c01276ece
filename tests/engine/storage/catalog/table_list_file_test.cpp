// The table list: state slots and pages, the stored items and state
// records, reloading when another object saved, names with one hash, views
// beside tables, and damaged lists.
#include "engine/storage/catalog/table_list_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/page/disk_page_manager.h"
#include "rtl/base/little_endian.h"
#include "support/colliding_names.h"
#include "support/raised_error.h"
#include "support/storage_test_util.h"

namespace adl {
namespace {

using test::CodeOf;

// Checks how the table list is kept in memory, in its file and in the state pages. Each table has
// a 16-byte state record in a slot on a shared page, while names, comments, items and views go
// into the file that begins at Start. Creating a table changes the list in memory, and another
// list object sees it only after Save followed by its own Load. The State counter in the header,
// raised by each save, tells a loaded object whether its copy is still current. This helper
// supplies numbered table names such as Table0.
std::u16string TableName(int i) { return u"Table" + rtl::Utf8ToWide(std::to_string(i)); }

// The children list names what the view reads, and the dependency checks in the tests rest on it;
// the SQL text is the same for every view.
std::unique_ptr<TADLViewDef> View(std::u16string_view name, std::u16string_view reads) {
  TADLWideStringList children;
  children.Add(reads);
  return std::make_unique<TADLViewDef>(name, u"SELECT * FROM x", children, nullptr, false, u"view comment");
}

// Holds one loaded list on a new database. Start is kept so that further objects can open the same
// file.
class TableListTest : public ::testing::Test {
protected:
  test::TDiskDatabase DB;
  std::unique_ptr<TADLTableListFile> List;
  int32_t Start = -1;

  // CreateFile yields the start page that Other needs later. The empty list is then saved and
  // loaded, so each test begins from what the file holds.
  void SetUp() override {
    DB.Create();
    List = std::make_unique<TADLTableListFile>(DB.PM.get());
    Start = List->CreateFile();
    List->Save();
    List->Load();
  }
  // Another object of the same file, loaded.
  std::unique_ptr<TADLTableListFile> Other() {
    // This list shares the page manager but not the memory of List, so it sees just what was
    // saved.
    auto other = std::make_unique<TADLTableListFile>(DB.PM.get());
    other->OpenFile(Start);
    other->Load();
    return other;
  }
  // Adds a table the way the database does and returns its item. The change stays in memory until
  // the test calls Save.
  TADLTableListItem Create(std::u16string_view name, double creationDate = 0, std::u16string_view comment = u"") {
    TADLTableListItem item;
    item.TableID = List->GetNewTableID();
    item.CreationDate = creationDate;
    // Three different page numbers, so that the byte test would notice fields stored in the wrong
    // order.
    item.MetaDataFilePageNo = 11;
    item.MostUpdatedDataFilePageNo = 12;
    item.LockFilePageNo = 13;
    // Fills in the item's name hash and state address; the state can be written only after this.
    List->CreateTable(item, name, comment);
    List->SaveTableState(item, TADLTableState{});  // as the disk database data does next
    List->CheckInvariants();
    return item;
  }
};

// A 4096-byte page holds 256 records of 16 bytes. Table 255 gets offset 255 * 16 = 4080, the last
// slot, and the 257th table opens a second page at offset 0.
TEST_F(TableListTest, StateSlotsFillAPageBeforeTheNextIsTaken) {
  std::vector<TADLTableListItem> items;
  for (int i = 0; i < 257; ++i) items.push_back(Create(TableName(i)));
  EXPECT_EQ(items[0].TableStateAddress.PageItemNo, 0);
  EXPECT_EQ(items[1].TableStateAddress.PageItemNo, 16);
  EXPECT_EQ(items[1].TableStateAddress.PageNo, items[0].TableStateAddress.PageNo);
  EXPECT_EQ(items[255].TableStateAddress.PageItemNo, 255 * 16);
  EXPECT_NE(items[256].TableStateAddress.PageNo, items[0].TableStateAddress.PageNo);
  EXPECT_EQ(items[256].TableStateAddress.PageItemNo, 0);
  EXPECT_EQ(List->Header().StatePageCount, 2u);

  // A freed slot is taken again first.
  List->DeleteTable(GetNameHashW(TableName(3), true), TableName(3));
  // The second page still has room, yet the new table gets the slot that Table3 left on the first
  // page.
  TADLTableListItem again = Create(u"Again");
  std::vector<int32_t> ids;
  for (const TADLTableListItem& each : List->Items()) ids.push_back(each.TableID);
  // Sorting puts equal IDs side by side, so adjacent_find reports a duplicate if there is one.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), -1), ids.end());
  EXPECT_EQ(again.TableStateAddress, items[3].TableStateAddress);

  List->Save();
  auto other = Other();
  other->CheckInvariants();
  EXPECT_EQ(other->Header().StatePageCount, 2u);
  EXPECT_TRUE(other->TableExists(u"AGAIN"));
}

TEST_F(TableListTest, ItemsAndStateRecordsAreStoredByteForByte) {
  TADLTableListItem item = Create(u"Entries", 45000.5, u"the entries");
  TADLTableState state;
  state.TableState = 0x01020304;
  state.TableMetaDataState = 5;
  state.TableFailureFlags = 0x0607;
  state.LastTableOperation = ltoUpdate;
  state.LastModificationDate = 2.0;
  List->SaveTableState(item, state);
  std::vector<uint8_t> record(16);
  DB.PM->ReadPageBuffer(record.data(), item.TableStateAddress.PageNo, item.TableStateAddress.PageItemNo, 16, true);
  // Numbers are stored with the low byte first: 0x01020304 gives 4, 3, 2, 1, then comes 5, then
  // 0x0607 as 7, 6, then the operation as 2. The double 2.0 fills the last eight bytes, zero
  // except for the final 0x40.
  EXPECT_EQ(record, (std::vector<uint8_t>{4, 3, 2, 1, 5, 7, 6, 2, 0, 0, 0, 0, 0, 0, 0, 0x40}));
  EXPECT_EQ(List->LoadTableState(item).TableState, 0x01020304u);

  List->Save();
  TADLTLHeader header;
  DB.PM->ReadTLHeader(header);
  EXPECT_EQ(header.TableCount, 1u);
  EXPECT_EQ(header.StatePageCount, 1u);
  // The internal file: names, comments, then the 34-byte item.
  std::vector<uint8_t> page(4096);
  DB.PM->ReadPageBuffer(page.data(), Start, 0, 4096, true);
  // The data begins at offset 21 with a ten-byte head, so the contents start at 31.
  const std::size_t content = 21 + 10;
  // Each size counts its own four bytes, so adding it to the block's start gives the start of the
  // next block.
  const uint32_t namesSize = rtl::ReadLE<uint32_t>(page, content);
  const uint32_t commentsSize = rtl::ReadLE<uint32_t>(page, content + namesSize);
  const std::size_t at = content + namesSize + commentsSize;
  // The item is packed without padding: hash 4, ID 4, state page 4, slot offset 2, creation date 8
  // and three page numbers of 4 make 34 bytes.
  EXPECT_EQ(rtl::ReadLE<uint32_t>(page, at), GetNameHashW(u"Entries", true));
  EXPECT_EQ(rtl::ReadLE<int32_t>(page, at + 4), item.TableID);
  EXPECT_EQ(rtl::ReadLE<int32_t>(page, at + 8), item.TableStateAddress.PageNo);
  EXPECT_EQ(rtl::ReadLE<uint16_t>(page, at + 12), 0);
  EXPECT_EQ(rtl::ReadLE<double>(page, at + 14), 45000.5);
  EXPECT_EQ(rtl::ReadLE<int32_t>(page, at + 22), 11);
  EXPECT_EQ(rtl::ReadLE<int32_t>(page, at + 26), 12);
  EXPECT_EQ(rtl::ReadLE<int32_t>(page, at + 30), 13);
  EXPECT_EQ(rtl::ReadLE<uint32_t>(page, at + 34), 0u);  // no views

  std::u16string comment;
  TADLTableListItem found;
  // The lookup takes the hash and the name in lower case and still finds Entries, so both are
  // compared without regard to case.
  ASSERT_TRUE(Other()->GetTableItemIfExists(GetNameHashW(u"entries", true), u"entries", found, comment));
  EXPECT_EQ(comment, u"the entries");
  EXPECT_EQ(found.CreationDate, 45000.5);
}

// Names, comments and items must stay matched when an entry is taken out of the middle. Dates such
// as 40003 for Table3 and the numbered comments would reveal a shift by one.
TEST_F(TableListTest, DeletingAMiddleTableKeepsTheOthersWhole) {
  std::vector<TADLTableListItem> items;
  for (int i = 0; i < 5; ++i) items.push_back(Create(TableName(i), 40000 + i, TableName(i) + u" comment"));
  List->DeleteTable(GetNameHashW(TableName(2), true), TableName(2));
  List->CheckInvariants();
  List->Save();
  auto other = Other();
  other->CheckInvariants();
  for (int i : {0, 1, 3, 4}) {
    SCOPED_TRACE(i);
    TADLTableListItem found;
    std::u16string comment;
    ASSERT_TRUE(other->GetTableItemIfExists(GetNameHashW(TableName(i), true), TableName(i), found, comment));
    EXPECT_EQ(found.TableID, items[static_cast<std::size_t>(i)].TableID);
    EXPECT_EQ(found.CreationDate, 40000 + i);
    EXPECT_EQ(found.TableStateAddress, items[static_cast<std::size_t>(i)].TableStateAddress);
    EXPECT_EQ(comment, TableName(i) + u" comment");
  }
  EXPECT_FALSE(other->TableExists(TableName(2)));
  // Deleting or renaming a table that is no longer listed raises 40003.
  EXPECT_EQ(CodeOf([&] { List->DeleteTable(GetNameHashW(TableName(2), true), TableName(2)); }), 40003);
  EXPECT_EQ(CodeOf([&] { List->RenameTable(TableName(2), u"x"); }), 40003);
}

// With the last table its state page goes too. The view is still in memory at that point but is
// not found after saving and loading.
TEST_F(TableListTest, DeletingTheOnlyTableGivesItsStatePageBack) {
  TADLTableListItem item = Create(u"Only");
  List->CreateView(View(u"OnlyView", u"Only"));
  List->DeleteTable(item.TableNameCRC, u"Only");
  List->CheckInvariants();
  EXPECT_EQ(List->StatePages().Count(), 0);
  List->Save();
  auto other = Other();
  EXPECT_EQ(other->Items().size(), 0u);
  EXPECT_EQ(other->Views().Count(), 0);  // views are kept only with tables
}

TEST_F(TableListTest, SavesRaiseStateAndAnotherObjectReloadsOnlyThen) {
  Create(u"A");
  // Table A has not been saved yet, so this object starts from an empty list.
  auto other = Other();
  const uint32_t before = List->Header().State;
  List->Save();
  Create(u"B");
  List->Save();
  // The creates in between leave State alone; the two saves account for the whole difference.
  EXPECT_EQ(List->Header().State, before + 2);

  // Unchanged State: the copy in memory is kept, whatever the file holds now.
  other->Load();
  EXPECT_TRUE(other->TableExists(u"B"));
  std::vector<uint8_t> garbage(40, 0xEE);
  // Overwrites 40 bytes from offset 31, where the contents start, without touching State. A Load
  // that read the file now would not find B.
  DB.PM->WritePageBuffer(garbage.data(), Start, 31, 40, true);
  other->Load();
  EXPECT_TRUE(other->TableExists(u"B"));
  // A save elsewhere makes it read the file again.
  List->Save();
  other->Load();
  other->CheckInvariants();
  // List wrote the contents again from its own memory, which replaced the overwritten bytes.
  EXPECT_TRUE(other->TableExists(u"A"));
}

// Inside a statement's scope a header read that found the copy current
// answers the thread's next question too, once (a nested scope's end keeps
// it); a save elsewhere is then seen by the question after. Once the
// scope ends, every question reads the header again.
TEST_F(TableListTest, AStatementReusesItsHeaderReadForOneMoreQuestion) {
  Create(u"A");
  List->Save();
  auto other = Other();
  {
    TADLTableListFile::TStatementScope scope;
    // This reads the header and leaves its answer to be used once more in the scope.
    ASSERT_TRUE(other->IsCopyCurrent());
    List->Save();  // as another process would, after the statement's read
    // State has already moved on, but the earlier answer is used up here; the next question reads
    // the header and sees the save.
    EXPECT_TRUE(other->IsCopyCurrent());
    EXPECT_FALSE(other->IsCopyCurrent());
    other->Load();
    { TADLTableListFile::TStatementScope nested; }
    // The answer left by Load survived the nested scope, so the copy still counts as current for
    // one question after this save.
    List->Save();
    EXPECT_TRUE(other->IsCopyCurrent());
    EXPECT_FALSE(other->IsCopyCurrent());
    other->Load();
    other->CheckInvariants();
    ASSERT_TRUE(other->IsCopyCurrent());
  }
  List->Save();
  EXPECT_FALSE(other->IsCopyCurrent());
}

TEST_F(TableListTest, TablesAndViewsCannotShareAName) {
  Create(u"Entries");
  List->CreateView(View(u"Recent", u"Entries"));
  TADLTableListItem item;
  // The name is refused whether a view or a table already has it, and letter case makes no
  // difference.
  EXPECT_EQ(CodeOf([&] { List->CreateTable(item, u"RECENT", u""); }), 30394);
  EXPECT_EQ(CodeOf([&] { List->CreateTable(item, u"entries", u""); }), 30394);
  // TableExists also answers true for a view, while ViewExists answers false for a table; use
  // ViewExists to tell them apart.
  EXPECT_TRUE(List->TableExists(u"recent"));
  EXPECT_TRUE(List->ViewExists(u"RECENT"));
  EXPECT_FALSE(List->ViewExists(u"Entries"));
  // Recent reads Entries, so without the flag its removal is refused with 12580.
  EXPECT_EQ(CodeOf([&] { List->DeleteViewsByTable(u"Entries", false); }), 12580);
  List->CreateView(View(u"OfRecent", u"Recent"));
  // OfRecent depends on Recent, so the drop is refused with 12583. With the flag set the dependent
  // view is dropped as well.
  EXPECT_EQ(CodeOf([&] { List->DropView(u"Recent", false); }), 12583);
  List->DropView(u"Recent", true);
  EXPECT_FALSE(List->ViewExists(u"OfRecent"));
  EXPECT_FALSE(List->ViewExists(u"Recent"));
}

// Both names have the same hash, so a lookup by hash alone would return the wrong table. Each
// operation has to compare the name too.
TEST_F(TableListTest, TwoNamesWithOneHashAreKeptApart) {
  TADLTableListItem first = Create(test::CollidingName1);
  EXPECT_FALSE(List->TableExists(test::CollidingName2));
  TADLTableListItem second = Create(test::CollidingName2);
  EXPECT_EQ(first.TableNameCRC, second.TableNameCRC);
  // The hash fits both tables; the name decides that the second one stays.
  List->DeleteTable(first.TableNameCRC, test::CollidingName1);
  EXPECT_TRUE(List->TableExists(test::CollidingName2));
  EXPECT_FALSE(List->TableExists(test::CollidingName1));

  List->CreateView(View(test::CollidingName1, u"x"));
  EXPECT_TRUE(List->TableExists(test::CollidingName1));
  List->DeleteTable(second.TableNameCRC, test::CollidingName2);
  // Without tables the views are still told apart by name.
  EXPECT_FALSE(List->TableExists(test::CollidingName2));
  // No view has this name, so the call drops nothing and raises no error, even though its hash
  // equals that of the existing view.
  List->DropView(test::CollidingName2, false);
  EXPECT_TRUE(List->ViewExists(test::CollidingName1));
  EXPECT_EQ(List->FindView(test::CollidingName2), nullptr);
  EXPECT_EQ(List->FindView(test::CollidingName1)->Name(), test::CollidingName1);
}

TEST_F(TableListTest, InfoListsTablesAndViewsInNameOrder) {
  Create(u"b", 10, u"table b");
  Create(u"D", 20);
  List->CreateView(View(u"c", u"b"));
  // Names are ordered without regard to case, b, c, D; an order by character code would put D
  // first.
  TADLTableInfoArray infos = List->GetTablesInfo(true);
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].TableName, u"b");
  EXPECT_EQ(infos[0].Comment, u"table b");
  EXPECT_EQ(infos[1].TableName, u"c");
  // A view reports ltoCreateView as its last operation.
  EXPECT_EQ(infos[1].TableState.LastTableOperation, ltoCreateView);
  EXPECT_EQ(infos[1].Comment, u"view comment");
  EXPECT_EQ(infos[2].CreationDate, 20);
  TADLWideStringList names;
  List->GetTablesList(names);
  EXPECT_EQ(names.Count(), 3);
  // Unlike the info array, this list puts the tables first and the view after them.
  EXPECT_EQ(names.Strings(2), u"c");

  // A comment can be set on a view too, and its name is found in either case; an unknown name
  // raises 11964.
  List->SetTableComment(u"C", u"new");
  EXPECT_EQ(List->GetTableComment(u"c"), u"new");
  EXPECT_EQ(CodeOf([&] { List->SetTableComment(u"none", u"x"); }), 11964);
  TADLTableListItem beyond;
  // The list has two tables, so index 5 is out of range and the call changes nothing.
  List->UpdateTableItem(5, beyond, u"ignored");
  List->CheckInvariants();
}

// A header whose counts disagree with the file is read safely.
TEST_F(TableListTest, DamagedCountsAreRefusedOrRepaired) {
  // 257 tables need two state pages, one more than the header will claim below.
  for (int i = 0; i < 257; ++i) Create(TableName(i));
  List->Save();
  TADLTLHeader header;
  DB.PM->ReadTLHeader(header);
  header.StatePageCount = 1;  // undercounted
  ++header.State;
  DB.PM->WriteTLHeader(header);
  auto other = Other();
  other->CheckInvariants();
  // Loading arrives at two pages although the header says one, and a further table can then be
  // created.
  EXPECT_EQ(other->StatePages().Count(), 2);
  TADLTableListItem item;
  other->CreateTable(item, u"one more", u"");
  other->CheckInvariants();

  header.TableCount = 0x7FFFFFFF;  // far more items than bytes
  ++header.State;
  DB.PM->WriteTLHeader(header);
  // Built by hand instead of through Other, so that the error can be tied to Load and not to
  // OpenFile.
  auto damaged = std::make_unique<TADLTableListFile>(DB.PM.get());
  damaged->OpenFile(Start);
  EXPECT_EQ(CodeOf([&] { damaged->Load(); }), 11957);
}

}  // namespace
}  // namespace adl
