// A result handed out as it is read against the same result copied: each
// statement shape gives the same rows in the same order, the same record
// count and the same bookmarked rows whether the caller asks for a live
// result (handed out where the tree allows) or not (copied); and a result
// that is not live keeps the rows it was opened with while the tables
// change underneath.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/query/query.h"
#include "engine/table/database/database_data.h"
#include "engine/table/database/database_registry.h"
#include "rtl/db/field/numeric_fields.h"
#include "rtl/db/field/string_fields.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/memory_queries.h"
#include "support/operator_result_rows.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

// kb: entries with a key, a name under an index, a category key and a
// memo; cat: the categories by key, one of them missing; both with NULLs
// and duplicate names.
class ResultHandOutTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RunMemorySQL(u"CREATE TABLE kb (id INTEGER, name VARCHAR(20), cat VARCHAR(5), body MEMO, PRIMARY KEY [IDX_PRIMARY] (id))");
    RunMemorySQL(u"CREATE INDEX kb_name ON kb (name)");
    RunMemorySQL(u"CREATE TABLE cat (ck VARCHAR(5), title VARCHAR(20), PRIMARY KEY [IDX_PRIMARY] (ck))");
    FillMemoryTable(u"kb", {{"1", "Garten", "c1", "long text one"},
                            {"2", "Anbau", "c2", "long text two"},
                            {"3", "Reise", "NULL", "NULL"},
                            {"4", "Garten", "c9", "long text four"},
                            {"5", "NULL", "c1", "five"},
                            {"6", "Zucht", "c2", "six"}});
    FillMemoryTable(u"cat", {{"c1", "Pflanzen"}, {"c2", "Tiere"}, {"c3", "Leer"}});
  }
  static void TearDownTestSuite() {
    RunMemorySQL(u"DROP TABLE kb");
    RunMemorySQL(u"DROP TABLE cat");
    FreeMemoryDatabaseComponents();
  }
  ~ResultHandOutTest() override { FreeMemoryDatabaseComponents(); }

  static std::unique_ptr<TADLQuery> Open(std::u16string_view sql, bool live) { return OpenMemoryQuery(sql, live); }
};

// Every shape the planner builds, ordered where the statement says so.
const std::vector<std::u16string>& Shapes() {
  static const std::vector<std::u16string> shapes = {
      u"SELECT * FROM kb",
      u"SELECT id, name FROM kb WHERE cat = 'c1' OR id > 4",
      u"SELECT * FROM kb ORDER BY name, id",
      u"SELECT id, body FROM kb ORDER BY body DESC",
      u"SELECT k.*, c.title FROM kb k LEFT JOIN cat c ON c.ck = k.cat ORDER BY k.name, k.id",
      u"SELECT k.id, c.title, d.title AS t2 FROM kb k LEFT JOIN cat c ON c.ck = k.cat "
      u"LEFT JOIN cat d ON d.ck = k.cat WHERE k.id < 5 ORDER BY k.id",
      u"SELECT cat, COUNT(*) FROM kb GROUP BY cat ORDER BY cat",
      u"SELECT DISTINCT name FROM kb ORDER BY name",
      u"SELECT name FROM kb WHERE id < 3 UNION SELECT title FROM cat ORDER BY 1",
      u"SELECT id FROM kb WHERE cat IN (SELECT ck FROM cat WHERE title <> 'Tiere') ORDER BY id",
      u"SELECT id, (SELECT title FROM cat WHERE ck = kb.cat) AS t FROM kb ORDER BY id",
  };
  return shapes;
}

TEST_F(ResultHandOutTest, LiveAndCopiedResultsAgree) {
  for (const std::u16string& sql : Shapes()) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    std::unique_ptr<TADLQuery> live = Open(sql, true);
    std::unique_ptr<TADLQuery> copied = Open(sql, false);
    const TRows rows = ResultRows(*copied, false);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(ResultRows(*live, false), rows);
    EXPECT_EQ(live->RecordCount(), static_cast<int64_t>(rows.size()));
    EXPECT_EQ(copied->RecordCount(), static_cast<int64_t>(rows.size()));
    // A bookmark taken on the second-to-last row brings that row back after
    // the cursor moved away, on either side.
    for (TADLQuery* query : {live.get(), copied.get()}) {
      query->Last();
      query->Prior();
      const rtl::TBookmark mark = query->GetBookmark();
      EXPECT_EQ(CurrentResultRow(*query), rows[rows.size() - 2]);
      query->First();
      query->GotoBookmark(mark);
      EXPECT_EQ(CurrentResultRow(*query), rows[rows.size() - 2]);
    }
  }
}

// A result that is not live is what the statement saw when it ran: rows
// changed, added or deleted afterwards do not show in it, read again from
// the start or counted.
TEST_F(ResultHandOutTest, CopiedResultKeepsItsRows) {
  for (const std::u16string& sql : Shapes()) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    std::unique_ptr<TADLQuery> copied = Open(sql, false);
    const TRows before = ResultRows(*copied, false);
    RunMemorySQL(u"UPDATE kb SET name = 'Umbenannt', cat = 'c3', body = 'changed' WHERE id = 1");
    RunMemorySQL(u"INSERT INTO kb (id, name, cat, body) VALUES (7, 'Aaa', 'c1', 'new')");
    RunMemorySQL(u"DELETE FROM kb WHERE id = 6");
    RunMemorySQL(u"UPDATE cat SET title = 'Flora' WHERE ck = 'c1'");
    EXPECT_EQ(ResultRows(*copied, false), before);
    EXPECT_EQ(copied->RecordCount(), static_cast<int64_t>(before.size()));
    copied.reset();
    RunMemorySQL(u"UPDATE kb SET name = 'Garten', cat = 'c1', body = 'long text one' WHERE id = 1");
    RunMemorySQL(u"DELETE FROM kb WHERE id = 7");
    RunMemorySQL(u"INSERT INTO kb (id, name, cat, body) VALUES (6, 'Zucht', 'c2', 'six')");
    RunMemorySQL(u"UPDATE cat SET title = 'Pflanzen' WHERE ck = 'c1'");
    EXPECT_EQ(ResultRows(*Open(sql, false), false), before);
  }
}

// Every definition a query holds, one line each: the framework's field
// and index definitions, the engine's field, index and foreign-key
// definitions, and the fields made from them.
TRows Definitions(TADLQuery& query) {
  TRows lines;
  const auto text = [](const std::u16string& value) { return rtl::WideToUtf8(value); };
  for (int i = 0; i < query.FieldDefs()->Count(); ++i) {
    const rtl::TFieldDef& def = *query.FieldDefs()->Items(i);
    lines.push_back("def " + text(def.Name()) + " " + std::to_string(def.DataType()) + " " +
                    std::to_string(def.Size()) + (def.Required() ? " required" : ""));
  }
  for (int32_t i = 0; i < query.AdvFieldDefs().Count(); ++i) {
    const TADLAdvFieldDef& def = *query.AdvFieldDefs().GetDef(i);
    lines.push_back("adv " + text(def.Name) + " " + std::to_string(def.DataType) + " " + std::to_string(def.Size) +
                    (def.Required ? " required" : ""));
  }
  for (int i = 0; i < query.IndexDefs().Count(); ++i)
    lines.push_back("index " + text(query.IndexDefs()[i]->Name()) + " " + text(query.IndexDefs()[i]->Fields()));
  for (int32_t i = 0; i < query.AdvIndexDefs().Count(); ++i)
    lines.push_back("adv index " + text(query.AdvIndexDefs().GetIndexDef(i)->Name()));
  lines.push_back("foreign keys " + std::to_string(query.ForeignKeyDefs().Count()));
  for (int i = 0; i < query.FieldCount(); ++i) lines.push_back("field " + text(query.Fields()->Fields(i)->FieldName()));
  return lines;
}

// The temporary tables that exist now.
std::size_t TemporaryTableCount() { return FindDatabaseData(false, true, "TEMP", u"")->TableDataList().size(); }

// A query opened on a statement's result holds the definitions of its
// result table's cursor: they are what reading them again gives, for every
// shape and for columns whose names the result had to make unique.
TEST_F(ResultHandOutTest, AResultsDefinitionsAreWhatReadingThemGives) {
  std::vector<std::u16string> shapes = Shapes();
  shapes.push_back(u"SELECT k.name, c.title AS name, k.name FROM kb k LEFT JOIN cat c ON c.ck = k.cat ORDER BY 1, 2");
  for (const std::u16string& sql : shapes) {
    for (const bool live : {false, true}) {
      SCOPED_TRACE(rtl::WideToUtf8(sql) + (live ? " live" : ""));
      std::unique_ptr<TADLQuery> query = Open(sql, live);
      const TRows taken = Definitions(*query);
      const TRows rows = ResultRows(*query, false);
      query->FieldDefs()->SetUpdated(false);
      query->FieldDefs()->Update();
      EXPECT_EQ(Definitions(*query), taken);
      EXPECT_EQ(ResultRows(*query, false), rows);
    }
  }
}

// Two results of one statement alive at once, one of them opened a second
// time: the same fields and rows each time, and every result's temporary
// table gone with its query.
TEST_F(ResultHandOutTest, ResultsOpenedAgainAndSideBySide) {
  const std::u16string sql = u"SELECT * FROM kb ORDER BY name, id";
  const std::size_t tablesBefore = TemporaryTableCount();
  std::unique_ptr<TADLQuery> first = Open(sql, false);
  std::unique_ptr<TADLQuery> second = Open(sql, false);
  EXPECT_EQ(TemporaryTableCount(), tablesBefore + 2);
  const TRows definitions = Definitions(*first);
  const TRows rows = ResultRows(*first, false);
  EXPECT_EQ(Definitions(*second), definitions);
  EXPECT_EQ(ResultRows(*second, false), rows);
  first->Close();
  EXPECT_EQ(TemporaryTableCount(), tablesBefore + 1);
  first->Open();
  EXPECT_EQ(Definitions(*first), definitions);
  EXPECT_EQ(ResultRows(*first, false), rows);
  EXPECT_EQ(ResultRows(*second, false), rows);
  first.reset();
  second->Close();
  EXPECT_EQ(TemporaryTableCount(), tablesBefore);
}

// Every shape closed part-way through its rows, live or not, several times
// in a row, and a statement that fails while it fills its result: none
// leaves a temporary table behind, nor a deleted one still waiting to be
// freed (the sanitizer build's leak check sees the rest).
TEST_F(ResultHandOutTest, ClosedAndFailedStatementsLeaveNoTemporaryTable) {
  TADLDatabaseData& temporary = *FindDatabaseData(false, true, "TEMP", u"");
  const std::size_t tablesBefore = TemporaryTableCount();
  for (const std::u16string& sql : Shapes()) {
    for (const bool live : {false, true, false}) {
      std::unique_ptr<TADLQuery> query = Open(sql, live);
      query->Next();
      query->Close();
      EXPECT_EQ(TemporaryTableCount(), tablesBefore) << rtl::WideToAnsi(sql);
      EXPECT_EQ(temporary.DeletedTableDataCount(), 0) << rtl::WideToAnsi(sql);
      query->Open();
      query.reset();
      EXPECT_EQ(TemporaryTableCount(), tablesBefore) << rtl::WideToAnsi(sql);
    }
  }
  // The third row divides by zero, with the fill under way.
  EXPECT_NE(CodeOf([] { Open(u"SELECT id, 10 / (id - 3) AS q FROM kb ORDER BY id", false); }), 0);
  EXPECT_EQ(TemporaryTableCount(), tablesBefore);
  EXPECT_EQ(temporary.DeletedTableDataCount(), 0);
}

// A statement with a parameter keeps its result table for the next run,
// refilled in place when it has no sort index: every run's query holds the
// definitions reading gives, whichever dataset read them first.
TEST_F(ResultHandOutTest, ARerunsResultHoldsItsDefinitions) {
  for (const std::u16string_view sql :
       {u"SELECT * FROM kb WHERE id > :p", u"SELECT * FROM kb WHERE id > :p ORDER BY name, id"}) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(sql);
    TRows definitions;
    for (const int lowest : {3, 1, 4}) {
      query.ParamByName(u"p")->SetAsInteger(lowest);
      query.Open();
      const TRows taken = Definitions(query);
      if (definitions.empty()) definitions = taken;
      EXPECT_EQ(taken, definitions);
      EXPECT_EQ(query.RecordCount(), 6 - lowest);
      EXPECT_EQ(ResultRows(query, false).size(), static_cast<std::size_t>(6 - lowest));
      query.FieldDefs()->SetUpdated(false);
      query.FieldDefs()->Update();
      EXPECT_EQ(Definitions(query), taken);
      query.Close();
    }
  }
}

// A query with fields of its own, a calculated one among them, binds them
// to its result's definitions, on every open.
TEST_F(ResultHandOutTest, AQuerysOwnAndCalculatedFieldsBindToItsResult) {
  auto query = std::make_unique<TADLQuery>(nullptr);
  query->SetInMemory(true);
  query->SQL().SetText(u"SELECT id, name FROM kb WHERE id < 4 ORDER BY name, id");
  auto id = std::make_unique<rtl::TIntegerField>();
  id->SetFieldName(u"id");
  query->Fields()->Add(std::move(id));
  auto calc = std::make_unique<rtl::TStringField>();
  calc->SetFieldName(u"Label");
  calc->SetSize(12);
  calc->SetFieldKind(rtl::fkCalculated);
  query->Fields()->Add(std::move(calc));
  query->OnCalcFields = [](rtl::TDataSet* ds) {
    ds->FieldByName(u"Label")->SetAsString(u"row " + ds->FieldByName(u"id")->AsString());
  };
  for (int open = 0; open < 2; ++open) {
    query->Open();
    TRows labels;
    for (query->First(); !query->Eof(); query->Next())
      labels.push_back(rtl::WideToUtf8(query->FieldByName(u"Label")->AsString()));
    EXPECT_EQ(labels, (TRows{"row 2", "row 1", "row 3"}));
    EXPECT_EQ(query->FieldCount(), 2);
    EXPECT_EQ(query->FieldDefs()->Count(), 2);
    query->Close();
  }
}

}  // namespace
}  // namespace adl::test
