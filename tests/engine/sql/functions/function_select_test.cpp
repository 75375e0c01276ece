// Stored functions in SELECTs run through a query component on a memory
// database with a catalogue: a function per row gives what the expression
// it wraps gives, on random rows; a quoted text equal to a function's name
// compares as text; and calls from several threads stay whole while another
// thread alters, renames, drops and re-creates the function, in a memory
// database and in a disk database that a second process changes too.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/dataset/query/query.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "engine/storage/catalog/stored_function_file.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/function_session.h"
#include "support/helper_process.h"
#include "support/operator_result_rows.h"
#include "support/raised_error.h"
#include "support/soak.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

class FunctionSelectTest : public ::testing::Test, protected test::TFunctionSession {
protected:
  FunctionSelectTest() : TFunctionSession("FUNCSEL") {}
  ~FunctionSelectTest() override { test::FreeMemoryDatabaseComponents(); }

  std::vector<std::string> Rows(std::u16string_view sql, bool sorted) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SetDatabaseName("FUNCSEL");
    query.SQL().SetText(sql);
    query.Open();
    return test::ResultRows(query, sorted);
  }
};

TEST_F(FunctionSelectTest, ACallPerRowEqualsTheExpressionItWraps) {
  RunSQL(u"CREATE TABLE t (a INTEGER, b INTEGER, s VARCHAR(10))");
  RunSQL(u"CREATE FUNCTION f(a, b: INTEGER): INTEGER; BEGIN RESULT := a * 3 - b; END;");
  RunSQL(u"CREATE FUNCTION label(s: VARCHAR(10)): VARCHAR(12); BEGIN RESULT := '<' + s + '>'; END;");
  std::mt19937 random(61);
  std::uniform_int_distribution<int> number(-1000, 1000);
  const int rows = test::SoakSize(200, 5000);
  for (int i = 0; i < rows; ++i) {
    const std::u16string a = i % 17 == 0 ? u"NULL" : rtl::Utf8ToWide(std::to_string(number(random)));
    const std::u16string b = rtl::Utf8ToWide(std::to_string(number(random)));
    RunSQL(u"INSERT INTO t (a, b, s) VALUES (" + a + u", " + b + u", '" + (i % 2 ? u"f" : u"x") + u"')");
  }
  std::vector<std::string> called = Rows(u"SELECT f(a, b), label(s) FROM t", true);
  std::vector<std::string> inline_ = Rows(u"SELECT a * 3 - b, '<' + s + '>' FROM t", true);
  ASSERT_EQ(called.size(), static_cast<std::size_t>(rows));
  EXPECT_EQ(called, inline_);
  EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM t WHERE f(a, b) > 0", false),
            Rows(u"SELECT COUNT(*) FROM t WHERE a * 3 - b > 0", false));
  // The text 'f' is a literal, not a call of f.
  EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM t WHERE s = 'f'", false), std::vector<std::string>{std::to_string(rows / 2)});
  RunSQL(u"DROP TABLE t");
}

// A name is a call when the catalogue holds a function of that name (in
// any case, bracketed or back-quoted too, with or without parentheses),
// else a column; a qualified or quoted name never calls. Each statement's
// rows, or its error code, before the function exists, while it does, and
// after it is dropped.
TEST_F(FunctionSelectTest, NamesReadAsCallsOrColumns) {
  RunSQL(u"CREATE TABLE t (f INTEGER, g VARCHAR(10))");
  RunSQL(u"INSERT INTO t (f, g) VALUES (1, 'one')");
  RunSQL(u"INSERT INTO t (F, G) VALUES (2, 'two')");
  auto outcome = [&](std::u16string_view sql) {
    try {
      std::string joined;
      for (const std::string& row : Rows(sql, true)) joined += (joined.empty() ? "" : ";") + row;
      return joined;
    } catch (const EADLException& e) {
      return "error " + std::to_string(e.NativeError());
    }
  };
  struct TCase {
    std::u16string_view SQL;
    const char* AsColumn;
    const char* AsCall;
  };
  const TCase cases[] = {
      {u"SELECT f FROM t", "1;2", "42;42"},
      {u"SELECT F FROM t", "1;2", "42;42"},
      {u"SELECT [f] FROM t", "1;2", "42;42"},
      {u"SELECT `F` FROM t", "1;2", "42;42"},
      {u"SELECT f() + f FROM t", "error 12525", "84;84"},
      {u"SELECT 'f' FROM t", "f;f", "f;f"},
      {u"SELECT t.f FROM t", "1;2", "1;2"},
      {u"SELECT g FROM t WHERE F = 2", "two", ""},
      {u"SELECT g FROM t WHERE t.F = 2 ORDER BY G", "two", "two"},
  };
  auto check = [&](bool calls) {
    for (const TCase& c : cases)
      EXPECT_EQ(outcome(c.SQL), calls ? c.AsCall : c.AsColumn) << rtl::WideToUtf8(c.SQL) << (calls ? " (call)" : "");
  };
  check(false);
  RunSQL(u"CREATE FUNCTION f(): INTEGER; BEGIN RESULT := 42; END;");
  check(true);
  Catalog().CheckInvariants();
  RunSQL(u"DROP FUNCTION F");
  check(false);
  Catalog().CheckInvariants();
  RunSQL(u"DROP TABLE t");
}

// Connects a session to the database a stress runs in.
using TConnect = std::function<void(TADLLocalSession&)>;

// Eight threads call f in re-run statements (looked up at every call)
// while another alters, renames, drops and re-creates it, and, when given,
// a second process replaces its script and reloads the catalogue: each call
// gives the old or the new body's result, or finds no function. The
// function f(a) = a + 1 exists when it starts.
void CallWhileTheFunctionChanges(test::TFunctionSession& runner, const TConnect& connect,
                                 test::THelperProcess* other) {
  const int calls = test::SoakSize(150, 5000);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t) {
    callers.emplace_back([&] {
      TADLLocalSession session;
      connect(session);
      TADLLocalSQLProcessor processor(nullptr, false);
      session.SetDatabaseParams(processor.DefaultDatabaseParams());
      processor.SQLParams().AddCreated()->SetName(u"p");
      processor.SQLParams().GetValue(0)->SetAsInteger(10);
      processor.PrepareStatement(u"@r := f(:p)");
      processor.ExecuteQuery();  // parsed while f surely exists
      ++ready;
      for (int i = 0; i < calls; ++i) {
        const bool parses = processor.NeverOpened();
        try {
          processor.ExecuteQuery();
          const int32_t value = session.SessionVariables()->GetParamByName(u"@r")->AsInteger();
          if (value != 11 && value != 20) ++failures;
        } catch (const EADLException& e) {
          // Renamed or dropped at that moment. A failed run parses again
          // next time, and f may then be no function at all.
          if (e.NativeError() != 12472 && !parses) ++failures;
        }
      }
    });
  }
  TADLLocalSession writer;
  connect(writer);
  std::thread changer([&] {
    while (ready < 8) std::this_thread::yield();
    int step = 0;
    while (!stop) {
      try {
        switch (step++ % 4) {
          case 0:
            runner.RunSQL(u"ALTER FUNCTION f 'CREATE FUNCTION f(a: INTEGER): INTEGER; BEGIN RESULT := a * 2; END;'",
                          &writer);
            break;
          case 1:
            runner.RunSQL(u"ALTER FUNCTION f RENAME TO g", &writer);
            runner.RunSQL(u"ALTER FUNCTION g RENAME TO f", &writer);
            break;
          case 2:
            runner.RunSQL(u"DROP FUNCTION f", &writer);
            runner.RunSQL(u"CREATE FUNCTION f(a: INTEGER): INTEGER; BEGIN RESULT := a + 1; END;", &writer);
            break;
          default:
            writer.GetStoredFunctionByName(u"f");
            writer.FindStoredFunction(u"f");  // a disk database reloads here
        }
      } catch (const EADLException&) {
        ++failures;
      }
    }
  });
  while (ready < 8) std::this_thread::yield();
  if (other != nullptr) other->Send("go");
  for (std::thread& caller : callers) caller.join();
  if (other != nullptr) {
    // "done <unexpected outcomes> <rounds>".
    const std::string answer = other->Ask("stop");
    EXPECT_EQ(answer.rfind("done 0 ", 0), 0u) << answer;
  }
  stop = true;
  changer.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(FunctionSelectTest, CallsStayWholeWhileTheFunctionChanges) {
  RunSQL(u"CREATE FUNCTION f(a: INTEGER): INTEGER; BEGIN RESULT := a + 1; END;");
  CallWhileTheFunctionChanges(*this, [](TADLLocalSession& session) {
    session.SetInMemory(true);
    session.SetDatabaseName("FUNCSEL");
    session.SetConnected(true);
  }, nullptr);
  Catalog().CheckInvariants();
}

// The same in a disk database, while a second process changes f's script
// and reloads the catalogue; this process reloads it after each change the
// other made.
TEST_F(FunctionSelectTest, CallsStayWholeWhileAnotherProcessChangesTheFunction) {
  TempDir dir;
  const std::u16string file = dir.File("stress.adb");
  TADLLocalSession session;
  CreateDatabaseFile(session, file);
  RunSQL(u"CREATE FUNCTION f(a: INTEGER): INTEGER; BEGIN RESULT := a + 1; END;", &session);
  test::THelperProcess other(ADL_SQL_HELPER, {rtl::WideToUtf8(file), "functions"});
  ASSERT_EQ(other.Receive(), "ready");
  CallWhileTheFunctionChanges(*this, [&](TADLLocalSession& caller) {
    caller.SetDatabaseFileNameUnicode(file);
    caller.SetConnected(true);
  }, &other);
  EXPECT_EQ(other.Finish(), 0);
  auto& manager = dynamic_cast<TADLDiskStoredFunctionManager&>(*session.DatabaseData()->StoredFunctionsManager());
  static_cast<TADLSQLStoredFunctionCatalog&>(manager.Catalog()).CheckInvariants();
}

}  // namespace
}  // namespace adl
