// Record copy between datasets: field matching, the log of fields and
// records that could not be copied, auto-increment transfer and the
// progress event with its abort.
#include "engine/dataset/table/record_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "rtl/db/field/field.h"
#include "support/memory_data_set.h"
#include "support/named_memory_tables.h"

namespace adl {
namespace {

using rtl::testing::TMemoryDataSet;
using test::CreateMemoryTable;
using test::OpenMemoryTable;
using test::TTablePtr;

// A source whose record count cannot be had.
class TUncountedDataSet : public TMemoryDataSet {
protected:
  // The rows can still be walked with First and Next; only the total is zero, so a copy has
  // nothing to work percentages from.
  int GetRecordCount() override { return 0; }
};

// The dataset must be open already, and each row gives its values in field order.
void AddRows(rtl::TDataSet& dataSet, const std::vector<std::vector<rtl::Variant>>& rows) {
  for (const auto& row : rows) dataSet.AppendRecord(row);
}

// Walks the whole dataset and leaves the cursor at the end, so a test that reads single fields
// afterwards must position it again. A NULL comes back as an empty text.
std::vector<std::u16string> ColumnTexts(rtl::TDataSet& dataSet, const char16_t* name) {
  std::vector<std::u16string> values;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) values.push_back(dataSet.FieldByName(name)->AsString());
  return values;
}

class RecordCopyTest : public ::testing::Test {
protected:
  // A table name of the running test's own.
  static std::u16string TableName(const char16_t* suffix) {
    // Valid only while a test runs, since current_test_info() is null otherwise. A test that needs
    // several tables tells them apart by the suffix.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::u16string name(test.begin(), test.end());
    for (char16_t& c : name)
      if (c == u'/') c = u'_';
    return name + suffix;
  }
  // Handed to each copy of a test. A copy starts it anew: the second case of the abort test finds
  // none of the first case's text in it.
  std::u16string log;
};

// The destination declares the two fields in the opposite order, so the two ways of matching give
// different results. By name, "Ann" lands in First; by position, the source's second field,
// "Smith", does.
TEST_F(RecordCopyTest, FieldsMatchByNameOrCrosswiseByPosition) {
  struct Case {
    bool byName;
    std::vector<std::u16string> first;
  };
  for (const Case& c : {Case{true, {u"Ann", u"Bob"}}, Case{false, {u"Smith", u"Jones"}}}) {
    TMemoryDataSet source;
    source.FieldDefs()->Add(u"First", rtl::ftString, 10);
    source.FieldDefs()->Add(u"Last", rtl::ftString, 10);
    source.Open();
    AddRows(source, {{u"Ann", u"Smith"}, {u"Bob", u"Jones"}});
    const std::u16string name = TableName(c.byName ? u"N" : u"P");
    CreateMemoryTable(name, {{u"Last", aftString, 10}, {u"First", aftString, 10}});
    TTablePtr destination = OpenMemoryTable(name);
    CopyDataSetRecords(source, *destination, true, tbopCopy, c.byName, nullptr, log);
    EXPECT_EQ(log, u"");
    EXPECT_EQ(ColumnTexts(*destination, u"First"), c.first) << "by name " << c.byName;
    // No insert may be left pending on the destination once the copy returns.
    EXPECT_EQ(destination->State(), rtl::dsBrowse);
  }
}

TEST_F(RecordCopyTest, NameListRenamesLeadingPositionsAndTheRestKeepTheirOwn) {
  TMemoryDataSet source;
  for (const char16_t* field : {u"X", u"Y", u"Z"}) source.FieldDefs()->Add(field, rtl::ftInteger);
  source.Open();
  AddRows(source, {{1, 2, 3}});
  CreateMemoryTable(TableName(u""), {{u"A", aftInteger}, {u"B", aftInteger}, {u"C", aftInteger}});
  TTablePtr destination = OpenMemoryTable(TableName(u""));
  // The list is read by source position: X goes to B, Y to A. Z has no entry, so it goes to the
  // destination's third field, C. The row 1, 2, 3 therefore arrives as A = 2, B = 1, C = 3.
  TADLWideStringList names;
  names.Add(u"B");
  names.Add(u"A");
  CopyDataSetRecords(source, *destination, true, tbopCopy, false, &names, log);
  EXPECT_EQ(log, u"");
  destination->First();
  EXPECT_EQ(destination->FieldByName(u"A")->AsInteger(), 2);
  EXPECT_EQ(destination->FieldByName(u"B")->AsInteger(), 1);
  EXPECT_EQ(destination->FieldByName(u"C")->AsInteger(), 3);
}

TEST_F(RecordCopyTest, BadFieldsAndRefusedRecordsAreLoggedAndTheCopyGoesOn) {
  TMemoryDataSet source;
  source.FieldDefs()->Add(u"Id", rtl::ftInteger);
  source.FieldDefs()->Add(u"Amount", rtl::ftString, 10);
  source.FieldDefs()->Add(u"Extra", rtl::ftString, 10);  // no such destination field
  source.Open();
  // Record 1 copies whole. In record 2 "ten" is no integer, so Amount becomes NULL but the record
  // stays. Record 3 repeats Id 2, which the key on Id refuses. Record 4 must still arrive after
  // both failures.
  AddRows(source, {{1, u"10", u"a"}, {2, u"ten", u"b"}, {2, u"20", u"c"}, {3, u"30", u"d"}});
  CreateMemoryTable(TableName(u""), {{u"Id", aftInteger}, {u"Amount", aftInteger}}, u"Id");
  TTablePtr destination = OpenMemoryTable(TableName(u""));
  source.First();
  source.Next();  // the source comes back here afterwards
  CopyDataSetRecords(source, *destination, true, tbopCopy, true, nullptr, log);

  // Records are numbered from 1 in source order. Only the fixed start of each line is compared,
  // because the error text that follows comes from elsewhere.
  const std::u16string fieldLine =
      u"Error copying table. Record #2, field 'Amount' was copied with Null value due to error: ";
  const std::u16string recordLine = u"Error copying table. Record #3 was not imported due to error: ";
  // rfind from position 0 matches only at the very start, so this also shows that the unmatched
  // field Extra put no line before this one.
  ASSERT_EQ(log.rfind(fieldLine, 0), 0u) << rtl::WideToUtf8(log);
  const size_t recordAt = log.find(recordLine);
  ASSERT_NE(recordAt, std::u16string::npos) << rtl::WideToUtf8(log);
  EXPECT_EQ(log.substr(log.size() - 2), u"\r\n");
  EXPECT_EQ(log.find(u"Record #4"), std::u16string::npos);
  EXPECT_EQ(ColumnTexts(*destination, u"Id"), (std::vector<std::u16string>{u"1", u"2", u"3"}));
  EXPECT_EQ(ColumnTexts(*destination, u"Amount"), (std::vector<std::u16string>{u"10", u"", u"30"}));
  EXPECT_EQ(source.FieldByName(u"Id")->AsInteger(), 2);
}

// Imported values are kept, and the counter continues after the highest
// (or, counting down, the lowest); direct mode ends with the copy.
TEST_F(RecordCopyTest, ImportKeepsAutoIncValuesAndSetsTheCounter) {
  // The source holds 5, 9, 7, so the highest value is not the last one copied. Counting up, the
  // next value is 9 + 1 = 10; counting down, it is 5 - 1 = 4.
  struct Case {
    int64_t increment;
    int64_t next;
  };
  for (const Case& c : {Case{1, 10}, Case{-1, 4}}) {
    TMemoryDataSet source;
    source.FieldDefs()->Add(u"Id", rtl::ftInteger);
    source.FieldDefs()->Add(u"Name", rtl::ftString, 10);
    source.Open();
    AddRows(source, {{5, u"a"}, {9, u"b"}, {7, u"c"}});
    const std::u16string name = TableName(c.increment > 0 ? u"Up" : u"Down");
    CreateMemoryTable(name, {{u"Id", aftAutoIncInteger, 0, c.increment}, {u"Name", aftString, 10}});
    TTablePtr destination = OpenMemoryTable(name);
    CopyDataSetRecords(source, *destination, false, tbopImport, true, nullptr, log);
    EXPECT_EQ(log, u"");
    EXPECT_EQ(ColumnTexts(*destination, u"Id"), (std::vector<std::u16string>{u"5", u"9", u"7"}));
    EXPECT_FALSE(destination->Handle()->Flags().DirectSetAutoInc);
    // The NULL Id leaves the value to the counter, which shows where the import has set it.
    destination->AppendRecord({rtl::Variant(), u"new"});
    EXPECT_EQ(destination->FieldByName(u"Id")->AsLargeInt(), c.next) << "increment " << c.increment;
  }
}

TEST_F(RecordCopyTest, DirectModeEndsWhenNothingWasTrackedOrInsertRaises) {
  CreateMemoryTable(TableName(u""), {{u"Id", aftAutoIncInteger}, {u"Name", aftString, 10}});
  TTablePtr destination = OpenMemoryTable(TableName(u""));
  TMemoryDataSet empty;
  empty.FieldDefs()->Add(u"Id", rtl::ftInteger);
  empty.Open();
  // With no rows there is no highest value to set the counter from, so it stays untouched and the
  // append below gets 1.
  CopyDataSetRecords(empty, *destination, false, tbopImport, true, nullptr, log);
  EXPECT_EQ(log, u"");
  EXPECT_FALSE(destination->Handle()->Flags().DirectSetAutoInc);
  destination->AppendRecord({rtl::Variant(), u"new"});
  EXPECT_EQ(destination->FieldByName(u"Id")->AsLargeInt(), 1);

  TMemoryDataSet source;
  source.FieldDefs()->Add(u"Id", rtl::ftInteger);
  source.Open();
  AddRows(source, {{4}});
  // An exception from BeforeInsert leaves the copy instead of becoming a log line, unlike a record
  // refused for its key. The flag must be cleared on that way out as well.
  destination->BeforeInsert = [](rtl::TDataSet*) { throw rtl::Exception(u"no inserts now"); };
  EXPECT_THROW(CopyDataSetRecords(source, *destination, false, tbopImport, true, nullptr, log), rtl::Exception);
  EXPECT_FALSE(destination->Handle()->Flags().DirectSetAutoInc);
}

struct TProgressLog {
  std::vector<double> Values;
  // Counted from 0; the default -1 matches no call, so the copy runs to its end.
  int AbortAt = -1;  // the call that asks to abort
  void Attach(TADLTable& table) {
    // The handler keeps a pointer to this object, so the object must stay in place while the table
    // can raise the event. In the abort test the source outlives each log, and the next Attach
    // sets a new handler before the next copy.
    table.SetOnProgress([this](rtl::TComponent*, double progress, TADLTableOperation operation, bool& abort) {
      EXPECT_EQ(operation, tbopExport);
      Values.push_back(progress);
      // The value is already stored, so size - 1 is the index of the current call.
      abort = static_cast<int>(Values.size()) - 1 == AbortAt;
    });
  }
};

TEST_F(RecordCopyTest, ProgressCountsWholePercentsAndEndsAtHundred) {
  CreateMemoryTable(TableName(u"S"), {{u"Id", aftInteger}});
  CreateMemoryTable(TableName(u"D"), {{u"Id", aftInteger}});
  TTablePtr source = OpenMemoryTable(TableName(u"S"));
  // A hundred records make each one a whole percent.
  for (int id = 1; id <= 100; ++id) source->AppendRecord({id});
  TTablePtr destination = OpenMemoryTable(TableName(u"D"));
  TProgressLog progress;
  progress.Attach(*source);
  CopyDataSetRecords(*source, *destination, true, tbopExport, true, nullptr, log);
  EXPECT_EQ(log, u"");
  // One report of 0 comes before the first record. The report after record n counts n + 1, giving
  // 2 to 101 here, and a closing 100 follows: 102 calls in all.
  std::vector<double> expected{0};
  for (int p = 2; p <= 101; ++p) expected.push_back(p);
  expected.push_back(100);
  EXPECT_EQ(progress.Values, expected);
  EXPECT_EQ(destination->RecordCount(), 100);
}

TEST_F(RecordCopyTest, AbortFromTheProgressEventEndsTheCopy) {
  CreateMemoryTable(TableName(u"S"), {{u"Id", aftInteger}});
  TTablePtr source = OpenMemoryTable(TableName(u"S"));
  for (int id = 1; id <= 10; ++id) source->AppendRecord({id});
  struct Case {
    int abortAt;
    std::u16string log;
    int copied;
  };
  // Call 0 comes before any record, so nothing is copied and the message stands alone. Call 3
  // comes after the third record and reports (3 + 1) * 10 = 40; the message then follows a line
  // break.
  for (const Case& c : {Case{0, u"Operation aborted", 0}, Case{3, u"\r\nOperation aborted", 3}}) {
    const std::u16string name = TableName(c.abortAt == 0 ? u"D0" : u"D3");
    CreateMemoryTable(name, {{u"Id", aftInteger}});
    TTablePtr destination = OpenMemoryTable(name);
    TProgressLog progress;
    progress.AbortAt = c.abortAt;
    progress.Attach(*source);
    CopyDataSetRecords(*source, *destination, true, tbopExport, true, nullptr, log);
    EXPECT_EQ(log, c.log);
    // Records copied before the abort stay in the destination.
    EXPECT_EQ(destination->RecordCount(), c.copied);
    // An abort before the first record ends everything; a later one still
    // sees the final report.
    const std::vector<double> tail = c.abortAt == 0 ? std::vector<double>{0} : std::vector<double>{40, 100};
    // Must stop the test here, as stepping back from the end of a shorter list would leave its
    // range.
    ASSERT_GE(progress.Values.size(), tail.size());
    EXPECT_EQ(
        std::vector<double>(progress.Values.end() - static_cast<std::ptrdiff_t>(tail.size()), progress.Values.end()),
        tail);
  }
}

TEST_F(RecordCopyTest, WithoutARecordCountOnlyTheEndsAreReported) {
  TUncountedDataSet source;
  source.FieldDefs()->Add(u"Id", rtl::ftInteger);
  source.Open();
  AddRows(source, {{1}, {2}, {3}});
  CreateMemoryTable(TableName(u""), {{u"Id", aftInteger}});
  TTablePtr destination = OpenMemoryTable(TableName(u""));
  TProgressLog progress;
  progress.Attach(*destination);
  // Here the handler sits on the destination and the third argument is false; the two progress
  // tests above attach it to the source and pass true.
  CopyDataSetRecords(source, *destination, false, tbopExport, true, nullptr, log);
  EXPECT_EQ(log, u"");
  EXPECT_EQ(progress.Values, (std::vector<double>{0, 100}));
  EXPECT_EQ(destination->RecordCount(), 3);
}

}  // namespace
}  // namespace adl
