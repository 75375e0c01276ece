// The program's own SELECTs over its tables with ten entries (no category,
// a dangling category key, none to three keywords, a dangling keyword key,
// documents): every form of the entry list, the full-text lines with the
// documents join, date text under German and English settings, and the
// small queries of the dialogs; on memory and disk tables with the
// program's keys and indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/format_settings.h"
#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"
#include "rtl/time/date_time.h"
#include "support/dataset_fixture.h"
#include "support/engine_sql_database.h"
#include "support/memory_queries.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

using TKeys = std::vector<std::string>;

// The entry list's statement as the main window writes it, line by line.
std::u16string EntryList(std::u16string_view documentsJoin, std::u16string_view where, std::u16string_view orderBy) {
  std::u16string sql = u"SELECT k.*, r.SU_Name AS KL_Suche1, s.SU_Name AS KL_Suche2, \r\n";
  if (documentsJoin.empty())
    sql += u"t.SU_Name AS KL_Suche3, c.CA_Name as CA_Name, '' AS DO_KEY, '' AS DO_Name, '' AS DO_Desc FROM Knowledge k \r\n";
  else
    sql += u"t.SU_Name AS KL_Suche3, c.CA_Name as CA_Name, d.DO_KEY, d.DO_Name, d.DO_Desc FROM Knowledge k \r\n" +
           std::u16string(documentsJoin) + u"\r\n";
  sql += u"LEFT JOIN Category c ON c.CA_KEY = k.CA_KEY \r\nLEFT JOIN Suchbegriffe r ON r.SU_KEY = k.SU_KEY1 \r\n"
         u"LEFT JOIN Suchbegriffe s ON s.SU_KEY = k.SU_KEY2 \r\nLEFT JOIN Suchbegriffe t ON t.SU_KEY = k.SU_KEY3 \r\n";
  if (!where.empty()) sql += u"WHERE " + std::u16string(where) + u"\r\n";
  if (!orderBy.empty()) sql += u"ORDER BY " + std::u16string(orderBy) + u"\r\n";
  return sql;
}

// On memory and on disk, over the program's column kinds, keys and indexes.
class EntryListTest : public ::testing::TestWithParam<bool> {
protected:
  EntryListTest() : FDatabase(GetParam(), FDir, "ENTRYLIST") {
    FDatabase.Execute(
        "CREATE TABLE Category ([CA_KEY] WideString(25) NOT NULL, [CA_Name] WideString(200), "
        "[CA_Parent1] WideString(25), [CA_Parent2] WideString(25), PRIMARY KEY [IDX_PRIMARY] (CA_KEY)); "
        "CREATE INDEX IDX_CA_Parent1 ON Category (CA_Parent1); CREATE INDEX IDX_CA_Parent2 ON Category (CA_Parent2); "
        "CREATE TABLE Suchbegriffe ([SU_KEY] WideString(25) NOT NULL, [SU_Name] WideString(80), "
        "PRIMARY KEY [IDX_PRIMARY] (SU_KEY)); "
        "CREATE TABLE Knowledge ([KL_KEY] WideString(25) NOT NULL, [KL_Name] WideString(80), [KL_Inhalt] WideMemo, "
        "[KL_Erfasst] DateTime, [KL_DocCount] Integer, [CA_KEY] WideString(25), [SU_KEY1] WideString(25), "
        "[SU_KEY2] WideString(25), [SU_KEY3] WideString(25), PRIMARY KEY [IDX_PRIMARY] (KL_KEY)); "
        "CREATE INDEX IDX_KL_CA_KEY ON Knowledge (CA_KEY); CREATE INDEX IDX_KL_Name ON Knowledge (KL_Name); "
        "CREATE TABLE Documents ([DO_KEY] WideString(25) NOT NULL, [KL_KEY] WideString(25), [DO_Name] WideString(80), "
        "[DO_Imported] Boolean, [DO_Desc] WideMemo, PRIMARY KEY [IDX_PRIMARY] (DO_KEY)); "
        "CREATE INDEX IDX_DO_KL_KEY ON Documents (KL_KEY); "
        "CREATE TABLE Searches ([SE_KEY] WideString(25) NOT NULL, [SE_Name] WideString(200))");
    Fill(u"Category", {{"CA_1", "Reisen", "", ""}, {"CA_2", "Arbeit", "", ""}});
    Fill(u"Suchbegriffe", {{"SU_1", "Berge"}, {"SU_2", "Meer"}, {"SU_3", "Stadt"}});
    // KL_KEY, KL_Name, KL_Inhalt, KL_Erfasst (day of 2018 or ""), KL_DocCount, CA_KEY, SU_KEY1..3
    Fill(u"Knowledge", {{"KL_01", "Reise nach Rom", "Kolosseum", "121", "1", "CA_1", "SU_3", "", ""},
                        {"KL_02", "reisebericht Alpen", "Wandern", "10", "0", "CA_1", "SU_1", "SU_2", ""},
                        {"KL_03", "Projektplan", "Meilensteine", "365", "0", "CA_2", "", "", ""},
                        {"KL_04", "Ohne Kategorie", "nichts", "366", "2", "", "SU_1", "SU_2", "SU_3"},
                        {"KL_05", "Verwaist", "geloescht", "", "0", "CA_9", "", "", ""},
                        {"KL_06", "Strand", "Sonne und Meer", "200", "0", "CA_1", "SU_2", "", ""},
                        {"KL_07", "Notizen", "", "", "0", "", "", "", ""},
                        {"KL_08", "Besprechung", "Themen", "30", "0", "CA_2", "SU_9", "", ""},
                        {"KL_09", "Reiseapotheke", "Pflaster", "400", "0", "CA_1", "", "", ""},
                        {"KL_10", "Zugfahrt", "Bahn", "1", "0", "CA_1", "SU_3", "", ""}});
    Fill(u"Documents", {{"DO_1", "KL_01", "Ticket.pdf", "True", "Flugticket Rom"},
                        {"DO_2", "KL_04", "Plan.docx", "False", "Grober Plan"},
                        {"DO_3", "KL_04", "Foto.jpg", "True", "Bild vom Meer"}});
    Fill(u"Searches", {{"SE_1", "Meine Suche"}});
  }
  ~EntryListTest() override {
    SetEngineFormatSettings(rtl::FormatSettings::English());
    if (!FDatabase.OnDisk())
      FDatabase.Execute("DROP TABLE Category; DROP TABLE Suchbegriffe; DROP TABLE Knowledge; DROP TABLE Documents; "
                        "DROP TABLE Searches");
  }

  void Fill(std::u16string_view name, const std::vector<TKeys>& rows) const {
    TADLTable table(nullptr);
    FDatabase.Place(table);
    table.SetTableName(name);
    table.Open();
    FillTable(table, rows, [](rtl::TField& field, const std::string& text) {
      if (field.FieldName() == u"KL_Erfasst") {
        if (!text.empty()) field.SetAsDateTime(rtl::EncodeDate(2018, 1, 1) + std::stoi(text) - 1 + 0.5);
      } else if (field.FieldName() == u"DO_Imported") {
        field.SetAsBoolean(text == "True");
      } else {
        field.SetAsString(rtl::AnsiToWide(text));
      }
    });
  }
  // One column of the statement's rows, in its order; NULL as "NULL".
  TKeys Column(std::u16string_view sql, std::u16string_view column) const {
    TADLQuery query(nullptr);
    FDatabase.Place(query);
    query.SQL().SetText(sql);
    query.Open();
    TKeys values;
    for (query.First(); !query.Eof(); query.Next()) {
      rtl::TField& field = *query.FieldByName(column);
      values.push_back(field.IsNull() ? "NULL" : rtl::WideToAnsi(field.AsString()));
    }
    return values;
  }
  static TKeys Sorted(TKeys keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  TempDir FDir;
  TEngineSQLDatabase FDatabase;
};

TEST_P(EntryListTest, EntryListForms) {
  // All entries, by name.
  EXPECT_EQ(Column(EntryList(u"", u"", u"KL_Name"), u"KL_KEY"),
            (TKeys{"KL_08", "KL_07", "KL_04", "KL_03", "KL_01", "KL_09", "KL_02", "KL_06", "KL_05", "KL_10"}));
  // The row of entries without category: no key and a dangling one.
  EXPECT_EQ(Sorted(Column(EntryList(u"", u"c.CA_KEY = ''", u"KL_Name"), u"KL_KEY")), (TKeys{"KL_04", "KL_05", "KL_07"}));
  // One category, with its entries' keywords and category name.
  const std::u16string work = EntryList(u"", u"c.CA_KEY = 'CA_2'", u"KL_Name");
  EXPECT_EQ(Column(work, u"KL_KEY"), (TKeys{"KL_08", "KL_03"}));
  EXPECT_EQ(Column(work, u"CA_Name"), (TKeys{"Arbeit", "Arbeit"}));
  EXPECT_EQ(Column(work, u"KL_Suche1"), (TKeys{"NULL", "NULL"}));  // a dangling keyword shows empty
  EXPECT_EQ(Column(work, u"DO_KEY"), (TKeys{"NULL", "NULL"}));
  // Quick search on a keyword column, descending, within a category.
  EXPECT_EQ(Column(EntryList(u"", u"(Lower(KL_Suche1) LIKE '%e%') AND (c.CA_KEY = 'CA_1')", u"KL_Suche1 DESC"),
                   u"KL_KEY"),
            (TKeys{"KL_06", "KL_02"}));
  // Quick search from the word start on the name, all categories.
  EXPECT_EQ(Sorted(Column(EntryList(u"", u"Lower(KL_Name) LIKE 'reise%'", u"KL_Name"), u"KL_KEY")),
            (TKeys{"KL_01", "KL_02", "KL_09"}));
  // Full text: keywords in any of the three keys, with the unqualified
  // category key of the lines.
  EXPECT_EQ(Sorted(Column(EntryList(u"",
                                    u"(CA_KEY = 'CA_1')\r\n AND \r\n (((SU_KEY1 = 'SU_2') OR (SU_KEY2 = 'SU_2') OR "
                                    u"(SU_KEY3 = 'SU_2')))",
                                    u""),
                          u"KL_KEY")),
            (TKeys{"KL_02", "KL_06"}));
  // Full text over documents: the INNER JOIN comes before the LEFT JOINs.
  const std::u16string documents =
      EntryList(u"INNER JOIN Documents d ON d.KL_KEY = k.KL_KEY ", u"(LOWER(d.DO_Desc) LIKE LOWER('%MEER%'))", u"");
  EXPECT_EQ(Column(documents, u"KL_KEY"), TKeys{"KL_04"});
  EXPECT_EQ(Column(documents, u"DO_Name"), TKeys{"Foto.jpg"});
  EXPECT_EQ(Column(documents, u"KL_Suche3"), TKeys{"Stadt"});
  EXPECT_EQ(Sorted(Column(EntryList(u"", u"(LOWER(KL_Name) LIKE '%rom%')\r\n AND \r\n (KL_Inhalt LIKE '%oss%')", u""),
                          u"KL_KEY")),
            TKeys{"KL_01"});
}

// The capture date against date text in the program's short date format.
TEST_P(EntryListTest, DatesAsTextFollowTheFormatSettings) {
  struct TCase {
    const rtl::FormatSettings* Settings;
    const char16_t* Where;
  };
  for (const TCase& c : {TCase{&rtl::FormatSettings::German(),
                               u"(KL_Erfasst >= '01.05.2018 00:00:00')\r\n AND \r\n (KL_Erfasst <= '31.12.2018 23:59:59')"},
                         TCase{&rtl::FormatSettings::English(),
                               u"(KL_Erfasst >= '05/01/2018 00:00:00')\r\n AND \r\n (KL_Erfasst <= '12/31/2018 23:59:59')"}}) {
    SetEngineFormatSettings(*c.Settings);
    EXPECT_EQ(Sorted(Column(EntryList(u"", c.Where, u""), u"KL_KEY")), (TKeys{"KL_01", "KL_03", "KL_06"}))
        << rtl::WideToUtf8(c.Where);
  }
}

TEST_P(EntryListTest, DialogQueries) {
  EXPECT_EQ(Column(u"SELECT COUNT(*) AS Anzahl FROM Documents WHERE KL_KEY = 'KL_04'", u"Anzahl"), TKeys{"2"});
  EXPECT_EQ(Sorted(Column(u"SELECT * FROM Documents WHERE DO_Imported = True", u"DO_KEY")), (TKeys{"DO_1", "DO_3"}));
  EXPECT_EQ(Column(u"SELECT * FROM SEARCHES", u"SE_Name"), TKeys{"Meine Suche"});
  EXPECT_EQ(Column(u"SELECT * FROM Suchbegriffe WHERE Lower(SU_Name) LIKE '%e%' ORDER BY SU_Name DESC", u"SU_KEY"),
            (TKeys{"SU_2", "SU_1"}));
  EXPECT_EQ(Column(u"SELECT * FROM Category WHERE (CA_Parent1 = '') AND (CA_Parent2 = '') ORDER BY CA_Name", u"CA_KEY"),
            (TKeys{"CA_2", "CA_1"}));
}

INSTANTIATE_TEST_SUITE_P(Tables, EntryListTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace adl::test
