// INSERT, UPDATE and DELETE through a query on the built-in memory
// database: statements against their table's contents and rows affected,
// the parse and run refusals, regional date-time text, and literals that
// try to end their quoting early.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/system/format_settings.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format_settings.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;
using test::RaisedBy;

// A statement and the error code it raises (0: none).
struct TStatementCode {
  const char16_t* Sql;
  int32_t Code;
};

// Runs sql on query; the rows it affected.
int32_t RunOn(TADLQuery& query, std::u16string_view sql) {
  query.Close();
  query.SQL().SetText(sql);
  query.ExecSQL();
  return query.RowsAffected();
}

// The rows select gives on query, each as "v1|v2|...".
std::vector<std::string> RowsOn(TADLQuery& query, std::u16string_view select) {
  query.Close();
  query.SQL().SetText(select);
  query.Open();
  return test::ResultRows(query, false);
}

// A new disk database "DMLDISK" in session "DMLSESSION", open.
struct TDiskDatabase {
  TDiskDatabase() {
    Session.SetSessionName("DMLSESSION");
    Disk.SetSessionName("DMLSESSION");
    Disk.SetDatabaseName("DMLDISK");
    Disk.SetDatabaseFileName(Dir.File("dml.adb"));
    Disk.CreateDatabase();
    Disk.Open();
  }
  TempDir Dir;
  TADLSession Session{nullptr};
  TADLDatabase Disk{nullptr};
};

class DMLStatementsTest : public ::testing::Test {
protected:
  ~DMLStatementsTest() override {
    Query.reset();
    for (const char16_t* table : {u"t", u"d", u"h", u"r", u"src", u"ai", u"Forms", u"NOTIZ"}) DropIfExists(table);
    test::FreeMemoryDatabaseComponents();
  }
  // Runs the statement; the rows it affected.
  int32_t Run(std::u16string_view sql) { return RunOn(*Query, sql); }
  void DropIfExists(const char16_t* name) {
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetTableName(name);
    if (table.Exists()) table.DeleteTable(false);
  }
  // The table's rows in its physical order, each as "v1|v2|...", NULL for
  // a null value.
  static std::vector<std::string> Rows(std::u16string_view name) {
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetTableName(name);
    table.Open();
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      std::string row;
      for (int i = 0; i < table.FieldCount(); ++i) {
        rtl::TField* field = (*table.Fields())[i];
        if (i > 0) row += '|';
        row += field->IsNull() ? std::string("NULL") : rtl::WideToUtf8(field->AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Rows k 1..3, s 'a'..'c', n 10..30, with an index on k.
  void CreateKeyedTable() {
    Run(u"CREATE TABLE t (k Integer, s VarChar(20), n Integer)");
    Run(u"CREATE INDEX ik ON t (k)");
    Run(u"INSERT INTO t VALUES (1, 'a', 10)");
    Run(u"INSERT INTO t VALUES (2, 'b', 20)");
    Run(u"INSERT INTO t VALUES (3, 'c', 30)");
  }
  std::unique_ptr<TADLQuery> Query = [] {
    auto query = std::make_unique<TADLQuery>(nullptr);
    query->SetInMemory(true);
    return query;
  }();
};

std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(DMLStatementsTest, InsertFillsColumnsByPositionByNameAndByDefault) {
  struct TCase {
    const char16_t* Sql;
    const char* Row;
  };
  for (const TCase& c : {TCase{u"INSERT INTO t VALUES (1, 'x')", "1|x|7"},
                         {u"INSERT INTO t (c, a) VALUES (3, 2)", "2|NULL|3"},
                         {u"INSERT INTO t", "NULL|NULL|7"},
                         {u"INSERT INTO t (b) VALUES (NULL)", "NULL|NULL|7"},
                         {u"INSERT INTO MEMORY t (a, b, c) VALUES (1 + 2, 'a' + 'b', NULL)", "3|ab|NULL"},
                         {u"INSERT INTO [t] ([B], a) VALUES ('y', -4)", "-4|y|7"}}) {
    Run(u"CREATE TABLE t (a Integer, b VarChar(20), c Integer DEFAULT 7)");
    EXPECT_EQ(Run(c.Sql), 1) << rtl::WideToUtf8(c.Sql);
    EXPECT_EQ(Rows(u"t"), std::vector<std::string>{c.Row}) << rtl::WideToUtf8(c.Sql);
    Run(u"DROP TABLE t");
  }
}

// The program's statements as it writes them: one line per SQL item, quoted
// literals, dates in the German form.
TEST_F(DMLStatementsTest, TheProgramsStatementsLineByLine) {
  Run(u"CREATE TABLE Forms ([FM_Name] VarChar(50), [FM_Max] Boolean, [FM_Left] Integer, [FM_Top] Integer, "
      u"[FM_Width] Integer, [FM_Height] Integer, [FM_RefreshAfterSave] Boolean)");
  Run(u"CREATE TABLE NOTIZ ([NT_KEY] Char(25), [NT_Memo] Memo, [NT_Name] VarChar(80), [NT_Created] DateTime, "
      u"[NT_LastEdited] DateTime)");
  SetEngineFormatSettings(rtl::FormatSettings::German());
  struct TCase {
    std::vector<std::u16string> Lines;
    int32_t Rows;
  };
  const TCase cases[] = {
      {{u"INSERT INTO Forms ", u"(FM_Name, FM_Max, FM_Left, FM_Top, FM_Width, FM_Height, FM_RefreshAfterSave) ",
        u"VALUES ('fKeyword', ", u"True, ", u"10, 20, 800, 600, ", u"False)"},
       1},
      {{u"UPDATE Forms ", u"SET ", u"FM_Max = False, ", u"FM_Left = 5, ", u"FM_RefreshAfterSave = True ",
        u"WHERE FM_Name = 'fKeyword'"},
       1},
      {{u"INSERT INTO NOTIZ", u"(NT_KEY, NT_Memo, NT_Name, NT_Created, NT_LastEdited) ", u"VALUES (",
        u"'NT20261215235000000001', ", u"'Zeile 1\r\nZeile ''2''', ", u"'', ", u"'15.12.2026 23:50:00', ",
        u"'15.12.2026 23:51:00')"},
       1},
      {{u"UPDATE NOTIZ ", u"SET NT_Memo = 'neu', ", u"NT_LastEdited = '16.12.2026 08:00:00' ",
        u"WHERE NT_KEY = 'NT20261215235000000001'"},
       1},
      {{u"DELETE FROM Forms ", u"WHERE FM_Name = 'fKeyword'"}, 1},
  };
  for (const TCase& c : cases) {
    TADLWideStringList lines;
    for (const std::u16string& line : c.Lines) lines.Add(line);
    Query->Close();
    Query->SetSQL(lines);
    Query->ExecSQL();
    EXPECT_EQ(Query->RowsAffected(), c.Rows) << rtl::WideToUtf8(lines.Text());
  }
  SetEngineFormatSettings(rtl::FormatSettings::English());
  EXPECT_EQ(Rows(u"Forms"), std::vector<std::string>{});
  TADLTable notes(nullptr);
  notes.SetInMemory(true);
  notes.SetTableName(u"NOTIZ");
  notes.Open();
  EXPECT_EQ(notes.FieldByName(u"NT_Memo")->AsString(), u"neu");
  EXPECT_DOUBLE_EQ(notes.FieldByName(u"NT_Created")->AsDateTime(), 46371.0 + (23 * 60 + 50) / 1440.0);
  EXPECT_DOUBLE_EQ(notes.FieldByName(u"NT_LastEdited")->AsDateTime(), 46372.0 + 8 / 24.0);
}

TEST_F(DMLStatementsTest, InsertRefusals) {
  Run(u"CREATE TABLE t (a Integer NOT NULL, b VarChar(20), PRIMARY KEY (a))");
  Run(u"INSERT INTO t VALUES (1, 'kept')");
  for (const TStatementCode& c : {// A list of another length than the values is refused, never
                                  // matched by position.
                                  TStatementCode{u"INSERT INTO t (a, b) VALUES (2)", 30215},
                                  {u"INSERT INTO t (a) VALUES (2, 'x')", 30215},
                                  {u"INSERT INTO t VALUES (2, 'x', 3)", 30215},
                                  {u"INSERT INTO missing VALUES (1)", 12434},
                                  {u"INSERT t VALUES (1)", 30206},
                                  {u"INSERT", 30205},
                                  {u"INSERT INTO t (1) VALUES (1)", 2156},
                                  {u"INSERT INTO t (a)", 30213},
                                  {u"INSERT INTO t (a b) VALUES (1)", 30212},
                                  {u"INSERT INTO t VALUES 1", 30214},
                                  {u"INSERT INTO t VALUES (1 2)", 30212},
                                  {u"INSERT INTO t VALUES (1, )", 30357},
                                  {u"INSERT INTO t VALUES (1) x", 30246}})
    EXPECT_EQ(CodeOf([&] { Run(c.Sql); }), c.Code) << rtl::WideToUtf8(c.Sql);
  EXPECT_NE(RaisedBy([&] { Run(u"INSERT INTO t (1) VALUES (1)"); }).Message().find(u"Native error: 02156"),
            std::u16string::npos);
  // A key violation cancels the pending record: the next insert works.
  EXPECT_ANY_THROW(Run(u"INSERT INTO t VALUES (1, 'again')"));
  EXPECT_EQ(Run(u"INSERT INTO t VALUES (2, 'new')"), 1);
  EXPECT_EQ(Rows(u"t"), (std::vector<std::string>{"1|kept", "2|new"}));
}

TEST_F(DMLStatementsTest, InsertFromSelect) {
  Run(u"CREATE TABLE t (a Integer, b VarChar(20), c Integer)");
  Run(u"CREATE TABLE src (x Integer, y VarChar(5))");
  Run(u"INSERT INTO src VALUES (1, 'p')");
  Run(u"INSERT INTO src VALUES (2, 'q')");
  EXPECT_EQ(Run(u"INSERT INTO t SELECT x, y FROM src"), 2);
  // The listed columns take the result's columns in order.
  EXPECT_EQ(Run(u"INSERT INTO t (c, b) SELECT x, y FROM src WHERE x = 2"), 1);
  EXPECT_EQ(Sorted(Rows(u"t")), (std::vector<std::string>{"1|p|NULL", "2|q|NULL", "NULL|q|2"}));
  // A value the column cannot take fails the copy, which says why.
  const EADLException e = RaisedBy([&] { Run(u"INSERT INTO t (a) SELECT y FROM src"); });
  EXPECT_EQ(e.NativeError(), 11350);
  EXPECT_NE(e.Message().find(u"INSERT from SELECT failed, table name = t"), std::u16string::npos);
}

// LASTAUTOINC names the table the way the statement does: the command's
// database and session reach the node, for a memory table and for a disk
// table of a database component in a session of its own.
TEST_F(DMLStatementsTest, LastAutoincAfterInsert) {
  TDiskDatabase db;
  TADLDatabase& disk = db.Disk;
  for (bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "disk" : "memory");
    TADLQuery query(nullptr);
    if (onDisk) {
      query.SetSessionName("DMLSESSION");
      query.SetDatabaseName("DMLDISK");
    } else {
      query.SetInMemory(true);
    }
    const auto run = [&](std::u16string_view sql) { return RunOn(query, sql); };
    run(u"CREATE TABLE ai (id AutoInc, v Integer)");
    run(u"INSERT INTO ai (v) VALUES (5)");
    query.Close();
    query.SQL().SetText(u"INSERT INTO ai (v) VALUES (6); SELECT LASTAUTOINC(ai, id) AS n FROM ai WHERE v = 5");
    query.Open();
    EXPECT_EQ(test::ResultRows(query, false), std::vector<std::string>{"2"});
    run(u"DROP TABLE ai");
  }
  disk.Close();
}

// Updates of a disk table's memo and BLOB values that keep them (the same
// bytes assigned again), change them, make them NULL or empty: rolled back
// the rows are as before, committed as the update left them.
TEST_F(DMLStatementsTest, MemoAndBLOBUpdatesRollBackAndCommitWhole) {
  TDiskDatabase db;
  TADLDatabase& disk = db.Disk;
  TADLQuery query(nullptr);
  query.SetSessionName("DMLSESSION");
  query.SetDatabaseName("DMLDISK");
  const auto run = [&](std::u16string_view sql) { return RunOn(query, sql); };
  const auto rows = [&] { return RowsOn(query, u"SELECT k, m, b FROM mb ORDER BY k"); };
  run(u"CREATE TABLE mb (k Integer, m Memo, b Blob)");
  run(u"INSERT INTO mb VALUES (1, 'memo one', 'blob one')");
  run(u"INSERT INTO mb VALUES (2, 'memo two', 'blob two')");
  run(u"INSERT INTO mb VALUES (3, 'memo three', NULL)");
  struct TCase {
    const char16_t* Sql;
    std::vector<std::string> Rows;
  };
  const TCase cases[] = {
      {u"UPDATE mb SET k = k, m = m, b = b", {"1|memo one|blob one", "2|memo two|blob two", "3|memo three|NULL"}},
      {u"UPDATE mb SET m = 'memo one', b = 'blob one' WHERE k = 1",
       {"1|memo one|blob one", "2|memo two|blob two", "3|memo three|NULL"}},
      {u"UPDATE mb SET m = 'memo 2', b = 'blob one' WHERE k = 2",
       {"1|memo one|blob one", "2|memo 2|blob one", "3|memo three|NULL"}},
      {u"UPDATE mb SET m = NULL, b = b WHERE k = 1", {"1|NULL|blob one", "2|memo 2|blob one", "3|memo three|NULL"}},
      // An empty memo or BLOB reads back NULL.
      {u"UPDATE mb SET m = '', b = '' WHERE k > 1", {"1|NULL|blob one", "2|NULL|NULL", "3|NULL|NULL"}},
      {u"UPDATE mb SET m = 'memo', b = 'blob'", {"1|memo|blob", "2|memo|blob", "3|memo|blob"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    const std::vector<std::string> before = rows();
    for (const bool commit : {false, true}) {
      disk.StartTransaction();
      run(c.Sql);
      EXPECT_EQ(rows(), c.Rows);
      if (commit)
        disk.Commit(false);
      else
        disk.Rollback();
      EXPECT_EQ(rows(), commit ? c.Rows : before);
    }
  }
  query.Close();
  disk.Close();
}

// Inserts into a disk table whose memos and BLOBs take from nothing to
// several pages, with an index on a text column: freed pages are taken
// again, and every row reads back as it was written.
TEST_F(DMLStatementsTest, DiskInsertsWithMemosAndBLOBsReadBack) {
  TDiskDatabase db;
  TADLQuery query(nullptr);
  query.SetSessionName("DMLSESSION");
  query.SetDatabaseName("DMLDISK");
  const auto run = [&](std::u16string_view sql) { return RunOn(query, sql); };
  // Row k's texts: narrow ones with a character of the code page's upper
  // half, wide ones with one beyond it; lengths from 0 to ~20,000.
  const auto text = [](int k, int salt, char16_t extra) {
    std::u16string t;
    for (int i = 0; i < (k * 2654 + salt) % 20011; ++i) t += static_cast<char16_t>(u'a' + (k + i) % 26);
    if (!t.empty()) t += extra;
    return t;
  };
  const auto number = [](int k) { return rtl::AnsiToWide(std::to_string(k)); };
  const auto insert = [&](int k) {
    run(u"INSERT INTO mb (k, s, w, m, wm, b) VALUES (" + number(k) + u", 'n" + number(k) + u"\u20AC', '\u0416" +
        number(k) + u"', '" + text(k, 1, u'\u00E9') + u"', '" + text(k, 2, u'\u0416') + u"', '" +
        text(k, 3, u'x') + u"')");
  };
  run(u"CREATE TABLE mb (k Integer, s VarChar(40), w WideString(10), m Memo, wm WideMemo, b Blob)");
  run(u"CREATE INDEX iks ON mb (s)");
  for (int k = 0; k < 24; ++k) insert(k);
  run(u"DELETE FROM mb WHERE k < 12");
  for (int k = 24; k < 40; ++k) insert(k);
  TADLTable table(nullptr);
  table.SetSessionName("DMLSESSION");
  table.SetDatabaseName("DMLDISK");
  table.SetTableName(u"mb");
  table.Open();
  EXPECT_EQ(table.RecordCount(), 28);
  for (table.First(); !table.Eof(); table.Next()) {
    const int k = table.FieldByName(u"k")->AsInteger();
    SCOPED_TRACE(k);
    EXPECT_GE(k, 12);
    EXPECT_EQ(table.FieldByName(u"s")->AsString(), u"n" + number(k) + u"\u20AC");
    EXPECT_EQ(table.FieldByName(u"w")->AsWideString(), u"\u0416" + number(k));
    const std::u16string memo = text(k, 1, u'\u00E9');
    const std::u16string wideMemo = text(k, 2, u'\u0416');
    EXPECT_EQ(table.FieldByName(u"m")->IsNull(), memo.empty());
    EXPECT_EQ(table.FieldByName(u"m")->AsString(), memo);
    EXPECT_EQ(table.FieldByName(u"wm")->AsWideString(), wideMemo);
    EXPECT_EQ(table.FieldByName(u"b")->AsString(), text(k, 3, u'x'));
  }
  table.Close();
  query.Close();
}

// One change of a disk table with a primary key, a unique index and a memo,
// its rows chosen once by a key equality and once by a condition no index
// serves: the same rows, rows affected and error code either way, inside a
// transaction taken back whole, and the same table after it runs alone.
TEST_F(DMLStatementsTest, KeyedAndScannedChangesAgree) {
  TDiskDatabase db;
  TADLQuery query(nullptr);
  query.SetSessionName("DMLSESSION");
  query.SetDatabaseName("DMLDISK");
  const auto run = [&](std::u16string_view sql) { return RunOn(query, sql); };
  const auto rows = [&] { return RowsOn(query, u"SELECT k, s, n, m FROM e ORDER BY k"); };
  // Code -1: the dataset framework's error, told by its text (an engine
  // error's names a constraint by a generated name).
  struct TOutcome {
    int32_t Code = 0;
    std::u16string Error;
    int32_t Affected = -1;
    std::vector<std::string> InTransaction, Alone;
  };
  const std::vector<std::string> original{"a|one|1|memo a", "b|two|2|memo b", "c|three|NULL|NULL"};
  // "@" stands for the row choice: k = 'b' keyed, NOT (k <> 'b') scanned.
  struct TCase {
    const char16_t* Sql;
    const char16_t* Key;
    int32_t Code;
  };
  const TCase cases[] = {
      {u"UPDATE e SET m = 'new memo', n = NULL WHERE @", u"b", 0},
      {u"UPDATE e SET k = 'z', m = m, s = 'moved' WHERE @", u"a", 0},
      {u"UPDATE e SET m = 'memo b', n = 2 WHERE @", u"b", 0},
      {u"UPDATE e SET n = 7 WHERE @", u"q", 0},
      // A key or a name changed to one another row holds, a NOT NULL column
      // emptied.
      {u"UPDATE e SET k = 'c' WHERE @", u"b", 30319},
      {u"UPDATE e SET s = 'one' WHERE @", u"c", 30320},
      {u"UPDATE e SET s = NULL, m = 'x' WHERE @", u"a", -1},
      {u"DELETE FROM e WHERE @", u"b", 0},
      {u"DELETE FROM e WHERE @", u"q", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql) + " for " + rtl::WideToUtf8(c.Key));
    TOutcome outcomes[2];
    for (const bool keyed : {true, false}) {
      std::u16string sql = c.Sql;
      const std::u16string key = u"'" + std::u16string(c.Key) + u"'";
      sql.replace(sql.find(u'@'), 1, keyed ? u"k = " + key : u"NOT (k <> " + key + u")");
      run(u"CREATE TABLE e (k VarChar(10) NOT NULL, s VarChar(10) NOT NULL, n Integer, m Memo, PRIMARY KEY (k))");
      run(u"CREATE UNIQUE INDEX es ON e (s)");
      run(u"INSERT INTO e VALUES ('a', 'one', 1, 'memo a')");
      run(u"INSERT INTO e VALUES ('b', 'two', 2, 'memo b')");
      run(u"INSERT INTO e (k, s) VALUES ('c', 'three')");
      TOutcome& outcome = outcomes[keyed ? 0 : 1];
      db.Disk.StartTransaction();
      try {
        outcome.Affected = run(sql);
        outcome.InTransaction = rows();
      } catch (const EADLException& e) {
        outcome.Code = e.NativeError();
        outcome.Error = e.Message();
      } catch (const rtl::Exception& e) {
        outcome.Code = -1;
        outcome.Error = e.Message();
      }
      db.Disk.Rollback();
      EXPECT_EQ(rows(), original);
      if (outcome.Code == 0) run(sql);
      outcome.Alone = rows();
      query.Close();
      run(u"DROP TABLE e");
    }
    EXPECT_EQ(outcomes[0].Code, c.Code);
    EXPECT_EQ(outcomes[1].Code, c.Code);
    if (c.Code == -1) {
      EXPECT_EQ(outcomes[0].Error, outcomes[1].Error);
    }
    EXPECT_EQ(outcomes[0].Affected, outcomes[1].Affected);
    EXPECT_EQ(outcomes[0].InTransaction, outcomes[1].InTransaction);
    EXPECT_EQ(outcomes[0].Alone, outcomes[1].Alone);
    EXPECT_EQ(outcomes[0].Alone, c.Code == 0 ? outcomes[0].InTransaction : original);
  }
  query.Close();
  db.Disk.Close();
}

TEST_F(DMLStatementsTest, RegionalDateTimeTextIntoDateTimeColumns) {
  Run(u"CREATE TABLE d (dt DateTime, dd Date)");
  SetEngineFormatSettings(rtl::FormatSettings::German());
  Run(u"INSERT INTO d VALUES ('24.12.2026 10:30:00', '01.02.2027')");
  SetEngineFormatSettings(rtl::FormatSettings::English());
  Run(u"INSERT INTO d VALUES ('12/24/2026 10:30:00', '02/01/2027')");
  TADLTable table(nullptr);
  table.SetInMemory(true);
  table.SetTableName(u"d");
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    EXPECT_DOUBLE_EQ(table.FieldByName(u"dt")->AsDateTime(), 46380.4375);
    EXPECT_DOUBLE_EQ(table.FieldByName(u"dd")->AsDateTime(), 46419.0);
  }
  EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(DMLStatementsTest, HostileLiteralsAreStoredWhole) {
  Run(u"CREATE TABLE h (n Integer, s VarChar(200), w WideString(20), m Memo, wm WideMemo)");
  const std::u16string longText(100000, u'x');
  struct TCase {
    std::u16string Literal;  // as written in SQL
    std::u16string Stored;
  };
  const std::vector<TCase> cases = {{u"'it''s'", u"it's"},
                                    {u"'a -- b'", u"a -- b"},
                                    {u"'x; DELETE FROM h'", u"x; DELETE FROM h"},
                                    {u"'/* not a comment */'", u"/* not a comment */"},
                                    {u"'\u0416\u4E2D\u00E9'", u"\u0416\u4E2D\u00E9"}};
  int n = 0;
  for (const TCase& c : cases) {
    Run(u"INSERT INTO h (n, s, w, m, wm) VALUES (" + rtl::AnsiToWide(std::to_string(n++)) + u", " + c.Literal +
        u", " + c.Literal + u", " + c.Literal + u", " + c.Literal + u")");
  }
  Run(u"INSERT INTO h (n, m, wm) VALUES (99, '" + longText + u"', '" + longText + u"')");
  // Texts as long as their columns.
  const std::u16string fullNarrow(200, u'y');
  const std::u16string fullWide(20, u'\u4E2D');
  Run(u"INSERT INTO h (n, s, w) VALUES (98, '" + fullNarrow + u"', '" + fullWide + u"')");
  TADLTable table(nullptr);
  table.SetInMemory(true);
  table.SetTableName(u"h");
  table.Open();
  EXPECT_EQ(table.RecordCount(), static_cast<int>(cases.size()) + 2);
  for (table.First(); !table.Eof(); table.Next()) {
    const int i = table.FieldByName(u"n")->AsInteger();
    if (i == 99) {
      EXPECT_EQ(table.FieldByName(u"m")->AsString(), longText);
      EXPECT_EQ(table.FieldByName(u"wm")->AsWideString(), longText);
      continue;
    }
    if (i == 98) {
      EXPECT_EQ(table.FieldByName(u"s")->AsString(), fullNarrow);
      EXPECT_EQ(table.FieldByName(u"w")->AsWideString(), fullWide);
      continue;
    }
    const TCase& c = cases[static_cast<std::size_t>(i)];
    EXPECT_EQ(table.FieldByName(u"w")->AsWideString(), c.Stored) << i;
    EXPECT_EQ(table.FieldByName(u"wm")->AsWideString(), c.Stored) << i;
    // The narrow columns keep what the ANSI code page can carry.
    EXPECT_EQ(table.FieldByName(u"s")->AsString(), rtl::AnsiToWide(rtl::WideToAnsi(c.Stored))) << i;
  }
}

// Texts a column would keep only in part are refused, whichever statement
// and path would store them: longer than the column, or holding a NUL
// character (which reaches the statement from a line of the SQL text).
TEST_F(DMLStatementsTest, TextsThatWouldBeCutAreRefused) {
  Run(u"CREATE TABLE h (n Integer, s VarChar(200), w WideString(20), m Memo, wm WideMemo)");
  Run(u"INSERT INTO h (n, s, w) VALUES (1, 'kept', 'kept')");
  const std::u16string tooLong = u"'" + std::u16string(100000, u'x') + u"'";
  const std::u16string justTooLong = u"'" + std::u16string(201, u'x') + u"'";
  const std::u16string wideTooLong = u"'" + std::u16string(21, u'\u0416') + u"'";
  const std::u16string withNul = std::u16string(u"'a") + char16_t(0) + u"b'";
  struct TCase {
    std::u16string Sql;
    int32_t Code;
  };
  const TCase cases[] = {
      {u"INSERT INTO h (n, s) VALUES (2, " + tooLong + u")", 30358},
      {u"INSERT INTO h (n, s) VALUES (2, " + justTooLong + u")", 30358},
      {u"INSERT INTO h (n, w) VALUES (2, " + wideTooLong + u")", 30358},
      {u"INSERT INTO h (n, s) VALUES (2, 123 * 1000)", 0},
      {u"UPDATE h SET s = " + tooLong, 30358},
      {u"UPDATE h SET w = " + wideTooLong + u", n = n + 0", 30358},
      {u"INSERT INTO h (n, s) VALUES (2, " + withNul + u")", 30360},
      {u"INSERT INTO h (n, w) VALUES (2, " + withNul + u")", 30360},
      {u"INSERT INTO h (n, m) VALUES (2, " + withNul + u")", 30360},
      {u"INSERT INTO h (n, wm) VALUES (2, " + withNul + u")", 30360},
      {u"UPDATE h SET s = " + withNul, 30360},
      {u"UPDATE h SET wm = " + withNul, 30360},
  };
  for (const TCase& c : cases) {
    Query->Close();
    Query->SQL().Clear();
    Query->SQL().Add(c.Sql);
    const int32_t code = CodeOf([&] {
      Query->ExecSQL();
      throw EADLException(0, u"");
    });
    EXPECT_EQ(code, c.Code) << rtl::WideToUtf8(c.Sql.substr(0, 60));
    if (c.Code == 0) Run(u"DELETE FROM h WHERE n = 2");
  }
  EXPECT_EQ(Rows(u"h"), std::vector<std::string>{"1|kept|kept|NULL|NULL"});
}

// UPDATE's row path (a SET value that reads the row) writes a text of
// either width into character columns of either width, from literals,
// parameters and other columns: whole up to the column's size, 8-bit text
// widened by the code page, UTF-16 text narrowed with its replacements,
// an empty text and NULL stored as NULL, a value equal to the old one kept.
TEST_F(DMLStatementsTest, RowPathUpdatesWriteTextsOfEitherWidth) {
  Run(u"CREATE TABLE h (n Integer, s VarChar(5), w WideString(5), d Date)");
  SetEngineFormatSettings(rtl::FormatSettings::English());
  Run(u"INSERT INTO h VALUES (1, 'old', 'old', '01/02/2024')");
  const std::string narrowed = rtl::WideToUtf8(rtl::AnsiToWide(rtl::WideToAnsi(u"\u0416\u00e4bcd")));
  struct TCase {
    const char16_t* Set;
    std::string Row;
  };
  const TCase cases[] = {
      {u"s = 'abcde', w = 'fghij', n = n + 0", "1|abcde|fghij|01/02/2024"},
      {u"s = 'abcde', w = 'fghij', n = n + 0", "1|abcde|fghij|01/02/2024"},
      {u"s = '\u00e4\u00f6', w = '\u00e4\u00f6x', n = n + 0", "1|\u00e4\u00f6|\u00e4\u00f6x|01/02/2024"},
      {u"s = '\u0416\u00e4bcd', w = '\u0416\u00e4bcd', n = n + 0", "1|" + narrowed + "|\u0416\u00e4bcd|01/02/2024"},
      {u"s = w, w = s, n = n + 0", "1|" + narrowed + "|" + narrowed + "|01/02/2024"},
      {u"s = 'ab' + 'c', w = 12 * 3, n = n + 0", "1|abc|36|01/02/2024"},
      {u"s = '', w = NULL, n = n + 0", "1|NULL|NULL|01/02/2024"},
      {u"w = :q, s = :p, n = n + 0", "1|pa|q\u0416|01/02/2024"},
      {u"n = '7', d = '03/04/2025', s = s", "7|pa|q\u0416|03/04/2025"},
  };
  for (const TCase& c : cases) {
    Query->Close();
    Query->SQL().SetText(std::u16string(u"UPDATE h SET ") + c.Set);
    if (Query->Params().Count() > 0) {
      Query->ParamByName(u"p")->SetAsString(u"pa");
      Query->ParamByName(u"q")->SetAsWideString(u"q\u0416");
    }
    Query->ExecSQL();
    EXPECT_EQ(Query->RowsAffected(), 1) << rtl::WideToUtf8(c.Set);
    EXPECT_EQ(Rows(u"h"), std::vector<std::string>{c.Row}) << rtl::WideToUtf8(c.Set);
  }
  // Values the column cannot take are refused and leave the row as it was.
  const TStatementCode refused[] = {
      {u"UPDATE h SET d = 'no date', s = s", 30051},
      {u"UPDATE h SET w = 'abcdef', n = n + 0", 30358},
      {u"UPDATE h SET s = '\u0416\u0416\u0416\u0416\u0416\u0416', n = n + 0", 30358},
      {u"UPDATE h SET s = :p, n = n + 0", 30358},
  };
  for (const TStatementCode& c : refused) {
    Query->Close();
    Query->SQL().SetText(c.Sql);
    if (Query->Params().Count() > 0) Query->ParamByName(u"p")->SetAsString(u"toolong");
    EXPECT_EQ(CodeOf([&] {
                Query->ExecSQL();
                throw EADLException(0, u"");
              }),
              c.Code)
        << rtl::WideToUtf8(c.Sql);
  }
  EXPECT_EQ(Rows(u"h"), std::vector<std::string>{"7|pa|q\u0416|03/04/2025"});
}

struct TChangeCase {
  const char16_t* Sql;
  int32_t Rows;
  std::vector<std::string> Contents;
};

const TChangeCase ChangeCases[] = {
    {u"UPDATE t SET n = 5 WHERE k > 1", 2, {"1|a|10", "2|b|5", "3|c|5"}},
    {u"UPDATE t SET n = n + 1", 3, {"1|a|11", "2|b|21", "3|c|31"}},
    {u"UPDATE t SET s = 'x', n = NULL WHERE k = 2", 1, {"1|a|10", "2|x|NULL", "3|c|30"}},
    // Every SET value reads the row as it was.
    {u"UPDATE t SET n = k, k = n WHERE k = 1", 1, {"10|a|1", "2|b|20", "3|c|30"}},
    {u"UPDATE MEMORY t SET n = 0 WHERE s <> 'b'", 2, {"1|a|0", "2|b|20", "3|c|0"}},
    {u"UPDATE t x SET n = -1 WHERE x.k = 3", 1, {"1|a|10", "2|b|20", "3|c|-1"}},
    {u"UPDATE t SET n = 7 WHERE k = 9", 0, {"1|a|10", "2|b|20", "3|c|30"}},
    // Rows moved ahead in the cursor's order by the change are changed once.
    {u"UPDATE t SET k = k + 10 WHERE k > 0 ORDER BY k", 3, {"11|a|10", "12|b|20", "13|c|30"}},
    {u"DELETE FROM t", 3, {}},
    {u"DELETE FROM t WHERE k < 3", 2, {"3|c|30"}},
    {u"DELETE FROM MEMORY t WHERE s = 'b' OR n = 30", 2, {"1|a|10"}},
};

// The statement table, run once with the dataset changing the rows at once
// and once with record handlers that make it change them row by row.
TEST_F(DMLStatementsTest, UpdateAndDeleteChangeTheSelectedRows) {
  for (bool handlers : {false, true}) {
    TADLDatabase memory(nullptr);
    memory.SetDatabaseName("MEMORY");
    memory.SetInMemory(true);
    memory.Open();
    int handled = 0;
    if (handlers) {
      memory.SetBeforeUpdateRecord([&](TADLDataSet*, const std::u16string&, const TADLArrayOfTADLVariant&,
                                       const TADLArrayOfTADLVariant&, bool&) { ++handled; });
      memory.SetBeforeDeleteRecord([&](TADLDataSet*, const std::u16string&, const TADLArrayOfTADLVariant&, bool&) {
        ++handled;
      });
    }
    for (const TChangeCase& c : ChangeCases) {
      SCOPED_TRACE(rtl::WideToUtf8(c.Sql) + (handlers ? " (row by row)" : ""));
      CreateKeyedTable();
      handled = 0;
      EXPECT_EQ(Run(c.Sql), c.Rows);
      EXPECT_EQ(Sorted(Rows(u"t")), Sorted(c.Contents));
      EXPECT_EQ(handled, handlers ? c.Rows : 0);
      Query->Close();
      Run(u"DROP TABLE t");
    }
    memory.Close();
  }
}

// A change failing on the third row, whether the dataset changes the rows
// at once or the statement row by row. Outside a transaction the two rows
// before it stay changed and the failing one is left as it was; inside a
// transaction of the statement's own session (that of the database
// component the query runs on) the whole transaction is taken back, an
// earlier statement's row with it, and the error says so.
TEST_F(DMLStatementsTest, UpdateFailingOnItsThirdRow) {
  for (const char16_t* sql : {u"UPDATE t SET s = 'y' WHERE k < 4", u"UPDATE t SET s = 'y', n = n + 0 WHERE k < 4"}) {
    for (bool inTransaction : {false, true}) {
      SCOPED_TRACE(rtl::WideToUtf8(sql) + (inTransaction ? " in a transaction" : " outside a transaction"));
      TADLDatabase memory(nullptr);
      memory.SetDatabaseName("MEMORY");
      memory.SetInMemory(true);
      memory.Open();
      Run(u"CREATE TABLE t (k Integer, s VarChar(20), n Integer)");
      Run(u"CREATE UNIQUE INDEX un ON t (s, n)");
      for (const char16_t* row : {u"(1, 'a', 10)", u"(2, 'b', 20)", u"(3, 'c', 10)", u"(4, 'x', 20)"})
        Run(u"INSERT INTO t VALUES " + std::u16string(row));
      if (inTransaction) memory.StartTransaction();
      Run(u"INSERT INTO t VALUES (5, 'e', 50)");
      std::u16string error;
      try {
        Run(sql);
      } catch (const rtl::Exception& e) {
        error = e.Message();
      }
      EXPECT_NE(error.find(u"30320"), std::u16string::npos) << rtl::WideToUtf8(error);
      const bool saysRolledBack = error.find(u"the transaction was rolled back") != std::u16string::npos;
      EXPECT_EQ(saysRolledBack, inTransaction) << rtl::WideToUtf8(error);
      // The program ends the transaction it started, as after any failure.
      if (inTransaction) memory.Rollback();
      EXPECT_EQ(Sorted(Rows(u"t")),
                inTransaction ? (std::vector<std::string>{"1|a|10", "2|b|20", "3|c|10", "4|x|20"})
                              : (std::vector<std::string>{"1|y|10", "2|y|20", "3|c|10", "4|x|20", "5|e|50"}));
      Query->Close();
      Run(u"DROP TABLE t");
      memory.Close();
    }
  }
}

// UPDATE and DELETE keep the table from the selection of their rows to
// the last change, then give it back, also after a failure part way.
TEST_F(DMLStatementsTest, AChangeHoldsItsTableUntilItEnds) {
  TADLDatabase memory(nullptr);
  memory.SetDatabaseName("MEMORY");
  memory.SetInMemory(true);
  memory.Open();
  Run(u"CREATE TABLE t (k Integer, s VarChar(20), n Integer)");
  Run(u"CREATE UNIQUE INDEX un ON t (s, n)");
  for (const char16_t* row : {u"(1, 'a', 10)", u"(2, 'b', 20)", u"(3, 'c', 10)"})
    Run(u"INSERT INTO t VALUES " + std::u16string(row));
  TADLSession otherSession(nullptr);
  otherSession.SetSessionName("Other");
  TADLTable other(nullptr);
  other.SetSessionName("Other");
  other.SetInMemory(true);
  other.SetTableName(u"t");
  other.Open();
  const auto otherCanWrite = [&] {
    try {
      other.LockTable(true);
    } catch (const rtl::Exception&) {
      return false;
    }
    other.UnlockTable(true);
    return true;
  };
  // Seen from the record handler, between the selection and the change.
  std::vector<bool> heldAtChange;
  memory.SetBeforeUpdateRecord(
      [&](TADLDataSet*, const std::u16string&, const TADLArrayOfTADLVariant&, const TADLArrayOfTADLVariant&, bool&) {
        heldAtChange.push_back(!otherCanWrite());
      });
  EXPECT_EQ(Run(u"UPDATE t SET n = n + 1 WHERE k < 3"), 2);
  EXPECT_EQ(heldAtChange, (std::vector<bool>{true, true}));
  EXPECT_TRUE(otherCanWrite());
  memory.SetBeforeUpdateRecord(nullptr);
  for (const TStatementCode& c : {TStatementCode{u"UPDATE t SET n = 5 WHERE k = 3", 0},
                                  {u"UPDATE t SET s = 'y', n = 1 WHERE k > 0", 30320},
                                  {u"DELETE FROM t ORDER BY n", 12431},
                                  {u"DELETE FROM t WHERE k = 1", 0}}) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    if (c.Code == 0)
      Run(c.Sql);
    else
      EXPECT_EQ(CodeOf([&] { Run(c.Sql); }), c.Code);
    EXPECT_TRUE(otherCanWrite());
  }
  other.Close();
  Query->Close();
  Run(u"DROP TABLE t");
  memory.Close();
}

TEST_F(DMLStatementsTest, UpdateAndDeleteRefusals) {
  CreateKeyedTable();
  for (const TStatementCode& c : {TStatementCode{u"UPDATE t SET zz = 1", 11590},
                                  {u"UPDATE t SET n 1", 30221},
                                  {u"UPDATE t SET n = 1, 2 = 3", 30217},
                                  {u"UPDATE t n = 1", 30220},
                                  {u"UPDATE t SET n = 1 ORDER BY k", 30222},
                                  {u"UPDATE missing SET n = 1", 11505},
                                  {u"DELETE t", 30184},
                                  // A selection that comes back as a copy cannot be changed.
                                  {u"DELETE FROM t ORDER BY n", 12431},
                                  {u"UPDATE t SET n = 1 WHERE k > 0 ORDER BY s", 12431}})
    EXPECT_EQ(CodeOf([&] { Run(c.Sql); }), c.Code) << rtl::WideToUtf8(c.Sql);
  EXPECT_EQ(Rows(u"t"), (std::vector<std::string>{"1|a|10", "2|b|20", "3|c|30"}));
}

// One query re-opened with new parameter values: each open answers for its
// values, whether the rows were copied, handed out live, come from a set
// operation whose inner SELECT computes a parameter, or are chosen by a
// sub-query reading a parameter.
TEST_F(DMLStatementsTest, ParameterisedQueriesReopenWithNewValues) {
  Run(u"CREATE TABLE r (k Integer, v VarChar(10))");
  for (int k = 1; k <= 5; ++k) Run(u"INSERT INTO r VALUES (" + rtl::AnsiToWide(std::to_string(k)) + u", 'v')");
  Run(u"CREATE TABLE src (x Integer)");
  Run(u"INSERT INTO src VALUES (2)");
  Run(u"INSERT INTO src VALUES (4)");
  struct TCase {
    const char16_t* Sql;
    bool Live;
    std::vector<std::pair<int, std::vector<std::string>>> Opens;  // parameter value, rows
  };
  const TCase cases[] = {
      {u"SELECT k FROM r WHERE k > :p ORDER BY k", false, {{3, {"4", "5"}}, {3, {"4", "5"}}, {1, {"2", "3", "4", "5"}}}},
      {u"SELECT k, v FROM r WHERE k = :p", true, {{2, {"2|v"}}, {4, {"4|v"}}, {9, {}}}},
      {u"SELECT k + :p AS x FROM r WHERE k < 3", false, {{10, {"11", "12"}}, {20, {"21", "22"}}}},
      // A copied result emptied and filled again: shrinking, empty, growing.
      {u"SELECT k, v FROM r WHERE k >= :p", false,
       {{4, {"4|v", "5|v"}}, {9, {}}, {1, {"1|v", "2|v", "3|v", "4|v", "5|v"}}, {5, {"5|v"}}}},
      {u"SELECT :p AS x FROM r WHERE k = 1 UNION SELECT k FROM r WHERE k = 5", false,
       {{7, {"5", "7"}}, {8, {"5", "8"}}}},
      {u"SELECT k FROM r WHERE k IN (SELECT x FROM src WHERE x > :p)", false,
       {{1, {"2", "4"}}, {3, {"4"}}, {3, {"4"}}, {5, {}}, {0, {"2", "4"}}}},
      {u"SELECT k, (SELECT COUNT(*) FROM src WHERE x < :p) AS c FROM r WHERE k = 1", false,
       {{3, {"1|1"}}, {5, {"1|2"}}, {0, {"1|0"}}}},
      {u"SELECT k FROM r WHERE NOT EXISTS (SELECT x FROM src WHERE x = :p) AND k < 3", false,
       {{2, {}}, {3, {"1", "2"}}, {4, {}}}},
      {u"SELECT k FROM r WHERE k > ALL (SELECT x FROM src WHERE x <= :p)", false,
       {{2, {"3", "4", "5"}}, {4, {"5"}}}},
      // Correlated, with a parameter beside the outer column.
      {u"SELECT k FROM r WHERE EXISTS (SELECT x FROM src WHERE src.x = r.k + :p)", false,
       {{0, {"2", "4"}}, {1, {"1", "3"}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SetRequestLive(c.Live);
    query.SQL().SetText(c.Sql);
    // Prepared, the query keeps its statement: each open runs the same tree.
    query.Prepare();
    for (const auto& [value, rows] : c.Opens) {
      query.Close();
      query.ParamByName(u"p")->SetAsInteger(value);
      query.Open();
      EXPECT_EQ(test::ResultRows(query, true), rows) << value;
    }
    query.Close();
  }
}

// A prepared UPDATE and DELETE run again with new values, the rows chosen
// through a sub-query's parameter.
// A prepared sorted query reopened keeps its order, through results of one
// row and none (read in the order they were stored) and back.
TEST_F(DMLStatementsTest, SortedQueriesReopenInOrder) {
  Run(u"CREATE TABLE s (k Integer)");
  for (int k = 1; k <= 5; ++k) Run(u"INSERT INTO s VALUES (" + rtl::AnsiToWide(std::to_string(k)) + u")");
  TADLQuery query(nullptr);
  query.SetInMemory(true);
  query.SQL().SetText(u"SELECT k FROM s WHERE k > :p ORDER BY k DESC");
  query.Prepare();
  const std::pair<int, std::vector<std::string>> opens[] = {
      {3, {"5", "4"}}, {4, {"5"}}, {9, {}}, {1, {"5", "4", "3", "2"}}, {4, {"5"}}, {2, {"5", "4", "3"}}};
  for (const auto& [value, rows] : opens) {
    query.Close();
    query.ParamByName(u"p")->SetAsInteger(value);
    query.Open();
    EXPECT_EQ(test::ResultRows(query, false), rows) << value;
    EXPECT_EQ(query.RecordCount(), static_cast<int64_t>(rows.size())) << value;
  }
  query.Close();
}

TEST_F(DMLStatementsTest, ParameterisedChangesRunAgainWithNewValues) {
  CreateKeyedTable();
  Run(u"CREATE TABLE src (x Integer)");
  Run(u"INSERT INTO src VALUES (1)");
  Run(u"INSERT INTO src VALUES (3)");
  struct TRun {
    int V;
    int P;
    int32_t Rows;
    std::vector<std::string> Contents;
  };
  TADLQuery update(nullptr);
  update.SetInMemory(true);
  update.SQL().SetText(u"UPDATE t SET n = :v WHERE k IN (SELECT x FROM src WHERE x > :p)");
  update.Prepare();
  for (const TRun& run : {TRun{5, 0, 2, {"1|a|5", "2|b|20", "3|c|5"}},
                          {6, 2, 1, {"1|a|5", "2|b|20", "3|c|6"}},
                          {7, 2, 1, {"1|a|5", "2|b|20", "3|c|7"}},
                          {8, 3, 0, {"1|a|5", "2|b|20", "3|c|7"}}}) {
    update.ParamByName(u"v")->SetAsInteger(run.V);
    update.ParamByName(u"p")->SetAsInteger(run.P);
    update.ExecSQL();
    EXPECT_EQ(update.RowsAffected(), run.Rows) << run.V;
    EXPECT_EQ(Sorted(Rows(u"t")), run.Contents) << run.V;
  }
  update.UnPrepare();
  TADLQuery remove(nullptr);
  remove.SetInMemory(true);
  remove.SQL().SetText(u"DELETE FROM t WHERE k IN (SELECT x FROM src WHERE x >= :p)");
  remove.Prepare();
  for (const TRun& run : {TRun{0, 3, 1, {"1|a|5", "2|b|20"}}, {0, 1, 1, {"2|b|20"}}}) {
    remove.ParamByName(u"p")->SetAsInteger(run.P);
    remove.ExecSQL();
    EXPECT_EQ(remove.RowsAffected(), run.Rows) << run.P;
    EXPECT_EQ(Sorted(Rows(u"t")), run.Contents) << run.P;
  }
}

// A prepared UPDATE and DELETE hold no table between their runs: the
// table's structure may change in between (an index dropped or added, a
// column added or widened, the table dropped and made again with other
// rows), and the second run changes the rows the table now holds.
TEST_F(DMLStatementsTest, PreparedChangesRunAgainAfterTheTableChanged) {
  struct TCase {
    const char16_t* Between;
    std::vector<std::string> AfterUpdate;  // the table after the second UPDATE
    std::vector<std::string> AfterDelete;  // and after the DELETE
  };
  const TCase cases[] = {
      {u"DROP INDEX t.ik", {"1|a|5", "2|b|6", "3|c|30"}, {"1|a|5", "3|c|30"}},
      {u"CREATE INDEX isn ON t (s, n)", {"1|a|5", "2|b|6", "3|c|30"}, {"1|a|5", "3|c|30"}},
      {u"ALTER TABLE t ADD COLUMN (x Integer)", {"1|a|5|NULL", "2|b|6|NULL", "3|c|30|NULL"}, {"1|a|5|NULL", "3|c|30|NULL"}},
      {u"ALTER TABLE t MODIFY (s VarChar(40))", {"1|a|5", "2|b|6", "3|c|30"}, {"1|a|5", "3|c|30"}},
      {u"DROP TABLE t; CREATE TABLE t (k Integer, s VarChar(20), n Integer); "
       u"INSERT INTO t VALUES (2, 'y', 0); INSERT INTO t VALUES (7, 'z', 0)",
       {"2|y|6", "7|z|0"}, {"7|z|0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Between));
    CreateKeyedTable();
    TADLQuery update(nullptr), remove(nullptr);
    for (TADLQuery* query : {&update, &remove}) query->SetInMemory(true);
    // Text literals and bracketed names are read again as they were.
    update.SQL().SetText(u"UPDATE t SET n = :v WHERE k = :p AND s <> 'it''s \"x\"'");
    remove.SQL().SetText(u"DELETE FROM [t] WHERE k = :p AND [s] <> 'q'");
    update.Prepare();
    remove.Prepare();
    update.ParamByName(u"v")->SetAsInteger(5);
    update.ParamByName(u"p")->SetAsInteger(1);
    update.ExecSQL();
    remove.ParamByName(u"p")->SetAsInteger(9);
    remove.ExecSQL();
    EXPECT_EQ(remove.RowsAffected(), 0);
    Query->Close();
    Query->SQL().SetText(c.Between);
    Query->ExecSQL();
    update.ParamByName(u"v")->SetAsInteger(6);
    update.ParamByName(u"p")->SetAsInteger(2);
    update.ExecSQL();
    EXPECT_EQ(update.RowsAffected(), 1);
    EXPECT_EQ(Sorted(Rows(u"t")), c.AfterUpdate);
    remove.ParamByName(u"p")->SetAsInteger(2);
    remove.ExecSQL();
    EXPECT_EQ(remove.RowsAffected(), 1);
    EXPECT_EQ(Sorted(Rows(u"t")), c.AfterDelete);
    update.UnPrepare();
    remove.UnPrepare();
    DropIfExists(u"t");
  }
}

// A disk table stays loaded between statements; what another session did
// to it in between is what the next statement and the next open of a
// table component see: a restructure, an exclusive open, a drop.
TEST_F(DMLStatementsTest, StatementsSeeWhatAnotherSessionDidToTheTable) {
  TDiskDatabase db;
  TADLSession otherSession(nullptr);
  otherSession.SetSessionName("DMLOTHER");
  TADLDatabase otherDisk(nullptr);
  otherDisk.SetSessionName("DMLOTHER");
  otherDisk.SetDatabaseName("DMLOTHERDISK");
  otherDisk.SetDatabaseFileName(db.Dir.File("dml.adb"));
  otherDisk.Open();
  TADLQuery query(nullptr), other(nullptr);
  query.SetSessionName("DMLSESSION");
  query.SetDatabaseName("DMLDISK");
  other.SetSessionName("DMLOTHER");
  other.SetDatabaseName("DMLOTHERDISK");
  const auto rows = [&] { return RowsOn(query, u"SELECT * FROM t ORDER BY k"); };
  TADLTable table(nullptr);
  table.SetSessionName("DMLSESSION");
  table.SetDatabaseName("DMLDISK");
  table.SetTableName(u"t");
  RunOn(query, u"CREATE TABLE t (k Integer, s VarChar(10))");
  RunOn(query, u"INSERT INTO t VALUES (1, 'a')");
  EXPECT_EQ(rows(), std::vector<std::string>{"1|a"});
  table.Open();
  EXPECT_EQ(table.FieldCount(), 2);
  table.Close();

  RunOn(other, u"ALTER TABLE t ADD COLUMN (n Integer)");
  RunOn(other, u"INSERT INTO t VALUES (2, 'b', 7)");
  EXPECT_EQ(rows(), (std::vector<std::string>{"1|a|NULL", "2|b|7"}));
  EXPECT_EQ(RunOn(query, u"INSERT INTO t VALUES (3, 'c', 9)"), 1);
  EXPECT_EQ(RunOn(query, u"UPDATE t SET n = 1 WHERE k = 1"), 1);
  EXPECT_EQ(rows(), (std::vector<std::string>{"1|a|1", "2|b|7", "3|c|9"}));
  // The table component reads the new definitions and keeps them after
  // closing, as last read.
  table.Open();
  EXPECT_EQ(table.FieldCount(), 3);
  table.Close();
  EXPECT_EQ(table.EngineFieldDefs().Count(), 3);
  EXPECT_EQ(table.EngineFieldDefs().GetDef(2)->Name(), u"n");

  // Neither a statement nor a component opens a table another session
  // holds exclusively.
  TADLTable exclusive(nullptr);
  exclusive.SetSessionName("DMLOTHER");
  exclusive.SetDatabaseName("DMLOTHERDISK");
  exclusive.SetTableName(u"t");
  exclusive.SetExclusive(true);
  exclusive.Open();
  for (const TStatementCode& c : {TStatementCode{u"SELECT * FROM t", 10303},
                                  {u"INSERT INTO t VALUES (4, 'd', 0)", 10800},
                                  {u"DELETE FROM t WHERE k = 1", 10303}}) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    EXPECT_EQ(CodeOf([&] { RunOn(query, c.Sql); }), c.Code);
  }
  EXPECT_EQ(CodeOf([&] { table.Open(); }), 10800);
  exclusive.Close();
  EXPECT_EQ(rows(), (std::vector<std::string>{"1|a|1", "2|b|7", "3|c|9"}));

  RunOn(other, u"DROP TABLE t");
  query.Close();
  EXPECT_EQ(CodeOf([&] { rows(); }), 10303);
  EXPECT_EQ(CodeOf([&] { RunOn(query, u"INSERT INTO t VALUES (5, 'e', 0)"); }), 10797);
  EXPECT_EQ(CodeOf([&] { table.Open(); }), 10797);
  query.Close();
  other.Close();
  otherDisk.Close();
  db.Disk.Close();
}

// A closed query answers for the definitions of the result it last had,
// whether its cursor shared them (a copied result, freed with the close) or
// held its own (a live result's projection), and the next result's replace
// them.
TEST_F(DMLStatementsTest, AClosedQueryKeepsItsLastResultsDefinitions) {
  CreateKeyedTable();
  const auto namesAfterClose = [&](std::u16string_view select, bool live) {
    Query->SetRequestLive(live);
    RowsOn(*Query, select);
    Query->Close();
    std::vector<std::u16string> names;
    for (const TADLFieldDef* def : Query->EngineFieldDefs()) names.push_back(def->Name());
    return names;
  };
  EXPECT_EQ(namesAfterClose(u"SELECT s, k FROM t ORDER BY s DESC", false), (std::vector<std::u16string>{u"s", u"k"}));
  EXPECT_EQ(namesAfterClose(u"SELECT n FROM t", true), std::vector<std::u16string>{u"n"});
  EXPECT_EQ(namesAfterClose(u"SELECT k FROM t ORDER BY n", false), std::vector<std::u16string>{u"k"});
}

}  // namespace
}  // namespace adl
