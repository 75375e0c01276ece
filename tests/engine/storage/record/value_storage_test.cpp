// Varchar and BLOB values over a fake page store of 256-byte pages
// (PageDataSize 235) through a real table cache: item pages and chains by
// size, item ids and compaction, field values by reference, and damaged
// pages refused within bounds (or NULL in repair mode).
#include "engine/storage/record/value_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/record/blob_handles.h"
#include "engine/storage/record/data_items_map.h"
#include "engine/storage/record/table_page_maps_manager.h"
#include "rtl/base/little_endian.h"
#include "support/fake_disk_table.h"
#include "support/fake_page_manager.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace adl {
namespace {

using test::CodeOf;

// Reads and writes in these tests share this one session, so a value can be read back before
// ApplyChanges has sent its pages to the store.
constexpr int32_t ValueSession = 1;
// Bytes a page has left for data: 256 less the 21 that the page manager sets aside for its header.
// The expected sizes and offsets below are worked out from it.
constexpr int32_t PDS = 235;

// Builds a value storage over an empty page store. The members are declared in the order they
// depend on each other: each is constructed from ones above it and destroyed before them, so the
// order must stay.
class ValueStorageTest : public ::testing::Test {
protected:
  test::TFakePageManager PM{256, 21};
  test::TFakeDiskTable Table{&PM};
  TADLTablePageMapsManager Maps{&Table, 10};
  TADLDiskValueStorage Values{Table, Maps, u"T"};

  // Stores noise as a BLOB value. The header claims 3 blocks and an uncompressed size of twice the
  // data, so a read that made up these fields from the data's length would be noticed. No
  // decompression happens on this path: WriteValue and ReadValue carry the bytes as they are.
  TADLValueReference Write(int64_t compressedSize, uint32_t seed = 1) {
    const std::vector<uint8_t> data = test::NoiseBytes(static_cast<std::size_t>(compressedSize), seed);
    return Values.WriteValue(ValueSession, {3, compressedSize * 2, compressedSize}, false, data);
  }
  // Takes the same size and seed as the Write it checks, since the expected bytes and header are
  // generated again from them.
  void ExpectReads(const TADLValueReference& ref, int64_t compressedSize, uint32_t seed = 1) {
    TADLValueHeader header;
    EXPECT_EQ(Values.ReadValue(ValueSession, ref, header, false),
              test::NoiseBytes(static_cast<std::size_t>(compressedSize), seed));
    EXPECT_EQ(header.NumBlocks, 3);
    EXPECT_EQ(header.UncompressedSize, compressedSize * 2);
  }
  // Copies the header before the page is given back, so the result doesn't depend on the page
  // staying in the cache.
  TADLDiskPageHeader HeaderOf(int32_t pageNo) {
    TADLPage* page = Table.Pages.GetPage(ValueSession, pageNo, dbstBLOB, 1, true, false, false);
    const TADLDiskPageHeader header = page->PageHeader();
    Table.Pages.PutPage(page);
    return header;
  }
  // Changes a stored page's data bytes in place.
  template <typename Change>
  void Damage(int32_t pageNo, Change change) {
    // Unlike in HeaderOf the sixth argument is true, as the page is about to be changed. The
    // change goes through the table cache, so the next read in this session meets it.
    TADLPage* page = Table.Pages.GetPage(ValueSession, pageNo, dbstBLOB, 1, true, true, false);
    change(page->PageData().first(PDS));
    Table.Pages.PutPage(page);
  }
};

// TotalSize counts the 20-byte value header. An item page also spends 2 bytes on its item count
// and 4 on the directory entry, yet the largest value placed there is 228 bytes, not 229: 235 - 2
// - 4 - 228 leaves 1 byte free, and a value that would leave none already becomes a chain. The
// last case is 2 * 235 + 20 = 490 bytes, which takes three chain pages.
TEST_F(ValueStorageTest, ValueSizesChooseItemPagesOrChains) {
  struct {
    int64_t TotalSize;
    std::vector<uint16_t> PageTypes;
  } const cases[] = {
      {PDS - 7, {ItemPageType}},
      {PDS - 6, {ChainPageType}},
      {2 * PDS + 20, {ChainPageType, ChainPageType, ChainPageType}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TotalSize);
    // Write takes the size of the data alone, so the header's 20 bytes come off the total.
    const int64_t compressed = c.TotalSize - 20;
    const TADLValueReference ref = Write(compressed);
    EXPECT_EQ(ref.ItemID, 0);
    int32_t pageNo = ref.PageNo;
    for (std::size_t i = 0; i < c.PageTypes.size(); ++i) {
      const TADLDiskPageHeader header = HeaderOf(pageNo);
      EXPECT_EQ(header.PageType, c.PageTypes[i]);
      EXPECT_EQ(header.ObjectID, 7);
      TADLTablePageType type;
      uint16_t entry;
      Maps.GetPageTypeAndRecordCount(ValueSession, pageNo, type, entry);
      EXPECT_EQ(type, tptBLOB);
      // An item page's map entry is its free byte count, here 1 for the 228-byte value. A chain
      // page is entered with 0 even when its last piece leaves room, so the search for room has
      // nothing to offer there.
      EXPECT_EQ(entry, header.PageType == ItemPageType ? PDS - 2 - 4 - c.TotalSize : 0);
      // The chain ends at -1. Page number 0 is a real page and can't serve as the end mark.
      if (i + 1 == c.PageTypes.size()) {
        EXPECT_EQ(header.NextPageNo, -1);
      }
      pageNo = header.NextPageNo;
    }
    ExpectReads(ref, compressed);
  }
  Maps.CheckInvariants(ValueSession);
}

// The value header lies on the first chain page alone. The 470 data bytes are therefore split into
// 215, 235 and 20, and the later pages hold data from their first byte.
TEST_F(ValueStorageTest, ChainPiecesFollowTheHeader) {
  const TADLValueReference ref = Write(2 * PDS);
  const std::vector<uint8_t> data = test::NoiseBytes(2 * PDS);
  int32_t pageNo = ref.PageNo;
  std::size_t taken = 0;
  for (std::size_t piece : {std::size_t{PDS - 20}, std::size_t{PDS}, std::size_t{20}}) {
    TADLPage* page = Table.Pages.GetPage(ValueSession, pageNo, dbstBLOB, 1, true, false, false);
    const auto bytes = page->PageData();
    const std::size_t at = taken == 0 ? 20 : 0;
    if (taken == 0) {
      // The compressed size is the header's last field, 8 bytes at offset 12, behind the 4-byte
      // block count and the 8-byte uncompressed size.
      EXPECT_EQ(rtl::ReadLE<int64_t>(bytes, 12), 2 * PDS);
    }
    EXPECT_TRUE(std::equal(data.begin() + taken, data.begin() + taken + piece, bytes.begin() + at));
    taken += piece;
    pageNo = page->PageHeader().NextPageNo;
    Table.Pages.PutPage(page);
  }
  EXPECT_EQ(pageNo, -1);
}

TEST_F(ValueStorageTest, MissedValuePagesBringTheTablesPagesAfterThemAlong) {
  // One value per item page; the first page's map page follows it, the
  // others lie on consecutive pages.
  constexpr int Count = 40;
  // With its header a value takes 195 bytes, which leaves 235 - 2 - 4 - 195 = 34 free. A second
  // value can't fit, so each gets a page of its own.
  constexpr int64_t Size = PDS - 60;
  // Takes page 0, with the map page following as page 1. The values in refs then start at page 2
  // without a gap, which the loop of assertions below confirms. A gap would split the ranges this
  // test counts.
  Write(Size, 99);
  std::vector<TADLValueReference> refs;
  for (int i = 0; i < Count; ++i) refs.push_back(Write(Size, static_cast<uint32_t>(i)));
  for (int i = 1; i < Count; ++i) ASSERT_EQ(refs[i].PageNo, refs[0].PageNo + i);
  // The pages must be in the store before the shared pages are cleared, since the reads below are
  // meant to miss the cache and fetch them from there.
  Table.Pages.ApplyChanges(1, dbstNone, 0);
  TADLTableCache& cache = *Table.Pages.Cache();
  cache.ClearAllSharedPages();
  // Looks a page up in the cache without reading it, so that asking doesn't itself count as a
  // miss. The state type and state must be the ones the value was asked for with, or the page
  // would be of no use to a later read.
  auto listed = [&](int value) {
    const TADLPage* page = cache.FindSharedPage(refs[value].PageNo);
    return page != nullptr && page->StateType() == dbstBLOB && page->State() == 1;
  };

  // The first misses read their own page; the next one reads the pages
  // after it in one range, and their values are then found in the cache.
  const int first = TADLTablePageMapsManager::TPagesAhead::MissesBeforeReadingAhead;
  const int ahead = TADLTablePageMapsManager::TPagesAhead::MaxPagesAhead;
  for (int i = 0; i < first; ++i) ExpectReads(refs[i], Size, static_cast<uint32_t>(i));
  EXPECT_FALSE(listed(first));
  // Forgets the single reads so far, so that the one run expected next is the range.
  PM.ReadRuns.clear();
  ExpectReads(refs[first], Size, static_cast<uint32_t>(first));
  ASSERT_EQ(PM.ReadRuns.size(), 1u);
  // The range starts at the missed page itself, hence one page more than MaxPagesAhead.
  EXPECT_EQ(PM.ReadRuns[0], std::make_pair(refs[first].PageNo, ahead + 1));
  for (int i = first + 1; i <= first + ahead; ++i) EXPECT_TRUE(listed(i)) << i;
  EXPECT_FALSE(listed(first + ahead + 1));
  // The values on the pages read ahead must come back without this counter moving.
  const int reads = PM.Reads;
  for (int i = first + 1; i <= first + ahead; ++i) ExpectReads(refs[i], Size, static_cast<uint32_t>(i));
  EXPECT_EQ(PM.Reads, reads);
  // The range ends with the table's pages.
  PM.ReadRuns.clear();
  // The first of these misses starts a range at once, with no new count of single misses. It asks
  // for fewer pages than a full range because the table ends: Count values less the first + ahead
  // + 1 already read.
  for (int i = first + ahead + 1; i < Count; ++i) ExpectReads(refs[i], Size, static_cast<uint32_t>(i));
  ASSERT_EQ(PM.ReadRuns.size(), 1u);
  EXPECT_EQ(PM.ReadRuns[0], std::make_pair(refs[first + ahead + 1].PageNo, Count - first - ahead - 1));

  // A range that fails to read leaves the pages ahead unlisted, and the page
  // asked for is read alone.
  cache.ClearAllSharedPages();
  // Set relative to the reads made so far, as PM.Reads has been counting since the start of the
  // test.
  PM.FailRead = PM.Reads + 2;
  ExpectReads(refs[0], Size, 0);
  EXPECT_FALSE(listed(1));
  ExpectReads(refs[1], Size, 1);
  cache.CheckInvariants();
  Maps.CheckInvariants(ValueSession);
}

// Values written as runs, a run a row, go to the same pages, with the same
// bytes and page map, as values written one by one: a row whose values fill
// their page and go on to a new one, a chain among them, and varchars and
// BLOBs in turn, each kind on pages of its own.
TEST_F(ValueStorageTest, ValuesWrittenAsRunsLieAsValuesWrittenOneByOne) {
  // Must be set up exactly like the fixture's own store, since page numbers and bytes are compared
  // directly.
  test::TFakePageManager alonePM{256, 21};
  test::TFakeDiskTable aloneTable{&alonePM};
  TADLTablePageMapsManager aloneMaps{&aloneTable, 10};
  TADLDiskValueStorage alone{aloneTable, aloneMaps, u"T"};
  // Sizes without the 20-byte header; even positions are varchars, odd ones BLOBs. The first row's
  // varchars leave 235 - 2 - 2 * 4 - 50 - 40 = 135 bytes on their page, so the 120-byte one of the
  // second row, 140 with its header, has to move to a new page. The 300-byte varchar becomes a
  // chain in the middle of its run.
  const std::vector<std::vector<int64_t>> rows = {{30, 50, 20, 9}, {120, 60, 300, 70, 1}, {90, 90, 90, 90}, {5}};
  uint32_t seed = 0;
  for (const std::vector<int64_t>& row : rows) {
    // Lives for one row: the run is over before the next row's begins, and before the map is
    // checked.
    TADLDiskValueStorage::TWriteRun run(Values);
    for (std::size_t i = 0; i < row.size(); ++i, ++seed) {
      const bool varchar = i % 2 == 0;
      const std::vector<uint8_t> data = test::NoiseBytes(static_cast<std::size_t>(row[i]), seed);
      const TADLValueHeader header{varchar ? -1 : 1, row[i], row[i]};
      const TADLValueReference inRun = Values.WriteValue(ValueSession, header, varchar, data, &run);
      const TADLValueReference byItself = alone.WriteValue(ValueSession, header, varchar, data);
      EXPECT_EQ(inRun.PageNo, byItself.PageNo) << seed;
      EXPECT_EQ(inRun.ItemID, byItself.ItemID) << seed;
    }
  }
  Maps.CheckInvariants(ValueSession);
  Table.Pages.ApplyChanges(1, dbstNone, 0);
  aloneTable.Pages.ApplyChanges(1, dbstNone, 0);
  ASSERT_EQ(PM.AllocatedCount(), alonePM.AllocatedCount());
  // Nothing has been freed, so the pages in use are 0 up to the count. The map pages are among
  // them and get compared as well.
  for (int32_t pageNo = 0; pageNo < PM.AllocatedCount(); ++pageNo)
    EXPECT_EQ(PM.Stored(pageNo), alonePM.Stored(pageNo)) << pageNo;
}

// Adds a record and a table row to the storage. Record is the record buffer holding the field
// contents, Row the row as stored, where a value field keeps a reference. WriteFieldValue goes
// from the first to the second and ReadFieldValue back, and a test that overwrites a field copies
// Row first to keep the old reference.
class FieldValueTest : public ValueStorageTest {
protected:
  TADLFieldDefs Defs;
  std::vector<uint8_t> Record;
  std::vector<uint8_t> Row = std::vector<uint8_t>(256, 0);

  void SetUp() override {
    Defs.AddCreated()->SetFieldDefDataType(bftVarchar, 20);
    Defs.AddCreated()->SetFieldDefDataType(bftWideVarchar, 8);
    Defs.AddCreated()->SetFieldDefDataType(bftBlob, 0);
    Defs.AddCreated()->SetFieldDefDataType(bftVarchar, 400);
    // Has to follow the last field definition and precede the buffer's sizing, because the record
    // layout and the fields' offsets come from it.
    Defs.RecalcFieldOffsets();
    Record.assign(static_cast<std::size_t>(Defs.RecordBufferLayout().RecordBufferSize), 0);
  }
  TADLRecordView View() { return TADLRecordView(Record, Defs); }
  const TADLFieldDef& Field(int32_t fieldNo) { return *Defs.GetDef(fieldNo); }
  TADLValueReference RefOf(int32_t fieldNo) {
    return TADLValueReference::ReadFrom(Row, static_cast<std::size_t>(Field(fieldNo).DiskOffset()));
  }
  // Zeroing the whole field first supplies the terminator and wipes a longer earlier text. The
  // copy checks no bounds, so the text must be shorter than the field.
  void SetText(int32_t fieldNo, const std::string& text) {
    auto bytes = View().FieldBytes(Field(fieldNo));
    std::fill(bytes.begin(), bytes.end(), 0);
    std::copy(text.begin(), text.end(), bytes.begin());
  }
  // Stops at the first zero byte, so it suits the single-byte varchar fields 0 and 3 but not the
  // wide field 1.
  std::string TextOf(int32_t fieldNo) {
    auto bytes = View().FieldBytes(Field(fieldNo));
    return std::string(reinterpret_cast<const char*>(bytes.data()));
  }
  // Writes field 0's text and clears the record's copy.
  void StoreText(int32_t fieldNo, const std::string& text) {
    SetText(fieldNo, text);
    Values.WriteFieldValue(ValueSession, Field(fieldNo), View(), Row);
    SetText(fieldNo, "");
  }
};

// The stored size counts the terminator, which is one character wide: 'x' takes 2 bytes, a wide
// 'x' takes 2 + 2 = 4, and an empty varchar is still stored as its 1-byte terminator rather than
// left out.
TEST_F(FieldValueTest, VarcharsKeepTheirTerminator) {
  struct {
    int32_t FieldNo;
    std::vector<uint8_t> Text;
    int64_t StoredSize;
  } const cases[] = {{0, {'x'}, 2}, {1, {'x', 0}, 4}, {0, {}, 1}};
  for (const auto& c : cases) {
    auto bytes = View().FieldBytes(Field(c.FieldNo));
    std::fill(bytes.begin(), bytes.end(), 0);
    std::copy(c.Text.begin(), c.Text.end(), bytes.begin());
    Values.WriteFieldValue(ValueSession, Field(c.FieldNo), View(), Row);
    TADLValueHeader header;
    const std::vector<uint8_t> stored = Values.ReadValue(ValueSession, RefOf(c.FieldNo), header, true);
    EXPECT_EQ(header.NumBlocks, -1);
    EXPECT_EQ(header.UncompressedSize, c.StoredSize);
    EXPECT_EQ(header.CompressedSize, c.StoredSize);
    // Filled with nonzero bytes, so the comparison below fails if the read leaves out the
    // terminator.
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    Values.ReadFieldValue(ValueSession, c.FieldNo, View(), Row);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), bytes.begin()));
  }
}

// A row read keeps the value page of its last varchar for the next: values
// on that page, on another one and on a chain all read back through it.
TEST_F(FieldValueTest, VarcharsReadThroughOneHeldPage) {
  StoreText(0, "on the first page");
  const std::vector<uint8_t> first = Row;
  StoreText(3, std::string(300, 'c'));  // a chain
  const std::vector<uint8_t> chained = Row;
  const int32_t firstPage = TADLValueReference::ReadFrom(first, static_cast<std::size_t>(Field(0).DiskOffset())).PageNo;
  std::vector<uint8_t> other;
  std::string otherText;
  // Stores short texts until one lands on another page. The first text takes 20 + 18 bytes and a
  // 4-byte entry, leaving 191; each following one needs 20 + 7 + 4 = 31, so six fit at most and
  // the limit of 50 merely keeps the loop from running on.
  for (int32_t i = 0; other.empty(); ++i) {
    ASSERT_LT(i, 50);
    otherText = "next " + std::to_string(i);
    StoreText(0, otherText);
    if (RefOf(0).PageNo != firstPage) other = Row;
  }
  // Starts with no page held and is passed through all the reads below, so each read meets the
  // page its predecessor left.
  TADLHeldPage rowPage = Values.NoRowPage();
  const struct {
    int32_t FieldNo;
    const std::vector<uint8_t>* Row;
    std::string Text;
  } reads[] = {{0, &first, "on the first page"}, {0, &first, "on the first page"}, {3, &chained, std::string(300, 'c')},
               {0, &other, otherText},           {0, &first, "on the first page"}, {3, &chained, std::string(300, 'c')}};
  for (const auto& read : reads) {
    // Clears the field, so a text left by an earlier read can't pass for this one's result.
    SetText(read.FieldNo, "");
    Values.ReadFieldValue(ValueSession, Field(read.FieldNo), read.FieldNo, View(), *read.Row, rowPage);
    EXPECT_EQ(TextOf(read.FieldNo), read.Text);
  }
}

TEST_F(FieldValueTest, CompressedVarcharsReadBack) {
  // The compression is set on the field definition, so it must be in place before StoreText. Both
  // header sizes then differ: 300 characters and the terminator make 301 uncompressed bytes, while
  // the compressed size is what the page really holds.
  Defs.GetDef(3)->SetBLOBCompressionAlgorithm(acaZLIB);
  Defs.GetDef(3)->SetBLOBCompressionMode(6);
  const std::string text(300, 'q');
  StoreText(3, text);
  TADLValueHeader header;
  Values.ReadValue(ValueSession, RefOf(3), header, true);
  EXPECT_EQ(header.UncompressedSize, 301);
  EXPECT_LT(header.CompressedSize, 100);
  Values.ReadFieldValue(ValueSession, 3, View(), Row);
  EXPECT_EQ(TextOf(3), text);
}

// A reference names an item by id, not by position, so deleting an item may move the others' bytes
// while their rows stay as they are. A freed id is given out again, but the new item goes behind
// the existing ones: the directory then reads 1, 2, 0.
TEST_F(FieldValueTest, ItemIdsAreReusedAndDeletesCompact) {
  StoreText(0, "first");
  const std::vector<uint8_t> row0 = Row;
  StoreText(3, "second");
  const std::vector<uint8_t> row3 = Row;
  EXPECT_EQ(RefOf(3).ItemID, 1);
  StoreText(0, "third");
  EXPECT_EQ(RefOf(0).ItemID, 2);
  const int32_t page = RefOf(0).PageNo;
  ASSERT_EQ(RefOf(3).PageNo, page);

  Values.DeleteFieldValue(ValueSession, Field(0), row0);  // item 0
  Maps.CheckInvariants(ValueSession);
  // What is left are "second" and "third" with their headers and terminators: 235 - 2 - 8 - 27 -
  // 26 = 172 bytes free. The deleted item's directory entry is free again too.
  EXPECT_EQ(Maps.GetPageRecordCount(ValueSession, page), PDS - 2 - 2 * 4 - (20 + 7) - (20 + 6));
  StoreText(1, "");  // a wide value of 2 bytes: item 0 again, placed last
  EXPECT_EQ(RefOf(1).ItemID, 0);
  TADLPage* held = Table.Pages.GetPage(ValueSession, page, dbstVarchar, 1, true, false, false);
  const std::vector<TADLDataItem> items = ReadDataItemsMap(10537, *held);
  Table.Pages.PutPage(held);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].ItemID, 1);
  EXPECT_EQ(items[2].ItemID, 0);
  EXPECT_EQ(items[2].DataSize, 22);
  // Item 1 now lies where item 0 was, and the reference saved before the deletion still finds it.
  Values.ReadFieldValue(ValueSession, 3, View(), row3);
  EXPECT_EQ(TextOf(3), "second");
  Values.ReadFieldValue(ValueSession, 0, View(), Row);
  EXPECT_EQ(TextOf(0), "third");

  // The last item of a page frees the page.
  Values.DeleteFieldValue(ValueSession, Field(3), row3);
  Values.DeleteFieldValue(ValueSession, Field(0), Row);
  Values.DeleteFieldValue(ValueSession, Field(1), Row);
  EXPECT_EQ(Maps.GetPageRecordCount(ValueSession, page), 0xFFFF);
  Table.Pages.ApplyChanges(1, dbstNone, 0);
  EXPECT_FALSE(PM.IsAllocated(page));
  // The old row still names the freed page. Reading through such a reference must raise rather
  // than return bytes.
  EXPECT_EQ(CodeOf([&] { Values.ReadFieldValue(ValueSession, 3, View(), row3); }), 10536);
}

// A row's values freed in one run leave their pages, the page map and the
// freed pages exactly as freeing them one by one does: items before, among
// and behind the row's on a shared varchar page, and a BLOB page whose only
// item goes mid-run.
TEST_F(FieldValueTest, ARunOfDeletesLeavesThePagesOfDeletesOneByOne) {
  StoreText(0, "stays before");
  const std::vector<uint8_t> before = Row;
  StoreText(0, "row value");
  StoreText(1, "w");
  const TADLValueReference blob = Write(40);
  // Write returns the reference instead of putting it into a row, so it's placed in the BLOB
  // field's slot by hand.
  blob.WriteTo(Row, static_cast<std::size_t>(Field(2).DiskOffset()));
  const std::vector<uint8_t> row = Row;
  StoreText(3, "stays between");
  const std::vector<uint8_t> between = Row;
  Row = row;
  StoreText(3, "row value too");
  const std::vector<uint8_t> victim = Row;
  StoreText(0, "stays behind");
  const int32_t page = TADLValueReference::ReadFrom(victim, static_cast<std::size_t>(Field(0).DiskOffset())).PageNo;
  for (const int32_t fieldNo : {1, 3})
    ASSERT_EQ(TADLValueReference::ReadFrom(victim, static_cast<std::size_t>(Field(fieldNo).DiskOffset())).PageNo,
              page);
  // Stores the starting state. CancelChanges below then takes back the run's deletes alone, and
  // both ways of deleting start from the same pages.
  Table.Pages.ApplyChanges(1, dbstNone, 0);

  struct TOutcome {
    std::vector<uint8_t> Bytes;
    uint16_t PageRoom = 0;
    uint16_t BLOBRoom = 0;
    bool operator==(const TOutcome&) const = default;
  };
  // Copies the page's whole data area, free space included, so the two ways must also leave the
  // same bytes behind the last item. A copy is needed because the pages are rolled back before the
  // comparison.
  const auto outcome = [&] {
    TOutcome result;
    TADLPage* held = Table.Pages.GetPage(ValueSession, page, dbstVarchar, 1, true, false, false);
    result.Bytes.assign(held->PageData().begin(), held->PageData().begin() + PDS);
    Table.Pages.PutPage(held);
    result.PageRoom = Maps.GetPageRecordCount(ValueSession, page);
    result.BLOBRoom = Maps.GetPageRecordCount(ValueSession, blob.PageNo);
    Maps.CheckInvariants(ValueSession);
    return result;
  };
  {
    TADLDiskValueStorage::TDeleteRun run(Values, ValueSession);
    // The BLOB comes third, so the run has to leave the varchar page for another one and return to
    // it for field 3.
    for (const int32_t fieldNo : {0, 1, 2, 3}) run.Delete(Field(fieldNo), victim);
    // Finish is called before the pages are looked at, and the block ends the run before
    // CancelChanges.
    run.Finish();
  }
  const TOutcome inOneRun = outcome();
  Table.Pages.CancelChanges();
  for (const int32_t fieldNo : {0, 1, 2, 3}) Values.DeleteFieldValue(ValueSession, Field(fieldNo), victim);
  EXPECT_EQ(outcome(), inOneRun);
  EXPECT_EQ(inOneRun.BLOBRoom, 0xFFFF);
  Table.Pages.ApplyChanges(1, dbstNone, 0);
  EXPECT_FALSE(PM.IsAllocated(blob.PageNo));
  const struct {
    int32_t FieldNo;
    const std::vector<uint8_t>* Row;
    std::string Text;
  } kept[] = {{0, &before, "stays before"}, {3, &between, "stays between"}, {0, &Row, "stays behind"}};
  for (const auto& read : kept) {
    Values.ReadFieldValue(ValueSession, read.FieldNo, View(), *read.Row);
    EXPECT_EQ(TextOf(read.FieldNo), read.Text);
  }
}

TEST_F(FieldValueTest, DeletingAChainFreesEveryPage) {
  StoreText(3, std::string(399, 'c'));  // 400 + 20 bytes: a two-page chain
  const int32_t first = RefOf(3).PageNo;
  // The link is read before the delete, as afterwards there is no chain left to follow.
  const int32_t second = HeaderOf(first).NextPageNo;
  Table.Pages.ApplyChanges(1, dbstNone, 0);
  Values.DeleteFieldValue(ValueSession, Field(3), Row);
  Table.Pages.ApplyChanges(1, dbstNone, 0);
  EXPECT_FALSE(PM.IsAllocated(first));
  EXPECT_FALSE(PM.IsAllocated(second));
  EXPECT_EQ(Maps.GetPageRecordCount(ValueSession, second), 0xFFFF);
  Maps.CheckInvariants(ValueSession);
}

TEST_F(FieldValueTest, BLOBFieldsAreWrittenByReference) {
  auto slot = View().FieldBytes(Field(2));
  // The store is empty, so no page 42 exists. The write still succeeds, because an unmodified slot
  // has its reference copied to the row without a look at the page.
  TADLValueReference{42, 3}.WriteTo(slot, 0);
  rtl::WriteLE<uint16_t>(slot, 6, 0xF0F0);
  Values.WriteFieldValue(ValueSession, Field(2), View(), Row);
  EXPECT_EQ(RefOf(2).PageNo, 42);
  EXPECT_EQ(RefOf(2).ItemID, 3);

  // A modified one comes from the block its handle names: a 12-byte head,
  // then the stream. The block is freed once written.
  ValueBlockPtr block = AllocValueBlock(12 + 50);
  const std::span<uint8_t> bytes(static_cast<uint8_t*>(block.get()), 12 + 50);
  std::fill(bytes.begin(), bytes.end(), 0x5C);
  // The head is a value header without its last field: block count, then uncompressed size. The
  // compressed size follows from the block's length, 62 - 12 = 50.
  rtl::WriteLE<int32_t>(bytes, 0, 2);
  rtl::WriteLE<int64_t>(bytes, 4, 900);
  // Counted before Add, so that an equal count after the write shows that the handle's place was
  // given up.
  const int64_t registered = BLOBHandles().Count();
  // The registry takes over the block. After the write below has freed it, bytes points to
  // released memory and must not be used.
  const uint32_t handle = BLOBHandles().Add(std::move(block));
  WriteBLOBHandle(slot, handle);
  rtl::WriteLE<uint16_t>(slot, 6, 0x0F0F);
  Values.WriteFieldValue(ValueSession, Field(2), View(), Row);
  // The slot has been turned back into an unmodified one with the new reference. Without that,
  // writing the same record again would look for a handle that is gone.
  EXPECT_EQ(rtl::ReadLE<uint16_t>(slot, 6), 0xF0F0);
  EXPECT_EQ(BLOBHandles().Find(handle), nullptr);
  EXPECT_EQ(BLOBHandles().Count(), registered);
  EXPECT_EQ(TADLValueReference::ReadFrom(slot, 0).PageNo, RefOf(2).PageNo);
  TADLValueHeader header;
  EXPECT_EQ(Values.ReadValue(ValueSession, RefOf(2), header, false), std::vector<uint8_t>(50, 0x5C));
  EXPECT_EQ(header.NumBlocks, 2);
  EXPECT_EQ(header.UncompressedSize, 900);
  EXPECT_EQ(HeaderOf(RefOf(2).PageNo).PageType, ItemPageType);

  // A modified slot whose handle names no block is refused.
  WriteBLOBHandle(slot, NoBLOBHandle);
  rtl::WriteLE<uint16_t>(slot, 6, 0x0F0F);
  EXPECT_EQ(CodeOf([&] { Values.WriteFieldValue(ValueSession, Field(2), View(), Row); }), 10112);
}

// Random writes and deletes of varchar and BLOB values of every size,
// checked against a model: values read back, item pages' map entries equal
// their free bytes, and every page the map uses is allocated in the store.
TEST_F(FieldValueTest, RandomWritesAndDeletesMatchAModel) {
  struct TLive {
    std::vector<uint8_t> Row;
    std::vector<uint8_t> Data;
    bool Varchar;
  };
  std::vector<TLive> live;
  uint32_t seed = 12345;
  // A linear congruential generator whose product wraps in 32 bits. The lowest bits of such a
  // generator repeat after a few steps, so they are shifted out before the remainder is taken.
  auto next = [&](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  // The assertions in here end this lambda, not the test around it.
  auto check = [&] {
    for (const TLive& value : live) {
      TADLValueHeader header;
      const TADLValueReference ref = TADLValueReference::ReadFrom(value.Row, Field(value.Varchar ? 0 : 2).DiskOffset());
      ASSERT_EQ(Values.ReadValue(ValueSession, ref, header, value.Varchar), value.Data);
    }
    Maps.CheckInvariants(ValueSession);
    // Changes are applied before the store is asked, since a page counts as freed there only after
    // that.
    Table.Pages.ApplyChanges(1, dbstNone, 0);
    for (int32_t pageNo = 0; pageNo < Maps.PageCount(); ++pageNo) {
      TADLTablePageType type;
      uint16_t entry;
      Maps.GetPageTypeAndRecordCount(ValueSession, pageNo, type, entry);
      // 0xFFFF marks a number that holds no data page, such as a freed page or a map page, so
      // there is nothing to compare.
      if (entry == 0xFFFF) continue;
      ASSERT_TRUE(PM.IsAllocated(pageNo)) << pageNo;
      TADLPage* page = Table.Pages.GetPage(ValueSession, pageNo, dbstBLOB, 1, true, false, false);
      if (page->PageHeader().PageType == ItemPageType) {
        int32_t used = 0;
        const std::vector<TADLDataItem> items = ReadDataItemsMap(10537, *page);
        for (const TADLDataItem& item : items) used += item.DataSize;
        EXPECT_EQ(entry, PDS - 2 - 4 * static_cast<int32_t>(items.size()) - used) << pageNo;
      }
      Table.Pages.PutPage(page);
    }
  };
  for (int step = 0; step < 1000; ++step) {
    if (live.empty() || next(3) != 0) {
      const uint32_t kind = next(3);
      // Three groups of sizes: small items, sizes around the change from item page to chain, which
      // lies between 208 and 209 data bytes, and values of one to four chain pages, with a few
      // items among them.
      const uint32_t size = kind == 0 ? next(40) : kind == 1 ? 190 + next(40) : 200 + next(600);
      TLive value{Row, test::NoiseBytes(size, static_cast<uint32_t>(step)), next(2) == 0};
      const TADLValueReference ref =
          Values.WriteValue(ValueSession, {value.Varchar ? -1 : 1, int64_t{size}, int64_t{size}}, value.Varchar, value.Data);
      ref.WriteTo(value.Row, Field(value.Varchar ? 0 : 2).DiskOffset());
      live.push_back(std::move(value));
    } else {
      const std::size_t victim = next(static_cast<uint32_t>(live.size()));
      Values.DeleteFieldValue(ValueSession, Field(live[victim].Varchar ? 0 : 2), live[victim].Row);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
    }
    if (step % 100 == 99) check();
  }
  // Once the last values are gone, no page may be left with an entry, neither item pages nor the
  // pages of chains.
  while (!live.empty()) {
    Values.DeleteFieldValue(ValueSession, Field(live.back().Varchar ? 0 : 2), live.back().Row);
    live.pop_back();
  }
  check();
  for (int32_t pageNo = 0; pageNo < Maps.PageCount(); ++pageNo) {
    TADLTablePageType type;
    uint16_t entry;
    Maps.GetPageTypeAndRecordCount(ValueSession, pageNo, type, entry);
    EXPECT_EQ(entry, 0xFFFF) << pageNo;
  }
}

TEST_F(ValueStorageTest, DamagedValuePagesAreRefusedWithinBounds) {
  const TADLValueReference item = Write(30);
  const TADLValueReference chain = Write(PDS + 40, 2);
  TADLValueHeader header;
  // The item page is described from its end: the count in the last 2 bytes, below it the first
  // entry, with its size at PDS - 4 and its id at PDS - 6. Offset 12 is the compressed size in the
  // value header. The item holds 20 + 30 bytes, so a header size of 31 contradicts its entry; the
  // chain has two pages, far too few for 50000 bytes.
  struct {
    const char* What;
    int32_t PageNo;
    std::size_t Offset;
    int64_t Value;
    int Width;
    TADLValueReference Ref;
    int32_t Code;
  } const damages[] = {
      {"item count 0", item.PageNo, PDS - 2, 0, 2, item, 10537},
      {"item count past the page", item.PageNo, PDS - 2, 0xFFFF, 2, item, 10537},
      {"entry past the directory", item.PageNo, PDS - 4, 0xF000, 2, item, 10549},
      {"entry shorter than a header", item.PageNo, PDS - 4, 10, 2, item, 10549},
      {"item id missing", item.PageNo, PDS - 6, 9, 2, item, 10549},
      {"header size off the entry", item.PageNo, 12, 31, 8, item, 10538},
      {"chain longer than its pages", chain.PageNo, 12, 50000, 8, chain, 10538},
      {"negative chain size", chain.PageNo, 12, -5, 8, chain, 10538},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.What);
    std::vector<uint8_t> saved;
    Damage(d.PageNo, [&](std::span<uint8_t> bytes) {
      saved.assign(bytes.begin(), bytes.end());
      // Writes the lowest byte first. The cast to unsigned turns -5 into its two's complement, so
      // the shifts are well defined.
      for (int i = 0; i < d.Width; ++i) bytes[d.Offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(d.Value) >> (8 * i));
    });
    EXPECT_EQ(CodeOf([&] { Values.ReadValue(ValueSession, d.Ref, header, false); }), d.Code);
    // Undone before the next case, so that each error code comes from a single damage.
    Damage(d.PageNo, [&](std::span<uint8_t> bytes) { std::copy(saved.begin(), saved.end(), bytes.begin()); });
  }
  // A chain whose last page links back to its first, with a size it never
  // reaches: the walk ends with the database's page count.
  const int32_t last = HeaderOf(chain.PageNo).NextPageNo;
  // The link lies in the page header, which Damage doesn't reach, so the page is changed directly.
  TADLPage* page = Table.Pages.GetPage(ValueSession, last, dbstBLOB, 1, true, true, false);
  TADLDiskPageHeader looped = page->PageHeader();
  looped.NextPageNo = chain.PageNo;
  page->SetPageHeader(looped);
  Table.Pages.PutPage(page);
  Damage(chain.PageNo, [](std::span<uint8_t> bytes) { rtl::WriteLE<int64_t>(bytes, 12, int64_t{1} << 40); });
  EXPECT_EQ(CodeOf([&] { Values.ReadValue(ValueSession, chain, header, false); }), 10538);
  // A map page is neither an item page nor a chain page, so a reference to it is refused by its
  // type.
  EXPECT_EQ(CodeOf([&] { Values.ReadValue(ValueSession, {Maps.Items()[0].PageNo, 0}, header, false); }), 10536);
}

TEST_F(FieldValueTest, DamagedVarcharsRaiseOrAreNullInRepairMode) {
  Defs.GetDef(3)->SetBLOBCompressionAlgorithm(acaZLIB);
  StoreText(0, "short");
  StoreText(3, std::string(120, 'z'));
  const std::vector<uint8_t> row = Row;
  struct {
    const char* What;
    int32_t FieldNo;
    // Offset 4 is the header's uncompressed size. Offset 25 is 20 + 5, the terminator behind
    // "short", and offset 20 is the first byte of the compressed data.
    std::size_t Offset;  // in the value, after its header's 20 bytes when >= 20
    int64_t Value;
    int Width;
    int32_t Code;
  } const damages[] = {
      {"longer than the field", 0, 4, 21, 8, 10538},
      {"no terminator", 0, 25, 'x', 1, 10538},
      {"size other than expanded", 3, 4, 100, 8, 10538},
      {"does not decompress", 3, 20, 0x4747474747, 5, 10550},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.What);
    const TADLValueReference ref = TADLValueReference::ReadFrom(row, static_cast<std::size_t>(Field(d.FieldNo).DiskOffset()));
    std::vector<uint8_t> saved;
    TADLPage* held = Table.Pages.GetPage(ValueSession, ref.PageNo, dbstVarchar, 1, true, false, false);
    std::size_t offset = 0;
    // Items lie one behind another from the start of the page in directory order, so an item's
    // offset is the sum of the sizes before it. For field 3 that is 26, the size of "short" with
    // its header and terminator.
    for (const TADLDataItem& item : ReadDataItemsMap(10537, *held)) {
      if (item.ItemID == ref.ItemID) break;
      offset += item.DataSize;
    }
    Table.Pages.PutPage(held);
    Damage(ref.PageNo, [&](std::span<uint8_t> bytes) {
      saved.assign(bytes.begin(), bytes.end());
      for (int i = 0; i < d.Width; ++i)
        bytes[offset + d.Offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(d.Value) >> (8 * i));
    });
    // The previous case left repair mode on.
    Values.SetRepair(false);
    EXPECT_EQ(CodeOf([&] { Values.ReadFieldValue(ValueSession, d.FieldNo, View(), row); }), d.Code);
    Values.SetRepair(true);
    // Cleared first, so the NULL checked below can only come from the read.
    View().SetFieldNull(d.FieldNo, false);
    Values.ReadFieldValue(ValueSession, d.FieldNo, View(), row);
    EXPECT_TRUE(View().IsFieldNull(d.FieldNo));
    Damage(ref.PageNo, [&](std::span<uint8_t> bytes) { std::copy(saved.begin(), saved.end(), bytes.begin()); });
  }
}

}  // namespace
}  // namespace adl
