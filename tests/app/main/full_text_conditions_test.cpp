// The full-text search's condition lines for each field, golden, and what
// each set of lines lists from the list fixture's knowledge base.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "list_window_fixture.h"
#include "app/search/search_conditions.h"
#include "app/sql/sql_values.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/base/exceptions.h"
#include "rtl/collections/string_list.h"
#include "rtl/time/date_time.h"

namespace app::fts_conditions_test {
namespace {

using TLines = std::vector<std::u16string>;
using TKeys = std::vector<std::u16string>;

// Gives midnight at the start of the day; callers add a fraction for the time, so + 0.5 is noon
// and + 0.75 is 18:00.
rtl::TDateTime Day(int year, int month, int day) {
  return rtl::EncodeDate(uint16_t(year), uint16_t(month), uint16_t(day));
}

// The list fixture with the fields only the full-text search reads.
class SearchConditionsTest : public test::ListWindowTest {
protected:
  // The base SetUp comes first because it creates the knowledge base and the window that the steps
  // below change.
  void SetUp() override {
    ListWindowTest::SetUp();
    test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
    // Noon on 15 June 2018 lies well inside the year that the date cases ask for, so KL_1 is found
    // by each of them.
    kb.Exec({u"UPDATE Knowledge SET KL_Quelle = 'Atlas', KL_Adresse = 'Hauptstr. 1', ",
             u"KL_EMail = 'rom@example.org', KL_Inet = 'www.rom.example', KL_DocCount = 1, ",
             u"KL_Erfasst = " + SqlDateTime(Day(2018, 6, 15) + 0.5) + u" WHERE KL_KEY = 'KL_1'"});
    // Late on the last day of the year: after its midnight, before its end.
    kb.Exec({u"UPDATE Knowledge SET KL_DocCount = 1, KL_Erfasst = " + SqlDateTime(Day(2018, 12, 31) + 0.75),
             u" WHERE KL_KEY = 'KL_5'"});
    // Midnight of 1 January 2019 is one second past the end of the date pair, 31.12.2018 23:59:59,
    // so the pair must leave KL_2 out while an open-ended "later than" must find it.
    kb.Exec({u"UPDATE Knowledge SET KL_DocCount = 0, KL_Erfasst = " + SqlDateTime(Day(2019, 1, 1)),
             u" WHERE KL_KEY = 'KL_2'"});
    // Its count never written.
    kb.Exec({u"UPDATE Knowledge SET KL_Erfasst = " + SqlDateTime(Day(2017, 5, 1)) + u" WHERE KL_KEY = 'KL_3'"});
    // The capital A lets the search for "alte" succeed only if the column is lowered as well as
    // the text.
    kb.Exec({u"UPDATE Documents SET DO_Desc = 'Alte Karte' WHERE DO_KEY = 'DO_2'"});
    Window->SetFullTextState(true, false);
    // No search window is opened here, so the tree row that an open window keeps selected is
    // chosen by hand.
    Window->nxgCat->SetSelectedRow(TMainWindowTree::kCatRowSearchResults);
  }
  // The format settings belong to the engine, not to the fixture, so a German case that ends early
  // would otherwise pass its date format on to the next test.
  void TearDown() override {
    adl::SetEngineFormatSettings(rtl::FormatSettings::English());
    ListWindowTest::TearDown();
  }
  // Runs the lines through the main window's own search and reads the outcome back from the entry
  // grid. The keys are sorted, so expected keys must be in ascending order, whatever order the
  // grid shows.
  TKeys Run(const TFullTextConditions& conditions) {
    rtl::TStringList lines;
    for (const std::u16string& line : conditions.Lines) lines.Add(line);
    Window->Lists().SearchKL(&lines, conditions.DocJoin);
    TKeys keys = ListedKeys();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
};

const std::u16string kName = u"(LOWER(KL_Name) LIKE '%r%' ESCAPE '\\')";
// A keyword matches in whichever of the three columns an entry holds it, so the slot it was picked
// in does not affect its condition.
const std::u16string kKey1 = u"((SU_KEY1 = 'SU_1') OR (SU_KEY2 = 'SU_1') OR (SU_KEY3 = 'SU_1'))";
const std::u16string kKey2 = u"((SU_KEY1 = 'SU_2') OR (SU_KEY2 = 'SU_2') OR (SU_KEY3 = 'SU_2'))";
const std::u16string kKey3 = u"((SU_KEY1 = 'SU_3') OR (SU_KEY2 = 'SU_3') OR (SU_KEY3 = 'SU_3'))";
const TKeys kAll = {u"KL_1", u"KL_2", u"KL_3", u"KL_4", u"KL_5", u"KL_6", u"KL_7"};

// Lines are compared element by element, so joining words and brackets must be split exactly as
// the builder splits them. DocJoin tells whether the document join is expected or an empty text.
struct TConditionCase {
  const char* Label;
  bool German;
  TFullTextSearch Search;
  TLines Lines;
  bool DocJoin;
  TKeys Keys;
};

// Fields that fill leaves alone keep their defaults. It is a plain function pointer, so the
// lambdas passed in cannot capture anything.
TFullTextSearch With(void (*fill)(TFullTextSearch&)) {
  TFullTextSearch search;
  fill(search);
  return search;
}

TEST_F(SearchConditionsTest, EachConditionGivesItsLinesAndListsItsEntries) {
  const std::vector<TConditionCase> cases = {
      {"name in lower case", false, With([](TFullTextSearch& s) { s.Name = u"  REZ "; }),
       {u"(LOWER(KL_Name) LIKE '%  rez %' ESCAPE '\\')"}, false, {}},
      {"name", false, With([](TFullTextSearch& s) { s.Name = u"Rez"; }), {u"(LOWER(KL_Name) LIKE '%rez%' ESCAPE '\\')"}, false,
       {u"KL_2"}},
      {"name with keywords 1 and 3", false,
       With([](TFullTextSearch& s) {
         // The empty second slot must leave no stray OR, and the brackets keep the AND applied to
         // the whole keyword group: name AND (key 1 OR key 3).
         s.Name = u"R";
         s.KeywordKeys = {u"SU_1", u"", u"SU_3"};
       }),
       {kName, u" AND ", u" (", kKey1, u" OR ", kKey3, u")"}, false, {u"KL_1", u"KL_4"}},
      {"keyword 2 alone", false, With([](TFullTextSearch& s) { s.KeywordKeys = {u"", u"SU_2", u""}; }),
       {u" (", kKey2, u")"}, false, {u"KL_1", u"KL_2", u"KL_6"}},
      {"source", false, With([](TFullTextSearch& s) { s.Source = u"Atl"; }), {u"(KL_Quelle LIKE '%Atl%' ESCAPE '\\')"}, false,
       {u"KL_1"}},
      {"content", false, With([](TFullTextSearch& s) { s.Content = u"of rez"; }),
       {u"(KL_Inhalt LIKE '%of rez%' ESCAPE '\\')"}, false, {u"KL_2"}},
      {"category", false, With([](TFullTextSearch& s) { s.CatKey = u"CA_T2"; }), {u"(CA_KEY = 'CA_T2')"}, false,
       {u"KL_1", u"KL_6", u"KL_7"}},
      {"address, mail and web", false,
       With([](TFullTextSearch& s) {
         s.Address = u"Haupt";
         s.Mail = u"rom@";
         s.Web = u"rom.ex";
       }),
       {u"(KL_Adresse LIKE '%Haupt%' ESCAPE '\\')", u" AND ", u"(KL_EMail LIKE '%rom@%' ESCAPE '\\')", u" AND ",
        u"(KL_Inet LIKE '%rom.ex%' ESCAPE '\\')"},
       false, {u"KL_1"}},
      {"one date, German", true,
       With([](TFullTextSearch& s) {
         // A single date is compared at its midnight: KL_5, entered at 18:00 that day, is left
         // out, while KL_1 and KL_3 lie before it.
         s.Date1 = Day(2018, 12, 31);
         s.Operator1 = 2;
       }),
       {u"(KL_Erfasst <= '31.12.2018 00:00:00')"}, false, {u"KL_1", u"KL_3"}},
      {"one date, English", false,
       With([](TFullTextSearch& s) {
         // The same date with the month written first must list the same entries.
         s.Date1 = Day(2018, 12, 31);
         s.Operator1 = 2;
       }),
       {u"(KL_Erfasst <= '12/31/2018 00:00:00')"}, false, {u"KL_1", u"KL_3"}},
      {"date pair", true,
       With([](TFullTextSearch& s) {
         // As the end of a pair, the second date is extended to 23:59:59, so KL_5 at 18:00 is now
         // included. KL_3, from 2017, falls before the start.
         s.Date1 = Day(2018, 1, 1);
         s.Operator1 = 4;
         s.Date2 = Day(2018, 12, 31);
         s.Operator2 = 2;
       }),
       {u"(KL_Erfasst >= '01.01.2018 00:00:00')", u" AND ", u"(KL_Erfasst <= '31.12.2018 23:59:59')"}, false,
       {u"KL_1", u"KL_5"}},
      {"second date without operator", true,
       With([](TFullTextSearch& s) {
         // Operator2 keeps its default, so the second date adds no line and KL_2 from 2019 is
         // listed too.
         s.Date1 = Day(2018, 1, 1);
         s.Operator1 = 5;
         s.Date2 = Day(2018, 12, 31);
       }),
       {u"(KL_Erfasst > '01.01.2018 00:00:00')"}, false, {u"KL_1", u"KL_2", u"KL_5"}},
      {"date with the blank operator", true, With([](TFullTextSearch& s) { s.Date1 = Day(2018, 1, 1); }), {},
       false, kAll},
      {"with documents", false, With([](TFullTextSearch& s) { s.Docs = dcWithDocs; }), {u"(KL_DocCount > 0)"},
       false, {u"KL_1", u"KL_5"}},
      {"without documents, unwritten counts too", false, With([](TFullTextSearch& s) { s.Docs = dcWithoutDocs; }),
       {u"((KL_DocCount = 0) OR (KL_DocCount IS NULL))"}, false, {u"KL_2", u"KL_3", u"KL_4", u"KL_6", u"KL_7"}},
      {"document name", false, With([](TFullTextSearch& s) { s.DocName = u"PLAN"; }),
       {u"(LOWER(d.DO_Name) LIKE '%plan%' ESCAPE '\\')"}, true, {u"KL_1"}},
      {"document description", false, With([](TFullTextSearch& s) { s.DocDesc = u"alte"; }),
       {u"(LOWER(d.DO_Desc) LIKE '%alte%' ESCAPE '\\')"}, true, {u"KL_5"}},
      {"apostrophe", false, With([](TFullTextSearch& s) { s.Name = u"o'B"; }),
       {u"(LOWER(KL_Name) LIKE '%o''b%' ESCAPE '\\')"}, false, {u"KL_5"}},
      {"blank texts only", false,
       With([](TFullTextSearch& s) {
         // Texts of spaces alone add no condition, and a blank document name adds no join either.
         // Spaces around a real text are kept, as the first case shows.
         s.Name = u"  ";
         s.Source = u" ";
         s.DocName = u" ";
       }),
       {}, false, kAll},
  };
  for (const TConditionCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Must precede both building and running: the builder writes dates as text in this format, and
    // the search has to read them under the same settings.
    adl::SetEngineFormatSettings(c.German ? rtl::FormatSettings::German() : rtl::FormatSettings::English());
    const TFullTextConditions conditions = BuildFullTextConditions(c.Search);
    EXPECT_EQ(conditions.Lines, c.Lines);
    EXPECT_EQ(conditions.DocJoin, c.DocJoin ? std::u16string(kFullTextDocJoin) : u"");
    EXPECT_EQ(Run(conditions), c.Keys);
  }
  // The boxes are not cleared between cases, so one check covers the whole table.
  EXPECT_TRUE(Dialogs->Boxes.empty());
}

TEST_F(SearchConditionsTest, OperatorOutsideTheListIsRefused) {
  TFullTextSearch search;
  search.Date1 = Day(2018, 1, 1);
  // Valid operators run from 0 to size - 1, so the size itself is the lowest index past the end.
  search.Operator1 = int(kDateOperators.size());
  EXPECT_THROW(BuildFullTextConditions(search), rtl::Exception);
}

}  // namespace
}  // namespace app::fts_conditions_test
