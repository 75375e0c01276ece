// The view statements: what CREATE VIEW keeps of its SELECT (the exact
// text, the column names, WITH CHECK OPTION, the comment) and their
// refusals as tables of cases.
#include "engine/sql/ddl/view_statements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/meta/view_defs.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "rtl/text/code_page.h"
#include "support/memory_statements.h"
#include "support/parsed_statement.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;
using test::ParseStatement;
using test::RaisedBy;
using TRows = std::vector<std::string>;

const TADLDDLCreateView& CreateView(const std::unique_ptr<TADLSQLCommand>& command) {
  return dynamic_cast<const TADLDDLCreateView&>(*command);
}

std::vector<std::u16string> Names(const TADLWideStringList* list) {
  std::vector<std::u16string> names;
  for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) names.push_back(list->Strings(i));
  return names;
}

TEST(CreateViewParse, StoredTextAndClauses) {
  struct TCase {
    const char16_t* Sql;
    const char16_t* Text;
    bool WithCheckOption;
    const char16_t* Comment;
  };
  for (const TCase& c : {
           TCase{u"CREATE VIEW v AS SELECT [a b], c FROM t WHERE c = 1", u"SELECT [a b] , c FROM t WHERE c = 1",
                 false, u""},
           // Quoted strings come back between double quotes; every closing
           // delimiter inside a quoted token is doubled.
           {u"CREATE VIEW v AS SELECT a FROM t WHERE b = 'it''s \"x\"'",
            u"SELECT a FROM t WHERE b = \"it's \"\"x\"\"\"", false, u""},
           {u"CREATE VIEW v AS SELECT [a]]b], `x``y` FROM [x;y]", u"SELECT [a]]b] , `x``y` FROM [x;y]", false, u""},
           {u"CREATE VIEW v AS SELECT a FROM t WHERE a > :p", u"SELECT a FROM t WHERE a > :`p`", false, u""},
           {u"create view v as select a from t with check option", u"select a from t", true, u""},
           {u"CREATE VIEW v AS SELECT a FROM t WITH CHECK OPTION COMMENT 'my view'", u"SELECT a FROM t", true,
            u"my view"},
           {u"CREATE VIEW v AS SELECT a FROM t with check x", u"SELECT a FROM t WITH CHECK x", false, u""},
           {u"CREATE VIEW v AS SELECT a FROM t WITH x", u"SELECT a FROM t WITH x", false, u""},
           {u"CREATE VIEW v AS SELECT a FROM t COMMENT 'my view'", u"SELECT a FROM t", false, u"my view"},
       }) {
    auto command = ParseStatement(c.Sql);
    EXPECT_EQ(rtl::WideToUtf8(CreateView(command).SelectStatement()), rtl::WideToUtf8(c.Text))
        << rtl::WideToUtf8(c.Sql);
    EXPECT_EQ(CreateView(command).WithCheckOption(), c.WithCheckOption) << rtl::WideToUtf8(c.Sql);
    EXPECT_EQ(CreateView(command).Comment(), c.Comment) << rtl::WideToUtf8(c.Sql);
    EXPECT_EQ(command->TableName(), u"v");
  }

  auto columns = ParseStatement(u"CREATE VIEW IF NOT EXISTS [V x] (p, [q r]) AS SELECT a, b FROM t");
  EXPECT_TRUE(CreateView(columns).IfNotExists());
  EXPECT_EQ(columns->TableName(), u"V x");
  EXPECT_EQ(Names(CreateView(columns).ColumnNames()), (std::vector<std::u16string>{u"p", u"q r"}));
  // A copy keeps every clause without parsing again.
  auto copy = columns->MakeCopy(nullptr, nullptr);
  EXPECT_EQ(Names(CreateView(copy).ColumnNames()), (std::vector<std::u16string>{u"p", u"q r"}));
  EXPECT_EQ(CreateView(copy).SelectStatement(), u"SELECT a , b FROM t");
  EXPECT_TRUE(CreateView(copy).IfNotExists());
  EXPECT_EQ(CreateView(ParseStatement(u"CREATE VIEW v () AS SELECT a FROM t")).ColumnNames(), nullptr);

  EXPECT_FALSE(dynamic_cast<TADLDDLDropView&>(*ParseStatement(u"DROP VIEW v RESTRICT")).Cascade());
  auto cascade = ParseStatement(u"DROP VIEW IF EXISTS `v``w` CASCADE");
  EXPECT_TRUE(dynamic_cast<TADLDDLDropView&>(*cascade).Cascade());
  EXPECT_EQ(cascade->TableName(), u"v`w");
}

TEST(CreateViewParse, Refusals) {
  struct TCase {
    const char16_t* Sql;
    int32_t Code;
  };
  for (const TCase& c : {TCase{u"CREATE VIEW", 12585},
                         {u"CREATE VIEW IF EXISTS v AS SELECT a FROM t", 12586},
                         {u"CREATE VIEW IF NOT v AS SELECT a FROM t", 12587},
                         {u"CREATE VIEW 5 AS SELECT a FROM t", 12599},
                         {u"CREATE VIEW v", 12600},
                         {u"CREATE VIEW v (a b) AS SELECT a FROM t", 12591},
                         {u"CREATE VIEW v (a, (b)) AS SELECT a FROM t", 12591},
                         {u"CREATE VIEW v (a)", 12592},
                         {u"CREATE VIEW v SELECT a FROM t", 12593},
                         {u"CREATE VIEW v AS", 12594},
                         {u"CREATE VIEW v AS UPDATE t SET a = 1", 12595},
                         {u"CREATE VIEW v AS SELECT a FROM t WITH", 12596},
                         {u"CREATE VIEW v AS SELECT a FROM t WITH CHECK", 12597},
                         {u"CREATE VIEW v AS SELECT a FROM t COMMENT 5", 11963},
                         {u"CREATE VIEW v AS SELECT a FROM t COMMENT 'c' x", 30246},
                         {u"DROP VIEW", 12601},
                         {u"DROP VIEW IF v", 12602},
                         {u"DROP VIEW 5", 12604},
                         {u"DROP VIEW v KEEP", 30246},
                         {u"DROP VIEW v KEEP x", 30246}})
    EXPECT_EQ(CodeOf([&] { ParseStatement(c.Sql); }), c.Code) << rtl::WideToUtf8(c.Sql);
}

// Views run through queries on the built-in memory database, over a table
// and view names that are hard to quote.
class ViewStatementsTest : public test::TMemoryStatementTest {
protected:
  ViewStatementsTest() {
    Run(u"CREATE TABLE [T a]]b] (k INTEGER NOT NULL, s VARCHAR(20), PRIMARY KEY (k))");
    Run(u"INSERT INTO [T a]]b] VALUES (1, 'one'); INSERT INTO [T a]]b] VALUES (2, 'it''s'); "
        u"INSERT INTO [T a]]b] VALUES (3, 'three')");
  }
  ~ViewStatementsTest() override {
    // Views reading views stay when a table goes with its readers.
    for (const char16_t* view : {u"`W``v`", u"X", u"W", u"V", u"[V ]]x]", u"Keys"})
      Run(u"DROP VIEW IF EXISTS " + std::u16string(view));
    Run(u"DROP TABLE [T a]]b]");
  }
  std::unique_ptr<TADLViewDef> FindView(std::u16string_view name) {
    return Open(u"T a]b")->GetBaseSession()->FindView(name);
  }
};

TEST_F(ViewStatementsTest, AViewRunsItsStatementAsStored) {
  Run(u"CREATE VIEW [V ]]x] (p, [q;r]) AS SELECT k, s FROM [T a]]b] WHERE s <> 'one' COMMENT 'about V'");
  EXPECT_EQ(Rows(u"SELECT p, [q;r] FROM [V ]]x]"), (TRows{"2|it's", "3|three"}));
  const std::unique_ptr<TADLViewDef> view = FindView(u"V ]x");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->SelectStatement(), u"SELECT k , s FROM [T a]]b] WHERE s <> \"one\"");
  EXPECT_EQ(view->Comment(), u"about V");
  EXPECT_EQ(view->ColumnNames().Count(), 2);

  Run(u"CREATE VIEW IF NOT EXISTS [V ]]x] AS SELECT k FROM [T a]]b]");
  EXPECT_NE(RaisedBy([&] { Run(u"CREATE VIEW [V ]]x] AS SELECT k FROM [T a]]b]"); }).Message().find(u"already exists"),
            std::u16string::npos);
  // Names equal in upper case are one name.
  EXPECT_NE(RaisedBy([&] { Run(u"CREATE VIEW [t A]]B] AS SELECT k FROM [T a]]b]"); }).Message().find(u"already exists"),
            std::u16string::npos);
  EXPECT_EQ(CodeOf([&] { Run(u"CREATE VIEW X (a, b, c) AS SELECT k, s FROM [T a]]b]"); }), 12577);
  EXPECT_EQ(FindView(u"X"), nullptr);

  Run(u"CREATE VIEW `W``v` AS SELECT p FROM [V ]]x] WHERE p > 2 WITH CHECK OPTION");
  EXPECT_EQ(Rows(u"SELECT * FROM `W``v`"), (TRows{"3"}));
  EXPECT_TRUE(FindView(u"W`v")->WithCheckOption());
  const EADLException referenced = RaisedBy([&] { Run(u"DROP VIEW [V ]]x] RESTRICT"); });
  EXPECT_NE(referenced.Message().find(u"Use CASCADE option"), std::u16string::npos) << rtl::WideToUtf8(referenced.Message());
  Run(u"DROP VIEW [V ]]x] CASCADE");
  EXPECT_EQ(FindView(u"V ]x"), nullptr);
  EXPECT_EQ(FindView(u"W`v"), nullptr);
  Run(u"DROP VIEW IF EXISTS [V ]]x]");
}

// A restructure copies the table and drops the old one with the views
// reading it; they come back over the new table, a view after the view it
// reads, and those that no longer compile are named after the change.
TEST_F(ViewStatementsTest, ViewsAreKeptAcrossAlterTable) {
  Run(u"CREATE VIEW V (p, q) AS SELECT k, s FROM [T a]]b] WHERE k > 1 WITH CHECK OPTION COMMENT 'c'");
  Run(u"CREATE VIEW W AS SELECT p FROM V");
  Run(u"CREATE VIEW Keys AS SELECT k FROM [T a]]b]");
  Run(u"ALTER TABLE [T a]]b] ADD COLUMN (n INTEGER)");
  EXPECT_EQ(Rows(u"SELECT * FROM V"), (TRows{"2|it's", "3|three"}));
  EXPECT_EQ(Rows(u"SELECT * FROM W"), (TRows{"2", "3"}));
  EXPECT_TRUE(FindView(u"V")->WithCheckOption());
  EXPECT_EQ(FindView(u"V")->Comment(), u"c");
  Run(u"ALTER TABLE [T a]]b] MODIFY (s VARCHAR(40))");
  EXPECT_EQ(Rows(u"SELECT q FROM V"), (TRows{"it's", "three"}));

  const EADLException broken = RaisedBy([&] { Run(u"ALTER TABLE [T a]]b] DROP COLUMN s"); });
  EXPECT_EQ(broken.NativeError(), 30265);
  EXPECT_NE(broken.Message().find(u"Cannot create view 'V'"), std::u16string::npos) << rtl::WideToUtf8(broken.Message());
  EXPECT_NE(broken.Message().find(u"Cannot create view 'W'"), std::u16string::npos);
  EXPECT_EQ(broken.Message().find(u"'Keys'"), std::u16string::npos);
  // The change stands; the views that read the dropped column are gone.
  EXPECT_EQ(Open(u"T a]b")->AdvFieldDefs().Find(u"s"), nullptr);
  EXPECT_EQ(FindView(u"V"), nullptr);
  EXPECT_EQ(Rows(u"SELECT * FROM Keys"), (TRows{"1", "2", "3"}));
}

// CASCADE takes the views reading the dropped view or table and the views
// reading those, down the whole chain; without it a view or table that a
// view reads stays.
TEST_F(ViewStatementsTest, CascadeTakesViewsOfViews) {
  Run(u"CREATE TABLE Base (k INTEGER); INSERT INTO Base VALUES (1); INSERT INTO Base VALUES (2)");
  const auto makeViews = [&] {
    Run(u"CREATE VIEW V AS SELECT k FROM Base WHERE k > 1; CREATE VIEW W AS SELECT k FROM V; "
        u"CREATE VIEW X AS SELECT k FROM W");
  };
  const auto viewsLeft = [&] {
    int count = 0;
    for (const char16_t* name : {u"V", u"W", u"X"}) count += FindView(name) != nullptr;
    return count;
  };
  makeViews();
  EXPECT_EQ(Rows(u"SELECT * FROM X"), TRows{"2"});
  EXPECT_EQ(CodeOf([&] { Run(u"DROP VIEW V RESTRICT"); }), 12625);
  EXPECT_EQ(CodeOf([&] { Run(u"DROP VIEW W"); }), 12625);
  const EADLException table = RaisedBy([&] { Run(u"DROP TABLE Base RESTRICT"); });
  EXPECT_EQ(table.NativeError(), 30250);
  EXPECT_NE(table.Message().find(u"referenced by some views"), std::u16string::npos)
      << rtl::WideToUtf8(table.Message());
  EXPECT_EQ(viewsLeft(), 3);
  Run(u"DROP VIEW V CASCADE");
  EXPECT_EQ(viewsLeft(), 0);
  makeViews();
  Run(u"DROP TABLE Base CASCADE");
  EXPECT_EQ(viewsLeft(), 0);
}

// A view must read a table of its database: a SELECT over a FROM
// sub-query alone names none, and is refused without storing anything.
TEST_F(ViewStatementsTest, AViewReadingNoTableIsRefused) {
  const EADLException error = RaisedBy([&] { Run(u"CREATE VIEW Keys AS SELECT x.k FROM (SELECT k FROM [T a]]b]) x"); });
  EXPECT_EQ(error.NativeError(), 12570);
  EXPECT_NE(error.Message().find(u"cannot create view 'Keys'"), std::u16string::npos)
      << rtl::WideToUtf8(error.Message());
  EXPECT_EQ(FindView(u"Keys"), nullptr);
}

TEST_F(ViewStatementsTest, ViewsAreMadeAgainAfterTheViewsTheyRead) {
  Run(u"CREATE VIEW V AS SELECT k FROM [T a]]b]; CREATE VIEW W AS SELECT k FROM V");
  std::vector<std::unique_ptr<TADLViewDef>> views;
  views.push_back(FindView(u"W"));
  views.push_back(FindView(u"V"));
  Run(u"DROP VIEW V CASCADE");
  auto table = Open(u"T a]b");
  EXPECT_EQ(RecreateViews(*table->GetBaseSession(), views), u"");
  EXPECT_EQ(Rows(u"SELECT * FROM W"), (TRows{"1", "2", "3"}));
}

// A disk database keeps its views in its table list: a referenced view is
// refused with 12583, and a restructure over the disk table keeps them.
TEST(DiskViewStatements, ReferencedAndKeptViews) {
  TempDir dir;
  TADLDatabase database(nullptr);
  database.SetDatabaseName("VIEWDISK");
  database.SetDatabaseFileName(dir.File("views.adb"));
  database.CreateDatabase();
  database.Open();
  const auto run = [](std::u16string_view sql) {
    TADLQuery query(nullptr);
    query.SetDatabaseName("VIEWDISK");
    query.SQL().SetText(sql);
    query.ExecSQL();
  };
  const auto rows = [](std::u16string_view sql) {
    TADLQuery query(nullptr);
    query.SetDatabaseName("VIEWDISK");
    query.SQL().SetText(sql);
    query.Open();
    return test::ResultRows(query, true);
  };
  run(u"CREATE TABLE T (k INTEGER NOT NULL, s VARCHAR(8), PRIMARY KEY (k)); INSERT INTO T VALUES (1, 'a'); "
      u"INSERT INTO T VALUES (2, 'b'); CREATE VIEW V AS SELECT k, s FROM T WHERE k > 1; "
      u"CREATE VIEW W (x) AS SELECT k FROM V");
  EXPECT_EQ(CodeOf([&] { run(u"DROP VIEW V"); }), 12583);
  run(u"ALTER TABLE T ADD COLUMN (n INTEGER)");
  EXPECT_EQ(rows(u"SELECT * FROM W"), (TRows{"2"}));
  run(u"CREATE VIEW X AS SELECT x FROM W");
  EXPECT_EQ(CodeOf([&] { run(u"DROP VIEW W RESTRICT"); }), 12583);
  const EADLException table = RaisedBy([&] { run(u"DROP TABLE T"); });
  EXPECT_EQ(table.NativeError(), 30250);
  EXPECT_NE(table.Message().find(u"referenced by some views"), std::u16string::npos)
      << rtl::WideToUtf8(table.Message());
  // W read V and X read W: CASCADE takes both.
  run(u"DROP VIEW V CASCADE");
  EXPECT_EQ(database.Handle()->FindView(u"W"), nullptr);
  EXPECT_EQ(database.Handle()->FindView(u"X"), nullptr);
  RaisedBy([&] { rows(u"SELECT * FROM W"); });
  run(u"CREATE VIEW V AS SELECT k FROM T; CREATE VIEW W AS SELECT k FROM V");
  run(u"DROP TABLE T CASCADE");
  EXPECT_EQ(database.Handle()->FindView(u"V"), nullptr);
  EXPECT_EQ(database.Handle()->FindView(u"W"), nullptr);
  database.Close();
}

}  // namespace
}  // namespace adl
