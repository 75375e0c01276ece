// The table component's fast row path against its per-row path: the same
// rows appended through RowAppender and through the dataset's fields
// (Append, the fields' setters, Post) into temporary result tables read
// back equal through the fields on every order, with equal record numbers,
// and the active record read in place holds the fields' values.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "rtl/db/dataset/db_error.h"
#include "support/raised_error.h"
#include "support/test_storage.h"
#include "table_fixture.h"

namespace adl {
namespace {

using TableFastPathTest = test::TableTest;

constexpr int32_t TestFlag = 9;

enum TColumnNo : int32_t {
  cId, cName, cWide, cSmall, cLarge, cSng, cDbl, cExt, cBool, cCur, cDt, cTm, cDtTm, cByts, cVarB, cMemo, cWMemo,
  cBlob, cCount
};

// A temporary result table as the SQL layer makes one, with a descending
// case-insensitive name index; the component opens it by its generated
// name. The table lives while the returned cursor does.
std::unique_ptr<TADLCursor> MakeResultTable(TADLTable& table) {
  table.SetTemporary(true);
  table.SetDBFlag(TestFlag, true);
  std::unique_ptr<TADLCursor> cursor = table.Database()->Handle()->CreateCursor(u"", false);
  cursor->Flags().Temporary = true;
  TADLFieldDefs fields;
  test::AddField(fields, u"Id", aftInteger);
  test::AddField(fields, u"Name", aftString, 60);
  test::AddField(fields, u"Wide", aftWideString, 12);
  test::AddField(fields, u"Small", aftSmallint);
  test::AddField(fields, u"Large", aftLargeint);
  test::AddField(fields, u"Sng", aftSingle);
  test::AddField(fields, u"Dbl", aftDouble);
  test::AddField(fields, u"Ext", aftExtended);
  test::AddField(fields, u"Bool", aftBoolean);
  test::AddField(fields, u"Cur", aftCurrency);
  test::AddField(fields, u"Dt", aftDate);
  test::AddField(fields, u"Tm", aftTime);
  test::AddField(fields, u"DtTm", aftDateTime);
  test::AddField(fields, u"Byts", aftBytes, 4);
  test::AddField(fields, u"VarB", aftVarBytes, 6);
  test::AddField(fields, u"Memo", aftMemo);
  test::AddField(fields, u"WMemo", aftWideMemo);
  test::AddField(fields, u"Blob", aftBlob);
  TADLIndexDefs indexes;
  test::AddIndex(indexes, u"ById", {u"Id"});
  TADLIndexDef& byName = test::AddIndex(indexes, u"ByName", {u"Name"});
  byName.GetIndexColumn(0).SetDescending(true);
  byName.GetIndexColumn(0).SetCaseInsensitive(true);
  TADLConstraintDefs constraints;
  cursor->CreateTable(&fields, &indexes, &constraints);
  cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  table.SetTableName(cursor->TableName());
  return cursor;
}

// Row i's values; NULL where (i + column) % 6 == 0, never the key. Names
// repeat in both cases, so the order of equal keys is the records'.
struct TRow {
  int32_t I;
  bool Null(int32_t column) const { return column != cId && (I + column) % 6 == 0; }
  int32_t Id() const { return (I * 7919) % 100003; }
  std::string Name() const { return (I % 2 == 0 ? "Entry " : "entry ") + std::to_string(I % 17); }
  std::u16string Wide() const { return u"\u00e9l\u00e8ve " + rtl::Utf8ToWide(std::to_string(I)); }
  std::vector<uint8_t> Bytes(std::size_t size) const {
    std::vector<uint8_t> bytes;
    for (std::size_t k = 0; k < size; ++k) bytes.push_back(static_cast<uint8_t>(I * 31 + k));
    return bytes;
  }
  std::string Memo() const { return std::string(I % 40 * 9, static_cast<char>('a' + I % 26)); }
  std::u16string WMemo() const { return std::u16string(I % 25 + 1, static_cast<char16_t>(0x3b1 + I % 20)); }
  double Float() const { return I * 0.1 - 7; }
  rtl::TDateTime Stamp() const { return 44000 + I % 500 + (I % 97) / 97.0; }
};

void AppendFast(TADLRowAppender& appender, const TRow& row) {
  appender.BeginRow();
  appender.SetInteger(cId, row.Id());
  auto set = [&](int32_t column, auto write) {
    if (!row.Null(column)) write();
  };
  set(cName, [&] { appender.SetText(cName, row.Name()); });
  set(cWide, [&] { appender.SetWideText(cWide, row.Wide()); });
  set(cSmall, [&] { appender.SetInteger(cSmall, row.I % 1000 - 500); });
  set(cLarge, [&] { appender.SetInteger(cLarge, int64_t{row.I} << 33); });
  set(cSng, [&] { appender.SetFloat(cSng, row.Float()); });
  set(cDbl, [&] { appender.SetFloat(cDbl, row.Float()); });
  set(cExt, [&] { appender.SetFloat(cExt, row.Float()); });
  set(cBool, [&] { appender.SetBoolean(cBool, row.I % 3 == 0); });
  set(cCur, [&] { appender.SetFloat(cCur, row.I * 2.5); });
  set(cDt, [&] { appender.SetDateTime(cDt, row.Stamp()); });
  set(cTm, [&] { appender.SetDateTime(cTm, row.Stamp()); });
  set(cDtTm, [&] { appender.SetDateTime(cDtTm, row.Stamp()); });
  set(cByts, [&] { appender.SetBytes(cByts, row.Bytes(4)); });
  set(cVarB, [&] { appender.SetBytes(cVarB, row.Bytes(3)); });
  set(cMemo, [&] { appender.SetText(cMemo, row.Memo()); });
  set(cWMemo, [&] { appender.SetWideText(cWMemo, row.WMemo()); });
  set(cBlob, [&] { appender.SetBytes(cBlob, row.Bytes(row.I % 70)); });
  appender.Post();
}

void AppendPerRow(TADLTable& table, const TRow& row) {
  table.Append();
  auto field = [&](int32_t column) { return table.Fields()->Fields(column); };
  field(cId)->SetAsInteger(row.Id());
  auto set = [&](int32_t column, auto write) {
    if (!row.Null(column)) write(field(column));
  };
  set(cName, [&](rtl::TField* f) { f->SetAsString(rtl::AnsiToWide(row.Name())); });
  set(cWide, [&](rtl::TField* f) { f->SetAsString(row.Wide()); });
  set(cSmall, [&](rtl::TField* f) { f->SetAsInteger(row.I % 1000 - 500); });
  set(cLarge, [&](rtl::TField* f) { f->SetAsLargeInt(int64_t{row.I} << 33); });
  set(cSng, [&](rtl::TField* f) { f->SetAsFloat(row.Float()); });
  set(cDbl, [&](rtl::TField* f) { f->SetAsFloat(row.Float()); });
  set(cExt, [&](rtl::TField* f) { f->SetAsFloat(row.Float()); });
  set(cBool, [&](rtl::TField* f) { f->SetAsBoolean(row.I % 3 == 0); });
  set(cCur, [&](rtl::TField* f) { f->SetAsFloat(row.I * 2.5); });
  set(cDt, [&](rtl::TField* f) { f->SetAsDateTime(row.Stamp()); });
  set(cTm, [&](rtl::TField* f) { f->SetAsDateTime(row.Stamp()); });
  set(cDtTm, [&](rtl::TField* f) { f->SetAsDateTime(row.Stamp()); });
  set(cByts, [&](rtl::TField* f) { f->SetAsBytes(row.Bytes(4)); });
  set(cVarB, [&](rtl::TField* f) { f->SetAsBytes(row.Bytes(3)); });
  set(cMemo, [&](rtl::TField* f) { f->SetAsString(rtl::AnsiToWide(row.Memo())); });
  set(cWMemo, [&](rtl::TField* f) { f->SetAsWideString(row.WMemo()); });
  set(cBlob, [&](rtl::TField* f) { f->SetAsBytes(row.Bytes(row.I % 70)); });
  table.Post();
}

// A field's value as the dataset exchanges it: the bytes of its buffer, a
// BLOB's content; NULL as one byte no value has.
std::vector<uint8_t> ValueOf(rtl::TField* field) {
  if (field->IsNull()) return {0xEE};
  if (field->IsBlob()) return field->AsBytes();
  std::vector<uint8_t> bytes(static_cast<std::size_t>(field->DataSize()));
  field->GetData(bytes.data());
  return bytes;
}

// Every record in the table's order as its fields show it, with its
// record number.
std::vector<std::vector<std::vector<uint8_t>>> RawRows(TADLTable& table) {
  std::vector<std::vector<std::vector<uint8_t>>> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    std::vector<std::vector<uint8_t>> row;
    for (int32_t column = 0; column < cCount; ++column) {
      row.push_back(ValueOf(table.Fields()->Fields(column)));
    }
    row.push_back({static_cast<uint8_t>(table.RecNo()), static_cast<uint8_t>(table.RecNo() >> 8)});
    rows.push_back(std::move(row));
  }
  return rows;
}

struct TCase {
  const char* Name;
  int32_t Rows;
  bool Spilled;
};

class TableFastPathCases : public TableFastPathTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(TableFastPathCases, AppendedRowsReadAsRowsPostedThroughTheFields) {
  const TCase& c = GetParam();
  TADLTable perRow(nullptr);
  TADLTable fast(nullptr);
  std::unique_ptr<TADLCursor> perRowMaker = MakeResultTable(perRow);
  std::unique_ptr<TADLCursor> fastMaker = MakeResultTable(fast);
  // The tables close before their makers go, also when a check fails.
  struct TCloser {
    TADLTable& PerRow;
    TADLTable& Fast;
    std::unique_ptr<TADLCursor>& PerRowMaker;
    std::unique_ptr<TADLCursor>& FastMaker;
    ~TCloser() {
      PerRow.Close();
      Fast.Close();
      PerRowMaker.reset();
      FastMaker.reset();
      PerRow.SetDBFlag(TestFlag, false);
      Fast.SetDBFlag(TestFlag, false);
    }
  } closer{perRow, fast, perRowMaker, fastMaker};
  perRow.Open();
  fast.Open();
  const int64_t savedLimit = TemporaryRecordMemoryLimit();
  if (c.Spilled) SetTemporaryRecordMemoryLimit(0);
  {
    std::unique_ptr<TADLRowAppender> appender = fast.RowAppender();
    for (int32_t i = 0; i < c.Rows; ++i) {
      AppendPerRow(perRow, {i});
      AppendFast(*appender, {i});
    }
  }
  SetTemporaryRecordMemoryLimit(savedLimit);
  for (int round = 0; round < 2; ++round) {
    for (const char16_t* index : {u"", u"ById", u"ByName"}) {
      SCOPED_TRACE(rtl::WideToUtf8(index));
      perRow.SetIndexName(index);
      fast.SetIndexName(index);
      const auto expected = RawRows(perRow);
      ASSERT_EQ(RawRows(fast), expected);
      // Random record numbers land on the same records.
      std::mt19937 random(3);
      for (int k = 0; k < 20; ++k) {
        const int recNo = static_cast<int>(random() % expected.size()) + 1;
        fast.SetRecNo(recNo);
        ASSERT_EQ(fast.RecNo(), recNo);
        ASSERT_EQ(ValueOf(fast.Fields()->Fields(cId)), expected[static_cast<std::size_t>(recNo - 1)][cId]);
        // The active record read in place.
        TADLRecordReader reader = fast.CurrentRecordReader();
        EXPECT_EQ(reader.Integer(cId), fast.Fields()->Fields(cId)->AsInteger());
        EXPECT_EQ(reader.IsNull(cName), fast.Fields()->Fields(cName)->IsNull());
        EXPECT_EQ(fast.CurrentRecordView().IsFieldNull(cMemo), fast.Fields()->Fields(cMemo)->IsNull());
      }
    }
    // A second round after a row added to the built indexes.
    std::unique_ptr<TADLRowAppender> appender = fast.RowAppender();
    AppendFast(*appender, {c.Rows + 1});
    AppendPerRow(perRow, {c.Rows + 1});
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, TableFastPathCases,
                         ::testing::Values(TCase{"OneLeaf", 9, false}, TCase{"Levels", 1200, false},
                                           TCase{"Spilled", 300, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TableFastPathTest, NeedsAnOpenTableWithARecord) {
  TADLTable table(nullptr);
  std::unique_ptr<TADLCursor> maker = MakeResultTable(table);
  EXPECT_THROW(table.RowAppender(), rtl::EDatabaseError);
  table.Open();
  EXPECT_EQ(test::CodeOf([&] { table.CurrentRecordReader(); }), 10918);
  EXPECT_TRUE(table.CurrentRecordView().Bytes().empty());
  table.Close();
  maker.reset();
  table.SetDBFlag(TestFlag, false);
}

// Emptied in place only while no other cursor shares the table; the same
// cursor then takes new rows, its indexes built afresh from them alone.
TEST_F(TableFastPathTest, EmptiesAnOpenTemporaryTableItAloneHolds) {
  TADLTable table(nullptr);
  std::unique_ptr<TADLCursor> maker = MakeResultTable(table);
  EXPECT_FALSE(table.EmptyOpenTemporaryTable());
  table.Open();
  {
    std::unique_ptr<TADLRowAppender> appender = table.RowAppender();
    for (int32_t i = 0; i < 40; ++i) AppendFast(*appender, {i});
  }
  table.SetIndexName(u"ById");
  table.First();
  EXPECT_FALSE(table.EmptyOpenTemporaryTable());
  EXPECT_EQ(table.RecordCount(), 40);
  maker.reset();
  TADLCursor* cursor = table.Handle();
  ASSERT_TRUE(table.EmptyOpenTemporaryTable());
  EXPECT_EQ(table.Handle(), cursor);
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.Eof());
  {
    std::unique_ptr<TADLRowAppender> appender = table.RowAppender();
    for (int32_t i = 100; i < 103; ++i) AppendFast(*appender, {i});
  }
  std::vector<int32_t> ids;
  for (table.First(); !table.Eof(); table.Next()) ids.push_back(table.Fields()->Fields(cId)->AsInteger());
  std::vector<int32_t> expected{TRow{100}.Id(), TRow{101}.Id(), TRow{102}.Id()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  table.Close();
  table.SetDBFlag(TestFlag, false);
}

// Kept for reuse only as a new table would be: empty, no index selected,
// and no index pages beyond the roots (a table whose index was built keeps
// its pages with their manager, so it is not kept).
TEST_F(TableFastPathTest, EmptiesForReuseOnlyWhatHoldsNoMoreThanANewTable) {
  TADLTable table(nullptr);
  std::unique_ptr<TADLCursor> maker = MakeResultTable(table);
  table.Open();
  maker.reset();
  {
    std::unique_ptr<TADLRowAppender> appender = table.RowAppender();
    for (int32_t i = 0; i < 3; ++i) AppendFast(*appender, {i});
  }
  table.First();
  ASSERT_TRUE(table.EmptyForReuse());
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.Handle()->IndexName().empty());
  {
    std::unique_ptr<TADLRowAppender> appender = table.RowAppender();
    for (int32_t i = 0; i < 1200; ++i) AppendFast(*appender, {i});
  }
  table.SetIndexName(u"ById");
  table.First();
  EXPECT_FALSE(table.EmptyForReuse());
  EXPECT_EQ(table.RecordCount(), 0);
  table.Close();
  table.SetDBFlag(TestFlag, false);
}

}  // namespace
}  // namespace adl
