// The disk record manager over a fake page store through a real table
// cache: row sizes and slots per page, small-row pages and row chains,
// navigation and record numbers, a randomized model of inserts, updates and
// deletes with varchar and BLOB values, damaged pages, and readers of one
// table in two threads.
#include "engine/storage/record/disk_record_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/meta/field_defs.h"
#include "engine/core/record/blob_handles.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/value/block.h"
#include "rtl/base/little_endian.h"
#include "support/fake_disk_table.h"
#include "support/fake_page_manager.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace adl {
namespace {

using test::CodeOf;

constexpr int32_t S = 1;

// A table of the given fields over its own page store.
class TTable {
public:
  explicit TTable(uint16_t pageSize) : PM(pageSize, 21), Table(&PM) {}

  TADLFieldDef& Add(TADLBaseFieldType type, int32_t size) {
    TADLFieldDef* field = Table.FieldDefs.AddCreated();
    field->SetFieldDefDataType(type, size);
    return *field;
  }
  TADLDiskRecordManager& Open() {
    Table.FieldDefs.RecalcFieldOffsets();
    const TADLFieldDef& last = *Table.FieldDefs.GetDef(Table.FieldDefs.Count() - 1);
    RM = std::make_unique<TADLDiskRecordManager>(Table.FieldDefs.RecordBufferLayout().RecordBufferSize, &Table,
                                                 last.DiskOffset() + last.DiskDataSize());
    return *RM;
  }
  std::vector<uint8_t> NewRecord() const {
    std::vector<uint8_t> record(static_cast<std::size_t>(Table.FieldDefs.RecordBufferLayout().RecordBufferSize), 0);
    TADLRecordView(record, Table.FieldDefs).SetAllFieldsNull();
    return record;
  }
  TADLRecordView View(std::vector<uint8_t>& record) const { return TADLRecordView(record, Table.FieldDefs); }
  const TADLFieldDef& Field(int32_t fieldNo) const { return *Table.FieldDefs.GetDef(fieldNo); }

  void SetInt(std::vector<uint8_t>& record, int32_t fieldNo, int32_t value) {
    rtl::WriteLE<int32_t>(View(record).FieldBytes(Field(fieldNo)), 0, value);
    View(record).SetFieldNull(fieldNo, false);
  }
  int32_t IntOf(std::vector<uint8_t>& record, int32_t fieldNo) {
    return rtl::ReadLE<int32_t>(View(record).FieldBytes(Field(fieldNo)), 0);
  }
  void SetText(std::vector<uint8_t>& record, int32_t fieldNo, const std::optional<std::string>& text) {
    View(record).SetFieldNull(fieldNo, !text);
    if (!text) return;
    const std::span<uint8_t> bytes = View(record).FieldBytes(Field(fieldNo));
    std::fill(bytes.begin(), bytes.end(), 0);
    std::copy(text->begin(), text->end(), bytes.begin());
  }
  std::optional<std::string> TextOf(std::vector<uint8_t>& record, int32_t fieldNo) {
    if (View(record).IsFieldNull(fieldNo)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(View(record).FieldBytes(Field(fieldNo)).data()));
  }
  // A new BLOB value: a block of the 12-byte head and the stream, named by
  // a handle in the slot, marked modified.
  void SetNewBLOB(std::vector<uint8_t>& record, int32_t fieldNo, const std::vector<uint8_t>& data) {
    ValueBlockPtr block = AllocValueBlock(12 + static_cast<int64_t>(data.size()));
    const std::span<uint8_t> bytes(static_cast<uint8_t*>(block.get()), 12 + data.size());
    rtl::WriteLE<int32_t>(bytes, 0, 1);
    rtl::WriteLE<int64_t>(bytes, 4, static_cast<int64_t>(data.size()) * 3);
    std::copy(data.begin(), data.end(), bytes.begin() + 12);
    const std::span<uint8_t> slot = View(record).FieldBytes(Field(fieldNo));
    WriteBLOBHandle(slot, BLOBHandles().Add(std::move(block)));
    SetBLOBSlotModified(slot, true);
    View(record).SetFieldNull(fieldNo, false);
  }
  // The stored BLOB value a read record refers to.
  std::optional<std::vector<uint8_t>> BLOBOf(std::vector<uint8_t>& record, int32_t fieldNo) {
    if (View(record).IsFieldNull(fieldNo)) return std::nullopt;
    const std::span<uint8_t> slot = View(record).FieldBytes(Field(fieldNo));
    EXPECT_FALSE(IsBLOBSlotModified(slot));
    TADLValueHeader header;
    std::vector<uint8_t> data = RM->ValueStorage().ReadValue(S, TADLValueReference::ReadFrom(slot, 0), header, false);
    EXPECT_EQ(header.UncompressedSize, static_cast<int64_t>(data.size()) * 3);
    return data;
  }

  TADLRecordID Insert(std::vector<uint8_t>& record) {
    TADLRecordID id{-1, 0};
    EXPECT_TRUE(RM->AddRecord(record.data(), id, S));
    return id;
  }
  static TADLNavigationInfo NavigationInfo(int32_t session, TADLRecordID id, TADLGetRecordMode mode, bool first,
                                           bool last, std::vector<uint8_t>& record) {
    TADLNavigationInfo info;
    info.SessionID = session;
    info.GetRecordMode = mode;
    info.RecordID = id;
    info.RecordBuffer = record.data();
    info.FirstPosition = first;
    info.LastPosition = last;
    return info;
  }
  TADLGetRecordResult Navigate(TADLRecordID& id, TADLGetRecordMode mode, bool first, bool last,
                               std::vector<uint8_t>& record) {
    TADLNavigationInfo info = NavigationInfo(S, id, mode, first, last, record);
    RM->GetRecordBuffer(info);
    id = info.RecordID;
    return info.GetRecordResult;
  }
  std::vector<uint8_t> Read(TADLRecordID id) {
    std::vector<uint8_t> record = NewRecord();
    EXPECT_EQ(Navigate(id, grmCurrent, false, false, record), grrOK);
    return record;
  }
  // Every record id in physical order, from the first or from the last.
  std::vector<TADLRecordID> Scan(bool forward = true) {
    std::vector<TADLRecordID> ids;
    std::vector<uint8_t> record = NewRecord();
    TADLRecordID id{-1, 0};
    for (bool start = true; Navigate(id, forward ? grmNext : grmPrior, start && forward, start && !forward, record) ==
                            grrOK;
         start = false)
      ids.push_back(id);
    if (!forward) std::reverse(ids.begin(), ids.end());
    return ids;
  }
  void Apply() { Table.Pages.ApplyChanges(1, dbstNone, 0); }
  TADLDiskPageHeader HeaderOf(int32_t pageNo) {
    TADLPage* page = Table.Pages.GetPage(S, pageNo, dbstRow, 1, true, false, false);
    const TADLDiskPageHeader header = page->PageHeader();
    Table.Pages.PutPage(page);
    return header;
  }
  // Changes a page in place, data bytes and header.
  template <typename Change>
  void Damage(int32_t pageNo, Change change, TADLDBStateType stateType = dbstRow) {
    TADLPage* page = Table.Pages.GetPage(S, pageNo, stateType, 1, true, true, false);
    TADLDiskPageHeader header = page->PageHeader();
    change(page->PageData().first(static_cast<std::size_t>(page->PageDataSize())), header);
    page->SetPageHeader(header);
    Table.Pages.PutPage(page);
  }

  // Every row a pass over the table gives, with its id, reading the fields
  // fieldsRead names (nullptr: all).
  std::vector<std::pair<TADLRecordID, std::vector<uint8_t>>> PassRows(const std::vector<bool>* fieldsRead) {
    struct TCollect final : TADLBaseRecordManager::TRecordVisitor {
      void Visit(const TADLRecordID& recordID) override { Rows.emplace_back(recordID, *Record); }
      std::vector<uint8_t>* Record = nullptr;
      std::vector<std::pair<TADLRecordID, std::vector<uint8_t>>> Rows;
    } collect;
    std::vector<uint8_t> buffer = NewRecord();
    collect.Record = &buffer;
    EXPECT_TRUE(RM->ReadAllRecords(S, buffer.data(), fieldsRead, collect));
    return std::move(collect.Rows);
  }

  test::TFakePageManager PM;
  test::TFakeDiskTable Table;
  std::unique_ptr<TADLDiskRecordManager> RM;
};

// A table of one bftBytes field whose stored row is rowSize bytes.
std::unique_ptr<TTable> TableOfRowSize(uint16_t pageSize, int32_t rowSize) {
  auto table = std::make_unique<TTable>(pageSize);
  table->Add(bftBytes, rowSize - 1);
  table->Open();
  return table;
}

TEST(DiskRecordManagerTest, RowSizesGiveSlotsPerPage) {
  struct {
    int32_t RowSize;
    int32_t RecordsPerPage;
    bool Large;
  } const cases[] = {{10, 402, false}, {100, 40, false}, {1000, 4, false}, {2037, 2, false}, {2038, 1, true},
                     {5000, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.RowSize);
    auto table = TableOfRowSize(4096, c.RowSize);
    EXPECT_EQ(table->RM->RecordsPerPage(), c.RecordsPerPage);
    EXPECT_EQ(table->RM->LargeRows(), c.Large);
  }
  EXPECT_EQ(CodeOf([] { TADLDiskRecordManager::CalcRecordsPerPage(0, 4075); }), 10522);
  EXPECT_EQ(CodeOf([] { TADLDiskRecordManager(100, nullptr, 10); }), 11876);
  test::TFakeDiskTable noPages(nullptr);
  EXPECT_EQ(CodeOf([&] { TADLDiskRecordManager(100, &noPages, 10); }), 11877);
}

TEST(DiskRecordManagerTest, SmallRowsFillSlotsAndPagesFreeWhenEmpty) {
  auto table = TableOfRowSize(4096, 2037);
  std::vector<uint8_t> record = table->NewRecord();
  table->View(record).SetFieldNull(0, false);
  std::vector<TADLRecordID> ids;
  for (int i = 0; i < 3; ++i) {
    std::fill_n(table->View(record).FieldBytes(table->Field(0)).begin(), 2036, static_cast<uint8_t>('a' + i));
    ids.push_back(table->Insert(record));
  }
  EXPECT_EQ(ids[0].PageItemNo, 0);
  EXPECT_EQ(ids[1], (TADLRecordID{ids[0].PageNo, 1}));
  EXPECT_EQ(ids[2].PageItemNo, 0);
  EXPECT_NE(ids[2].PageNo, ids[0].PageNo);
  TADLPage* page = table->Table.Pages.GetPage(S, ids[0].PageNo, dbstRow, 1, true, false, false);
  EXPECT_EQ(page->PageData()[0], 0xFC);
  EXPECT_EQ(page->PageHeader().PageType, RowPageType);
  EXPECT_EQ(page->PageHeader().ObjectID, 7);
  EXPECT_EQ(page->PageHeader().NextPageNo, -1);
  // Slot 1 holds the second row's bytes right behind slot 0.
  EXPECT_EQ(page->PageData()[1 + 2037 + 1], 'b');
  table->Table.Pages.PutPage(page);
  EXPECT_EQ(table->PM.Stored(ids[0].PageNo).size(), 0u);  // nothing written before the changes apply
  table->Apply();
  EXPECT_EQ(table->PM.Stored(ids[0].PageNo)[21 + 1 + 2037 + 1], 'b');

  // Deleting slot 0 keeps the page with one row; the last row frees it.
  table->RM->DeleteRecord(ids[0], S);
  EXPECT_EQ(table->RM->PageMaps().GetPageRecordCount(S, ids[0].PageNo), 1);
  EXPECT_FALSE(table->RM->IsRecordExists(ids[0], S));
  EXPECT_TRUE(table->RM->IsRecordExists(ids[1], S));
  table->RM->DeleteRecord(ids[1], S);
  EXPECT_EQ(table->RM->PageMaps().GetPageRecordCount(S, ids[0].PageNo), PFSItemUnused);
  table->Apply();
  EXPECT_FALSE(table->PM.IsAllocated(ids[0].PageNo));
  EXPECT_EQ(table->RM->GetRecordCount(), 1);
  // The next row goes to the page that has room.
  EXPECT_EQ(table->Insert(record), (TADLRecordID{ids[2].PageNo, 1}));
  table->RM->CheckInvariants(S);
}

// The slot searches pass whole bytes (and, on pages of more than 64 slots,
// whole 64-slot words) of the free-slot bitmap that hold no slot of the kind
// sought: runs of deleted rows starting and ending inside a byte or word are
// crossed both ways, and new rows take the lowest free slots.
TEST(DiskRecordManagerTest, SlotSearchesCrossWholeBytesOfTheBitmap) {
  struct {
    uint16_t PageSize;
    int RowCount;
    std::set<int> Kept;
    std::vector<uint16_t> NewSlots;
  } const cases[] = {
      {1024, 40, {0, 2, 17, 39}, {1, 3, 4}},
      {4096, 200, {0, 2, 17, 39, 64, 127, 128, 199}, {1, 3, 4}},
      {4096, 200, {}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.PageSize);
    auto table = TableOfRowSize(c.PageSize, 16);
    ASSERT_GT(table->RM->RecordsPerPage(), c.RowCount + 8);
    std::vector<uint8_t> record = table->NewRecord();
    table->View(record).SetFieldNull(0, false);
    std::vector<TADLRecordID> ids;
    for (int i = 0; i < c.RowCount; ++i) ids.push_back(table->Insert(record));
    ASSERT_EQ(ids.back(), (TADLRecordID{ids.front().PageNo, static_cast<uint16_t>(c.RowCount - 1)}));
    std::vector<TADLRecordID> left;
    for (int i = 0; i < c.RowCount; ++i)
      if (c.Kept.count(i) == 0)
        table->RM->DeleteRecord(ids[static_cast<std::size_t>(i)], S);
      else
        left.push_back(ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(table->Scan(true), left);
    EXPECT_EQ(table->Scan(false), left);
    for (uint16_t slot : c.NewSlots) EXPECT_EQ(table->Insert(record), (TADLRecordID{ids.front().PageNo, slot}));
    table->RM->CheckInvariants(S);
  }
  // A full first word of a page: the next row goes to the first free slot
  // inside the words after it.
  auto table = TableOfRowSize(4096, 16);
  std::vector<uint8_t> record = table->NewRecord();
  std::vector<TADLRecordID> ids;
  for (int i = 0; i < 200; ++i) ids.push_back(table->Insert(record));
  for (int slot : {131, 70, 130}) table->RM->DeleteRecord(ids[static_cast<std::size_t>(slot)], S);
  for (uint16_t slot : {70, 130, 131, 200}) EXPECT_EQ(table->Insert(record), (TADLRecordID{ids.front().PageNo, slot}));
  // A NULL field's stored bytes are zero whatever the record buffer holds.
  std::fill(record.begin(), record.end(), uint8_t{0xAB});
  table->View(record).SetFieldNull(0, true);
  const TADLRecordID id = table->Insert(record);
  TADLPage* page = table->Table.Pages.GetPage(S, id.PageNo, dbstRow, 1, true, false, false);
  const auto bitmapSize = static_cast<std::size_t>((table->RM->RecordsPerPage() + 7) / 8);
  const auto row = page->PageData().subspan(bitmapSize + std::size_t{id.PageItemNo} * 16, 16);
  EXPECT_TRUE(std::all_of(row.begin() + 1, row.end(), [](uint8_t b) { return b == 0; }));
  table->Table.Pages.PutPage(page);
  table->RM->CheckInvariants(S);
}

TEST(DiskRecordManagerTest, LargeRowsAreChains) {
  struct {
    int32_t RowSize;
    int32_t Pages;
  } const cases[] = {{2038, 1}, {4075, 1}, {4076, 2}, {2 * 4075 + 20, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.RowSize);
    auto table = TableOfRowSize(4096, c.RowSize);
    std::vector<uint8_t> record = table->NewRecord();
    table->View(record).SetFieldNull(0, false);
    const std::vector<uint8_t> data = test::NoiseBytes(static_cast<std::size_t>(c.RowSize - 1));
    std::copy(data.begin(), data.end(), table->View(record).FieldBytes(table->Field(0)).begin());
    const TADLRecordID id = table->Insert(record);
    EXPECT_EQ(id.PageItemNo, 0);
    int32_t pageNo = id.PageNo;
    for (int32_t i = 0; i < c.Pages; ++i) {
      TADLTablePageType type;
      uint16_t entry;
      table->RM->PageMaps().GetPageTypeAndRecordCount(S, pageNo, type, entry);
      EXPECT_EQ(type, i == 0 ? tptRowStart : tptRowContinue);
      EXPECT_EQ(entry, i == 0 ? 1 : 0);
      EXPECT_EQ(table->HeaderOf(pageNo).PageType, RowPageType);
      pageNo = table->HeaderOf(pageNo).NextPageNo;
    }
    EXPECT_EQ(pageNo, -1);
    EXPECT_EQ(table->Read(id), record);
    table->RM->CheckInvariants(S);
    TADLRecordID gone = id;
    table->RM->DeleteRecord(gone, S);
    table->Apply();
    EXPECT_EQ(table->PM.AllocatedCount(), 1);  // the PFS page
  }
}

TEST(DiskRecordManagerTest, TheFirstDataPageAddsItsPFSPagesAtOnce) {
  // 256-byte pages: 104 pages per PFS page.
  struct {
    int32_t FirstPage;
    int32_t PFSPages;
  } const cases[] = {{0, 1}, {103, 1}, {104, 2}, {250, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FirstPage);
    auto table = TableOfRowSize(256, 20);
    for (int32_t pageNo = 0; pageNo < c.FirstPage; ++pageNo) table->PM.Store(pageNo, std::vector<uint8_t>(256, 0));
    std::vector<uint8_t> record = table->NewRecord();
    const TADLRecordID id = table->Insert(record);
    EXPECT_EQ(id.PageNo, c.FirstPage);
    EXPECT_EQ(table->RM->PageMaps().TablePFSPageCount(), c.PFSPages);
    EXPECT_EQ(table->Scan(), std::vector<TADLRecordID>{id});
    table->RM->CheckInvariants(S);
  }
}

// Five 45-byte rows per 256-byte page; rows 0..11 on pages A, B, C; then
// slots 0 and 2 of A and all of B deleted.
class NavigationTest : public ::testing::Test {
protected:
  TTable T{256};
  std::vector<TADLRecordID> Ids;

  void SetUp() override {
    T.Add(bftSignedInt32, 0);
    T.Add(bftBytes, 40);
    ASSERT_EQ(T.Open().RecordsPerPage(), 5);
  }
  void Fill() {
    for (int32_t i = 0; i < 12; ++i) {
      std::vector<uint8_t> record = T.NewRecord();
      T.SetInt(record, 0, i);
      Ids.push_back(T.Insert(record));
    }
    for (int32_t i : {0, 2, 5, 6, 7, 8, 9}) T.RM->DeleteRecord(Ids[static_cast<std::size_t>(i)], S);
    T.RM->CheckInvariants(S);
  }
};

TEST_F(NavigationTest, EmptyTable) {
  struct {
    bool First, Last;
    TADLGetRecordMode Mode;
    TADLGetRecordResult Result;
  } const cases[] = {{true, false, grmNext, grrEOF},     {true, false, grmPrior, grrBOF},
                     {true, false, grmCurrent, grrError}, {false, true, grmPrior, grrBOF},
                     {false, true, grmNext, grrEOF},      {false, true, grmCurrent, grrError}};
  for (const auto& c : cases) {
    std::vector<uint8_t> record = T.NewRecord();
    TADLRecordID id{-1, 0};
    EXPECT_EQ(T.Navigate(id, c.Mode, c.First, c.Last, record), c.Result);
    EXPECT_EQ(id, (TADLRecordID{-1, 0}));
  }
  TADLRecordID id{0, 0};
  EXPECT_FALSE(T.RM->IsRecordExists(id, S));
  T.RM->GetRecordIDByRecNo(S, id, 1);
  EXPECT_EQ(id.PageNo, -1);
}

TEST_F(NavigationTest, FilledTableWithHoles) {
  Fill();
  const auto at = [&](int32_t row) { return Ids[static_cast<std::size_t>(row)]; };
  ASSERT_EQ(at(0).PageNo, at(4).PageNo);
  ASSERT_NE(at(10).PageNo, at(4).PageNo);
  const TADLRecordID none{-1, 0};
  struct {
    const char* What;
    bool First, Last;
    TADLRecordID From;
    TADLGetRecordMode Mode;
    TADLGetRecordResult Result;
    int32_t Row;  // the row read, -1 for none
  } const cases[] = {
      {"first next", true, false, none, grmNext, grrOK, 1},
      {"first prior", true, false, none, grmPrior, grrBOF, -1},
      {"first current", true, false, none, grmCurrent, grrError, -1},
      {"last prior", false, true, none, grmPrior, grrOK, 11},
      {"last next", false, true, none, grmNext, grrEOF, -1},
      {"last current", false, true, none, grmCurrent, grrError, -1},
      {"current", false, false, at(3), grmCurrent, grrOK, 3},
      {"next on the page", false, false, at(1), grmNext, grrOK, 3},
      {"next over the freed page", false, false, at(4), grmNext, grrOK, 10},
      {"next from a deleted row", false, false, at(0), grmNext, grrOK, 1},
      {"next from a freed page", false, false, at(7), grmNext, grrOK, 10},
      {"next from the last", false, false, at(11), grmNext, grrEOF, -1},
      {"prior on the page", false, false, at(3), grmPrior, grrOK, 1},
      {"prior over the freed page", false, false, at(10), grmPrior, grrOK, 4},
      {"prior from the first", false, false, at(1), grmPrior, grrBOF, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<uint8_t> record = T.NewRecord();
    const bool first = c.First, last = c.Last;
    TADLNavigationInfo info = TTable::NavigationInfo(S, c.From, c.Mode, first, last, record);
    T.RM->GetRecordBuffer(info);
    EXPECT_EQ(info.GetRecordResult, c.Result);
    if (c.Row < 0) {
      EXPECT_EQ(info.RecordID, c.From);
      EXPECT_EQ(info.FirstPosition, first);
      EXPECT_EQ(info.LastPosition, last);
      continue;
    }
    EXPECT_EQ(info.RecordID, at(c.Row));
    EXPECT_FALSE(info.FirstPosition || info.LastPosition);
    EXPECT_EQ(T.IntOf(record, 0), c.Row);
  }
}

TEST_F(NavigationTest, RecordNumbersCountOccupiedSlots) {
  Fill();
  const std::vector<int32_t> rows = {1, 3, 4, 10, 11};
  EXPECT_EQ(T.RM->GetRecordCount(), 5);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TADLRecordID id = Ids[static_cast<std::size_t>(rows[i])];
    EXPECT_EQ(T.RM->GetRecNoByRecordID(id, S), static_cast<int64_t>(i + 1));
    TADLRecordID found;
    T.RM->GetRecordIDByRecNo(S, found, static_cast<int64_t>(i + 1));
    EXPECT_EQ(found, id);
  }
  // The approximate number counts the rows of the pages before.
  EXPECT_EQ(T.RM->GetApproximateRecNo(Ids[4], S), 1);
  EXPECT_EQ(T.RM->GetApproximateRecNo(Ids[11], S), 4);
  // A deleted slot numbers as the next occupied one.
  EXPECT_EQ(T.RM->GetRecNoByRecordID(Ids[2], S), 2);
  TADLRecordID past;
  T.RM->GetRecordIDByRecNo(S, past, 6);
  EXPECT_EQ(past.PageNo, -1);
  EXPECT_EQ(T.RM->GetRecNoByRecordID({5000, 0}, S), -1);
}

// Inserts, updates and deletes at random against a model, on small rows
// and on row chains, with varchar and BLOB values of every size: rows read
// back equal, the physical scan and record numbers follow page order, map
// entries match a recount, and every allocated page is a PFS page or used
// by the map exactly when the map says so.
class DiskRecordModelTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(DiskRecordModelTest, RandomChangesMatchAModel) {
  TTable T(256);
  T.Add(bftSignedInt32, 0);
  T.Add(bftVarchar, 300);
  T.Add(bftBlob, 0);
  T.Add(bftBytes, GetParam());
  TADLDiskRecordManager& rm = T.Open();
  struct TRow {
    int32_t Number = 0;
    std::optional<std::string> Text;
    std::optional<std::vector<uint8_t>> BLOB;
    std::vector<uint8_t> Pad;
  };
  std::map<std::pair<int32_t, uint16_t>, TRow> model;
  uint32_t seed = 777;
  auto next = [&](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  auto randomText = [&]() -> std::optional<std::string> {
    switch (next(4)) {
      case 0: return std::nullopt;
      case 1: return std::string(150 + next(150), static_cast<char>('a' + next(26)));
      default: return std::string(next(20), static_cast<char>('A' + next(26)));
    }
  };
  auto randomBLOB = [&]() -> std::optional<std::vector<uint8_t>> {
    switch (next(4)) {
      case 0: return std::nullopt;
      case 1: return test::NoiseBytes(200 + next(500), next(1000));
      default: return test::NoiseBytes(1 + next(60), next(1000));
    }
  };
  // Fills the record with the row; a BLOB kept unchanged stays as read.
  auto fill = [&](std::vector<uint8_t>& record, const TRow& row, bool newBLOB) {
    T.SetInt(record, 0, row.Number);
    T.SetText(record, 1, row.Text);
    if (!row.BLOB)
      T.View(record).SetFieldNull(2, true);
    else if (newBLOB)
      T.SetNewBLOB(record, 2, *row.BLOB);
    std::copy(row.Pad.begin(), row.Pad.end(), T.View(record).FieldBytes(T.Field(3)).begin());
    T.View(record).SetFieldNull(3, false);
  };
  auto check = [&] {
    rm.CheckInvariants(S);
    std::vector<TADLRecordID> expected;
    for (const auto& [key, row] : model) expected.push_back({key.first, key.second});
    ASSERT_EQ(T.Scan(), expected);
    ASSERT_EQ(T.Scan(false), expected);
    EXPECT_EQ(rm.GetRecordCount(), static_cast<int64_t>(model.size()));
    int64_t recNo = 0;
    for (const auto& [key, row] : model) {
      const TADLRecordID id{key.first, key.second};
      std::vector<uint8_t> record = T.Read(id);
      EXPECT_EQ(T.IntOf(record, 0), row.Number);
      EXPECT_EQ(T.TextOf(record, 1), row.Text);
      EXPECT_EQ(T.BLOBOf(record, 2), row.BLOB);
      EXPECT_TRUE(std::equal(row.Pad.begin(), row.Pad.end(), T.View(record).FieldBytes(T.Field(3)).begin()));
      EXPECT_EQ(rm.GetRecNoByRecordID(id, S), ++recNo);
      TADLRecordID found;
      rm.GetRecordIDByRecNo(S, found, recNo);
      EXPECT_EQ(found, id);
    }
    T.Apply();
    int32_t used = rm.PageMaps().TablePFSPageCount();
    for (int32_t pageNo = 0; pageNo < rm.PageMaps().PageCount(); ++pageNo) {
      TADLTablePageType type;
      uint16_t entry;
      rm.PageMaps().GetPageTypeAndRecordCount(S, pageNo, type, entry);
      if (entry == PFSItemUnused) continue;
      ++used;
      EXPECT_TRUE(T.PM.IsAllocated(pageNo)) << pageNo;
    }
    EXPECT_EQ(T.PM.AllocatedCount(), used);
  };

  const int64_t handles = BLOBHandles().Count();
  for (int32_t step = 0; step < 600; ++step) {
    const uint32_t action = model.empty() ? 0 : next(5);
    if (action <= 1) {
      TRow row{step, randomText(), randomBLOB(), test::NoiseBytes(static_cast<std::size_t>(GetParam()), step)};
      std::vector<uint8_t> record = T.NewRecord();
      fill(record, row, true);
      const TADLRecordID id = T.Insert(record);
      ASSERT_EQ(model.count({id.PageNo, id.PageItemNo}), 0u);
      model[{id.PageNo, id.PageItemNo}] = row;
    } else {
      auto it = model.begin();
      std::advance(it, next(static_cast<uint32_t>(model.size())));
      TADLRecordID id{it->first.first, it->first.second};
      if (action <= 3) {
        std::vector<uint8_t> record = T.Read(id);
        TRow& row = it->second;
        row.Number = -step;
        row.Text = randomText();
        // Keep the BLOB (slot as read), replace it, or make it NULL with
        // the slot still marked unmodified.
        const uint32_t blob = next(3);
        if (blob == 1) row.BLOB = randomBLOB();
        if (blob == 2) row.BLOB.reset();
        fill(record, row, blob == 1);
        ASSERT_TRUE(rm.UpdateRecord(record.data(), id, S));
      } else {
        ASSERT_TRUE(rm.DeleteRecord(id, S));
        model.erase(it);
      }
    }
    if (step % 60 == 59) check();
  }
  // Every block written was freed with its handle.
  EXPECT_EQ(BLOBHandles().Count(), handles);
  while (!model.empty()) {
    TADLRecordID id{model.begin()->first.first, model.begin()->first.second};
    rm.DeleteRecord(id, S);
    model.erase(model.begin());
  }
  check();
  EXPECT_EQ(T.PM.AllocatedCount(), rm.PageMaps().TablePFSPageCount());
}

// Rows of 37 bytes (6 a page) and of 317 bytes (two-page chains).
INSTANTIATE_TEST_SUITE_P(RowKinds, DiskRecordModelTest, ::testing::Values(20, 300));

// A row of every kind of field reads back whole, and in part (the fields a
// scan's conditions name) with the other fields NULL, alike through a read
// by id and through the pass over all rows.
TEST(DiskRecordManagerTest, RowsOfEveryFieldTypeReadWholeAndInPart) {
  TTable T(1024);
  const TADLBaseFieldType types[] = {bftSignedInt32, bftVarchar, bftDouble, bftBlob,        bftLogical,
                                     bftDate,        bftWideVarchar, bftSignedInt64, bftVarchar, bftBytes};
  const int32_t sizes[] = {0, 300, 0, 0, 0, 0, 40, 0, 10, 5};
  for (std::size_t i = 0; i < std::size(types); ++i) T.Add(types[i], sizes[i]);
  T.Open();
  enum { Int = 0, LongText = 1, Real = 2, Blob = 3, Flag = 4, Day = 5, Wide = 6, Big = 7, Short = 8, Raw = 9 };
  const int32_t fieldCount = static_cast<int32_t>(std::size(types));
  // Each case's fields; NULL where not given. Plain fields get their own
  // byte pattern, texts and BLOBs the values given.
  struct TRowCase {
    std::vector<int32_t> Plain;
    std::optional<std::string> LongText, Short;
    std::optional<std::u16string> Wide;
    std::optional<std::vector<uint8_t>> Blob;
  };
  const TRowCase cases[] = {
      {{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {{Int, Real, Flag, Day, Big, Raw}, "", "", u"", test::NoiseBytes(3)},
      {{Int, Raw}, std::string(299, 'x'), "ninechars", u"weit und breit", test::NoiseBytes(900)},
      {{Real, Day}, "mittel", std::nullopt, u"\u00e4", std::nullopt},
  };
  std::vector<std::vector<uint8_t>> written;
  std::vector<TADLRecordID> ids;
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    const TRowCase& rowCase = cases[c];
    std::vector<uint8_t> record = T.NewRecord();
    for (const int32_t fieldNo : rowCase.Plain) {
      const std::span<uint8_t> bytes = T.View(record).FieldBytes(T.Field(fieldNo));
      for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<uint8_t>(17 * c + 3 * fieldNo + b + 1);
      T.View(record).SetFieldNull(fieldNo, false);
    }
    T.SetText(record, LongText, rowCase.LongText);
    T.SetText(record, Short, rowCase.Short);
    T.View(record).SetFieldNull(Wide, !rowCase.Wide);
    if (rowCase.Wide) {
      const std::span<uint8_t> bytes = T.View(record).FieldBytes(T.Field(Wide));
      std::fill(bytes.begin(), bytes.end(), 0);
      for (std::size_t i = 0; i < rowCase.Wide->size(); ++i) rtl::WriteLE<uint16_t>(bytes, 2 * i, (*rowCase.Wide)[i]);
    }
    if (rowCase.Blob) T.SetNewBLOB(record, Blob, *rowCase.Blob);
    written.push_back(record);
    ids.push_back(T.Insert(record));
  }
  T.Apply();

  // The fields read: all, some of each kind, none.
  const std::optional<std::vector<int32_t>> subsets[] = {
      std::nullopt, std::vector<int32_t>{Int, Real}, std::vector<int32_t>{LongText, Wide},
      std::vector<int32_t>{Blob, Raw, Short},        std::vector<int32_t>{},
  };
  for (const auto& subset : subsets) {
    std::vector<bool> fieldsRead(static_cast<std::size_t>(fieldCount), false);
    if (subset)
      for (const int32_t fieldNo : *subset) fieldsRead[static_cast<std::size_t>(fieldNo)] = true;
    const std::vector<bool>* named = subset ? &fieldsRead : nullptr;
    const auto check = [&](std::size_t c, std::vector<uint8_t>& record, const char* how) {
      SCOPED_TRACE(testing::Message() << how << ", row " << c << ", "
                                      << (subset ? static_cast<int>(subset->size()) : -1) << " fields");
      std::vector<uint8_t>& expected = written[c];
      for (int32_t fieldNo = 0; fieldNo < fieldCount; ++fieldNo) {
        const bool read = named == nullptr || fieldsRead[static_cast<std::size_t>(fieldNo)];
        const bool isNull = T.View(expected).IsFieldNull(fieldNo);
        ASSERT_EQ(T.View(record).IsFieldNull(fieldNo), isNull || !read) << "field " << fieldNo;
        if (isNull || !read) continue;
        if (fieldNo == Blob) {
          EXPECT_EQ(T.BLOBOf(record, Blob), cases[c].Blob);
          continue;
        }
        const std::span<uint8_t> want = T.View(expected).ValueBytes(T.Field(fieldNo));
        const std::span<uint8_t> got = T.View(record).ValueBytes(T.Field(fieldNo));
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << "field " << fieldNo;
      }
    };
    for (std::size_t c = 0; c < ids.size(); ++c) {
      // Over what another row left in the buffer.
      std::vector<uint8_t> record = written[(c + 1) % written.size()];
      TADLNavigationInfo info = TTable::NavigationInfo(S, ids[c], grmCurrent, false, false, record);
      info.FieldsRead = named;
      T.RM->GetRecordBuffer(info);
      ASSERT_EQ(info.GetRecordResult, grrOK);
      check(c, record, "by id");
    }
    auto rows = T.PassRows(named);
    ASSERT_EQ(rows.size(), ids.size());
    for (auto& [id, record] : rows)
      check(static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin()), record, "in a pass");
  }
}

// A pass keeps the value page it read from for the rows after: their
// texts, some moved to other pages by an update, some NULL or empty, read
// as a read by id reads them, all of them or one column.
TEST(DiskRecordManagerTest, APassReadsEachRowsTextsWhereverTheyLie) {
  TTable T(512);
  for (int i = 0; i < 3; ++i) T.Add(bftVarchar, 120);
  T.Open();
  const auto textOf = [](int row, int field, bool longer) -> std::optional<std::string> {
    if ((row + field) % 7 == 0) return std::nullopt;
    if ((row + field) % 11 == 0) return std::string();
    return std::string(static_cast<std::size_t>(3 + (row * 5 + field) % 17 + (longer ? 80 : 0)),
                       static_cast<char>('a' + (row + 3 * field) % 26));
  };
  std::vector<TADLRecordID> ids;
  for (int row = 0; row < 60; ++row) {
    std::vector<uint8_t> record = T.NewRecord();
    for (int field = 0; field < 3; ++field) T.SetText(record, field, textOf(row, field, false));
    ids.push_back(T.Insert(record));
  }
  T.Apply();
  for (int row = 0; row < 60; row += 4) {
    std::vector<uint8_t> record = T.Read(ids[static_cast<std::size_t>(row)]);
    T.SetText(record, 1, textOf(row, 1, true));
    ASSERT_TRUE(T.RM->UpdateRecord(record.data(), ids[static_cast<std::size_t>(row)], S));
  }
  T.Apply();
  for (const std::optional<int32_t> only : {std::optional<int32_t>{}, std::optional<int32_t>{1}}) {
    std::vector<bool> fieldsRead(3, !only);
    if (only) fieldsRead[static_cast<std::size_t>(*only)] = true;
    auto rows = T.PassRows(&fieldsRead);
    ASSERT_EQ(rows.size(), ids.size());
    for (auto& [id, record] : rows) {
      std::vector<uint8_t> byID = T.Read(id);
      for (int32_t field = 0; field < 3; ++field) {
        SCOPED_TRACE(testing::Message() << "row " << (std::find(ids.begin(), ids.end(), id) - ids.begin())
                                        << ", field " << field);
        EXPECT_EQ(T.TextOf(record, field), fieldsRead[static_cast<std::size_t>(field)] ? T.TextOf(byID, field)
                                                                                        : std::nullopt);
      }
    }
  }
  T.RM->CheckInvariants(S);
}

TEST(DiskRecordManagerTest, UpdateFreesTheValueOfABLOBMadeNull) {
  TTable T(256);
  T.Add(bftSignedInt32, 0);
  T.Add(bftBlob, 0);
  T.Open();
  std::vector<uint8_t> record = T.NewRecord();
  T.SetNewBLOB(record, 1, test::NoiseBytes(600));
  const TADLRecordID id = T.Insert(record);
  T.Apply();
  const int32_t withValue = T.PM.AllocatedCount();
  EXPECT_EQ(withValue, 2 + 3);  // PFS page, row page, a three-page chain

  // Unchanged, the BLOB keeps its value and reference.
  record = T.Read(id);
  const TADLValueReference ref = TADLValueReference::ReadFrom(T.View(record).FieldBytes(T.Field(1)), 0);
  T.SetInt(record, 0, 5);
  T.RM->UpdateRecord(record.data(), id, S);
  T.Apply();
  EXPECT_EQ(T.PM.AllocatedCount(), withValue);
  record = T.Read(id);
  EXPECT_EQ(TADLValueReference::ReadFrom(T.View(record).FieldBytes(T.Field(1)), 0).PageNo, ref.PageNo);

  // Set NULL with the slot marked unmodified (an empty BLOB stream).
  T.View(record).SetFieldNull(1, true);
  T.RM->UpdateRecord(record.data(), id, S);
  T.Apply();
  EXPECT_EQ(T.PM.AllocatedCount(), 2);
  EXPECT_TRUE(T.View(record = T.Read(id)).IsFieldNull(1));
  T.RM->CheckInvariants(S);
}

// A BLOB assigned anew keeps its stored value when the bytes are the ones
// stored: no page is written, the reference stays and the block is freed.
// Other bytes, or another head, store a new value.
TEST(DiskRecordManagerTest, ABLOBAssignedItsStoredBytesKeepsItsValue) {
  TTable T(256);
  T.Add(bftSignedInt32, 0);
  T.Add(bftBlob, 0);
  T.Open();
  const int64_t handles = BLOBHandles().Count();
  std::vector<uint8_t> record = T.NewRecord();
  T.SetNewBLOB(record, 1, test::NoiseBytes(40));
  const TADLRecordID id = T.Insert(record);
  T.Apply();
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
    bool Kept;
  };
  const TCase cases[] = {
      {"the stored bytes", test::NoiseBytes(40), true},
      {"other bytes of that size", test::NoiseBytes(40, 7), false},
      {"the new bytes again", test::NoiseBytes(40, 7), true},
      {"empty", {}, false},
      {"empty again", {}, true},
      {"on a chain", test::NoiseBytes(600), false},
      {"on a chain again", test::NoiseBytes(600), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    record = T.Read(id);
    const TADLValueReference before = TADLValueReference::ReadFrom(T.View(record).FieldBytes(T.Field(1)), 0);
    T.SetNewBLOB(record, 1, c.Data);
    ASSERT_TRUE(T.RM->UpdateRecord(record.data(), id, S));
    EXPECT_FALSE(IsBLOBSlotModified(T.View(record).FieldBytes(T.Field(1))));
    EXPECT_EQ(BLOBHandles().Count(), handles);
    EXPECT_EQ(T.Table.Pages.Cache()->UpdatedPageCount() == 0, c.Kept);
    record = T.Read(id);
    const TADLValueReference after = TADLValueReference::ReadFrom(T.View(record).FieldBytes(T.Field(1)), 0);
    EXPECT_TRUE(!c.Kept || (after.PageNo == before.PageNo && after.ItemID == before.ItemID));
    EXPECT_EQ(T.BLOBOf(record, 1), c.Data);
    T.RM->CheckInvariants(S);
    T.Apply();
  }
}

// An update changes only the pages whose bytes change: a varchar of the same
// stored size is rewritten in its place, an unchanged value or row is left
// alone, and a value of another size is deleted and written anew.
TEST(DiskRecordManagerTest, UpdatesTouchOnlyThePagesTheyChange) {
  TTable T(256);
  T.Add(bftSignedInt32, 0);
  T.Add(bftVarchar, 40);
  T.Add(bftVarchar, 40);
  T.Open();
  std::vector<uint8_t> record = T.NewRecord();
  T.SetInt(record, 0, 1);
  T.SetText(record, 1, "kept");
  T.SetText(record, 2, "first value");
  const TADLRecordID id = T.Insert(record);
  T.Apply();
  const auto references = [&] {
    std::vector<uint8_t> row(static_cast<std::size_t>(T.Field(2).DiskOffset() + T.Field(2).DiskDataSize()));
    TADLPage* page = T.Table.Pages.GetPage(S, id.PageNo, dbstRow, 1, true, false, false);
    const auto bitmap = static_cast<std::size_t>((T.RM->RecordsPerPage() + 7) / 8);
    const auto slot = page->PageData().subspan(bitmap + std::size_t{id.PageItemNo} * row.size(), row.size());
    std::copy(slot.begin(), slot.end(), row.begin());
    T.Table.Pages.PutPage(page);
    const TADLValueReference first = TADLValueReference::ReadFrom(row, static_cast<std::size_t>(T.Field(1).DiskOffset()));
    const TADLValueReference second = TADLValueReference::ReadFrom(row, static_cast<std::size_t>(T.Field(2).DiskOffset()));
    return std::vector<int32_t>{first.PageNo, first.ItemID, second.PageNo, second.ItemID};
  };
  const std::vector<int32_t> before = references();
  struct TCase {
    int32_t Number;
    const char* Second;
    int32_t PagesWritten;  // -1: another size, which moves the value
  };
  const TCase cases[] = {
      {1, "first value", 0},      // nothing changed
      {1, "other value", 1},      // the value page only
      {2, "other value", 1},      // the row page only
      {2, "a longer value", -1},  // deleted and added again
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Second);
    record = T.Read(id);
    T.SetInt(record, 0, c.Number);
    T.SetText(record, 2, c.Second);
    ASSERT_TRUE(T.RM->UpdateRecord(record.data(), id, S));
    if (c.PagesWritten >= 0) {
      EXPECT_EQ(T.Table.Pages.Cache()->UpdatedPageCount(), c.PagesWritten);
      EXPECT_EQ(references(), before);
    } else {
      // The value page and the page map at least.
      EXPECT_GE(T.Table.Pages.Cache()->UpdatedPageCount(), 2);
    }
    record = T.Read(id);
    EXPECT_EQ(T.IntOf(record, 0), c.Number);
    EXPECT_EQ(T.TextOf(record, 1), "kept");
    EXPECT_EQ(T.TextOf(record, 2), c.Second);
    T.RM->CheckInvariants(S);
    T.Apply();
  }
}

// Each call converts rows in its own buffer: readers of one table in two
// threads each see their own rows whole.
TEST(DiskRecordManagerTest, ReadersInTwoThreadsEachGetTheirRows) {
  TTable T(256);
  T.Add(bftSignedInt32, 0);
  T.Add(bftVarchar, 40);
  T.Open();
  auto textFor = [](int32_t number) { return std::string(static_cast<std::size_t>(number % 37), 'a' + number % 26); };
  constexpr int32_t Rows = 60;
  for (int32_t i = 0; i < Rows; ++i) {
    std::vector<uint8_t> record = T.NewRecord();
    T.SetInt(record, 0, i);
    T.SetText(record, 1, textFor(i));
    T.Insert(record);
  }
  T.Apply();
  std::atomic<int> ready{0};
  auto reader = [&](int32_t session, int& faults) {
    std::vector<uint8_t> record = T.NewRecord();
    // Both start together, so that their scans overlap.
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    for (int pass = 0; pass < 300; ++pass) {
      TADLNavigationInfo info = TTable::NavigationInfo(session, {-1, 0}, grmNext, true, false, record);
      int32_t rows = 0;
      for (T.RM->GetRecordBuffer(info); info.GetRecordResult == grrOK; T.RM->GetRecordBuffer(info), ++rows)
        if (T.TextOf(record, 1) != textFor(T.IntOf(record, 0))) ++faults;
      if (rows != Rows) ++faults;
    }
  };
  int faults2 = 0, faults3 = 0;
  std::thread other([&] { reader(2, faults2); });
  reader(3, faults3);
  other.join();
  EXPECT_EQ(faults2, 0);
  EXPECT_EQ(faults3, 0);
}

TEST(DiskRecordManagerTest, DamagedRowPagesRaiseWithinBounds) {
  TTable T(256);
  T.Add(bftSignedInt32, 0);
  T.Add(bftVarchar, 20);
  T.Open();
  std::vector<uint8_t> record = T.NewRecord();
  T.SetText(record, 1, "hello");
  const TADLRecordID id = T.Insert(record);
  TADLRecordID freeSlot{id.PageNo, 1};
  const TADLRecordID pastSlots{id.PageNo, 4000};

  std::vector<uint8_t> read = T.NewRecord();
  TADLRecordID at = pastSlots;
  EXPECT_EQ(CodeOf([&] { T.Navigate(at, grmCurrent, false, false, read); }), 10519);
  EXPECT_EQ(CodeOf([&] { T.RM->UpdateRecord(record.data(), pastSlots, S); }), 10526);
  EXPECT_EQ(CodeOf([&] { T.RM->UpdateRecord(record.data(), freeSlot, S); }), 10525);
  TADLRecordID past = pastSlots;
  EXPECT_FALSE(T.RM->IsRecordExists(past, S));
  EXPECT_FALSE(T.RM->IsRecordExists(freeSlot, S));
  // A row page whose bitmap lost its rows, and one of another table.
  T.Damage(id.PageNo, [](std::span<uint8_t> data, TADLDiskPageHeader&) { data[0] = 0xFF; });
  at = {-1, 0};
  EXPECT_EQ(T.Navigate(at, grmNext, true, false, read), grrError);
  T.Damage(id.PageNo, [](std::span<uint8_t> data, TADLDiskPageHeader& header) {
    data[0] = 0xFE;
    header.ObjectID = 99;
  });
  at = id;
  EXPECT_EQ(T.Navigate(at, grmNext, false, false, read), grrEOF);

  // A map entry that cannot be right.
  T.RM->PageMaps().SetPageRecordCount(S, id.PageNo, tptRowStart, 0);
  TADLRecordID victim = id;
  EXPECT_EQ(CodeOf([&] { T.RM->DeleteRecord(victim, S); }), 10539);
  T.RM->PageMaps().SetPageRecordCount(S, id.PageNo, tptRowStart, 1);

  // A varchar longer than its field: raises, NULL in repair mode.
  TADLPage* page = T.Table.Pages.GetPage(S, id.PageNo, dbstRow, 1, true, false, false);
  const auto bitmapSize = static_cast<std::size_t>((T.RM->RecordsPerPage() + 7) / 8);
  ASSERT_EQ(bitmapSize, 3u);  // 21 slots of 11 bytes
  const TADLValueReference ref =
      TADLValueReference::ReadFrom(page->PageData(), bitmapSize + static_cast<std::size_t>(T.Field(1).DiskOffset()));
  ASSERT_EQ(ref.ItemID, 0);
  T.Table.Pages.PutPage(page);
  T.Damage(
      ref.PageNo, [](std::span<uint8_t> data, TADLDiskPageHeader&) { rtl::WriteLE<int64_t>(data, 4, 100); },
      dbstVarchar);
  at = id;
  EXPECT_EQ(CodeOf([&] { T.Navigate(at, grmCurrent, false, false, read); }), 10519);
  T.RM->SetRepair(true);
  read = T.Read(id);
  EXPECT_TRUE(T.View(read).IsFieldNull(1));
  EXPECT_EQ(T.IntOf(read, 0), 0);
}

// A read batch asks the page map about a row page once while the table's
// change count and the session stay: a page the map no longer lists (an
// index that still leads there) is refused once either moved on.
TEST(DiskRecordManagerTest, ARowPageFoundInUseInABatchIsAskedAgainAfterAChange) {
  TTable T(256);
  T.Add(bftSignedInt32, 0);
  T.Open();
  std::vector<uint8_t> record = T.NewRecord();
  T.SetInt(record, 0, 5);
  const TADLRecordID id = T.Insert(record);
  // Rows on a second page keep the table's count above 0.
  uint16_t rowsOnPage = 1;
  while (T.Insert(record).PageNo == id.PageNo) ++rowsOnPage;
  T.Apply();
  const auto readInBatch = [&](int32_t session) {
    std::vector<uint8_t> read = T.NewRecord();
    TADLRecordID at = id;
    T.Table.Pages.BeginReadBatch();
    TADLNavigationInfo info = TTable::NavigationInfo(session, at, grmCurrent, false, false, read);
    int32_t code = 0;
    try {
      T.RM->GetRecordBuffer(info);
    } catch (const EADLException& e) {
      code = e.NativeError();
    }
    T.Table.Pages.EndReadBatch();
    return code;
  };
  struct {
    const char* What;
    int32_t Session;
    uint64_t ChangeCount;
  } const cases[] = {{"a change since", S, 1}, {"another session", S + 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    T.Table.ChangeCount = 0;
    T.RM->PageMaps().SetPageRecordCount(S, id.PageNo, tptRowStart, rowsOnPage);
    T.Apply();
    ASSERT_EQ(readInBatch(S), 0);
    // The map drops the page, its rows stay as they were.
    T.RM->PageMaps().RemovePage(S, id.PageNo, tptRowStart);
    T.Apply();
    T.Table.ChangeCount = c.ChangeCount;
    EXPECT_EQ(readInBatch(c.Session), 10518);
  }
}

// Rows after a page's first leave its stamp alone, but a page whose stamp
// was damaged is stamped again by the next row it takes, which the scans
// then find with the rows before it.
TEST(DiskRecordManagerTest, AnInsertRestampsARowPageWithADamagedHeader) {
  TTable T(256);
  T.Add(bftSignedInt32, 0);
  T.Open();
  std::vector<uint8_t> record = T.NewRecord();
  const TADLRecordID first = T.Insert(record);
  EXPECT_EQ(T.Insert(record), (TADLRecordID{first.PageNo, 1}));
  T.Damage(first.PageNo, [](std::span<uint8_t>, TADLDiskPageHeader& header) {
    header.ObjectID = 99;
    header.NextPageNo = 3;
  });
  EXPECT_EQ(T.Insert(record), (TADLRecordID{first.PageNo, 2}));
  const TADLDiskPageHeader header = T.HeaderOf(first.PageNo);
  EXPECT_EQ(header.ObjectID, 7);
  EXPECT_EQ(header.PageType, RowPageType);
  EXPECT_EQ(header.NextPageNo, -1);
  EXPECT_EQ(T.Scan().size(), 3u);
  T.RM->CheckInvariants(S);
}

TEST(DiskRecordManagerTest, DamagedRowChainsRaiseWithinBounds) {
  TTable T(256);
  T.Add(bftBytes, 300);  // 301 bytes: two pages
  T.Open();
  std::vector<uint8_t> record = T.NewRecord();
  const TADLRecordID id = T.Insert(record);
  const int32_t second = T.HeaderOf(id.PageNo).NextPageNo;
  std::vector<uint8_t> read = T.NewRecord();
  auto readCode = [&] {
    TADLRecordID at = id;
    return CodeOf([&] { T.Navigate(at, grmCurrent, false, false, read); });
  };
  auto link = [&](int32_t pageNo, int32_t next) {
    T.Damage(pageNo, [&](std::span<uint8_t>, TADLDiskPageHeader& header) { header.NextPageNo = next; });
  };
  link(id.PageNo, -1);  // ends short
  EXPECT_EQ(readCode(), 10518);
  EXPECT_EQ(CodeOf([&] { T.RM->UpdateRecord(record.data(), id, S); }), 10547);
  link(id.PageNo, second);
  link(second, id.PageNo);  // loops
  EXPECT_EQ(readCode(), 10518);
  TADLRecordID victim = id;
  T.RM->PageMaps().SetPageRecordCount(S, id.PageNo, tptRowStart, 2);
  EXPECT_EQ(CodeOf([&] { T.RM->DeleteRecord(victim, S); }), 10541);
  T.RM->PageMaps().SetPageRecordCount(S, id.PageNo, tptRowStart, 1);
  EXPECT_EQ(CodeOf([&] { T.RM->DeleteRecord(victim, S); }), 10542);
}

}  // namespace
}  // namespace adl
