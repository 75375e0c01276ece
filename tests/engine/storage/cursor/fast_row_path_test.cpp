// The fast row path on temporary tables: rows written with the typed row
// appender and read through the record reader against the same rows posted
// one by one through the cursor's field exchange. Both tables must hold
// equal rows in equal order on every index, with equal record numbers; the
// appended table's indexes wait for one bulk build, whose tree must be
// sound; and a row added after the build keeps the record numbers right.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/system/memory_manager.h"
#include "engine/core/value/block.h"
#include "engine/core/value/date_time.h"
#include "engine/storage/cursor/record_reader.h"
#include "engine/storage/cursor/row_appender.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

enum TField : int32_t { fId, fName, fWide, fAmount, fSmall, fFlag, fDay, fStamp, fBits, fMemo, fWMemo, fData, fCount };

// The values of row i; a field is NULL where (i + field) % 7 == 0 but the
// key never is. Names repeat in both cases so that the case-insensitive
// key has equal keys whose order the record order decides.
struct TFastRow {
  int32_t I;
  bool Null(int32_t field) const { return field != fId && (I + field) % 7 == 0; }
  int32_t Id() const { return (I * 7919) % 100003; }
  std::string Name() const { return (I % 2 == 0 ? "Name " : "name ") + std::to_string(I % 23) + std::string(I % 40, 'x'); }
  std::u16string Wide() const { return u"\u00e9t\u00e9 " + rtl::Utf8ToWide(std::to_string(I)); }
  double Amount() const { return I * 1.25 - 3; }
  int16_t Small() const { return static_cast<int16_t>(I % 300 - 150); }
  bool Flag() const { return I % 3 == 0; }
  rtl::TDateTime Day() const { return 45000 + I % 400; }
  rtl::TDateTime Stamp() const { return 45000.25 + I / 1000.0; }
  std::array<uint8_t, 4> Bits() const { return {uint8_t(I), uint8_t(I >> 8), 0xAB, uint8_t(I % 5)}; }
  std::string Memo() const { return std::string(I % 50 * 7, char('a' + I % 26)); }
  std::u16string WMemo() const { return std::u16string(I % 30 + 1, char16_t(0x3b1 + I % 20)); }
  std::vector<uint8_t> Data() const { return std::vector<uint8_t>(I % 90 * 5, uint8_t(I)); }
};

struct TCase {
  const char* Name;
  int32_t Rows;
  bool Spilled;  // every record in the spill file
};

class FastRowPathTest : public test::LocalCursorFixture, public ::testing::WithParamInterface<TCase> {
protected:
  void SetUp() override {
    Session.SetTemporary(true);
    Session.SetConnected(true);
  }

  static void Definitions(TADLFieldDefs& fields, TADLIndexDefs& indexes) {
    test::AddField(fields, u"Id", aftInteger);
    test::AddField(fields, u"Name", aftString, 60);
    test::AddField(fields, u"Wide", aftWideString, 12);
    test::AddField(fields, u"Amount", aftDouble);
    test::AddField(fields, u"Small", aftSmallint);
    test::AddField(fields, u"Flag", aftBoolean);
    test::AddField(fields, u"Day", aftDate);
    test::AddField(fields, u"Stamp", aftDateTime);
    test::AddField(fields, u"Bits", aftBytes, 4);
    test::AddField(fields, u"Memo", aftMemo);
    test::AddField(fields, u"WMemo", aftWideMemo);
    test::AddField(fields, u"Data", aftBlob);
    test::AddIndex(indexes, u"ById", {u"Id"});
    TADLIndexDef& byName = test::AddIndex(indexes, u"ByName", {u"Name", u"Id"});
    byName.GetIndexColumn(0).SetDescending(true);
    byName.GetIndexColumn(0).SetCaseInsensitive(true);
  }

  TADLLocalCursor& NewTable() {
    TADLLocalCursor& cursor = NewCursor();
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    Definitions(fields, indexes);
    cursor.CreateTable(&fields, &indexes, &constraints);
    Open(cursor);
    return cursor;
  }

  static TADLTemporaryTableData& Table(TADLLocalCursor& cursor) {
    return dynamic_cast<TADLTemporaryTableData&>(*cursor.TableData());
  }

  static void Append(TADLRowAppender& appender, const TFastRow& row) {
    appender.BeginRow();
    appender.SetInteger(fId, row.Id());
    if (!row.Null(fName)) appender.SetText(fName, row.Name());
    if (!row.Null(fWide)) appender.SetWideText(fWide, row.Wide());
    if (!row.Null(fAmount)) appender.SetFloat(fAmount, row.Amount());
    if (!row.Null(fSmall)) appender.SetInteger(fSmall, row.Small());
    if (!row.Null(fFlag)) appender.SetBoolean(fFlag, row.Flag());
    if (!row.Null(fDay)) appender.SetDateTime(fDay, row.Day());
    if (!row.Null(fStamp)) appender.SetDateTime(fStamp, row.Stamp());
    if (!row.Null(fBits)) appender.SetBytes(fBits, row.Bits());
    if (!row.Null(fMemo)) appender.SetText(fMemo, row.Memo());
    if (!row.Null(fWMemo)) appender.SetWideText(fWMemo, row.WMemo());
    if (!row.Null(fData)) appender.SetBytes(fData, row.Data());
    appender.Post();
  }

  // The same row through the cursor, as the dataset's field exchange posts
  // it: each value in its engine form, BLOBs through the cursor's streams.
  static void Post(TADLLocalCursor& cursor, const TFastRow& row) {
    uint8_t* record = cursor.CurrentRecordBuffer();
    cursor.InternalInitRecord(record, true);
    auto set = [&](int32_t field, const void* value) {
      if (!row.Null(field)) cursor.SetFieldData(field, value, record);
    };
    const int32_t id = row.Id();
    cursor.SetFieldData(fId, &id, record);
    const std::string name = row.Name();
    set(fName, name.c_str());
    const std::u16string wide = row.Wide();
    set(fWide, wide.c_str());
    const double amount = row.Amount();
    set(fAmount, &amount);
    const int16_t small = row.Small();
    set(fSmall, &small);
    const int16_t flag = row.Flag() ? -1 : 0;
    set(fFlag, &flag);
    const int32_t day = DateTimeToADLDate(row.Day());
    set(fDay, &day);
    uint8_t stamp[8];
    StoreADLDateTime(stamp, DateTimeToADLDateTime(row.Stamp()));
    set(fStamp, stamp);
    const std::array<uint8_t, 4> bits = row.Bits();
    set(fBits, bits.data());
    cursor.InternalInsert();
    auto blob = [&](int32_t field, const void* data, std::size_t size) {
      if (row.Null(field)) return;
      TADLStream* stream = cursor.InternalCreateBlobStream(true, field, bomWrite);
      if (size > 0) stream->WriteBuffer(data, static_cast<int64_t>(size));
      stream->SetModified(true);
      cursor.InternalCloseBLOB(field);
    };
    const std::string memo = row.Memo();
    blob(fMemo, memo.data(), memo.size());
    const std::u16string wmemo = row.WMemo();
    blob(fWMemo, wmemo.data(), wmemo.size() * 2);
    const std::vector<uint8_t> data = row.Data();
    blob(fData, data.data(), data.size());
    cursor.InternalPost(true);
    ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  }

  // Every row in the cursor's order, each field as the reader hands it out.
  static std::vector<std::vector<std::vector<uint8_t>>> Rows(TADLLocalCursor& cursor) {
    std::vector<std::vector<std::vector<uint8_t>>> rows;
    TADLRecordReader reader(cursor);
    std::vector<uint8_t> blob;
    cursor.InternalFirst();
    while (cursor.GetRecordBuffer(grmNext) == grrOK) {
      std::vector<std::vector<uint8_t>> row;
      for (int32_t field = 0; field < fCount; ++field) {
        if (reader.IsNull(field)) {
          row.push_back({0xEE});  // no value has this form
        } else if (field >= fMemo) {
          reader.ReadBLOB(field, blob);
          const TADLBLOBRef ref = reader.BLOB(field);
          EXPECT_EQ(ref.Size, static_cast<int64_t>(blob.size()));
          if (!ref.Bytes.empty()) {
            EXPECT_TRUE(std::ranges::equal(ref.Bytes, blob));
          }
          row.push_back(blob);
        } else {
          const std::span<const uint8_t> bytes = reader.FieldBytes(field);
          row.emplace_back(bytes.begin(), bytes.end());
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // Record numbers along the cursor's order: each record's own, and random
  // SetRecNo landing on the record of that place.
  static void ExpectRecordNumbers(TADLLocalCursor& cursor, const std::vector<int32_t>& ids) {
    TADLRecordReader reader(cursor);
    cursor.InternalFirst();
    for (std::size_t n = 1; cursor.GetRecordBuffer(grmNext) == grrOK; ++n) ASSERT_EQ(cursor.GetRecNo(), int64_t(n));
    std::mt19937 random(7);
    for (int i = 0; i < 50; ++i) {
      const auto recNo = static_cast<int64_t>(random() % ids.size()) + 1;
      cursor.SetRecNo(recNo);
      ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
      ASSERT_EQ(reader.Integer(fId), ids[static_cast<std::size_t>(recNo - 1)]) << recNo;
      ASSERT_EQ(cursor.GetRecNo(), recNo);
    }
  }

  static std::vector<int32_t> Ids(const std::vector<std::vector<std::vector<uint8_t>>>& rows) {
    std::vector<int32_t> ids;
    for (const auto& row : rows) ids.push_back(rtl::ReadLE<int32_t>(row[fId], 0));
    return ids;
  }

  // Both tables on each order: equal rows and record numbers; the fast
  // table's selected index sound.
  void ExpectSameTables(TADLLocalCursor& perRow, TADLLocalCursor& fast) {
    for (const char16_t* index : {u"", u"ById", u"ByName"}) {
      SCOPED_TRACE(rtl::WideToUtf8(index));
      perRow.SetIndexName(index);
      fast.SetIndexName(index);
      const auto expected = Rows(perRow);
      ASSERT_EQ(Rows(fast), expected);
      ExpectRecordNumbers(fast, Ids(expected));
      ExpectRecordNumbers(perRow, Ids(expected));
      if (fast.IsIndexApplied()) {
        auto& tree = dynamic_cast<TADLBTreeIndex&>(Table(fast).IndexManager()->OpenIndex(fast.IndexID()));
        tree.CheckInvariants(Session.SessionID());
      }
    }
  }
};

TEST_P(FastRowPathTest, AppendedRowsEqualRowsPostedOneByOne) {
  const TCase& c = GetParam();
  const int64_t savedLimit = TemporaryRecordMemoryLimit();
  if (c.Spilled) SetTemporaryRecordMemoryLimit(0);
  TADLLocalCursor& perRow = NewTable();
  TADLLocalCursor& fast = NewTable();
  {
    TADLRowAppender appender(fast);
    for (int32_t i = 0; i < c.Rows; ++i) {
      Post(perRow, {i});
      Append(appender, {i});
    }
    EXPECT_EQ(appender.PostedRowCount(), c.Rows);
  }
  SetTemporaryRecordMemoryLimit(savedLimit);
  EXPECT_EQ(Table(fast).TemporaryRecordManager()->TempPageRecordCount() > 0, c.Spilled);
  // The fill left both indexes to one build each.
  EXPECT_TRUE(Table(fast).IndexesPending());
  ExpectSameTables(perRow, fast);
  EXPECT_FALSE(Table(fast).IndexesPending());

  // A row after the build goes into the built trees at its place.
  {
    TADLRowAppender appender(fast);
    Append(appender, {c.Rows + 5});
  }
  Post(perRow, {c.Rows + 5});
  ExpectSameTables(perRow, fast);
  perRow.CheckInvariants();
  fast.CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(Tables, FastRowPathTest,
                         ::testing::Values(TCase{"OneLeaf", 12, false}, TCase{"ThreeLevels", 5000, false},
                                           TCase{"Spilled", 700, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

class FastRowPathAppenderTest : public FastRowPathTest {};

// A handful of appended rows renumbered into a pending index's order (as a
// small sorted result is, its index never built) read in their natural
// order as the index built from the same rows reads them: NULL names and
// a descending case-insensitive text part included.
TEST_F(FastRowPathAppenderTest, RowsRenumberedIntoAPendingIndexReadInItsOrder) {
  for (const int32_t rows : {2, 3, 5, 16}) {
    for (const char16_t* index : {u"ById", u"ByName"}) {
      SCOPED_TRACE(rtl::WideToUtf8(index) + " " + std::to_string(rows));
      TADLLocalCursor& perRow = NewTable();
      TADLLocalCursor& fast = NewTable();
      {
        TADLRowAppender appender(fast);
        for (int32_t i = 0; i < rows; ++i) {
          // Out of key order; a NULL name from the eighth row on.
          const TFastRow row{(i * 23) % 47};
          Post(perRow, row);
          Append(appender, row);
        }
      }
      ASSERT_TRUE(Table(fast).SortRecordsByPendingIndex(index));
      perRow.SetIndexName(index);
      ASSERT_EQ(Rows(fast), Rows(perRow));
      fast.SetIndexName(index);
      ASSERT_EQ(Rows(fast), Rows(perRow));
    }
  }
}

TEST_F(FastRowPathAppenderTest, RefusesWrongKindsAndKeepsTheEngineForms) {
  TADLLocalCursor& cursor = NewTable();
  TADLRowAppender appender(cursor);
  EXPECT_EQ(test::CodeOf([&] { appender.SetText(fId, "1"); }), 30077);
  EXPECT_EQ(test::CodeOf([&] { appender.SetInteger(fName, 1); }), 30077);
  EXPECT_EQ(test::CodeOf([&] { appender.SetDateTime(fAmount, 1); }), 30077);
  EXPECT_EQ(test::CodeOf([&] { appender.SetNull(fCount); }), 10004);
  EXPECT_THROW(appender.SetInteger(fSmall, 40000), rtl::ERangeError);
  // A text is cut to the field, an empty one and an empty BLOB are NULL.
  appender.BeginRow();
  appender.SetInteger(fId, 1);
  appender.SetText(fName, std::string(70, 'n'));
  appender.SetWideText(fWide, u"");
  appender.SetBytes(fData, {});
  appender.SetBytes(fBits, std::array<uint8_t, 2>{1, 2});
  appender.Post();
  cursor.InternalFirst();
  ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
  TADLRecordReader reader(cursor);
  EXPECT_EQ(reader.FieldBytes(fName).size(), 60u);
  EXPECT_TRUE(reader.IsNull(fWide));
  EXPECT_TRUE(reader.IsNull(fData));
  EXPECT_TRUE(reader.BLOB(fData).IsNull);
  EXPECT_TRUE(std::ranges::equal(reader.FieldBytes(fBits), std::array<uint8_t, 4>{1, 2, 0, 0}));
  EXPECT_EQ(test::CodeOf([&] { reader.Float(fName); }), 30077);
}

template <typename Text>
Text WithZeroAt(Text text, std::size_t at) {
  text[at] = 0;
  return text;
}

// Text ends at its first zero unit or at the field's room (12 wide, 60
// narrow characters), wherever that falls against the wide scan's steps.
TEST_F(FastRowPathAppenderTest, TextEndsAtItsFirstZeroOrTheFieldsRoom) {
  TADLLocalCursor& cursor = NewTable();
  TADLRowAppender appender(cursor);
  const struct {
    std::u16string Wide;
    std::string Narrow;
    std::size_t WideUnits, NarrowBytes;
  } cases[] = {
      {u"abcdefg", std::string(59, 'n'), 7, 59},
      {u"abcdefgh", std::string(60, 'n'), 8, 60},
      {u"abcdefghi", std::string(61, 'n'), 9, 60},
      {WithZeroAt(std::u16string(u"abcdefghXij"), 8), WithZeroAt(std::string("abXcd"), 2), 8, 2},
      {WithZeroAt(std::u16string(u"abcdefghijkX"), 11), WithZeroAt(std::string("X"), 0), 11, 0},
      {u"\u00e9\u4e00\u0100\u0001abcdefghijklmnop", std::string(80, 'n'), 12, 60},
      {WithZeroAt(std::u16string(u"Xabc"), 0), "", 0, 0},
  };
  for (const auto& c : cases) {
    appender.BeginRow();
    appender.SetInteger(fId, 1);
    appender.SetWideText(fWide, c.Wide);
    appender.SetText(fName, c.Narrow);
    appender.Post();
  }
  cursor.InternalFirst();
  for (const auto& c : cases) {
    ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
    TADLRecordReader reader(cursor);
    EXPECT_EQ(reader.IsNull(fWide), c.WideUnits == 0);
    EXPECT_EQ(reader.IsNull(fName), c.NarrowBytes == 0);
    const std::span<const uint8_t> wide = reader.FieldBytes(fWide);
    ASSERT_EQ(wide.size(), c.WideUnits * 2);
    EXPECT_EQ(std::memcmp(wide.data(), c.Wide.data(), wide.size()), 0);
    EXPECT_EQ(reader.FieldBytes(fName).size(), c.NarrowBytes);
  }
}

// A row given up before its post leaves nothing in the next one, and a
// post that writes no field still leaves the next row empty.
TEST_F(FastRowPathAppenderTest, RowBegunAgainStartsEmpty) {
  TADLLocalCursor& cursor = NewTable();
  TADLRowAppender appender(cursor);
  appender.BeginRow();
  appender.SetInteger(fId, 1);
  appender.SetText(fName, "given up");
  appender.SetBytes(fData, std::array<uint8_t, 3>{1, 2, 3});
  appender.BeginRow();
  appender.SetInteger(fId, 2);
  appender.Post();
  appender.BeginRow();
  appender.Post();
  cursor.InternalFirst();
  ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
  TADLRecordReader first(cursor);
  EXPECT_FALSE(first.IsNull(fId));
  EXPECT_TRUE(first.IsNull(fName));
  EXPECT_TRUE(first.IsNull(fData));
  ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
  TADLRecordReader second(cursor);
  for (int32_t field = fId; field < fCount; ++field) EXPECT_TRUE(second.IsNull(field)) << field;
}

// Every byte a row leaves unwritten is zero, whatever the rows before it
// wrote and however they were stored (plainly, or into built indexes): its
// fields hold the bytes of the same row appended to an empty table (but
// where its BLOB values lie in the BLOB file).
TEST_F(FastRowPathAppenderTest, RowKeepsNothingOfTheRowsBefore) {
  auto lastRecord = [&](TADLLocalCursor& cursor) {
    cursor.SetIndexName(u"");
    cursor.InternalLast();
    EXPECT_EQ(cursor.GetRecordBuffer(grmPrior), grrOK);
    const TADLRecordView record = cursor.RecordView(cursor.CurrentRecordBuffer());
    std::vector<std::vector<uint8_t>> fields;
    for (int32_t field = fId; field < fCount; ++field) {
      const TADLFieldDef& def = *cursor.FieldDefs()->GetDef(field);
      const std::span<const uint8_t> bytes = record.FieldBytes(def);
      fields.emplace_back(bytes.begin(), IsBLOBFieldType(def.BaseFieldType()) ? bytes.begin() : bytes.end());
      fields.back().push_back(record.IsFieldNull(field) ? 1 : 0);
    }
    return fields;
  };
  // Row 14 has shorter texts and bytes than rows 38 and 39, and a NULL where
  // they have values.
  const TFastRow last{14};
  TADLLocalCursor& fresh = NewTable();
  {
    TADLRowAppender appender(fresh);
    Append(appender, last);
  }
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "into built indexes" : "plainly");
    TADLLocalCursor& cursor = NewTable();
    TADLRowAppender appender(cursor);
    Append(appender, {39});
    if (indexed) cursor.SetIndexName(u"ById");
    Append(appender, {38});
    Append(appender, last);
    EXPECT_EQ(lastRecord(cursor), lastRecord(fresh));
  }
}

// Rows of every shape a result row takes, packed by the table, read back
// as written: all NULL, every column full, texts of every length up to one
// past the field's room, 8-bit and wide, numbers with zero bytes, memos.
TEST_F(FastRowPathAppenderTest, RowsOfEveryShapeReadBackAsWritten) {
  struct TShape {
    std::optional<int32_t> Id;
    std::string Name;
    std::u16string Wide;
    std::optional<double> Amount;
    std::optional<int16_t> Small;
    std::optional<std::array<uint8_t, 4>> Bits;
    std::string Memo;
    std::u16string WMemo;
  };
  std::vector<TShape> shapes = {
      {},  // all NULL
      {-1, std::string(60, '\xE9'), std::u16string(12, u'\u65e5'), -1.5, -1, std::array<uint8_t, 4>{255, 1, 2, 3},
       std::string(3000, 'm'), std::u16string(700, u'\u03a9')},
  };
  for (int32_t n = 0; n <= 61; ++n) {
    TShape& shape = shapes.emplace_back();
    shape.Id = n % 5 == 0 ? 0 : n << 8;
    shape.Name = std::string(static_cast<std::size_t>(n), n % 2 == 0 ? char('a' + n % 26) : char(0xC0 + n % 32));
    const char16_t wide[] = {u'w', u'\u00e4', u'\u65e5'};
    shape.Wide = std::u16string(static_cast<std::size_t>(n % 14), wide[n % 3]);
    if (n % 4 != 0) shape.Amount = n % 4 == 1 ? 0.0 : n * 2.0;
    if (n % 3 != 0) shape.Small = static_cast<int16_t>(n % 2 == 0 ? 0 : 256 * n);
    if (n % 2 == 1) shape.Bits = std::array<uint8_t, 4>{0, 0, 0, static_cast<uint8_t>(n)};
    shape.Memo = std::string(static_cast<std::size_t>(n * 7 % 200), 'm');
    shape.WMemo = std::u16string(static_cast<std::size_t>(n % 9), n % 2 == 0 ? u'v' : u'\u03a9');
  }
  auto bytesOf = [](const auto& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    return std::vector<uint8_t>(bytes, bytes + sizeof value);
  };
  // A text as read back: cut to room characters, NULL when empty.
  auto textOf = [](const auto& text, std::size_t room = SIZE_MAX) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t length = std::min(text.size(), room) * sizeof text[0];
    return length == 0 ? std::vector<uint8_t>{0xEE} : std::vector<uint8_t>(bytes, bytes + length);
  };
  TADLLocalCursor& cursor = NewTable();
  std::vector<std::vector<std::vector<uint8_t>>> expected;
  {
    TADLRowAppender appender(cursor);
    for (const TShape& shape : shapes) {
      std::vector<std::vector<uint8_t>> row(fCount, std::vector<uint8_t>{0xEE});
      appender.BeginRow();
      if (shape.Id) {
        appender.SetInteger(fId, *shape.Id);
        row[fId] = bytesOf(*shape.Id);
      }
      appender.SetText(fName, shape.Name);
      row[fName] = textOf(shape.Name, 60);
      appender.SetWideText(fWide, shape.Wide);
      row[fWide] = textOf(shape.Wide, 12);
      if (shape.Amount) {
        appender.SetFloat(fAmount, *shape.Amount);
        row[fAmount] = bytesOf(*shape.Amount);
      }
      if (shape.Small) {
        appender.SetInteger(fSmall, *shape.Small);
        row[fSmall] = bytesOf(*shape.Small);
      }
      if (shape.Bits) {
        appender.SetBytes(fBits, *shape.Bits);
        row[fBits] = bytesOf(*shape.Bits);
      }
      appender.SetText(fMemo, shape.Memo);
      row[fMemo] = textOf(shape.Memo);
      appender.SetWideText(fWMemo, shape.WMemo);
      row[fWMemo] = textOf(shape.WMemo);
      appender.Post();
      expected.push_back(std::move(row));
    }
  }
  const auto rows = Rows(cursor);
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t n = 0; n < rows.size(); ++n)
    for (int32_t field = 0; field < fCount; ++field)
      EXPECT_EQ(rows[n][field], expected[n][field]) << "row " << n << ", field " << field;
  Table(cursor).TemporaryRecordManager()->CheckInvariants();
}

TEST_F(FastRowPathAppenderTest, AllocatesNothingPerRow) {
  TADLLocalCursor& cursor = NewTable();
  TADLRowAppender appender(cursor);
  auto allocations = [] { return EngineMemoryManager->GetMemCallCount() + EngineMemoryManager->AllocMemCallCount(); };
  for (int32_t i = 0; i < 100; ++i) Append(appender, {i});
  const int64_t before = allocations();
  for (int32_t i = 100; i < 5100; ++i) Append(appender, {i});
  // A record buffer each thousand records, and the BLOB file's growth.
  EXPECT_LT(allocations() - before, 50);
}

}  // namespace
}  // namespace adl
