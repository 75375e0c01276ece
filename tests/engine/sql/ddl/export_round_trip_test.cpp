// The engine's SQL export of a whole memory database, run back through the
// SQL layer into a new memory database, gives the same tables (columns,
// types, sizes, indexes, foreign keys), rows and views: every column type,
// hostile names and quoted texts included.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/meta/view_defs.h"
#include "engine/core/session/session.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "engine/storage/export/sql_export.h"
#include "rtl/db/defs/index_defs.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"

namespace adl {
namespace {

// The names as stored, without SQL quoting: the second is written [R a]]b] in a statement, its
// closing bracket doubled.
const std::u16string Tables[] = {u"P", u"R a]b"};

class ExportRoundTripTest : public ::testing::Test {
protected:
  // Both databases exist before a test body starts; the empty name runs the statement without
  // choosing a database.
  ExportRoundTripTest() {
    Run("", u"CREATE DATABASE MEMORY RTSOURCE; CREATE DATABASE MEMORY RTTARGET");
  }
  // The helper is called before the databases are dropped, and once more after the dropping query
  // has run.
  ~ExportRoundTripTest() override {
    test::FreeMemoryDatabaseComponents();
    Run("", u"DROP DATABASE MEMORY RTSOURCE; DROP DATABASE MEMORY RTTARGET");
    test::FreeMemoryDatabaseComponents();
  }
  static void Run(const char* database, std::u16string_view sql) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    // An empty name leaves the query's database unset, as CREATE and DROP DATABASE are run here.
    if (*database != 0) query.SetDatabaseName(database);
    query.SQL().SetText(sql);
    query.ExecSQL();
  }
  // The caller owns the open table. A temporary such as Open(...)->Comment() is gone at the end of
  // its statement, so anything needed later has to be copied out or the table kept in a variable.
  static std::unique_ptr<TADLTable> Open(const char* database, std::u16string_view name) {
    auto table = std::make_unique<TADLTable>(nullptr);
    table->SetInMemory(true);
    table->SetDatabaseName(database);
    table->SetTableName(name);
    table->Open();
    return table;
  }
  // Every row's values as text (bytes in hexadecimal), sorted.
  static std::vector<std::string> Rows(const char* database, std::u16string_view name) {
    auto dataset = Open(database, name);
    std::vector<std::string> rows;
    TADLVariant value;
    for (dataset->First(); !dataset->Eof(); dataset->Next()) {
      std::string row;
      for (int32_t i = 0; i < dataset->FieldCount(); ++i) {
        dataset->GetFieldValue(value, i, false, true);
        row += "|";
        // NULL is tested before the type, and gets a word of its own, so that a NULL and an empty
        // text give different rows: "|NULL" against "|".
        if (value.IsNull()) {
          row += "NULL";
        } else if (value.DataType() == bftBytes || value.DataType() == bftVarBytes || IsBLOBFieldType(value.DataType())) {
          const auto* bytes = static_cast<const uint8_t*>(value.PData());
          // Bytes are written as numbers with a dot after each, so 1, 0, 255, 39 becomes
          // "1.0.255.39." and a zero byte cannot cut the text short.
          for (int32_t b = 0; b < value.DataSize(); ++b) row += std::to_string(bytes[b]) + ".";
        } else {
          row += value.AsString();
        }
      }
      rows.push_back(row);
    }
    // The copy may return its rows in another order; sorting makes the comparison one of contents.
    // Duplicate rows stay in the list and still count.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Names, types, sizes and required flags of the columns; index names
  // with their fields and options; foreign keys.
  static std::vector<std::string> Definitions(const char* database, std::u16string_view name) {
    // The lines keep the order of the definitions, so a column or an index that comes back in a
    // different place also shows up as a difference.
    auto table = Open(database, name);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < table->AdvFieldDefs().Count(); ++i) {
      const TADLAdvFieldDef& def = *table->AdvFieldDefs().GetDef(i);
      lines.push_back(rtl::WideToUtf8(def.Name) + " " + std::to_string(def.DataType) + " " + std::to_string(def.Size) +
                      (def.Required ? " required" : ""));
    }
    // The index list is refreshed before it is read.
    table->IndexDefs().Update();
    for (int32_t i = 0; i < table->IndexDefs().Count(); ++i) {
      const rtl::TIndexDef& index = *table->IndexDefs()[i];
      // Generated key names carry a number of their own each time.
      const std::u16string indexName = index.Name().starts_with(u"C_") ? u"C_" : index.Name();
      // For a name starting with C_ only the prefix, the fields and the options are compared;
      // other names must match exactly.
      lines.push_back(rtl::WideToUtf8(indexName + u" " + index.Fields() + u" " + index.DescFields() + u" " +
                                      index.CaseInsFields()) +
                      (index.Options().Contains(rtl::ixUnique) ? " unique" : "") +
                      (index.Options().Contains(rtl::ixPrimary) ? " primary" : ""));
    }
    // The two actions are written as numbers after the name, columns and referenced table, so ON
    // DELETE SET NULL turning into another action is noticed.
    for (int32_t i = 0; i < table->ForeignKeyDefs().Count(); ++i) {
      const TADLForeignKeyDef& key = *table->ForeignKeyDefs().GetDef(i);
      lines.push_back(rtl::WideToUtf8(key.Name + u" " + key.Columns + u" " + key.ReferencedTableName) + " " +
                      std::to_string(key.DeleteAction) + " " + std::to_string(key.UpdateAction));
    }
    return lines;
  }
  // Appends two rows to a table of RTSOURCE, choosing the value by the column's declared type.
  // Parent rows must be there already: a plain integer column gets 1, and in the foreign key
  // column p that has to match an id in P.
  static void Fill(std::u16string_view name) {
    auto table = Open("RTSOURCE", name);
    for (int row = 0; row < 2; ++row) {
      table->Append();
      for (int32_t i = 0; i < table->FieldCount(); ++i) {
        // FieldByNumber counts from 1, the definitions from 0; both expressions mean the same
        // column.
        rtl::TField& field = *table->FieldByNumber(i + 1);
        const TADLAdvancedFieldType type = table->AdvFieldDefs().GetDef(i)->DataType;
        // The second row leaves every column but the key empty.
        if (row == 1 && i > 0) continue;
        // Auto-increment columns are given no value here. This test and the one for aftTime to
        // aftTimeStamp compare enumerators as a range, so a type inserted between the ends would
        // be caught by them too.
        if (type >= aftAutoInc && type <= aftAutoIncCardinal) continue;
        // The first column is the primary key, so it needs a different value per row: k0, then k1.
        // Other texts mix both kinds of quote with a closing bracket, to try the export's quoting.
        // At ten characters the text is longer than the CHAR(4) and WIDECHAR(3) columns; what
        // those columns hold afterwards is what gets compared.
        if (type == aftChar || type == aftString || type == aftWideChar || type == aftWideString)
          field.SetAsString(i == 0 ? u"k" + std::u16string(1, u'0' + row) : u"it's \"q\" ]");
        else if (type == aftMemo || type == aftWideMemo || type == aftFormattedMemo)
          field.SetAsString(u"line 'one'\r\nline \u00e4");
        else if (type == aftBlob || type == aftGraphic || type == aftBytes || type == aftVarBytes)
          field.SetAsBytes({1, 0, 255, 39});
        else if (type == aftBoolean)
          field.SetAsBoolean(true);
        else if (type == aftDate)
          field.SetAsDateTime(45000);
        else if (type >= aftTime && type <= aftTimeStamp)
          field.SetAsDateTime(45000.75);
        else if (type == aftSingle || type == aftDouble || type == aftExtended || type == aftCurrency)
          field.SetAsFloat(-2.5);
        else
          field.SetAsInteger(1);
      }
      table->Post();
    }
  }
};

TEST_F(ExportRoundTripTest, ADatabaseComesBackAsItWas) {
  // P is made before the table whose foreign key refers to it. In quoted names the closing mark is
  // doubled, so `b``q` means b`q and [P]]K] means P]K; in texts the quote is, so 'a ''c''' means a
  // 'c'.
  Run("RTSOURCE",
      u"CREATE TABLE P (id INTEGER NOT NULL, PRIMARY KEY (id));"
      u"CREATE TABLE [R a]]b] ([k ey] VARCHAR(10) NOT NULL, [x;y] INTEGER, [DATE] DATE, `b``q` CHAR(4), "
      u"w WIDESTRING(12), wc WIDECHAR(3), f DOUBLE, m MEMO, wm WIDEMEMO, g GRAPHIC, bl BLOB, b BYTES(4), "
      u"vb VARBYTES(5), bo BOOLEAN, cu CURRENCY, t TIME, dt DATETIME, ts TIMESTAMP, "
      u"a AUTOINC(LARGEINT, INCREMENT 5), sh SHORTINT, sm SMALLINT, li LARGEINT, by BYTE, wo WORD, ca CARDINAL, "
      u"si SINGLE, ex EXTENDED, p INTEGER, [\u00c4rger] INTEGER, "
      u"CONSTRAINT fk FOREIGN KEY (p) REFERENCES P ON DELETE SET NULL, PRIMARY KEY [P]]K] ([k ey] DESC)) "
      u"COMMENT 'a ''c''';"
      u"CREATE UNIQUE INDEX [i x] ON [R a]]b] (w NOCASE, [DATE]);"
      u"INSERT INTO P VALUES (1); INSERT INTO P VALUES (2);"
      u"CREATE VIEW [V ]]w] ([c 1], [c;2]) AS SELECT [k ey], w FROM [R a]]b] WHERE w <> 'x' OR w IS NULL "
      u"COMMENT 'view''s'");
  Fill(u"R a]b");
  std::u16string script;
  {
    // The table is opened only to reach its session, which the export takes, and stays open until
    // the script is complete.
    auto table = Open("RTSOURCE", u"P");
    TADLDatabaseExportOptions options;
    // The drop command is asked for although the target is empty, so the script must also run
    // where there is nothing to drop.
    options.Tables = {.ExportStructure = true,
                      .AddDropTableCommand = true,
                      .ExportIndexes = true,
                      .ExportData = true,
                      .ExportBLOBFields = true,
                      .UseBracketsForNames = true,
                      .ExportForeignKeys = true};
    options.ExportViews = true;
    script = ExportDatabaseToSQL(*table->GetBaseSession(), options);
  }
  // The whole script goes through one ExecSQL call; a statement that is refused ends the test
  // here.
  Run("RTTARGET", script);

  for (const std::u16string& name : Tables) {
    SCOPED_TRACE(rtl::WideToUtf8(name));
    // The script is printed on failure, since a difference in the definitions is most easily
    // traced there.
    EXPECT_EQ(Definitions("RTTARGET", name), Definitions("RTSOURCE", name)) << rtl::WideToUtf8(script);
    EXPECT_EQ(Rows("RTTARGET", name), Rows("RTSOURCE", name));
    EXPECT_EQ(Open("RTTARGET", name)->Comment(), Open("RTSOURCE", name)->Comment());
  }
  // The view is opened by name like a table, so its rows are compared the same way.
  EXPECT_EQ(Rows("RTTARGET", u"V ]w"), Rows("RTSOURCE", u"V ]w"));
  // Looks the view up through the session of P, a table both databases have.
  const auto view = [](const char* database) { return Open(database, u"P")->GetBaseSession()->FindView(u"V ]w"); };
  // An assertion that stops the test, because the next lines dereference the result.
  ASSERT_NE(view("RTTARGET"), nullptr);
  EXPECT_EQ(view("RTTARGET")->SelectStatement(), view("RTSOURCE")->SelectStatement());
  // Compared with a literal rather than with the source, so a comment lost on both sides would
  // fail as well.
  EXPECT_EQ(view("RTTARGET")->Comment(), u"view's");
  // Index 1 is the second column; the semicolon belongs to the name and must not split it in two.
  EXPECT_EQ(view("RTTARGET")->ColumnNames().GetString(1), u"c;2");
}

}  // namespace
}  // namespace adl
