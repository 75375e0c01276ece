// The printed lists' tables, character for character: the entry and keyword
// lists walked on queries of a knowledge base, the category tree from its
// rows; every text escaped, memo line breaks as <br>.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/print/html_table.h"
#include "app/print/list_tables.h"
#include "app/sql/sql_values.h"
#include "rtl/text/code_page.h"
#include "support/program_folder.h"

namespace app {
namespace {

// Lines joined by CR LF, the last one without.
std::u16string PrintTableLines(std::initializer_list<std::u16string_view> lines) {
  std::u16string text;
  for (std::u16string_view line : lines) text.append(line).append(u"\r\n");
  return text.substr(0, text.size() - 2);
}

constexpr std::u16string_view kEmptyPrintTable = u"  </tbody></table>";

TEST(HtmlText, EscapesMarkupQuotesAndLineBreaks) {
  const struct {
    std::u16string_view Text;
    std::u16string_view Html;
  } cases[] = {
      {u"", u""},
      {u"Größe 3 m²", u"Größe 3 m²"},
      {u"<script>alert(1)</script>", u"&lt;script&gt;alert(1)&lt;/script&gt;"},
      {u"A & B &amp;", u"A &amp; B &amp;amp;"},
      {u"\"quoted\" and 'single'", u"&quot;quoted&quot; and &#39;single&#39;"},
      {u"one\r\ntwo\nthree\rfour\r\n", u"one<br>two<br>three<br>four<br>"},
      {u"&#160;", u"&amp;#160;"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlText(c.Text), c.Html) << rtl::WideToUtf8(std::u16string(c.Text));
}

TEST(HtmlTable, HeadOnlyWithRowsAndTheClosingTagsRunTogether) {
  THtmlTable empty({u"Name"});
  EXPECT_EQ(empty.Text(), kEmptyPrintTable);
  THtmlTable table({u"A<1>", u"B"});
  table.AddRow({u"x & y", u""});
  table.AddMarkedRow(u"&#160;+", u"<b>");
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.Text(),
            PrintTableLines({u"<table border=\"0\">", u"  <thead>", u"    <tr>", u"      <th>A&lt;1&gt;</th><th>B</th>",
                             u"    </tr>", u"  </thead>", u"  <tbody>", u"    <tr>",
                             u"      <td>x &amp; y</td><td></td>", u"    </tr>", u"    <tr>",
                             u"      <td>&#160;+&lt;b&gt;</td>", u"    </tr>", u"  </tbody></table>"}));
}

// Categories of every level, with and without children; the first one is
// marked like any other.
TEST(CategoryTreeTable, IndentsByLevelAndMarksParents) {
  const std::vector<TCategoryPrintRow> rows = {
      {u"Bücher & Hefte", 0, true}, {u"Romane", 1, true}, {u"<Krimi>", 2, false},
      {u"Sachbuch", 1, false},      {u"Leer", 0, false},
  };
  EXPECT_EQ(CategoryTreeTable(rows, u"Kategorie"),
            PrintTableLines({u"<table border=\"0\">",
                             u"  <thead>",
                             u"    <tr>",
                             u"      <th>Kategorie</th>",
                             u"    </tr>",
                             u"  </thead>",
                             u"  <tbody>",
                             u"    <tr>",
                             u"      <td>&#160;+Bücher &amp; Hefte</td>",
                             u"    </tr>",
                             u"    <tr>",
                             u"      <td>&#160;&#160;&#160;&#8212;+&#160;Romane</td>",
                             u"    </tr>",
                             u"    <tr>",
                             u"      <td>&#160;&#160;&#160;&#160;&#160;&#160;&#8212;&#160;&lt;Krimi&gt;</td>",
                             u"    </tr>",
                             u"    <tr>",
                             u"      <td>&#160;&#160;&#160;&#8212;&#160;&#160;Sachbuch</td>",
                             u"    </tr>",
                             u"    <tr>",
                             u"      <td>&#160;&#160;Leer</td>",
                             u"    </tr>",
                             u"  </tbody></table>"}));
  EXPECT_EQ(CategoryTreeTable({}, u"Kategorie"), kEmptyPrintTable);
}

// The lists as the main window runs them, on a knowledge base of their own.
class ListTablesOnAKnowledgeBase : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Engine = new test::EngineScope; }
  static void TearDownTestSuite() {
    delete Engine;
    Engine = nullptr;
  }

  void AddKeyword(const std::u16string& key, const std::u16string& name) {
    KB.Exec({u"INSERT INTO Suchbegriffe ", u"(SU_KEY, SU_Name) ",
             u"VALUES (" + QuotedStr(key) + u", " + QuotedStr(name) + u")"});
  }
  void AddEntry(const std::u16string& key, const std::u16string& name, const std::u16string& content,
                const std::u16string& category, const std::u16string& keyword1, const std::u16string& keyword3) {
    KB.Exec({u"INSERT INTO Knowledge ", u"(KL_KEY, KL_Name, KL_Inhalt, CA_KEY, SU_KEY1, SU_KEY2, SU_KEY3) ",
             u"VALUES (" + QuotedStr(key) + u", " + QuotedStr(name) + u", ", QuotedStr(content) + u", ",
             QuotedStr(category) + u", " + QuotedStr(keyword1) + u", " + QuotedStr(u"") + u", " + QuotedStr(keyword3) +
                 u")"});
  }
  // The entry list's statement without conditions, sorted by name.
  void OpenEntryList() {
    OpenStatement(
        KB.Query,
        {u"SELECT k.*, r.SU_Name AS KL_Suche1, s.SU_Name AS KL_Suche2, ",
         u"t.SU_Name AS KL_Suche3, c.CA_Name as CA_Name, '' AS DO_KEY, '' AS DO_Name, '' AS DO_Desc "
         u"FROM Knowledge k ",
         u"LEFT JOIN Category c ON c.CA_KEY = k.CA_KEY ", u"LEFT JOIN Suchbegriffe r ON r.SU_KEY = k.SU_KEY1 ",
         u"LEFT JOIN Suchbegriffe s ON s.SU_KEY = k.SU_KEY2 ", u"LEFT JOIN Suchbegriffe t ON t.SU_KEY = k.SU_KEY3 ",
         u"ORDER BY KL_Name"});
  }
  void OpenKeywordList() { OpenStatement(KB.Query, {u"SELECT * FROM Suchbegriffe ", u"ORDER BY SU_Name"}); }

  static test::EngineScope* Engine;
  test::ProgramFolder Folder;
  test::OpenKnowledgeBase KB{Folder.KnowledgeBase()};
  const std::vector<std::u16string> Heads = {u"Bezeichnung",  u"Beschreibung", u"Schlagwort 1",
                                             u"Schlagwort 2", u"Schlagwort 3", u"Kategorie & Co"};
};

test::EngineScope* ListTablesOnAKnowledgeBase::Engine = nullptr;

TEST_F(ListTablesOnAKnowledgeBase, EntryListOfNoAndOfTwoRows) {
  OpenEntryList();
  EXPECT_EQ(EntryListTable(KB.Query, Heads), kEmptyPrintTable);

  KB.Exec({u"INSERT INTO Category ", u"(CA_KEY, CA_Name) ",
           u"VALUES (" + QuotedStr(u"CA_1") + u", " + QuotedStr(u"Bücher & \"Hefte\"") + u")"});
  AddKeyword(u"SU_1", u"Größe");
  AddKeyword(u"SU_2", u"O'Brien");
  AddEntry(u"KL_1", u"Alpha <script>alert('x')</script>", u"Zeile 1\r\nZeile 2 & mehr", u"CA_1", u"SU_1", u"SU_2");
  AddEntry(u"KL_2", u"Beta", u"", u"", u"", u"");
  OpenEntryList();
  EXPECT_EQ(
      EntryListTable(KB.Query, Heads),
      PrintTableLines({u"<table border=\"0\">", u"  <thead>", u"    <tr>",
                       u"      <th>Bezeichnung</th><th>Beschreibung</th><th>Schlagwort 1</th><th>Schlagwort 2</th>"
                       u"<th>Schlagwort 3</th><th>Kategorie &amp; Co</th>",
                       u"    </tr>", u"  </thead>", u"  <tbody>", u"    <tr>",
                       u"      <td>Alpha &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</td>"
                       u"<td>Zeile 1<br>Zeile 2 &amp; mehr</td><td>Größe</td><td></td><td>O&#39;Brien</td>"
                       u"<td>Bücher &amp; &quot;Hefte&quot;</td>",
                       u"    </tr>", u"    <tr>", u"      <td>Beta</td><td></td><td></td><td></td><td></td><td></td>",
                       u"    </tr>", u"  </tbody></table>"}));
  // The walk leaves the list past its last row.
  EXPECT_TRUE(KB.Query.Eof());
}

TEST_F(ListTablesOnAKnowledgeBase, KeywordListOfNoAndOfTwoRows) {
  OpenKeywordList();
  EXPECT_EQ(KeywordListTable(KB.Query, u"Schlagwort"), kEmptyPrintTable);
  AddKeyword(u"SU_1", u"Zebra & <Pferd>");
  AddKeyword(u"SU_2", u"Apfel \"rot\" & Ähre");
  OpenKeywordList();
  KB.Query.Last();
  EXPECT_EQ(KeywordListTable(KB.Query, u"Schlagwort"),
            PrintTableLines({u"<table border=\"0\">", u"  <thead>", u"    <tr>", u"      <th>Schlagwort</th>",
                             u"    </tr>", u"  </thead>", u"  <tbody>", u"    <tr>",
                             u"      <td>Apfel &quot;rot&quot; &amp; Ähre</td>", u"    </tr>", u"    <tr>",
                             u"      <td>Zebra &amp; &lt;Pferd&gt;</td>", u"    </tr>", u"  </tbody></table>"}));
}

}  // namespace
}  // namespace app
