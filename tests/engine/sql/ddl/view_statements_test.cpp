// The view statements: what CREATE VIEW keeps of its SELECT (the exact
// text, the column names, WITH CHECK OPTION, the comment) and their
// refusals as tables of cases.
#include "engine/sql/ddl/view_statements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "rtl/text/code_page.h"
#include "support/parsed_statement.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::ParseStatement;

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

}  // namespace
}  // namespace adl
