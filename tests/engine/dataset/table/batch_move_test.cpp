// Batch moves between tables of the memory database: transactions and
// their commits, the part of the source that moves, the five modes,
// Mappings, problem records and what an error undoes.
#include "engine/dataset/table/batch_move.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rtl/db/dataset/db_error.h"
#include "rtl/db/field/field.h"
#include "support/named_memory_tables.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CreateMemoryTable;
using test::OpenMemoryTable;
using test::TTablePtr;

// Remembers whether each commit flushed.
class TRecordingBatchMove : public TADLBatchMove {
public:
  TRecordingBatchMove() : TADLBatchMove(nullptr) {}
  // One entry per commit, in order, so its size is also the number of commits.
  std::vector<bool> Flushes;

protected:
  void CommitTransaction(TADLDatabase& database, bool flushFileBuffers) override {
    Flushes.push_back(flushFileBuffers);
    // The real commit still has to run, or the transaction would stay open.
    TADLBatchMove::CommitTransaction(database, flushFileBuffers);
  }
};

// Gives one string per record in the table's current order, with the fields joined by a bar: Id 1
// and Name "n" become "1|n". The dataset is left at its end.
std::vector<std::u16string> Rows(rtl::TDataSet& dataSet) {
  std::vector<std::u16string> rows;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    std::u16string row;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
      if (i > 0) row += u'|';
      row += (*dataSet.Fields())[i]->AsString();
    }
    rows.push_back(row);
  }
  return rows;
}

class BatchMoveTest : public ::testing::Test {
protected:
  // The tests share one memory database, so the running test's name goes into each table name to
  // keep them apart. Copying char by char into UTF-16 works because test names are plain ASCII.
  static std::u16string TableName(const char16_t* suffix) {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return std::u16string(test.begin(), test.end()) + suffix;
  }
  // Id (unique index ByKey) and Name.
  static TTablePtr Table(const std::u16string& name, const std::vector<std::pair<int, const char16_t*>>& rows,
                         int32_t nameSize = 10) {
    // Tests that need values too long for the destination pass a smaller nameSize.
    CreateMemoryTable(name, {{u"Id", aftInteger}, {u"Name", aftString, nameSize}}, u"Id");
    // Opening on ByKey makes that index active. Rows then come in Id order, and the modes that
    // look up existing records have a key to search by.
    TTablePtr table = OpenMemoryTable(name, u"ByKey");
    for (const auto& [id, text] : rows) table->AppendRecord({id, text});
    return table;
  }
  static std::vector<std::pair<int, const char16_t*>> Numbered(int count) {
    std::vector<std::pair<int, const char16_t*>> rows;
    for (int id = 1; id <= count; ++id) rows.emplace_back(id, u"n");
    return rows;
  }
};

TEST_F(BatchMoveTest, CommitsEveryCommitCountAndFlushesOnlyTheLastCommit) {
  // The commit count is left at its default. Three commits for 2500 records is what a count of
  // 1000 gives: 1000, 1000 and the remaining 500.
  TTablePtr source = Table(TableName(u"S"), Numbered(2500));
  TTablePtr destination = Table(TableName(u"D"), {});
  TRecordingBatchMove move;
  move.SetSource(source.get());
  move.SetDestination(destination.get());
  move.Execute();
  EXPECT_EQ(move.Flushes, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(move.MovedCount(), 2500);
  EXPECT_EQ(destination->RecordCount(), 2500);
  EXPECT_FALSE(destination->Database()->InTransaction());
}

TEST_F(BatchMoveTest, RecordCountMovesThatManyFromTheCurrentRecord) {
  TTablePtr source = Table(TableName(u"S"), Numbered(20));
  struct Case {
    int64_t recordCount;
    int first, last;
  };
  // From Id 5, a count of 10 moves 5 to 14. A count of 0 means the whole source, so the current
  // record is ignored and 1 to 20 move.
  for (const Case& c : {Case{10, 5, 14}, Case{0, 1, 20}}) {
    // Both cases run within one test and would otherwise get the same table name.
    TTablePtr destination = Table(TableName(c.recordCount > 0 ? u"D10" : u"D0"), {});
    source->First();
    // Four steps on from Id 1 is Id 5.
    source->MoveBy(4);
    TADLBatchMove move(nullptr);
    move.SetSource(source.get());
    move.SetDestination(destination.get());
    move.SetRecordCount(c.recordCount);
    std::vector<double> progress;
    move.OnProgress = [&](rtl::TComponent*, double value, TADLTableOperation operation, bool&) {
      EXPECT_EQ(operation, tbopBatchAppend);
      progress.push_back(value);
    };
    move.Execute();
    EXPECT_EQ(move.MovedCount(), c.last - c.first + 1);
    destination->First();
    EXPECT_EQ(destination->FieldByName(u"Id")->AsInteger(), c.first);
    destination->Last();
    EXPECT_EQ(destination->FieldByName(u"Id")->AsInteger(), c.last);
    EXPECT_EQ(source->FieldByName(u"Id")->AsInteger(), 5) << "the source is back where it stood";
    ASSERT_EQ(static_cast<int>(progress.size()), c.last - c.first + 1);
    // The event fires once per record with the share done so far: for 10 records it starts at 0.1
    // and ends at 1.0.
    EXPECT_DOUBLE_EQ(progress.front(), 1.0 / progress.size());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  }
}

TEST_F(BatchMoveTest, AbortFromTheProgressEventRollsBackTheOpenTransaction) {
  TTablePtr source = Table(TableName(u"S"), Numbered(5));
  TTablePtr destination = Table(TableName(u"D"), {{9, u"kept"}});
  TRecordingBatchMove move;
  move.SetSource(source.get());
  move.SetDestination(destination.get());
  move.SetCommitCount(2);
  int calls = 0;
  // Reads as abort = (++calls == 3), so it is false for the first two records and true for the
  // third.
  move.OnProgress = [&](rtl::TComponent*, double, TADLTableOperation, bool& abort) { abort = ++calls == 3; };
  // An abort asked for by the event ends Execute without an exception.
  move.Execute();
  EXPECT_EQ(calls, 3);
  // With two records per commit, Ids 1 and 2 are committed before the abort. That commit was not
  // the last one planned, so it did not flush, and Id 3 is lost with the open transaction.
  EXPECT_EQ(move.Flushes, (std::vector<bool>{false}));
  EXPECT_EQ(Rows(*destination), (std::vector<std::u16string>{u"1|n", u"2|n", u"9|kept"}));
  EXPECT_FALSE(destination->Database()->InTransaction());
}

TEST_F(BatchMoveTest, ModesAppendUpdateOrDeleteByTheDestinationKey) {
  struct Case {
    TADLBatchMode mode;
    std::vector<std::u16string> rows;
    int64_t moved, keyViol, changed;
  };
  // The source holds Ids 2 and 3, the destination 1 and 2. Append adds 3 and counts 2 as a key
  // violation. Update changes 2 and passes over 3 without counting it. Append-update does both, so
  // it moves two records, of which one is a change. Delete removes 2 and also passes over 3.
  const std::vector<Case> cases = {
      {batAppend, {u"1|old1", u"2|old2", u"3|new3"}, 1, 1, 0},
      {batUpdate, {u"1|old1", u"2|new2"}, 1, 0, 1},
      {batAppendUpdate, {u"1|old1", u"2|new2", u"3|new3"}, 2, 0, 1},
      {batDelete, {u"1|old1"}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    // The mode's number as a single digit gives each case its own pair of tables.
    const std::u16string suffix = u"M" + std::u16string(1, static_cast<char16_t>(u'0' + c.mode));
    TTablePtr source = Table(TableName((u"S" + suffix).c_str()), {{2, u"new2"}, {3, u"new3"}});
    TTablePtr destination = Table(TableName((u"D" + suffix).c_str()), {{1, u"old1"}, {2, u"old2"}});
    TADLBatchMove move(nullptr);
    move.SetSource(source.get());
    move.SetDestination(destination.get());
    move.SetMode(c.mode);
    // Otherwise the append case would stop with an error at Id 2 and never reach Id 3.
    move.SetAbortOnKeyViol(false);
    move.Execute();
    EXPECT_EQ(Rows(*destination), c.rows) << "mode " << c.mode;
    EXPECT_EQ(move.MovedCount(), c.moved) << "mode " << c.mode;
    EXPECT_EQ(move.KeyViolCount(), c.keyViol) << "mode " << c.mode;
    EXPECT_EQ(move.ChangedCount(), c.changed) << "mode " << c.mode;
  }
}

TEST_F(BatchMoveTest, MappingsPairNamedFieldsAndUnknownNamesRaiseBeforeAnythingMoves) {
  CreateMemoryTable(TableName(u"S"), {{u"X", aftInteger}, {u"Y", aftString, 10}});
  // Names, order and number of fields all differ from the source, so only the mappings can pair
  // them.
  CreateMemoryTable(TableName(u"D"), {{u"A", aftString, 10}, {u"B", aftInteger}, {u"C", aftInteger}});
  TTablePtr source = OpenMemoryTable(TableName(u"S"));
  source->AppendRecord({7, u"seven"});
  TTablePtr destination = OpenMemoryTable(TableName(u"D"));
  TADLBatchMove move(nullptr);
  move.SetSource(source.get());
  move.SetDestination(destination.get());
  // More lines than the smaller field count, one source field twice.
  move.Mappings().Add(u"B=X");
  // Each line reads destination=source. The source record (7, "seven") thus gives A the text and
  // both B and C the 7.
  move.Mappings().Add(u"A=Y");
  move.Mappings().Add(u"C=X");
  move.Execute();
  EXPECT_EQ(Rows(*destination), (std::vector<std::u16string>{u"seven|7|7"}));

  // The three good lines are still there. One unknown name is enough to refuse the whole move, and
  // the count of 1 below shows that no second record was added.
  move.Mappings().Add(u"Nope=Y");
  EXPECT_EQ(test::DatabaseErrorOf([&] { move.Execute(); }), u"Field 'Nope' not found");
  EXPECT_EQ(destination->RecordCount(), 1);
  EXPECT_FALSE(destination->Database()->InTransaction());
}

TEST_F(BatchMoveTest, CopyCreatesTheDestinationFromTheSourceOrTheMappings) {
  TTablePtr source = Table(TableName(u"S"), {{1, u"a"}, {2, u"b"}});
  struct Case {
    std::vector<std::u16string> mappings;
    std::vector<std::u16string> fields;
    std::vector<std::u16string> rows;
  };
  // With no mappings every source field is copied under its own name. With them, the lines decide
  // the fields, their names and their order; a line without an equals sign uses the same name on
  // both sides.
  const std::vector<Case> cases = {
      {{}, {u"Id", u"Name"}, {u"1|a", u"2|b"}},
      {{u"Title=Name", u"Id"}, {u"Title", u"Id"}, {u"a|1", u"b|2"}},
  };
  for (const Case& c : cases) {
    // This table does not exist yet: it has a place and a name, and batCopy makes the structure.
    TADLTable destination(nullptr);
    destination.SetInMemory(true);
    destination.SetTableName(TableName(c.mappings.empty() ? u"Whole" : u"Mapped"));
    TADLBatchMove move(nullptr);
    move.SetSource(source.get());
    move.SetDestination(&destination);
    move.SetMode(batCopy);
    for (const std::u16string& line : c.mappings) move.Mappings().Add(line);
    move.Execute();
    // The copy leaves its destination closed, so it must be opened before the fields and rows can
    // be read.
    EXPECT_FALSE(destination.Active());
    destination.Open();
    std::vector<std::u16string> fields;
    for (int i = 0; i < destination.FieldCount(); ++i) fields.push_back((*destination.Fields())[i]->FieldName());
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(Rows(destination), c.rows);
    // The source's index on Id comes along, also when the fields are renamed and reordered, as Id
    // is among the mapped fields.
    EXPECT_EQ(destination.IndexDefs().Count(), 1);
    destination.Close();
    test::FreeMemoryDatabaseComponents();
  }
}

TEST_F(BatchMoveTest, RefusedProblemAndChangedRecordsAreCollectedInTablesOfTheirOwn) {
  TTablePtr source = Table(TableName(u"S"), {{1, u"ab"}, {2, u"toolong"}, {3, u"cd"}});
  // Name holds 3 characters here. Ids 1 and 3 are already taken and "toolong" does not fit, so
  // none of the three source records can be added.
  TTablePtr destination = Table(TableName(u"D"), {{1, u"x"}, {3, u"y"}}, 3);
  TADLBatchMove move(nullptr);
  move.SetSource(source.get());
  move.SetDestination(destination.get());
  move.SetAbortOnKeyViol(false);
  move.SetAbortOnProblem(false);
  move.SetKeyViolTableName(TableName(u"KV"));
  move.SetProblemTableName(TableName(u"PR"));
  move.Execute();
  EXPECT_EQ(Rows(*OpenMemoryTable(TableName(u"KV"))), (std::vector<std::u16string>{u"1|ab", u"3|cd"}));
  // The problem table keeps the source value at full length, not cut to the destination's size.
  EXPECT_EQ(Rows(*OpenMemoryTable(TableName(u"PR"))), (std::vector<std::u16string>{u"2|toolong"}));

  // The same object runs again with a new mode; source and destination stay set.
  move.SetMode(batDelete);
  move.SetChangedTableName(TableName(u"CH"));
  move.SetKeyViolTableName(u"");
  move.SetProblemTableName(u"");
  move.Execute();
  EXPECT_EQ(move.MovedCount(), 2);
  // These are the destination's records as they were before the delete, hence "x" and "y" and not
  // the source's "ab" and "cd". Id 2 has no match and is not counted.
  EXPECT_EQ(Rows(*OpenMemoryTable(TableName(u"CH"))), (std::vector<std::u16string>{u"1|x", u"3|y"}));
  EXPECT_EQ(destination->RecordCount(), 0);
}

TEST_F(BatchMoveTest, ValuesThatDoNotArriveWholeMakeProblemRecords) {
  TTablePtr source = Table(TableName(u"S"), {{1, u"ab"}, {2, u"abcdef"}, {3, u"cd"}});
  TTablePtr destination = Table(TableName(u"D"), {}, 3);
  TADLBatchMove move(nullptr);
  move.SetSource(source.get());
  move.SetDestination(destination.get());
  // Stopping at a problem is the default. Id 1 had been added before Id 2 failed, but in the same
  // transaction, so it is rolled back too.
  EXPECT_EQ(test::DatabaseErrorOf([&] { move.Execute(); }),
            u"Batch move aborted due to problem with fields trimming in destination table");
  EXPECT_EQ(destination->RecordCount(), 0);

  // Now the record that does not fit is left out as a whole, not stored with its text cut to
  // "abc", and the move goes on to Id 3.
  move.SetAbortOnProblem(false);
  move.Execute();
  EXPECT_EQ(Rows(*destination), (std::vector<std::u16string>{u"1|ab", u"3|cd"}));
  EXPECT_EQ(move.ProblemCount(), 1);
}

TEST_F(BatchMoveTest, AnErrorRollsBackOnlyTheOpenTransaction) {
  TTablePtr source = Table(TableName(u"S"), Numbered(5));
  TTablePtr destination = Table(TableName(u"D"), {{4, u"taken"}});
  TADLBatchMove move(nullptr);
  move.SetSource(source.get());
  move.SetDestination(destination.get());
  // Ids 1 and 2 are committed together. Id 3 is added in the next transaction, then Id 4 meets the
  // existing key and raises, which takes back 3 but not 1 and 2.
  move.SetCommitCount(2);
  EXPECT_THROW(move.Execute(), rtl::EDatabaseError);
  EXPECT_EQ(Rows(*destination), (std::vector<std::u16string>{u"1|n", u"2|n", u"4|taken"}));
  EXPECT_FALSE(destination->Database()->InTransaction());
}

TEST_F(BatchMoveTest, InvalidSettingsAreRefused) {
  TTablePtr table = Table(TableName(u"T"), {});
  // Made without a key field, so the table has no index to make active.
  CreateMemoryTable(TableName(u"U"), {{u"Id", aftInteger}});
  TTablePtr unindexed = OpenMemoryTable(TableName(u"U"));
  struct Case {
    TADLDataSet* source;
    TADLTable* destination;
    TADLBatchMode mode;
    int64_t commitCount;
    const char16_t* message;
  };
  // In turn: no source, source and destination the same table, a commit count of zero, and an
  // update into a table without an active index. The third case uses two different tables, so that
  // only the count is wrong.
  const std::vector<Case> cases = {
      {nullptr, table.get(), batAppend, 1000, u"Invalid batch move parameters"},
      {table.get(), table.get(), batAppend, 1000, u"Invalid batch move parameters"},
      {unindexed.get(), table.get(), batAppend, 0, u"Invalid batch move commit count"},
      {table.get(), unindexed.get(), batUpdate, 1000,
       u"Invalid batch move - destination table should have active index for this mode"},
  };
  for (const Case& c : cases) {
    TADLBatchMove move(nullptr);
    move.SetSource(c.source);
    move.SetDestination(c.destination);
    move.SetMode(c.mode);
    move.SetCommitCount(c.commitCount);
    // The setters accept all of these values; the checks run in Execute.
    EXPECT_EQ(test::DatabaseErrorOf([&] { move.Execute(); }), c.message);
  }

  // A source that goes is forgotten.
  TADLBatchMove move(nullptr);
  move.SetSource(unindexed.get());
  move.SetDestination(table.get());
  // Destroying the table must clear the move's pointer to it. Execute then reports a missing
  // source where it would otherwise use a freed object.
  unindexed.reset();
  EXPECT_EQ(move.Source(), nullptr);
  EXPECT_EQ(test::DatabaseErrorOf([&] { move.Execute(); }), u"Invalid batch move parameters");
}

}  // namespace
}  // namespace adl
