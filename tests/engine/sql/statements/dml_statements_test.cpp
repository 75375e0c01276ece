// INSERT, UPDATE and DELETE through a query on the built-in memory
// database: statements against their table's contents and rows affected,
// the parse and run refusals, regional date-time text, and literals that
// try to end their quoting early.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/format_settings.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format_settings.h"
#include "support/dataset_fixture.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::RaisedBy;

class DMLStatementsTest : public ::testing::Test {
protected:
  ~DMLStatementsTest() override {
    Query.reset();
    for (const char16_t* table : {u"t", u"d", u"h"}) DropIfExists(table);
    test::FreeMemoryDatabaseComponents();
  }
  // Runs the statement; the rows it affected.
  int32_t Run(std::u16string_view sql) {
    Query->Close();
    Query->SQL().SetText(sql);
    Query->ExecSQL();
    return Query->RowsAffected();
  }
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
        row += (i > 0 ? "|" : "") + (field->IsNull() ? std::string("NULL") : rtl::WideToUtf8(field->AsString()));
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::unique_ptr<TADLQuery> Query = [] {
    auto query = std::make_unique<TADLQuery>(nullptr);
    query->SetInMemory(true);
    return query;
  }();
};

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

TEST_F(DMLStatementsTest, InsertRefusals) {
  Run(u"CREATE TABLE t (a Integer NOT NULL, b VarChar(20), PRIMARY KEY (a))");
  Run(u"INSERT INTO t VALUES (1, 'kept')");
  struct TCase {
    const char16_t* Sql;
    int32_t Code;
  };
  for (const TCase& c : {// A list of another length than the values is refused, never
                         // matched by position.
                         TCase{u"INSERT INTO t (a, b) VALUES (2)", 30215},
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
  TADLTable table(nullptr);
  table.SetInMemory(true);
  table.SetTableName(u"h");
  table.Open();
  EXPECT_EQ(table.RecordCount(), static_cast<int>(cases.size()) + 1);
  for (table.First(); !table.Eof(); table.Next()) {
    const int i = table.FieldByName(u"n")->AsInteger();
    if (i == 99) {
      EXPECT_EQ(table.FieldByName(u"m")->AsString(), longText);
      EXPECT_EQ(table.FieldByName(u"wm")->AsWideString(), longText);
      continue;
    }
    const TCase& c = cases[static_cast<std::size_t>(i)];
    EXPECT_EQ(table.FieldByName(u"w")->AsWideString(), c.Stored) << i;
    EXPECT_EQ(table.FieldByName(u"wm")->AsWideString(), c.Stored) << i;
    // The narrow columns keep what the ANSI code page can carry.
    EXPECT_EQ(table.FieldByName(u"s")->AsString(), rtl::AnsiToWide(rtl::WideToAnsi(c.Stored))) << i;
  }
}

}  // namespace
}  // namespace adl
