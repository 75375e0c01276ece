// Memory tables: records with BLOB values through the shared table data,
// record numbers, emptying, and the table stream: its bytes, round trips
// plain and compressed, loading at another offset, versions, and damage
// refused without leaks.
#include "engine/storage/memory/memory_table_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/record/blob_handles.h"
#include "engine/core/stream/engine_stream_over.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/little_endian.h"
#include "support/memory_test_table.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TTestCursor;

std::vector<uint8_t> BytesOf(TADLMemoryStream& stream) { return {stream.Buffer(), stream.Buffer() + stream.Size()}; }

std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// Bytes as hex text, so that a mismatch shows where.
std::string HexOf(const std::vector<uint8_t>& bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) text += {Digits[b >> 4], Digits[b & 15], ' '};
  return text;
}

class MemoryTableStreamTest : public test::MemoryTableTest {
protected:
  void SetUp() override {
    MemoryTableTest::SetUp();
    Other.ConnectSession(OtherSession);
  }
  void TearDown() override {
    Cursors.clear();
    Other.DisconnectSession(OtherSession);
    MemoryTableTest::TearDown();
  }

  // Keys 0 .. count - 1, BLOB "blob <key>" on even keys (a long one on
  // key 4), then keys 1 and 3 deleted: slots 0, 2, 4, 5, ...
  TADLMemoryTableData& FilledTable(int32_t count = 8) {
    TADLMemoryTableData& table = CreateTable();
    TTestCursor& cursor = Cursor();
    for (int32_t key = 0; key < count; ++key) {
      cursor.Record().SetAllFieldsNull();
      if (key % 2 == 0) WriteBLOB(table, cursor, BLOBOf(key));
      Insert(table, cursor, (key * 5) % count);
    }
    for (int32_t slot : {1, 3}) {
      table.SetRecNo(cursor, slot == 1 ? 2 : 3);
      EXPECT_EQ(table.GetRecordBuffer(cursor, grmCurrent), grrOK);
      EXPECT_TRUE(table.DeleteRecord(cursor));
    }
    table.MemoryRecordManager()->CheckInvariants();
    return table;
  }
  // Edits the current record as the cursor's edit cycle does.
  template <typename Edit>
  static void Update(TADLTableData& table, TTestCursor& cursor, Edit edit) {
    std::vector<uint8_t> old(cursor.CurrentRecordBuffer(), cursor.CurrentRecordBuffer() + table.GetRecordBufferSize());
    cursor.SetEditRecordBuffer(old.data());
    table.EditRecord(cursor);
    edit();
    EXPECT_TRUE(table.UpdateRecord(cursor));
    cursor.SetEditRecordBuffer(nullptr);
  }
  static std::string BLOBOf(int32_t slot) {
    return slot == 4 ? std::string(20000, 'z') + "end" : "blob " + std::to_string(slot);
  }
  static void Save(TADLMemoryTableData& table, TADLMemoryStream& stream,
                   TADLCompressionAlgorithm algorithm = acaNone) {
    table.SaveTableToStream(stream, algorithm, 6, 4096, true);
  }
  // Loads the stream from offset into a table of the other database,
  // opened by a new cursor.
  TADLMemoryTableData& Load(TADLMemoryStream& stream, int64_t offset = 0, std::u16string_view name = u"Loaded") {
    TTestCursor& cursor = NewCursor(name, &OtherSession);
    auto& table = static_cast<TADLMemoryTableData&>(*Other.CreateTableData(cursor));
    stream.SetPosition(offset);
    table.LoadTableFromStream(cursor, stream);
    cursor.SetTableName(table.TableName());
    cursor.OpenOn(table);
    return table;
  }
  // Slot, key and BLOB of each record in slot order.
  static std::vector<std::string> Contents(TADLTableData& table, TTestCursor& cursor) {
    std::vector<std::string> rows;
    cursor.InternalFirst();
    while (table.GetRecordBuffer(cursor, grmNext) == grrOK) {
      int32_t key = 0;
      cursor.Record().GetFieldData(0, &key);
      rows.push_back(std::to_string(cursor.CurrentRecordID.PageNo) + ":" + std::to_string(key) + ":" +
                     ReadBLOB(table, cursor));
    }
    return rows;
  }

  TADLMemoryDatabaseData Other;
  test::TTestSession OtherSession{0};
};

TEST_F(MemoryTableStreamTest, RecordsKeepTheirBLOBValuesThroughUpdatesAndDeletes) {
  const int64_t blocksBefore = BLOBHandles().Count();
  TADLMemoryTableData& table = FilledTable();
  TTestCursor& cursor = Cursor();
  EXPECT_EQ(BLOBHandles().Count() - blocksBefore, 4);  // slots 0, 2, 4 and 6
  EXPECT_EQ(table.GetRecordCount(cursor, false), 6);
  // Record numbers skip the deleted slots.
  table.SetRecNo(cursor, 3);
  EXPECT_EQ(cursor.CurrentRecordID.PageNo, 4);
  EXPECT_EQ(table.GetRecNo(cursor), 3);
  // An update that keeps the BLOB keeps its block; one that replaces it
  // releases the old block.
  ASSERT_EQ(table.GetRecordBuffer(cursor, grmCurrent), grrOK);
  Update(table, cursor, [&] { SetKey(cursor, 40); });
  EXPECT_EQ(ReadBLOB(table, cursor), BLOBOf(4));
  Update(table, cursor, [&] { WriteBLOB(table, cursor, "new value"); });
  EXPECT_EQ(BLOBHandles().Count() - blocksBefore, 4);
  ASSERT_EQ(table.GetRecordBuffer(cursor, grmCurrent), grrOK);
  EXPECT_EQ(ReadBLOB(table, cursor), "new value");

  EXPECT_EQ(CodeOf([&] { table.EmptyTable(cursor, false); }), 10072);
  cursor.CloseTable();
  table.EmptyTable(cursor, false);
  EXPECT_EQ(BLOBHandles().Count(), blocksBefore);
  EXPECT_EQ(table.GetRecordCount(cursor, false), 0);
  EXPECT_EQ(table.LastTableOperation(), ltoEmpty);
}

TEST_F(MemoryTableStreamTest, TheStreamPinsHeadAndBodyOrder) {
  TTestCursor& cursor = NewCursor(u"G");
  cursor.Flags().MemoryTableAllocBy = 4;
  auto& table = static_cast<TADLMemoryTableData&>(*Database.CreateTableData(cursor));
  TADLFieldDefs fields;
  test::AddField(fields, u"A", aftInteger);
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  cursor.CreateOn(table, fields, indexes, constraints);
  for (int32_t key : {7, 8, 9}) {
    cursor.Record().SetFieldData(0, &key);
    ASSERT_TRUE(table.InsertRecord(cursor));
  }
  table.SetRecNo(cursor, 2);
  ASSERT_EQ(table.GetRecordBuffer(cursor, grmCurrent), grrOK);
  ASSERT_TRUE(table.DeleteRecord(cursor));
  table.SetCreationDate(45000.5);
  table.TableState() = {0x01020304, 5, 0, ltoInsert, 45000.25};
  table.SetComment(u"c");
  Database.ObjectIdSequence().SetLastValue(0x33);

  TADLMemoryStream stream;
  table.SaveTableToStream(stream, acaNone, 0, 4096, true);
  std::vector<uint8_t> expected = Hex(
      "41 44 53 35  00 00 00 00 00 00 30 40  02 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
      "  00 00 00 00 00 00 00 00  00 10 00 00  00  01"   // head: mode 0 written as 1
      "  02 00 00 00 47 00"                              // name
      "  00 00 00 00 10 f9 e5 40"                        // creation date
      "  04 03 02 01 05 00 00 01 00 00 00 00 08 f9 e5 40"  // state
      "  02 00 00 00 63 00"                              // comment
      "  33 00 00 00 00 00 00 00"                        // last object id
      "  00 00 00 00");                                  // no sequences
  // The definitions as their managers write them.
  TADLMemoryStream definitions;
  table.FieldManager()->SaveToStream(definitions);
  table.ConstraintManager()->SaveToStream(definitions);
  table.IndexManager()->SaveToStream(definitions);
  const std::vector<uint8_t> defs = BytesOf(definitions);
  expected.insert(expected.end(), defs.begin(), defs.end());
  // Four slots, records deleted, slots 0 to 2, slots 1 and 3 free.
  const std::vector<uint8_t> records = Hex("04 00 00 00  00  00 00 00 00  02 00 00 00  fa");
  expected.insert(expected.end(), records.begin(), records.end());
  for (int32_t slot : {0, 2}) {
    const uint8_t* record = table.MemoryRecordManager()->SlotBuffer(slot);
    expected.insert(expected.end(), record, record + table.GetRecordBufferSize());
  }
  EXPECT_EQ(HexOf(BytesOf(stream)), HexOf(expected));
}

class MemoryTableRoundTripTest : public MemoryTableStreamTest,
                                 public ::testing::WithParamInterface<TADLCompressionAlgorithm> {};

TEST_P(MemoryTableRoundTripTest, SlotsIndexesAndBLOBsComeBack) {
  TADLMemoryTableData& table = FilledTable();
  table.SetComment(u"the comment");
  const std::vector<std::string> saved = Contents(table, Cursor());
  TADLMemoryStream stream;
  Save(table, stream, GetParam());
  TADLMemoryTableData& loaded = Load(stream);
  TTestCursor& cursor = *Cursors.back();
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(loaded.TableName(), u"T");
  EXPECT_EQ(loaded.Comment(), u"the comment");
  EXPECT_EQ(cursor.Comment(), u"the comment");
  EXPECT_EQ(loaded.CreationDate(), table.CreationDate());
  EXPECT_EQ(Contents(loaded, cursor), saved);
  loaded.MemoryRecordManager()->CheckInvariants();
  cursor.SetIndexName(u"ByKey");
  EXPECT_EQ(ReadKeys(loaded, cursor), (std::vector<int32_t>{0, 1, 2, 3, 4, 6}));
  if (GetParam() != acaNone) {
    const int32_t blockSize = rtl::ReadLE<int32_t>(std::span(stream.Buffer(), 42), 36);
    const int64_t bodySize = rtl::ReadLE<int64_t>(std::span(stream.Buffer(), 42), 20);
    EXPECT_GT(bodySize, 20000);
    EXPECT_LT(blockSize, bodySize);
    EXPECT_EQ(stream.Buffer()[40], GetParam());
  }
  // Loading replaces the definitions and drops nothing twice.
  cursor.CloseTable();
  stream.SetPosition(0);
  loaded.LoadTableFromStream(cursor, stream);
  EXPECT_EQ(loaded.GetRecordCount(cursor, true), 6);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, MemoryTableRoundTripTest, ::testing::Values(acaNone, acaZLIB, acaBZIP));

TEST_F(MemoryTableStreamTest, APlainStreamLoadsAtAnotherOffset) {
  TADLMemoryTableData& table = FilledTable();
  const std::vector<std::string> saved = Contents(table, Cursor());
  TADLMemoryStream atZero;
  Save(table, atZero);
  TADLMemoryStream moved;
  const std::vector<uint8_t> filler(1000, 0xEE);
  moved.WriteBuffer(filler.data(), 1000);
  atZero.SetPosition(0);
  moved.CopyFrom(atZero, atZero.Size());
  EXPECT_EQ(Contents(Load(moved, 1000), *Cursors.back()), saved);

  // Positions that do not move together are refused, and nothing leaks.
  const int64_t blocksBefore = BLOBHandles().Count();
  TADLMemoryStream damaged;
  Save(table, damaged);
  const TADLFieldDef& data = *table.FieldManager()->FieldDefs().GetDef(DataField);
  // The record of slot 2 up to its BLOB slot, found in the stream.
  const uint8_t* record = table.MemoryRecordManager()->SlotBuffer(2);
  uint8_t* const begin = damaged.Buffer();
  uint8_t* const found = std::search(begin, begin + damaged.Size(), record, record + data.MemoryOffset());
  ASSERT_NE(found, begin + damaged.Size());
  const std::span<uint8_t> slot(found + data.MemoryOffset(), 8);
  rtl::WriteLE<int64_t>(slot, 0, rtl::ReadLE<int64_t>(slot, 0) + 1);
  EXPECT_EQ(CodeOf([&] { Load(damaged, 0, u"Damaged"); }), 10202);
  EXPECT_EQ(BLOBHandles().Count(), blocksBefore);
}

TEST_F(MemoryTableStreamTest, VersionsAndSignature) {
  TADLMemoryTableData& table = FilledTable(4);
  table.SetComment(u"old");
  TADLMemoryStream stream;
  Save(table, stream);
  const std::vector<uint8_t> bytes = BytesOf(stream);
  struct Case {
    double Version;
    int32_t Code;  // 0: loads
  };
  for (Case c : {Case{16.0, 0}, {16.00011, 10162}, {5.0, 0}, {1.02, 10455}, {1.015, 10455}, {1.005, 10454},
                 {0.5, 10443}, {std::numeric_limits<double>::quiet_NaN(), 10162}}) {
    std::vector<uint8_t> copy = bytes;
    rtl::WriteLE<double>(std::span(copy), 4, c.Version);
    TADLMemoryStream versioned;
    versioned.WriteBuffer(copy.data(), static_cast<int64_t>(copy.size()));
    if (c.Code == 0) {
      EXPECT_EQ(Load(versioned, 0, u"V").Comment(), u"old") << c.Version;
      Cursors.back()->CloseTable();
      continue;
    }
    EXPECT_EQ(CodeOf([&] { Load(versioned, 0, u"Keep"); }), c.Code) << c.Version;
    EXPECT_EQ(Other.TableDataList().back()->TableName(), u"Keep");
  }
  // Before 5.0 there are no date, state and comment: cut them out.
  const int64_t nameEnd = 42 + 4 + 2;
  std::vector<uint8_t> old(bytes.begin(), bytes.begin() + nameEnd);
  old.insert(old.end(), bytes.begin() + nameEnd + 8 + 16 + 4 + 6, bytes.end());
  rtl::WriteLE<double>(std::span(old), 4, 4.0);
  TADLMemoryStream oldStream;
  oldStream.WriteBuffer(old.data(), static_cast<int64_t>(old.size()));
  TADLMemoryTableData& loaded = Load(oldStream, 0, u"Old");
  EXPECT_EQ(loaded.Comment(), u"");
  EXPECT_EQ(loaded.GetRecordCount(*Cursors.back(), true), 2);

  std::vector<uint8_t> wrong = bytes;
  wrong[3] = '4';
  TADLMemoryStream wrongStream;
  wrongStream.WriteBuffer(wrong.data(), static_cast<int64_t>(wrong.size()));
  EXPECT_EQ(test::RaisedBy([&] { Load(wrongStream, 0, u"Kept"); }).Message(),
            u"Invalid signature = ADS4. Should be ADS5 - Native error: 10161");
  EXPECT_EQ(Other.TableDataList().back()->TableName(), u"Kept");
}

TEST_F(MemoryTableStreamTest, UnknownCodecsAreRefused) {
  TADLMemoryTableData& table = FilledTable(4);
  TADLMemoryStream stream;
  EXPECT_EQ(CodeOf([&] { table.SaveTableToStream(stream, static_cast<TADLCompressionAlgorithm>(7), 1, 0, true); }),
            12246);
  EXPECT_EQ(CodeOf([&] { table.SaveTableToStream(stream, acaZLIB, 12, 0, true); }), 12247);
  // A body that does not decompress to its declared size.
  Save(table, stream, acaZLIB);
  stream.Buffer()[stream.Size() - 3] ^= 0xFF;
  EXPECT_EQ(CodeOf([&] { Load(stream, 0, u"Broken"); }), 10160);
  EXPECT_EQ(Other.TableDataList().back()->TableName(), u"Broken");
  // A ZLIB body declared larger than any of its size inflates to is refused
  // before the decoder allocates that much.
  TADLMemoryStream inflated;
  Save(table, inflated, acaZLIB);
  const std::span<uint8_t> head(inflated.Buffer(), TADLMemoryTableData::HeadSize);
  rtl::WriteLE<int64_t>(head, 20, int64_t{1032} * rtl::ReadLE<int32_t>(head, 36) + 1);
  EXPECT_EQ(CodeOf([&] { Load(inflated, 0, u"Inflated"); }), 10160);
  // So is a BZIP or PPM body declared near 2 GiB, whose decoder bounds
  // nothing: its buffer grows only with the output, which ends short.
  for (const TADLCompressionAlgorithm algorithm : {acaBZIP, acaPPM}) {
    TADLMemoryStream declared;
    Save(table, declared, algorithm);
    rtl::WriteLE<int64_t>(std::span(declared.Buffer(), TADLMemoryTableData::HeadSize), 20, INT32_MAX);
    EXPECT_EQ(CodeOf([&] { Load(declared, 0, u"Declared"); }), 10160) << int{algorithm};
  }
}

// The index pages are checked as they load: a damaged one is refused at
// once, not met later by a change or the drop of a table that loaded.
TEST_F(MemoryTableStreamTest, ADamagedIndexPageIsRefusedOnLoad) {
  TADLMemoryTableData& table = FilledTable();
  TADLMemoryStream stream;
  Save(table, stream);
  std::vector<uint8_t> bytes(stream.Buffer(), stream.Buffer() + stream.Size());
  // The root leaf of the index: root, leaf, no neighbours; its key size at 12.
  const uint8_t rootLeaf[] = {1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const auto root = std::search(bytes.begin(), bytes.end(), std::begin(rootLeaf), std::end(rootLeaf));
  ASSERT_NE(root, bytes.end());
  ++root[12];
  TADLMemoryStream damaged;
  damaged.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(CodeOf([&] { Load(damaged, 0, u"Damaged"); }), 20079);
  EXPECT_EQ(Load(stream, 0, u"Sound").GetRecordCount(*Cursors.back(), true), 6);
}

TEST_F(MemoryTableStreamTest, EmptyTablesAndTableNames) {
  TADLMemoryTableData& table = CreateTable(true, u"Empty");
  TADLMemoryStream stream;
  Save(table, stream);
  EXPECT_EQ(rtl::ReadLE<int64_t>(std::span(stream.Buffer(), 42), 12), 0);
  stream.SetPosition(0);
  EXPECT_EQ(CheckTableStreamHead(stream), u"Empty");
  EXPECT_EQ(stream.Position(), 0);
  TADLMemoryTableData& loaded = Load(stream);
  EXPECT_EQ(loaded.GetRecordCount(*Cursors.back(), true), 0);

  TADLMemoryStream shortStream;
  shortStream.WriteBuffer(stream.Buffer(), 41);
  shortStream.SetPosition(3);
  EXPECT_EQ(CodeOf([&] { CheckTableStreamHead(shortStream); }), 10160);
  EXPECT_EQ(shortStream.Position(), 3);
}

}  // namespace
}  // namespace adl
