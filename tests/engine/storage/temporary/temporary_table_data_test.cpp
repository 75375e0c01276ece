// Temporary tables in the temporary database: generated names and session
// id 0, insert only, reading in index and insertion order, record numbers,
// BLOB values in the BLOB file (wide texts of one-byte characters kept
// narrowed), deletion with the last cursor, storage reused from the results
// before, and the table stream's round trip with spilled records and its
// damage refused.
#include "engine/storage/temporary/temporary_table_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/system/constants.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TTestCursor;

constexpr int32_t DataField = 2;

class TemporaryTableTest : public ::testing::Test {
protected:
  void SetUp() override { Database.ConnectSession(Session); }
  void TearDown() override {
    Cursors.clear();
    Database.DisconnectSession(Session);
  }

  // Key integer, Name string(100), Data BLOB (when withBLOB); index ByKey
  // on Key; created through a new cursor that then has it open.
  TADLTemporaryTableData& CreateTable(bool withBLOB = true, TADLAdvancedFieldType blobType = aftBlob) {
    TTestCursor& cursor = NewCursor();
    auto& table = static_cast<TADLTemporaryTableData&>(*Database.CreateTableData(cursor));
    TADLFieldDefs fields;
    test::AddField(fields, u"Key", aftInteger);
    test::AddField(fields, u"Name", aftString, 100);
    if (withBLOB) test::AddField(fields, u"Data", blobType);
    TADLIndexDefs indexes;
    test::AddIndex(indexes, u"ByKey", {u"Key"});
    TADLConstraintDefs constraints;
    cursor.CreateOn(table, fields, indexes, constraints);
    return table;
  }
  TTestCursor& NewCursor() {
    Cursors.push_back(std::make_unique<TTestCursor>(&Session, u""));
    return *Cursors.back();
  }
  TTestCursor& Cursor(std::size_t i = 0) { return *Cursors[i]; }

  static std::string NameOf(int32_t key) { return "name " + std::to_string(key); }
  // Key and Name of the current record buffer set, its BLOB left as it is.
  void Insert(TADLTableData& table, TTestCursor& cursor, int32_t key) {
    cursor.Record().SetFieldData(0, &key);
    const std::string name = NameOf(key);
    cursor.Record().SetFieldData(1, name.c_str());
    ASSERT_TRUE(table.InsertRecord(cursor));
  }
  // The keys in the order the cursor reads them, from the first.
  std::vector<int32_t> ReadKeys(TADLTableData& table, TTestCursor& cursor) {
    std::vector<int32_t> keys;
    cursor.InternalFirst();
    while (table.GetRecordBuffer(cursor, grmNext) == grrOK) {
      int32_t key = 0;
      EXPECT_TRUE(cursor.Record().GetFieldData(0, &key));
      char name[101] = {};
      cursor.Record().GetFieldData(1, name);
      EXPECT_EQ(name, NameOf(key));
      keys.push_back(key);
    }
    return keys;
  }
  // Writes value as the current record's BLOB.
  void WriteBLOB(TADLTableData& table, TTestCursor& cursor, const std::string& value) {
    std::unique_ptr<TADLCompressedBLOBStream> stream =
        table.InternalCreateBlobStream(cursor, false, DataField, bomWrite);
    stream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    stream->SetModified(true);
    table.WriteBLOBFieldToRecordBuffer(cursor, DataField, *stream);
  }
  std::string ReadBLOB(TADLTableData& table, TTestCursor& cursor) {
    std::unique_ptr<TADLCompressedBLOBStream> stream =
        table.InternalCreateBlobStream(cursor, false, DataField, bomRead);
    std::string value(static_cast<std::size_t>(stream->Size()), '\0');
    stream->ReadBuffer(value.data(), stream->Size());
    return value;
  }

  TADLTemporaryDatabaseData Database;
  test::TTestSession Session{5};
  std::vector<std::unique_ptr<TTestCursor>> Cursors;
};

TEST_F(TemporaryTableTest, GeneratedNamesAndSessionZero) {
  EXPECT_EQ(Session.SessionID(), 0);
  TADLTableData& first = CreateTable();
  TADLTableData& second = CreateTable();
  EXPECT_NE(first.TableName(), second.TableName());
  for (const TADLTableData* table : {&first, &second}) {
    EXPECT_EQ(table->TableName().rfind(u"TEMPORARY_TABLE_", 0), 0u);
    EXPECT_TRUE(table->Temporary());
    EXPECT_FALSE(table->InMemory());
  }
  EXPECT_EQ(Cursor(0).TableName(), first.TableName());
  EXPECT_EQ(CodeOf([&] { Database.SaveDatabaseToStream(Session, *std::make_unique<TADLMemoryStream>(), acaNone, 0, 0); }),
            11301);
}

TEST_F(TemporaryTableTest, CreatingRefusesNoFieldsAndForeignKeys) {
  TTestCursor& cursor = NewCursor();
  TADLTableData& table = *Database.CreateTableData(cursor);
  TADLFieldDefs fields;
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  EXPECT_EQ(CodeOf([&] { table.CreateTable(cursor, fields, indexes, constraints); }), 10132);
  test::AddField(fields, u"A", aftInteger);
  constraints.AddFK()->Columns = {{u"A", -1}};
  EXPECT_EQ(CodeOf([&] { table.CreateTable(cursor, fields, indexes, constraints); }), 11426);
}

TEST_F(TemporaryTableTest, InsertOnlyAndReadInIndexAndInsertionOrder) {
  TADLTemporaryTableData& table = CreateTable(false);
  TTestCursor& cursor = Cursor();
  const std::vector<int32_t> keys = {50, 7, 93, -4, 12, 7, 61};
  cursor.Record().SetAllFieldsNull();
  for (int32_t key : keys) Insert(table, cursor, key);
  EXPECT_EQ(TADLTemporaryRecordManager::RecordNoOf(cursor.CurrentRecordID), 6);
  EXPECT_EQ(ReadKeys(table, cursor), keys);
  cursor.SetIndexName(u"ByKey");
  std::vector<int32_t> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(ReadKeys(table, cursor), sorted);
  cursor.SetIndexName(u"");

  EXPECT_FALSE(table.UpdateRecord(cursor));
  EXPECT_FALSE(table.DeleteRecord(cursor));
  EXPECT_EQ(CodeOf([&] { table.DeleteVisibleRecords(cursor); }), 11301);
  EXPECT_EQ(table.GetRecordCount(cursor, false), 7);

  for (auto [recNo, recordNo] : {std::pair{0, 0}, {1, 0}, {7, 6}, {9, 6}}) {
    table.SetRecNo(cursor, recNo);
    EXPECT_EQ(TADLTemporaryRecordManager::RecordNoOf(cursor.CurrentRecordID), recordNo) << recNo;
    EXPECT_EQ(table.GetRecNo(cursor), recordNo + 1);
  }
  EXPECT_EQ(table.CompareRecordID(TADLTemporaryRecordManager::RecordIDOf(0x1'0000'0000LL), {1, 0}), 1);
  EXPECT_EQ(table.CompareRecordID({1, 0}, {1, 0}), 0);
}

// Records kept out of memory read back as records in memory do: in
// insertion order and in index order, with and without a memory budget.
TEST_F(TemporaryTableTest, SpilledRecordsReadAsRecordsInMemory) {
  std::vector<int32_t> many(5000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int32_t>((i * 7919) % 1250);
  const struct {
    const char* What;
    std::vector<int32_t> Keys;
  } cases[] = {{"a few", {50, 7, 93, -4, 12, 7, 61}}, {"across write blocks of the spill file", many}};
  const int64_t savedLimit = TemporaryRecordMemoryLimit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<int32_t> read[2][2];  // [spilled][by index]
    for (bool spilled : {false, true}) {
      SetTemporaryRecordMemoryLimit(spilled ? 0 : savedLimit);
      TADLTemporaryTableData& table = CreateTable(false);
      TTestCursor& cursor = *Cursors.back();
      cursor.Record().SetAllFieldsNull();
      for (int32_t key : c.Keys) Insert(table, cursor, key);
      SetTemporaryRecordMemoryLimit(savedLimit);
      table.TemporaryRecordManager()->CheckInvariants();
      EXPECT_EQ(table.TemporaryRecordManager()->TempPageRecordCount(), spilled ? std::ssize(c.Keys) : 0);
      read[spilled][0] = ReadKeys(table, cursor);
      cursor.SetIndexName(u"ByKey");
      read[spilled][1] = ReadKeys(table, cursor);
      Cursors.pop_back();
    }
    EXPECT_EQ(read[0][0], c.Keys);
    EXPECT_TRUE(std::is_sorted(read[0][1].begin(), read[0][1].end()));
    EXPECT_EQ(read[1][0], read[0][0]);
    EXPECT_EQ(read[1][1], read[0][1]);
  }
}

TEST_F(TemporaryTableTest, AFailedIndexInsertKeepsTheEarlierRecordsIndexed) {
  TADLTemporaryTableData& table = CreateTable(false);
  TTestCursor& cursor = Cursor();
  cursor.Record().SetAllFieldsNull();
  for (int32_t key : {5, 3, 9}) Insert(table, cursor, key);
  // A session of another database cannot change the pages while the
  // inserts above are not committed: its index insert fails.
  test::TTestSession stranger(9);
  TTestCursor other(&stranger, u"");
  other.OpenOn(table);
  other.Record().SetAllFieldsNull();
  EXPECT_THROW(Insert(table, other, 1), rtl::Exception);
  other.CloseTable();
  EXPECT_EQ(table.TableState().TableFailureFlags, 0);
  EXPECT_EQ(ReadKeys(table, cursor).size(), 4u);
  cursor.SetIndexName(u"ByKey");
  EXPECT_EQ(ReadKeys(table, cursor), (std::vector<int32_t>{3, 5, 9}));
}

TEST_F(TemporaryTableTest, BLOBValuesAppendItemsToTheBLOBFile) {
  TADLTemporaryTableData& table = CreateTable();
  TTestCursor& cursor = Cursor();
  cursor.Record().SetAllFieldsNull();
  WriteBLOB(table, cursor, "first value");
  const int64_t firstEnd = table.BLOBFile()->Size();
  const std::string second(3000, 'x');
  WriteBLOB(table, cursor, second);
  // Two items; the record refers to the second.
  EXPECT_EQ(rtl::ReadLE<int64_t>(cursor.Record().FieldBytes(*cursor.FieldDefs()->GetDef(DataField)), 0), firstEnd);
  EXPECT_GT(table.BLOBFile()->Size(), firstEnd + 20);
  int32_t key = 1;
  cursor.Record().SetFieldData(0, &key);
  ASSERT_TRUE(table.InsertRecord(cursor));
  cursor.Record().SetAllFieldsNull();
  cursor.InternalFirst();
  ASSERT_EQ(table.GetRecordBuffer(cursor, grmNext), grrOK);
  EXPECT_EQ(ReadBLOB(table, cursor), second);

  WriteBLOB(table, cursor, "");
  EXPECT_TRUE(cursor.Record().IsFieldNull(DataField));
  // An unmodified stream changes nothing.
  std::unique_ptr<TADLCompressedBLOBStream> unchanged =
      table.InternalCreateBlobStream(cursor, false, DataField, bomReadWrite);
  unchanged->WriteBuffer("x", 1);
  table.WriteBLOBFieldToRecordBuffer(cursor, DataField, *unchanged);
  EXPECT_TRUE(cursor.Record().IsFieldNull(DataField));

  // After emptying, records with BLOB values go in again.
  table.EmptyTable(cursor, false);
  EXPECT_EQ(table.BLOBFile()->Size(), 0);
  EXPECT_EQ(table.GetRecordCount(cursor, false), 0);
  cursor.Record().SetAllFieldsNull();
  WriteBLOB(table, cursor, "again");
  ASSERT_TRUE(table.InsertRecord(cursor));
  cursor.InternalFirst();
  ASSERT_EQ(table.GetRecordBuffer(cursor, grmNext), grrOK);
  EXPECT_EQ(ReadBLOB(table, cursor), "again");
}

// Values appended past the BLOB file's memory limit move it to disk, whose
// file then grows in steps ahead of the values: every value, early or late,
// reads back as written, and the file is never shorter than its content.
TEST_F(TemporaryTableTest, BLOBValuesReadBackAcrossTheFilesGrowthSteps) {
  const int64_t savedLimit = TemporaryRecordMemoryLimit();
  SetTemporaryRecordMemoryLimit(0);
  TADLTemporaryTableData& table = CreateTable();
  uint8_t* record = Cursor().CurrentRecordBuffer();
  std::vector<std::vector<uint8_t>> values;
  std::vector<TADLTemporaryTableData::TBLOBItem> items;
  std::vector<uint8_t> read;
  for (int32_t i = 0; table.BLOBFile()->Size() < 6 * 1048576; ++i) {
    std::vector<uint8_t> value(static_cast<std::size_t>(1 + (i * 7919) % 70000));
    for (std::size_t j = 0; j < value.size(); ++j) value[j] = static_cast<uint8_t>(i * 31 + j * 7);
    table.AppendBLOBValue(record, DataField, value);
    TADLTemporaryTableData::TBLOBItem item;
    ASSERT_TRUE(table.GetBLOBItem(record, DataField, item));
    values.push_back(std::move(value));
    items.push_back(item);
    // An earlier value read between the appends.
    table.ReadBLOBItem(items[items.size() / 2], DataField, read);
    ASSERT_EQ(read, values[items.size() / 2]) << i;
    if (!table.BLOBFile()->InMemory()) {
      ASSERT_GE(static_cast<int64_t>(std::filesystem::file_size(table.BLOBFile()->FileName())),
                table.BLOBFile()->Size());
    }
  }
  SetTemporaryRecordMemoryLimit(savedLimit);
  EXPECT_FALSE(table.BLOBFile()->InMemory());
  for (std::size_t i = 0; i < items.size(); ++i) {
    table.ReadBLOBItem(items[i], DataField, read);
    ASSERT_EQ(read, values[i]) << i;
  }
}

TEST_F(TemporaryTableTest, TheLastCursorClosingDeletesTheTableUnlessCreatingIt) {
  TADLTemporaryTableData& table = CreateTable();
  TTestCursor& second = NewCursor();
  second.OpenOn(table);
  const int64_t inUse = TemporaryRecordMemoryInUse();
  second.Record().SetAllFieldsNull();
  Insert(table, second, 1);
  EXPECT_GT(TemporaryRecordMemoryInUse(), inUse);
  // Still creating: the table stays.
  Cursor(0).Flags().CreateTableStarted = true;
  Cursor(0).CloseTable();
  second.Flags().CreateTableStarted = true;
  second.CloseTable();
  ASSERT_EQ(Database.TableDataList().size(), 1u);

  second.Flags().CreateTableStarted = false;
  second.OpenOn(table);
  EXPECT_EQ(CodeOf([&] { table.DeleteTable(Session, true, false); }), 20017);
  second.CloseTable();
  EXPECT_TRUE(Database.TableDataList().empty());
  EXPECT_EQ(Database.DeletedTableDataCount(), 1);
  EXPECT_EQ(TemporaryRecordMemoryInUse(), inUse);
  Database.FreeDeletedTableData();
  EXPECT_EQ(Database.DeletedTableDataCount(), 0);
}

// Records renumbered into the pending index's order read by number as the
// index reads them, equal keys in the order they came; the index, built
// afterwards, agrees. Renumbering is refused, changing nothing, for an
// index that is not the table's, or once the index is built.
TEST_F(TemporaryTableTest, RecordsRenumberedIntoThePendingIndexsOrder) {
  TADLTemporaryTableData& table = CreateTable(false);
  TTestCursor& cursor = *Cursors.back();
  std::vector<int32_t> keys;
  for (int32_t n = 0; n < 40; ++n) {
    keys.push_back((n * 7) % 5);
    cursor.Record().SetAllFieldsNull();
    cursor.Record().SetFieldData(0, &keys.back());
    const std::string name = NameOf(keys.back());
    cursor.Record().SetFieldData(1, name.c_str());
    ASSERT_TRUE(table.AppendRecord(cursor));
  }
  EXPECT_FALSE(table.SortRecordsByPendingIndex(u"NoSuchIndex"));
  EXPECT_EQ(ReadKeys(table, cursor), keys);
  ASSERT_TRUE(table.SortRecordsByPendingIndex(u"ByKey"));
  EXPECT_TRUE(table.IndexesPending());
  std::vector<int32_t> sorted = keys;
  std::stable_sort(sorted.begin(), sorted.end());
  EXPECT_EQ(ReadKeys(table, cursor), sorted);
  table.TemporaryRecordManager()->CheckInvariants();
  cursor.SetIndexName(u"ByKey");
  EXPECT_EQ(ReadKeys(table, cursor), sorted);
  EXPECT_FALSE(table.IndexesPending());
  // Built, the index holds the record numbers as they are now.
  EXPECT_FALSE(table.SortRecordsByPendingIndex(u"ByKey"));
}

// A result's index pages, key array and BLOB file go to the temporary
// database's pool with it and serve the next result, zeroed or empty:
// results of different sizes after one another read as fresh ones do, and
// the pool keeps no more than its bounds.
TEST_F(TemporaryTableTest, ResultsReuseThePagesAndKeysOfTheResultsBefore) {
  TADLTemporaryStoragePool& pool = Database.StoragePool();
  for (const int32_t count : {3000, 40, 3000}) {
    SCOPED_TRACE(count);
    const std::size_t keptBefore = pool.KeptPageCount();
    TADLTemporaryTableData& table = CreateTable(false);
    TTestCursor& cursor = *Cursors.back();
    std::vector<int32_t> keys;
    for (int32_t n = 0; n < count; ++n) {
      keys.push_back((n * 7919) % 1000 - 500);
      cursor.Record().SetAllFieldsNull();
      cursor.Record().SetFieldData(0, &keys.back());
      const std::string name = NameOf(keys.back());
      cursor.Record().SetFieldData(1, name.c_str());
      ASSERT_TRUE(table.AppendRecord(cursor));
    }
    ASSERT_TRUE(table.IndexesPending());
    cursor.SetIndexName(u"ByKey");
    std::vector<int32_t> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ReadKeys(table, cursor), sorted);
    table.TemporaryPageManager().CheckInvariants();
    // The pages the build took came from the pool while it had some.
    const int32_t pages = table.TemporaryPageManager().PageCount();
    EXPECT_EQ(pool.KeptPageCount(), keptBefore - std::min<std::size_t>(keptBefore, static_cast<std::size_t>(pages)));
    Cursors.pop_back();
    Database.FreeDeletedTableData();
    EXPECT_GE(pool.KeptPageCount(), static_cast<std::size_t>(pages));
    EXPECT_GE(pool.KeptKeyBytes(), 3000u * 5u);
  }

  // A BLOB file goes back empty and serves the next table with BLOB
  // fields, which reads its own values only. No file is kept once a cipher
  // ran in the process, and an earlier test in this process may have run
  // one: the flag is cleared here and put back at the end.
  struct TRestoreFlag {
    bool Was;
    ~TRestoreFlag() { EncryptionInUse = Was; }
  } restore{EncryptionInUse.exchange(false)};
  for (const std::string prefix : {"first", "second"}) {
    SCOPED_TRACE(prefix);
    const bool kept = pool.BLOBFileKept();
    TADLTemporaryTableData& table = CreateTable();
    EXPECT_FALSE(pool.BLOBFileKept());
    ASSERT_NE(table.BLOBFile(), nullptr);
    EXPECT_EQ(table.BLOBFile()->Size(), 0);
    EXPECT_EQ(table.BLOBFile()->MemoryStream()->Capacity() > 0, kept);
    TTestCursor& cursor = *Cursors.back();
    for (int32_t key = 0; key < 3; ++key) {
      cursor.Record().SetAllFieldsNull();
      WriteBLOB(table, cursor, prefix + " " + std::to_string(key));
      Insert(table, cursor, key);
    }
    cursor.InternalFirst();
    for (int32_t key = 0; key < 3; ++key) {
      ASSERT_EQ(table.GetRecordBuffer(cursor, grmNext), grrOK);
      EXPECT_EQ(ReadBLOB(table, cursor), prefix + " " + std::to_string(key));
    }
    table.BLOBFile()->MemoryStream()->CheckInvariants();
    Cursors.pop_back();
    Database.FreeDeletedTableData();
    EXPECT_TRUE(pool.BLOBFileKept());
  }
  // A file grown past one chunk goes back with its first chunk whole: the
  // next table's values fill that chunk without growing it.
  {
    TADLTemporaryTableData& table = CreateTable();
    TTestCursor& cursor = *Cursors.back();
    cursor.Record().SetAllFieldsNull();
    WriteBLOB(table, cursor, std::string(static_cast<std::size_t>(3) << 20, 'x'));
    Insert(table, cursor, 0);
    ASSERT_TRUE(table.BLOBFile()->InMemory());
    ASSERT_GT(table.BLOBFile()->MemoryStream()->ChunkCount(), 1);
    Cursors.pop_back();
    Database.FreeDeletedTableData();
    ASSERT_TRUE(pool.BLOBFileKept());
    TADLTemporaryTableData& next = CreateTable();
    EXPECT_EQ(next.BLOBFile()->Size(), 0);
    EXPECT_EQ(next.BLOBFile()->MemoryStream()->Capacity(), TADLChunkedMemoryStream::DefaultChunkSize);
    next.BLOBFile()->MemoryStream()->CheckInvariants();
    Cursors.pop_back();
    Database.FreeDeletedTableData();
  }

  // The bounds: page buffers beyond MaxPages and key arrays beyond
  // MaxKeyBytes are freed, and a smaller array does not replace a larger.
  std::vector<TADLMemoryBlock> pages;
  for (std::size_t i = 0; i < TADLTemporaryStoragePool::MaxPages + 10; ++i) pages.emplace_back(TemporaryPageSize);
  pool.GiveBackPages(pages, TemporaryPageSize);
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(pool.KeptPageCount(), TADLTemporaryStoragePool::MaxPages);
  const std::size_t keptKeys = pool.KeptKeyBytes();
  std::vector<uint8_t> small(16);
  pool.GiveBackKeyBytes(small);
  std::vector<uint8_t> huge(TADLTemporaryStoragePool::MaxKeyBytes + 1);
  pool.GiveBackKeyBytes(huge);
  EXPECT_EQ(pool.KeptKeyBytes(), keptKeys);
  TADLMemoryBlock page = pool.TakePage(TemporaryPageSize);
  EXPECT_TRUE(std::all_of(page.Data(), page.Data() + TemporaryPageSize, [](uint8_t b) { return b == 0; }));
  pool.Clear();
  EXPECT_EQ(pool.KeptPageCount(), 0u);
  EXPECT_EQ(pool.KeptKeyBytes(), 0u);
  EXPECT_FALSE(pool.BLOBFileKept());
}

class TemporaryTableStreamTest : public TemporaryTableTest {
protected:
  // 2500 records, every tenth with a BLOB value. Memory for the first buffer
  // only: however well the records pack, some stay in memory and the rest spill.
  TADLTemporaryTableData& FilledTable() {
    TADLTemporaryTableData& table = CreateTable();
    TTestCursor& cursor = Cursor();
    const int64_t saved = TemporaryRecordMemoryLimit();
    SetTemporaryRecordMemoryLimit(TemporaryRecordMemoryInUse() + 8LL * table.GetRecordBufferSize());
    for (int32_t n = 0; n < 2500; ++n) {
      const int32_t key = (n * 7919) % 2500;
      cursor.Record().SetAllFieldsNull();
      if (n % 10 == 0) WriteBLOB(table, cursor, "blob " + std::to_string(key));
      Insert(table, cursor, key);
    }
    SetTemporaryRecordMemoryLimit(saved);
    const int64_t spilled = table.TemporaryRecordManager()->TempPageRecordCount();
    EXPECT_GT(spilled, 0);
    EXPECT_LE(spilled, 2500 - 8);
    return table;
  }
  std::unique_ptr<TADLMemoryStream> Saved(TADLTableData& table) {
    auto stream = std::make_unique<TADLMemoryStream>();
    table.SaveTableToStream(*stream, acaNone, 0, 0, true);
    EXPECT_EQ(stream->Position(), stream->Size());
    stream->SetPosition(0);
    return stream;
  }
};

TEST_F(TemporaryTableStreamTest, RoundTripWithSpilledRecordsUnderANewName) {
  TADLTemporaryTableData& table = FilledTable();
  std::vector<int32_t> inserted = ReadKeys(table, Cursor());
  const std::u16string spillFile = table.TemporaryRecordManager()->TempPageFile()->FileName();
  std::unique_ptr<TADLMemoryStream> stream = Saved(table);

  TTestCursor& cursor = NewCursor();
  auto& loaded = static_cast<TADLTemporaryTableData&>(*Database.CreateTableData(cursor));
  loaded.LoadTableFromStream(cursor, *stream);
  EXPECT_EQ(stream->Position(), stream->Size());
  EXPECT_NE(loaded.TableName(), table.TableName());
  EXPECT_EQ(cursor.TableName(), loaded.TableName());
  cursor.OpenOn(loaded);
  loaded.TemporaryRecordManager()->CheckInvariants();
  loaded.TemporaryPageManager().CheckInvariants();
  EXPECT_EQ(ReadKeys(loaded, cursor), inserted);
  cursor.SetIndexName(u"ByKey");
  std::vector<int32_t> sorted = ReadKeys(loaded, cursor);
  ASSERT_EQ(sorted.size(), 2500u);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  cursor.SetIndexName(u"");
  loaded.SetRecNo(cursor, 2491);
  ASSERT_EQ(loaded.GetRecordBuffer(cursor, grmCurrent), grrOK);
  int32_t key = 0;
  cursor.Record().GetFieldData(0, &key);
  EXPECT_EQ(ReadBLOB(loaded, cursor), "blob " + std::to_string(key));

  // The spill file goes with its table.
  Cursor(0).CloseTable();
  EXPECT_FALSE(std::filesystem::exists(rtl::WideToUtf8(spillFile)));
}

// A wide text whose characters are all below 256 takes one byte a
// character in the BLOB file and reads back wide by every path; a save
// writes it wide, so that the stream is what it was without narrowing.
TEST_F(TemporaryTableStreamTest, NarrowedWideTextsReadAndSaveWide) {
  TADLTemporaryTableData& table = CreateTable(true, aftWideMemo);
  TTestCursor& cursor = Cursor();
  auto wideBytes = [](const std::u16string& text) {
    std::vector<uint8_t> bytes(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) rtl::WriteLE<uint16_t>(bytes, 2 * i, text[i]);
    return bytes;
  };
  // Narrowable (with a character above 127), not narrowable (one above 255
  // among the first 16 and one further on), narrowable.
  const std::vector<std::u16string> texts = {u"Reise nach M\u00fcnchen und weiter nach Wien",
                                             u"Preis 5 \u20ac", u"x", u"Preis 5 \u20ac und zum zweiten Mal \u20ac",
                                             u"Preis f\u00fcr Sechzehn \u2026 ab hier", u"abcdefghijklmnopqrstuvwxyz012345"};
  // Records to spill past the first buffer, as a save edits spilled records too.
  const int64_t saved = TemporaryRecordMemoryLimit();
  SetTemporaryRecordMemoryLimit(TemporaryRecordMemoryInUse() + 8LL * table.GetRecordBufferSize());
  int64_t wideFileSize = 0;
  for (int32_t key = 0; key < 300; ++key) {
    const std::vector<uint8_t> value = wideBytes(texts[static_cast<std::size_t>(key) % texts.size()]);
    const int64_t before = table.BLOBFile()->Size();
    cursor.Record().SetAllFieldsNull();
    table.AppendBLOBValue(cursor.CurrentRecordBuffer(), DataField, value);
    const bool narrowable = key % 6 != 1 && key % 6 != 3 && key % 6 != 4;
    EXPECT_EQ(table.BLOBFile()->Size() - before, 20 + static_cast<int64_t>(value.size()) / (narrowable ? 2 : 1));
    wideFileSize += 20 + static_cast<int64_t>(value.size());
    TADLTemporaryTableData::TBLOBItem item;
    ASSERT_TRUE(table.GetBLOBItem(cursor.CurrentRecordBuffer(), DataField, item));
    EXPECT_EQ(item.Narrowed, narrowable);
    EXPECT_EQ(table.BLOBItemBytes(item).empty(), narrowable);
    Insert(table, cursor, key);
  }
  SetTemporaryRecordMemoryLimit(saved);
  ASSERT_GT(table.TemporaryRecordManager()->TempPageRecordCount(), 0);
  // Every record's value, by item and by BLOB stream, in the table and in
  // its saved and loaded copy, whose BLOB file holds every value wide.
  auto expectValues = [&](TADLTemporaryTableData& source, TTestCursor& reader) {
    std::vector<uint8_t> read;
    reader.InternalFirst();
    for (int32_t n = 0; source.GetRecordBuffer(reader, grmNext) == grrOK; ++n) {
      int32_t key = 0;
      reader.Record().GetFieldData(0, &key);
      const std::vector<uint8_t> value = wideBytes(texts[static_cast<std::size_t>(key) % texts.size()]);
      TADLTemporaryTableData::TBLOBItem item;
      ASSERT_TRUE(source.GetBLOBItem(reader.CurrentRecordBuffer(), DataField, item));
      source.ReadBLOBItem(item, DataField, read);
      ASSERT_EQ(read, value) << key;
      const std::string streamed = ReadBLOB(source, reader);
      ASSERT_EQ(std::vector<uint8_t>(streamed.begin(), streamed.end()), value) << key;
      ASSERT_EQ(n, key);
    }
  };
  expectValues(table, cursor);
  std::unique_ptr<TADLMemoryStream> stream = Saved(table);
  TTestCursor& other = NewCursor();
  auto& loaded = static_cast<TADLTemporaryTableData&>(*Database.CreateTableData(other));
  loaded.LoadTableFromStream(other, *stream);
  other.OpenOn(loaded);
  EXPECT_EQ(loaded.BLOBFile()->Size(), wideFileSize);
  expectValues(loaded, other);
  // The narrowed table itself is as it was.
  expectValues(table, cursor);
}

TEST_F(TemporaryTableStreamTest, DamagedStreamsRaise) {
  TADLTemporaryTableData& table = CreateTable();
  TTestCursor& cursor = Cursor();
  cursor.Record().SetAllFieldsNull();
  WriteBLOB(table, cursor, "value");
  Insert(table, cursor, 3);
  std::unique_ptr<TADLMemoryStream> stream = Saved(table);
  std::vector<uint8_t> good(static_cast<std::size_t>(stream->Size()));
  stream->ReadBuffer(good.data(), stream->Size());
  const std::size_t blobSizeAt = good.size() - static_cast<std::size_t>(table.BLOBFile()->Size()) - 8;
  auto load = [&](const std::vector<uint8_t>& bytes) {
    TADLMemoryStream damaged;
    damaged.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    damaged.SetPosition(0);
    TTestCursor& other = NewCursor();
    Database.CreateTableData(other)->LoadTableFromStream(other, damaged);
  };
  for (int64_t size : {int64_t{-1}, int64_t{1} << 40}) {
    std::vector<uint8_t> bytes = good;
    rtl::WriteLE<int64_t>(bytes, blobSizeAt, size);
    EXPECT_EQ(CodeOf([&] { load(bytes); }), 11195) << size;
  }
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(blobSizeAt) - 3);
  // The records are counted against the bytes left.
  EXPECT_EQ(CodeOf([&] { load(cut); }), 11218);
}

}  // namespace
}  // namespace adl
