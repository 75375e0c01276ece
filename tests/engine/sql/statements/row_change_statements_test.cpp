// UPDATE and DELETE on a disk table shaped like the program's entries: a
// key, a name and a category each under an index, long texts and short
// ones. Updates that change and that keep each index's key, long texts
// (over a page, on a chain, and within one) kept, changed and shortened,
// and deletes of rows with long texts: after each statement the rows read
// back as a model has them, each row is found through each index by its
// key, and the file's consistency check is clean. Memo columns of either
// width take every kind of value, and a refused one leaves the row.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"
#include "support/temp_dir.h"
#include "support/workload_maintenance.h"

namespace adl {
namespace {

struct TEntry {
  std::string Name;
  std::string Content;
  std::string Source;
  std::string Address;
  std::string Category;
};

// A text of length characters that differs with its seed.
std::string Text(std::size_t length, char seed) {
  std::string text;
  for (std::size_t i = 0; text.size() < length; ++i) text += static_cast<char>('a' + (seed + i * 7) % 26);
  return text;
}

class RowChangeStatementsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Open(true);
    Execute(
        "CREATE TABLE Entries (E_KEY WideString(25) NOT NULL, E_Name WideString(80), E_Content WideMemo, "
        "E_Source WideString(200), E_Address WideMemo, E_Category WideString(25), PRIMARY KEY [IDX_PRIMARY] "
        "(E_KEY))");
    Execute("CREATE INDEX IDX_Category ON Entries (E_Category)");
    Execute("CREATE INDEX IDX_Name ON Entries (E_Name)");
    for (int i = 0; i < 24; ++i) {
      const std::string key = "K" + std::to_string(100 + i);
      const auto seed = static_cast<char>(i);
      // Every third row's content runs over a page.
      Model[key] = {"name " + std::to_string(100 + i), Text(i % 3 == 0 ? 3000 : 200 + 10 * i, seed),
                    Text(20 + i, seed), Text(i % 4 == 0 ? 700 : 30, seed), "C" + std::to_string(i % 4)};
      const TEntry& e = Model[key];
      Execute("INSERT INTO Entries VALUES ('" + key + "', '" + e.Name + "', '" + e.Content + "', '" + e.Source +
              "', '" + e.Address + "', '" + e.Category + "')");
    }
    ExpectAsModel();
  }
  void TearDown() override {
    if (Database) Database->Close();
    Database.reset();
    test::FreeMemoryDatabaseComponents();
  }

  void Open(bool create) {
    Database = std::make_unique<TADLDatabase>(nullptr);
    Database->SetDatabaseName("RowChanges");
    Database->SetDatabaseFileName(FileName);
    if (create) Database->CreateDatabase();
    Database->Open();
  }
  void Execute(const std::string& sql) {
    TADLQuery query(nullptr);
    query.SetDatabaseName("RowChanges");
    query.SQL().SetText(rtl::Utf8ToWide(sql));
    query.ExecSQL();
  }
  std::vector<std::vector<std::optional<std::string>>> Rows(const std::string& select) {
    TADLQuery query(nullptr);
    query.SetDatabaseName("RowChanges");
    query.SQL().SetText(rtl::Utf8ToWide(select));
    query.Open();
    return test::ResultValueRows(query);
  }

  // The rows as the model has them, each found by each index's key, and a
  // clean check of the file (which takes it for itself).
  void ExpectAsModel() {
    std::vector<std::vector<std::optional<std::string>>> expected;
    for (const auto& [key, e] : Model) expected.push_back({key, e.Name, e.Content, e.Source, e.Address, e.Category});
    EXPECT_EQ(Rows("SELECT E_KEY, E_Name, E_Content, E_Source, E_Address, E_Category FROM Entries ORDER BY E_KEY"),
              expected);
    for (const auto& [key, e] : Model) {
      const std::vector<std::vector<std::optional<std::string>>> one = {{key}};
      EXPECT_EQ(Rows("SELECT E_KEY FROM Entries WHERE E_KEY = '" + key + "'"), one);
      EXPECT_EQ(Rows("SELECT E_KEY FROM Entries WHERE E_Name = '" + e.Name + "'"), one) << e.Name;
      EXPECT_EQ(Rows("SELECT E_KEY FROM Entries WHERE E_Category = '" + e.Category + "' AND E_KEY = '" + key + "'"),
                one);
    }
    CheckFileAndReopen();
  }
  void CheckFileAndReopen() {
    Database->Close();
    EXPECT_EQ(test::workload::CheckFile(FileName), std::vector<std::u16string>{});
    Database.reset();
    Open(false);
  }
  // Sets the row's columns in the statement and in the model.
  void Update(const std::string& key, const TEntry& e) {
    Execute("UPDATE Entries SET E_Name = '" + e.Name + "', E_Content = '" + e.Content + "', E_Source = '" + e.Source +
            "', E_Address = '" + e.Address + "', E_Category = '" + e.Category + "' WHERE E_KEY = '" + key + "'");
    Model[key] = e;
  }

  TempDir Dir;
  std::u16string FileName = Dir.File("row_changes.adb");
  std::unique_ptr<TADLDatabase> Database;
  std::map<std::string, TEntry> Model;
};

TEST_F(RowChangeStatementsTest, UpdatesChangingAndKeepingKeysAndTexts) {
  struct {
    const char* What;
    std::string Key;
    // From the row as it is.
    TEntry (*Change)(TEntry);
  } const cases[] = {
      {"every index key and text", "K100",
       [](TEntry) { return TEntry{"renamed", Text(2500, 'r'), Text(60, 'r'), Text(40, 'r'), "C9"}; }},
      {"the name only, texts kept", "K101", [](TEntry e) { e.Name += " too"; return e; }},
      {"the category only", "K102", [](TEntry e) { e.Category = "C0"; return e; }},
      {"keys kept, a long text shortened", "K103", [](TEntry e) { e.Content = Text(12, 's'); return e; }},
      {"keys kept, a short text made long", "K104", [](TEntry e) { e.Content = Text(3200, 'l'); return e; }},
      {"texts of the same length changed", "K105",
       [](TEntry e) {
         e.Content = Text(e.Content.size(), 'x');
         e.Source = Text(e.Source.size(), 'y');
         return e;
       }},
      {"nothing changed", "K106", [](TEntry e) { return e; }},
      {"a long text kept, another changed", "K108", [](TEntry e) { e.Address = Text(900, 'a'); return e; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Update(c.Key, c.Change(Model[c.Key]));
    ExpectAsModel();
  }
  // Several rows in one statement: all of a category, texts and keys anew.
  Execute("UPDATE Entries SET E_Content = 'short now', E_Category = 'C7' WHERE E_Category = 'C1'");
  for (auto& [key, e] : Model)
    if (e.Category == "C1") {
      e.Content = "short now";
      e.Category = "C7";
    }
  ExpectAsModel();
}

TEST_F(RowChangeStatementsTest, DeletesOfRowsWithLongTexts) {
  // A row whose content runs over a page, one whose texts share item pages,
  // then every row of a category, then the rest.
  for (const std::string key : {"K100", "K105"}) {
    SCOPED_TRACE(key);
    Execute("DELETE FROM Entries WHERE E_KEY = '" + key + "'");
    Model.erase(key);
    ExpectAsModel();
  }
  Execute("DELETE FROM Entries WHERE E_Category = 'C0'");
  std::erase_if(Model, [](const auto& entry) { return entry.second.Category == "C0"; });
  ExpectAsModel();
  Execute("DELETE FROM Entries");
  Model.clear();
  ExpectAsModel();
}

// Deletes by key and by category rolled back bring rows, index entries and
// long texts back whole; a table without memos (whose deletes read rows a
// run ahead) deletes by a column no index holds and keeps every other
// row's entries.
TEST_F(RowChangeStatementsTest, DeletesTakeTheirEntriesAndARollbackRestoresThem) {
  Database->StartTransaction();
  Execute("DELETE FROM Entries WHERE E_KEY = 'K100'");
  Execute("DELETE FROM Entries WHERE E_Category = 'C1'");
  EXPECT_EQ(Rows("SELECT E_KEY FROM Entries WHERE E_Name = 'name 101'"),
            (std::vector<std::vector<std::optional<std::string>>>{}));
  Database->Rollback();
  ExpectAsModel();

  Execute(
      "CREATE TABLE Plain (P_KEY Integer NOT NULL, P_Name WideString(20), P_Note WideString(20), "
      "PRIMARY KEY [IDX_PRIMARY] (P_KEY))");
  Execute("CREATE INDEX IDX_PName ON Plain (P_Name)");
  for (int i = 0; i < 60; ++i)
    Execute("INSERT INTO Plain VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', '" +
            (i % 3 == 0 ? "gone" : "kept") + "')");
  Execute("DELETE FROM Plain WHERE P_Note = 'gone'");
  CheckFileAndReopen();
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const std::vector<std::vector<std::optional<std::string>>> found =
        i % 3 == 0 ? std::vector<std::vector<std::optional<std::string>>>{}
                   : std::vector<std::vector<std::optional<std::string>>>{{std::to_string(i)}};
    EXPECT_EQ(Rows("SELECT P_KEY FROM Plain WHERE P_Name = 'n" + std::to_string(i) + "'"), found);
    EXPECT_EQ(Rows("SELECT P_KEY FROM Plain WHERE P_KEY = " + std::to_string(i)), found);
  }
}

TEST_F(RowChangeStatementsTest, MemoValuesOfEitherWidth) {
  Execute(
      "CREATE TABLE Notes (N_KEY WideString(10) NOT NULL, N_Wide WideMemo, N_Ansi Memo, N_Short WideString(4), "
      "PRIMARY KEY [IDX_PRIMARY] (N_KEY))");
  Execute("INSERT INTO Notes VALUES ('N1', 'first', 'first', 'ab')");
  using TText = std::optional<std::u16string>;
  const auto read = [&] {
    TADLQuery query(nullptr);
    query.SetDatabaseName("RowChanges");
    query.SQL().SetText(u"SELECT N_Wide, N_Ansi, N_Short FROM Notes WHERE N_KEY = 'N1'");
    query.Open();
    std::vector<TText> row;
    for (const char16_t* name : {u"N_Wide", u"N_Ansi", u"N_Short"}) {
      rtl::TField& field = *query.FieldByName(name);
      row.push_back(field.IsNull() ? std::nullopt : TText(field.AsString()));
    }
    return row;
  };
  // An 8-bit memo holds what its code page keeps of a text.
  const auto kept = [](const std::u16string& text) { return rtl::AnsiToWide(rtl::WideToAnsi(text)); };
  const std::u16string long1 = rtl::Utf8ToWide(Text(20000, 'p'));
  const std::u16string long2 = rtl::Utf8ToWide(Text(9000, 'q'));
  const std::u16string wide = u"\u03a9\u03bc\u03ad\u03b3\u03b1 \u00fc";
  const struct {
    const char* What;
    std::u16string Value;  // as SQL
    TText Text;            // as the wide memo reads it; the 8-bit one reads what it keeps
  } cases[] = {
      {"short", u"'short'", u"short"},
      {"across value pages", u"'" + long1 + u"'", long1},
      {"shrunk but long", u"'" + long2 + u"'", long2},
      {"unchanged", u"'" + long2 + u"'", long2},
      {"shrunk to one character", u"'s'", u"s"},
      {"8-bit characters", u"'Gr\u00fc\u00dfe caf\u00e9'", u"Gr\u00fc\u00dfe caf\u00e9"},
      {"wide characters", u"'" + wide + u"'", wide},
      {"empty, read as NULL", u"''", std::nullopt},
      {"NULL", u"NULL", std::nullopt},
      {"grown from NULL", u"'" + long1 + u"'", long1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Execute(rtl::WideToUtf8(u"UPDATE Notes SET N_Wide = " + c.Value + u", N_Ansi = " + c.Value +
                            u" WHERE N_KEY = 'N1'"));
    EXPECT_EQ(read(), (std::vector<TText>{c.Text, c.Text ? TText(kept(*c.Text)) : std::nullopt, u"ab"}));
    CheckFileAndReopen();
  }
  // A value the row cannot take after the memos were written: the row and
  // its memos stay, and their new blocks are not left behind.
  const std::vector<TText> before = read();
  try {
    Execute("UPDATE Notes SET N_Wide = 'changed', N_Ansi = 'changed', N_Short = 'too long' WHERE N_KEY = 'N1'");
    ADD_FAILURE() << "a value too long for its column was taken";
  } catch (const EADLException& e) {
    EXPECT_EQ(e.NativeError(), 30358);
  }
  EXPECT_EQ(read(), before);
  CheckFileAndReopen();
  EXPECT_EQ(read(), before);
}

}  // namespace
}  // namespace adl
