// A change of a disk table's row that fails after the row's lock was taken
// (a file write refused, a duplicate key, a NOT NULL column emptied) gives
// the lock back: the same row changed again without the fault succeeds,
// and another session can lock it. A dataset's failed Post keeps the row
// in edit, and its lock, until Cancel or a Post that succeeds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/dataset/database/database.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/table/table.h"
#include "engine/storage/file/file_faults.h"
#include "rtl/base/scope_guard.h"
#include "support/engine_sql_database.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

const std::string Grown = std::string(12000, 'g');

class FailedChangeLockTest : public ::testing::Test {
protected:
  FailedChangeLockTest() : FDatabase(true, FDir, "LOCKS") {
    FDatabase.Execute("CREATE TABLE e (k VARCHAR(10) NOT NULL, s VARCHAR(10) NOT NULL, m MEMO, PRIMARY KEY (k))");
    FDatabase.Execute("CREATE UNIQUE INDEX es ON e (s)");
    FDatabase.Execute("INSERT INTO e VALUES ('a', 'one', 'memo a')");
    FDatabase.Execute("INSERT INTO e VALUES ('b', 'two', 'memo b')");
    FOtherSession->SetSessionName("Other");
    FOther.SetSessionName("Other");
    FOther.SetDatabaseName("OTHER");
    FOther.SetDatabaseFileName(FDir.File("LOCKS.adb"));
    FOther.Open();
  }
  ~FailedChangeLockTest() override { FOther.Close(); }

  // Runs `change` with the failWrite-th file write refused (none for 0).
  static void WithFaults(int32_t failWrite, const std::function<void()>& change) {
    TADLFileFaults faults{.FailWrite = failWrite};
    if (failWrite != 0) DatabaseFileFaults = &faults;
    rtl::Finally(change, [] { DatabaseFileFaults = nullptr; });
  }

  // A table of e on the main database (or the other session's), on the
  // changed row: 'a', or 'c' once its key changed.
  std::unique_ptr<TADLTable> TableOnTheRow(bool other) const {
    auto table = std::make_unique<TADLTable>(nullptr);
    if (other) {
      table->SetSessionName("Other");
      table->SetDatabaseName("OTHER");
    } else {
      FDatabase.Place(*table);
    }
    table->SetTableName(u"e");
    table->Open();
    table->First();
    while (!table->Eof() && table->FieldByName(u"k")->AsString() == u"b") table->Next();
    EXPECT_FALSE(table->Eof());
    return table;
  }

  // Whether the other session can lock the changed row for an edit.
  bool OtherSessionLocksTheRow() const {
    std::unique_ptr<TADLTable> table = TableOnTheRow(true);
    try {
      table->Edit();
    } catch (const rtl::Exception&) {
      return false;
    }
    table->Cancel();
    return true;
  }

  void PutRowABack() const {
    FDatabase.Execute("UPDATE e SET k = 'a', s = 'one', m = 'memo a' WHERE k IN ('a', 'c')");
  }

  TempDir FDir;
  TEngineSQLDatabase FDatabase;
  std::unique_ptr<TADLSession> FOtherSession = std::make_unique<TADLSession>(nullptr);
  TADLDatabase FOther{nullptr};
};

// A failure kind: how the change of row 'a' fails, and the value it sets.
struct TFailure {
  const char* Name;
  int32_t FailWrite;
  const char* Column;
  std::string Failing;  // SQL literal
  std::string Clean;
};

const TFailure Failures[] = {
    {"first file write refused, memo grown past a page", 1, "m", "'" + Grown + "'", "'" + Grown + "'"},
    {"second file write refused, memo grown past a page", 2, "m", "'" + Grown + "'", "'" + Grown + "'"},
    {"duplicate key of a unique index", 0, "s", "'two'", "'ten'"},
    {"duplicate primary key", 0, "k", "'b'", "'c'"},
    {"NOT NULL column emptied", 0, "s", "NULL", "'ten'"},
};

TEST_F(FailedChangeLockTest, AFailedUpdateGivesTheRowLockBack) {
  for (const TFailure& failure : Failures) {
    SCOPED_TRACE(failure.Name);
    const auto update = [&](const std::string& value) {
      FDatabase.Execute(std::string("UPDATE e SET ") + failure.Column + " = " + value + " WHERE k = 'a'");
    };
    WithFaults(failure.FailWrite, [&] { EXPECT_ANY_THROW(update(failure.Failing)); });
    EXPECT_TRUE(OtherSessionLocksTheRow());
    update(failure.Clean);
    EXPECT_TRUE(OtherSessionLocksTheRow());
    PutRowABack();
  }
}

TEST_F(FailedChangeLockTest, AFailedDeleteGivesTheRowLockBack) {
  for (const int32_t failWrite : {1, 2}) {
    SCOPED_TRACE(failWrite);
    WithFaults(failWrite, [&] { EXPECT_ANY_THROW(FDatabase.Execute("DELETE FROM e WHERE k = 'a'")); });
    EXPECT_TRUE(OtherSessionLocksTheRow());
  }
  FDatabase.Execute("DELETE FROM e WHERE k = 'a'");
  EXPECT_EQ(FDatabase.Rows("SELECT k FROM e").size(), 1u);
}

// A failed Post stays in edit holding the row; Cancel gives it back, and a
// Post again without the fault succeeds and gives it back too.
TEST_F(FailedChangeLockTest, AFailedPostKeepsTheRowUntilCancelOrAPostThatSucceeds) {
  for (const TFailure& failure : Failures) {
    for (const bool retry : {false, true}) {
      SCOPED_TRACE(std::string(failure.Name) + (retry ? ", posted again" : ", cancelled"));
      std::unique_ptr<TADLTable> table = TableOnTheRow(false);
      const auto set = [&](const std::string& literal) {
        rtl::TField* field = table->FieldByName(rtl::Utf8ToWide(failure.Column));
        if (literal == "NULL")
          field->Clear();
        else
          field->SetAsString(rtl::Utf8ToWide(literal.substr(1, literal.size() - 2)));
      };
      table->Edit();
      set(failure.Failing);
      WithFaults(failure.FailWrite, [&] { EXPECT_ANY_THROW(table->Post()); });
      EXPECT_EQ(table->State(), rtl::dsEdit);
      if (!retry) {
        EXPECT_FALSE(OtherSessionLocksTheRow());  // waits out the lock's timeout
      }
      if (retry) {
        set(failure.Clean);
        table->Post();
      } else {
        table->Cancel();
      }
      EXPECT_TRUE(OtherSessionLocksTheRow());
      table->Close();
      PutRowABack();
    }
  }
}

}  // namespace
}  // namespace adl::test
