// The statements of the entry and keyword lists: their text, line by line,
// and what each lists on a small knowledge base through the real engine.
#include "app/lists/list_statements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/text/code_page.h"
#include "support/list_fixture.h"
#include "support/program_folder.h"

namespace app {
namespace {

// The folder is filled once and the tests only read from it, so they can share it and run in any
// order. The engine scope is made before the folder and deleted after it, so the engine is there
// as long as the knowledge base is.
class ListStatementsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Engine = new test::EngineScope;
    Folder = new test::ProgramFolder;
    test::FillListFixture(Folder->KnowledgeBase());
  }
  static void TearDownTestSuite() {
    delete Folder;
    delete Engine;
  }
  static test::EngineScope* Engine;
  static test::ProgramFolder* Folder;
};

test::EngineScope* ListStatementsTest::Engine = nullptr;
test::ProgramFolder* ListStatementsTest::Folder = nullptr;

// The texts are compared exactly, so the trailing blanks and the split into two lines matter.
// Without a documents join the document columns are empty texts, which gives the result the same
// column names either way.
const TSQLLines kEntryHead = {u"SELECT k.*, r.SU_Name AS KL_Suche1, s.SU_Name AS KL_Suche2, ",
                              u"t.SU_Name AS KL_Suche3, c.CA_Name as CA_Name, '' AS DO_KEY, '' AS DO_Name, '' AS "
                              u"DO_Desc FROM Knowledge k "};
// LEFT JOIN keeps entries that have no category or keyword. Suchbegriffe is joined three times
// under the aliases r, s and t, once for each keyword column of an entry.
const TSQLLines kEntryJoins = {u"LEFT JOIN Category c ON c.CA_KEY = k.CA_KEY ",
                               u"LEFT JOIN Suchbegriffe r ON r.SU_KEY = k.SU_KEY1 ",
                               u"LEFT JOIN Suchbegriffe s ON s.SU_KEY = k.SU_KEY2 ",
                               u"LEFT JOIN Suchbegriffe t ON t.SU_KEY = k.SU_KEY3 "};

// These four pieces end up in a single WHERE line, joined by line breaks. The word OR is part of
// the pieces and is not added by the statement.
const std::vector<std::u16string> kFullText = {u"(k.SU_KEY1 = 'SU_1')", u" OR ", u"(k.SU_KEY1 = 'SU_3')",
                                               u" OR (k.SU_KEY3 = 'SU_3')"};
// A request holds only a pointer to its lines, so these vectors live at namespace scope and
// outlast the requests made from them.
const std::vector<std::u16string> kNoLines;
const std::u16string kDocJoin = u"INNER JOIN Documents d ON d.KL_KEY = k.KL_KEY ";

struct TEntryCase {
  const char* Name;
  TEntryListRequest Request;
  // The lines after the joins.
  TSQLLines Tail;
  // The keys listed; in this order when the statement orders them.
  std::vector<std::u16string> Keys;
};

// The defaults give the plain list: sorted by name, ascending, with no quick text. Without
// fromStart a quick text matches anywhere, so er becomes '%er%'; with it, re becomes 're%'.
TEntryListRequest Request(std::u16string category, std::u16string sortField = u"KL_Name", bool descending = false,
                          std::u16string quick = u"", bool fromStart = false) {
  TEntryListRequest request;
  request.CatSearchKey = std::move(category);
  request.SortField = std::move(sortField);
  request.Descending = descending;
  request.QuickText = std::move(quick);
  request.FromStart = fromStart;
  return request;
}

TEntryListRequest FullText(const std::vector<std::u16string>& lines, std::u16string docJoin = u"") {
  // A full-text request leaves the quick text out and keeps the sort.
  TEntryListRequest request = Request(u"SEARCH", u"KL_Name", false, u"zebra");
  // The address is stored, so the caller's vector must outlive the request; a temporary would
  // leave it dangling. The zebra text set above must not turn up in the statement.
  request.FullTextLines = &lines;
  request.DocJoin = std::move(docJoin);
  return request;
}

// The category ALL adds no condition, and two conditions are each put in parentheses and joined by
// AND. For SEARCH the pointer to the lines decides: null lists nothing through k.KL_KEY IS NULL,
// an empty vector lists every entry, and a filled one becomes the WHERE line.
std::vector<TEntryCase> EntryCases() {
  const std::vector<std::u16string> all = test::ListFixtureEntriesByName();
  std::vector<std::u16string> reversed(all.rbegin(), all.rend());
  return {
      {"all", Request(u"ALL"), {u"ORDER BY KL_Name"}, all},
      {"all descending", Request(u"ALL", u"KL_Name", true), {u"ORDER BY KL_Name DESC"}, reversed},
      // An empty key and a key naming no category both count as none.
      {"without category", Request(u""), {u"WHERE c.CA_KEY = ''", u"ORDER BY KL_Name"}, {u"KL_4", u"KL_3"}},
      {"one category, not its children",
       Request(u"CA_T2"),
       {u"WHERE c.CA_KEY = 'CA_T2'", u"ORDER BY KL_Name"},
       {u"KL_7", u"KL_6", u"KL_1"}},
      {"word start in any case",
       Request(u"ALL", u"KL_Name", false, u"re", true),
       {u"WHERE Lower(KL_Name) LIKE 're%' ESCAPE '\\'", u"ORDER BY KL_Name"},
       {u"KL_1", u"KL_2"}},
      {"anywhere, with the empty category",
       Request(u"", u"KL_Name", false, u"er"),
       {u"WHERE (Lower(KL_Name) LIKE '%er%' ESCAPE '\\') AND (c.CA_KEY = '')", u"ORDER BY KL_Name"},
       {u"KL_4"}},
      {"umlaut in the quick text",
       Request(u"CA_T2", u"KL_Name", false, u"\u00e4pf"),
       {u"WHERE (Lower(KL_Name) LIKE '%\u00e4pf%' ESCAPE '\\') AND (c.CA_KEY = 'CA_T2')", u"ORDER BY KL_Name"},
       {u"KL_7"}},
      // The alias of a keyword column stands in WHERE and ORDER BY.
      {"sorted by a keyword alias",
       Request(u"ALL", u"KL_Suche1", true, u"i"),
       {u"WHERE Lower(KL_Suche1) LIKE '%i%' ESCAPE '\\'", u"ORDER BY KL_Suche1 DESC"},
       {u"KL_4", u"KL_2"}},
      {"no sorted column: the quick search on the name",
       Request(u"ALL", u"", false, u"zeb"),
       {u"WHERE Lower(KL_Name) LIKE '%zeb%' ESCAPE '\\'"},
       {u"KL_3"}},
      {"a quote in the quick text",
       Request(u"ALL", u"KL_Name", false, u"o'b"),
       {u"WHERE Lower(KL_Name) LIKE '%o''b%' ESCAPE '\\'", u"ORDER BY KL_Name"},
       {u"KL_5"}},
      // Full-text results keep the list's sort order too.
      {"full-text lines",
       FullText(kFullText),
       {u"WHERE (k.SU_KEY1 = 'SU_1')\r\n OR \r\n(k.SU_KEY1 = 'SU_3')\r\n OR (k.SU_KEY3 = 'SU_3')",
        u"ORDER BY KL_Name"},
       {u"KL_7", u"KL_4", u"KL_1"}},
      {"full-text search without lines lists every entry", FullText(kNoLines), {u"ORDER BY KL_Name"},
       test::ListFixtureEntriesByName()},
      {"the results row before any full-text search",
       Request(u"SEARCH", u"KL_Name", false, u"re"),
       {u"WHERE (Lower(KL_Name) LIKE '%re%' ESCAPE '\\') AND (k.KL_KEY IS NULL)", u"ORDER BY KL_Name"},
       {}},
  };
}

// Without ORDER BY the engine may return rows in any order, so the keys are sorted to make them
// comparable. With it they are left alone, so that the order itself is tested.
std::vector<std::u16string> Listed(test::OpenKnowledgeBase& kb, const TSQLLines& lines, bool ordered) {
  std::vector<std::u16string> keys = kb.Column(lines, u"KL_KEY");
  if (!ordered) std::sort(keys.begin(), keys.end());
  return keys;
}

TEST_F(ListStatementsTest, EntryListTextAndRows) {
  test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
  for (const TEntryCase& c : EntryCases()) {
    SCOPED_TRACE(c.Name);
    const TSQLLines lines = EntryListStatement(c.Request);
    TSQLLines expected = kEntryHead;
    expected.insert(expected.end(), kEntryJoins.begin(), kEntryJoins.end());
    expected.insert(expected.end(), c.Tail.begin(), c.Tail.end());
    EXPECT_EQ(lines, expected);
    // An empty sort field yields no ORDER BY line, as in the case that searches for zeb. The
    // expected keys are then sorted in the same way as the listed ones.
    const bool ordered = !c.Request.SortField.empty();
    std::vector<std::u16string> keys = c.Keys;
    if (!ordered) std::sort(keys.begin(), keys.end());
    EXPECT_EQ(Listed(kb, lines, ordered), keys);
  }
}

// With a documents join the document columns come from the joined rows, on
// a line of their own after FROM.
TEST_F(ListStatementsTest, DocumentsJoin) {
  const std::vector<std::u16string> lines = {u"(d.DO_Name LIKE '%Plan%')"};
  const TSQLLines statement = EntryListStatement(FullText(lines, kDocJoin));
  // The checks below index from both ends of the statement, so a shorter one has to stop the test
  // here.
  ASSERT_GE(statement.size(), 3u);
  // This is the second head line with the three empty texts replaced by columns of the alias d,
  // which only the documents join provides.
  EXPECT_EQ(statement[1], u"t.SU_Name AS KL_Suche3, c.CA_Name as CA_Name, d.DO_KEY, d.DO_Name, d.DO_Desc FROM "
                          u"Knowledge k ");
  EXPECT_EQ(statement[2], kDocJoin);
  // The condition is the second line from the end because ORDER BY KL_Name follows it.
  EXPECT_EQ(statement[statement.size() - 2], u"WHERE (d.DO_Name LIKE '%Plan%')");
  test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
  // INNER JOIN drops entries without documents and gives one row per matching document. Only
  // Plan.pdf matches here, so KL_1 is listed once.
  EXPECT_EQ(kb.Column(statement, u"KL_KEY"), std::vector<std::u16string>{u"KL_1"});
  EXPECT_EQ(kb.Column(statement, u"DO_Name"), std::vector<std::u16string>{u"Plan.pdf"});
}

TEST_F(ListStatementsTest, KeywordListTextAndRows) {
  struct TCase {
    const char* Name;
    std::u16string Quick;
    bool FromStart;
    bool Descending;
    TSQLLines Tail;
    std::vector<std::u16string> Names;
  };
  const std::vector<TCase> cases = {
      {"all", u"", false, false, {u"ORDER BY SU_Name"}, {u"\u00e4hnlich", u"Apfel", u"birne", u"Kirsche"}},
      {"descending", u"", false, true, {u"ORDER BY SU_Name DESC"}, {u"Kirsche", u"birne", u"Apfel", u"\u00e4hnlich"}},
      {"word start", u"a", true, false, {u"WHERE Lower(SU_Name) LIKE 'a%' ESCAPE '\\'", u"ORDER BY SU_Name"}, {u"Apfel"}},
      {"anywhere",
       u"e",
       false,
       false,
       {u"WHERE Lower(SU_Name) LIKE '%e%' ESCAPE '\\'", u"ORDER BY SU_Name"},
       {u"Apfel", u"birne", u"Kirsche"}},
      {"a quote", u"'", false, false, {u"WHERE Lower(SU_Name) LIKE '%''%' ESCAPE '\\'", u"ORDER BY SU_Name"}, {}},
  };
  test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSQLLines lines = KeywordListStatement(c.Quick, c.FromStart, c.Descending);
    TSQLLines expected = {u"SELECT * FROM Suchbegriffe "};
    expected.insert(expected.end(), c.Tail.begin(), c.Tail.end());
    EXPECT_EQ(lines, expected);
    // Each case has an ORDER BY line, so the names are compared in the order listed, without
    // sorting first.
    EXPECT_EQ(kb.Column(lines, u"SU_Name"), c.Names);
  }
}

}  // namespace
}  // namespace app
