// SQL scripts of tables, views and databases: the exact text, and scripts
// that read back as the statements they were written as.
#include "engine/storage/export/sql_export.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/meta/view_defs.h"
#include "engine/core/text/binary_text.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/conversion.h"
#include "engine/expr/lexer/lexer.h"
#include "rtl/time/date_time.h"
#include "support/fake_cursor.h"

namespace {

using namespace adl;
using adl::test::TFakeCursor;
using adl::test::TFakeSession;
using adl::test::TFakeTable;

// A fake session with views, a table list and stored functions.
class TExportSession : public TFakeSession {
public:
  // Keyed by name and walked in key order by GetTablesList. CreateCursor copies an entry into each
  // view cursor it makes, so a test has to fill the map before it exports.
  std::map<std::u16string, TADLCursorView> Views;
  std::u16string StoredFunctions;
  // Counts the cursors made through the view branch of CreateCursor and nothing else, so a test
  // can tell whether an export opened a view at all.
  int32_t ViewCursorsMade = 0;

  // Tables and views go into one list, tables first. Nothing in the list marks the kind of a name;
  // FindView does that, by returning null for a name that is no view.
  void GetTablesList(TADLWideStringList& list) override {
    for (const auto& entry : Tables) list.Add(entry.first);
    for (const auto& entry : Views) list.Add(entry.first);
  }
  // The definition carries just the name. The column list and the SELECT text reach the exporter
  // through the cursor's View(), filled in CreateCursor.
  std::unique_ptr<TADLViewDef> FindView(std::u16string_view name) override {
    if (Views.count(std::u16string(name)) == 0) return nullptr;
    auto view = std::make_unique<TADLViewDef>();
    view->SetName(name);
    return view;
  }
  std::unique_ptr<TADLCursor> CreateCursor(std::u16string_view name, bool openView) override {
    auto it = Views.find(std::u16string(name));
    // A table name, or a view name asked for without openView, takes the base class path and
    // leaves the counter alone.
    if (!openView || it == Views.end()) return TFakeSession::CreateCursor(name, openView);
    ++ViewCursorsMade;
    auto cursor = std::make_unique<TFakeCursor>(this);
    cursor->View() = it->second;
    return cursor;
  }
  void ExportStoredFunctionsToSQL(std::u16string& sql) override { sql += StoredFunctions; }
};

// Tests build their tables with AddTable and AddField, fill them with AddRecord and compare what
// Export returns. Fields have to come before records, because AddRecord opens its cursor by the
// field definitions the table has at that moment.
class SQLExportTest : public ::testing::Test {
protected:
  // Adding a name a second time replaces the earlier table and destroys it, so a reference
  // returned for the earlier one must not be used any more.
  TFakeTable& AddTable(const std::u16string& name) {
    FSession.Tables[name] = std::make_unique<TFakeTable>();
    return FSession.Table(name);
  }
  // The order of the calls gives the field numbers that SetValue and SetBlob take, starting at 0.
  // The size matters for types with a length, such as STRING (20); the others leave it at 0.
  static TADLFieldDef* AddField(TFakeTable& table, std::u16string_view name, TADLAdvancedFieldType type,
                                int32_t size = 0) {
    TADLFieldDef* field = table.Fields.AddCreated();
    field->SetName(name);
    field->SetFieldDefDataType(type, size);
    return field;
  }
  // A record of the table filled by fill (every field NULL before it).
  void AddRecord(const std::u16string& tableName, const std::function<void(TFakeCursor&, uint8_t*)>& fill) {
    TFakeCursor writer(&FSession);
    writer.SetTableName(tableName);
    writer.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    uint8_t* buffer = writer.AllocateRecordBuffer();
    // SetValue passes no buffer of its own, so the new buffer has to be the cursor's current one
    // before fill runs.
    writer.SetCurrentRecordBuffer(buffer);
    // Has to come before fill: initialising afterwards would wipe the values just set. A fill that
    // does nothing therefore stores a record of NULLs.
    writer.InternalInitRecord(buffer, true);
    fill(writer, buffer);
    writer.InternalPost(true);
    // The buffer is a raw pointer that the cursor hands out, so it is given back by hand once the
    // record is posted.
    writer.FreeRecordBuffer(buffer);
  }
  // Each call works on a fresh cursor, so one export cannot influence the next through cursor
  // state. Beyond returning the script it checks that the exporter left the cursor under the same
  // table name and internally consistent.
  std::u16string Export(const std::u16string& tableName, const TADLTableExportOptions& options, bool inMemory = false) {
    TFakeCursor cursor(&FSession);
    cursor.SetTableName(tableName);
    // Set on the cursor and not on the table, so the same table can be exported once as a disk
    // table and once as a MEMORY table.
    cursor.Flags().InMemory = inMemory;
    cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    std::u16string script = ExportTableToSQL(cursor, options);
    EXPECT_EQ(cursor.TableName(), tableName);
    cursor.CheckInvariants();
    return script;
  }

  // Cursors hold a pointer to this session. Those made in the helpers and tests are locals and end
  // before the fixture does.
  TExportSession FSession;
};

void SetValue(TFakeCursor& writer, int32_t fieldNo, const std::function<void(TADLVariant&)>& set) {
  // The variant starts out with the base type of the field, so the setter that the caller passes
  // should suit that type.
  TADLVariant value(writer.FieldDefs()->GetDef(fieldNo)->BaseFieldType());
  set(value);
  writer.SetFieldValue(value, fieldNo, true, nullptr);
}

// Empty content means NULL here, not a BLOB of length zero. For other content the NULL flag from
// InternalInitRecord has to be cleared as well, and the bytes must be pending before AddRecord
// posts the record.
void SetBlob(TFakeCursor& writer, uint8_t* buffer, int32_t fieldNo, const std::string& content) {
  writer.RecordView(buffer).SetFieldNull(fieldNo, content.empty());
  if (!content.empty()) writer.FPendingBlobs[fieldNo] = content;
}

// Makes the user's locale German (comma decimals) for a scope.
class TCommaLocale {
public:
  TCommaLocale() { SetValueFormatSettings(rtl::FormatSettings::German()); }
  // Goes back to English, not to whatever was set before, so scopes of this class do not nest: the
  // end of an inner one would also end the German settings of the outer one.
  ~TCommaLocale() { SetValueFormatSettings(rtl::FormatSettings::English()); }
};

// Builds three tables once and exports them under several option sets. Exporting does not change a
// table, so T and D can serve more than one case.
TEST_F(SQLExportTest, StructureTexts) {
  {
    TFakeTable& t = AddTable(u"T");
    AddField(t, u"ID", aftInteger);
    AddField(t, u"NAME", aftString, 20);
  }
  {
    TFakeTable& a = AddTable(u"A");
    TADLFieldDef* id = AddField(a, u"ID", aftAutoIncInteger);
    // Only the initial value is set on this field. The expected text shows what the rest defaults
    // to: INCREMENT 1, NOMINVALUE, NOMAXVALUE and NOCYCLED.
    id->SetAutoincInitialValue(1);
    TADLFieldDef* limited = AddField(a, u"N", aftAutoIncLargeint);
    limited->SetAutoincMinValue(-5);
    limited->SetAutoincMaxValue(500);
    limited->SetAutoincCycled(true);
  }
  {
    TFakeTable& d = AddTable(u"D");
    TADLFieldDef* memo = AddField(d, u"M", aftMemo);
    memo->SetBLOBCompressionAlgorithm(acaZLIB);
    memo->SetBLOBCompressionMode(6);
    memo->SetBLOBBlockSize(4096);
    TADLFieldDef* price = AddField(d, u"P", aftDouble);
    price->DefaultValue().SetAsDouble(1.5);
    TADLFieldDef* name = AddField(d, u"S", aftWideString, 5);
    name->DefaultValue().SetAsWideString(u"O'Brien");
    // Lower case on purpose: the field is called S, and NOT NULL still has to appear in its line,
    // so the column is matched without regard to case.
    d.Constraints.AddNotNull()->SetNames(u"s");
    TADLConstraintDefCheck* check = d.Constraints.AddCheck();
    check->SetNames(u"P");
    // No maximum is set, so the line of P gets MINVALUE 0.25 and no MAXVALUE.
    check->MinValue().SetAsDouble(0.25);
    TADLIndexDef* pk = d.Indexes.AddCreated();
    pk->SetName(u"PK");
    // The primary key is written inside CREATE TABLE. It gets no CREATE INDEX or DROP INDEX of its
    // own, and the "indexes only" case, which has no CREATE TABLE, does not mention it.
    pk->SetPrimary(true);
    pk->SetColumnCount(2);
    pk->GetIndexColumn(0).SetFieldName(u"S");
    // Only departures from the default are spelled out: S becomes "S DESC" here, while the
    // ascending S of BY_S is written as a bare name.
    pk->GetIndexColumn(0).SetDescending(true);
    pk->GetIndexColumn(1).SetFieldName(u"P");
    pk->GetIndexColumn(1).SetCaseInsensitive(true);
    TADLIndexDef* byName = d.Indexes.AddCreated();
    byName->SetName(u"BY_S");
    byName->SetUnique(true);
    byName->SetColumnCount(2);
    byName->GetIndexColumn(0).SetFieldName(u"S");
    byName->GetIndexColumn(1).SetFieldName(u"P");
    byName->GetIndexColumn(1).SetDescending(true);
  }
  // Holds for all the cases below. With the user's decimal comma 1.5 would become "1,5", which SQL
  // reads as two items, so the exporter must write numbers with a point whatever the locale.
  TCommaLocale commas;

  struct TCase {
    const char* Name;
    std::u16string Table;
    TADLTableExportOptions Options;
    bool InMemory;
    std::u16string Expected;
  };
  // The texts are compared character by character, including tabs, CR LF pairs and the two spaces
  // before AUTOINC. A change in the exporter's layout has to be repeated here.
  const std::vector<TCase> cases = {
      {"brackets", u"T", {.ExportStructure = true, .UseBracketsForNames = true}, false,
       u"CREATE TABLE [T] (\r\n\t[ID] INTEGER,\r\n\t[NAME] STRING (20)\r\n);\r\n"},
      {"memory table", u"T", {.ExportStructure = true}, true,
       u"CREATE TABLE MEMORY T (\r\n\tID INTEGER,\r\n\tNAME STRING (20)\r\n);\r\n"},
      {"drop table", u"T", {.ExportStructure = true, .AddDropTableCommand = true}, false,
       u"DROP TABLE T CASCADE;\r\n\r\nCREATE TABLE T (\r\n\tID INTEGER,\r\n\tNAME STRING (20)\r\n);\r\n"},
      {"autoinc", u"A", {.ExportStructure = true}, false,
       u"CREATE TABLE A (\r\n"
       u"\tID  AUTOINC (AUTOINCINTEGER INITIALVALUE 1 INCREMENT 1 NOMINVALUE NOMAXVALUE NOCYCLED),\r\n"
       u"\tN  AUTOINC (AUTOINCLARGEINT INITIALVALUE 0 INCREMENT 1 MINVALUE -5 MAXVALUE 500 CYCLED)\r\n"
       u");\r\n"},
      {"blob, defaults, constraints, keys", u"D",
       {.ExportStructure = true, .ExportIndexes = true, .AddDropIndexCommand = true}, false,
       u"CREATE TABLE D (\r\n"
       u"\tM MEMO BLOBBLOCKSIZE 4096 BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 6,\r\n"
       u"\tP FLOAT DEFAULT 1.5 MINVALUE 0.25,\r\n"
       u"\tS WIDESTRING (5) DEFAULT 'O''Brien' NOT NULL,\r\n"
       u"PRIMARY KEY PK (S DESC, P NOCASE)\r\n"
       u");\r\n"
       u"DROP INDEX IF EXISTS D.BY_S;\r\n"
       u"CREATE UNIQUE INDEX BY_S ON D (\r\n\tS,\r\n\tP DESC\r\n);\r\n"},
      {"indexes only", u"D", {.ExportIndexes = true}, false,
       u"CREATE UNIQUE INDEX BY_S ON D (\r\n\tS,\r\n\tP DESC\r\n);\r\n"},
  };
  for (const TCase& c : cases) {
    // EXPECT_EQ carries on after a failure, so the trace is what tells which case a mismatch
    // belongs to.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Export(c.Table, c.Options, c.InMemory), c.Expected);
  }
}

TEST_F(SQLExportTest, RecordTexts) {
  TFakeTable& t = AddTable(u"T");
  // The BLOB comes first, so leaving BLOBs out removes the first value of the list, the place
  // where a stray comma would show.
  AddField(t, u"B", aftBlob);
  AddField(t, u"NAME", aftString, 20);
  AddField(t, u"W", aftWideString, 10);
  AddField(t, u"PRICE", aftDouble);
  AddField(t, u"WHEN", aftDateTime);
  AddField(t, u"AT", aftTime);
  AddField(t, u"N", aftInteger);
  AddRecord(u"T", [](TFakeCursor& w, uint8_t* buffer) {
    // Seven bytes: two control characters and "hello". The string is built from a literal and
    // would end at a zero byte, so the content must not contain one. The same length 7 is passed
    // to Base64Encode below.
    SetBlob(w, buffer, 0, "\x01\x02hello");
    SetValue(w, 1, [](TADLVariant& v) { v.SetAsString("O'Brien"); });
    // A Cyrillic letter, an accented one and a quote. The letters must come through unchanged,
    // while the quote is doubled.
    SetValue(w, 2, [](TADLVariant& v) { v.SetAsWideString(u"\u0416\u00e9'"); });
    SetValue(w, 3, [](TADLVariant& v) { v.SetAsDouble(1.5); });
    SetValue(w, 4, [](TADLVariant& v) {
      // A TDateTime counts days, with the time as the fraction, so the sum holds both. The parts
      // are written without leading zeros: 14:05:09 becomes 14:5:9:0, the last part being
      // milliseconds.
      v.SetAsTDateTime(rtl::EncodeDate(2019, 3, 7) + rtl::EncodeTime(14, 5, 9, 0));
    });
    // A time alone has day number 0, which is 30 December 1899 in this date format. That is why
    // the expected text has 12/30/1899 before 8:0:0:250.
    SetValue(w, 5, [](TADLVariant& v) { v.SetAsTTime(rtl::EncodeTime(8, 0, 0, 250)); });
    SetValue(w, 6, [](TADLVariant& v) { v.SetAsInteger(-7); });
  });
  // The fill does nothing, so this record is exported as seven NULLs, one for each field type used
  // here.
  AddRecord(u"T", [](TFakeCursor&, uint8_t*) {});
  TCommaLocale commas;

  const std::u16string withBlobs = Export(u"T", {.ExportData = true, .ExportBLOBFields = true});
  const std::u16string mime = u"TOBLOB ('" +
                              [] {
                                // The encoded text comes from the engine's own encoder, so this
                                // test checks how the exporter wraps it in TOBLOB, not the Base64
                                // itself.
                                const rtl::AnsiString text = textcoding::Base64Encode("\x01\x02hello", 7);
                                return std::u16string(text.begin(), text.end());
                              }() +
                              u"',MIME64)";
  // With BLOBs included each field has a value, and the INSERT needs no column list. Numbers stay
  // unquoted, and dates go through TODATE with an explicit format, so reading them back does not
  // depend on a locale.
  EXPECT_EQ(withBlobs,
            u"INSERT INTO T VALUES (\r\n\t" + mime +
                u",\r\n\t'O''Brien',\r\n\t'\u0416\u00e9''',\r\n\t1.5,\r\n"
                u"\tTODATE('3/7/2019 14:5:9:0','M/D/YYYY H24:N:S:Z'),\r\n"
                u"\tTODATE('12/30/1899 8:0:0:250','M/D/YYYY H24:N:S:Z'),\r\n\t-7\r\n);\r\n"
                u"INSERT INTO T VALUES (\r\n\tNULL,\r\n\tNULL,\r\n\tNULL,\r\n\tNULL,\r\n\tNULL,\r\n\tNULL,\r\n"
                u"\tNULL\r\n);\r\n");

  // Without BLOBs the list names the other fields and the values start with
  // the second field's, without a leading comma.
  const std::u16string withoutBlobs = Export(u"T", {.ExportData = true});
  // Cuts the script at the end of the first INSERT; the record of NULLs that follows is not
  // compared here.
  EXPECT_EQ(withoutBlobs.substr(0, withoutBlobs.find(u"\r\n);")),
            u"INSERT INTO T (NAME, W, PRICE, WHEN, AT, N) VALUES (\r\n\t'O''Brien',\r\n\t'\u0416\u00e9''',\r\n"
            u"\t1.5,\r\n\tTODATE('3/7/2019 14:5:9:0','M/D/YYYY H24:N:S:Z'),\r\n"
            u"\tTODATE('12/30/1899 8:0:0:250','M/D/YYYY H24:N:S:Z'),\r\n\t-7");
  // MEMORY has to appear in the INSERT as well as in CREATE TABLE. The start of the script is
  // enough to show it.
  EXPECT_TRUE(Export(u"T", {.ExportData = true}, true).starts_with(u"INSERT INTO MEMORY T (NAME, W,"));
  // The user's locale is left as it was.
  EXPECT_EQ(ValueFormatSettings().DecimalSeparator, u',');
}

TEST_F(SQLExportTest, DataLeavesTheCursorWhereItWas) {
  TFakeTable& t = AddTable(u"T");
  AddField(t, u"N", aftInteger);
  AddField(t, u"M", aftMemo);
  // Stores N = 1, 2 and 3. Record 2 gets an empty memo and so a NULL, which makes it easy to
  // recognise in the script.
  for (int32_t n = 1; n <= 3; ++n)
    AddRecord(u"T", [n](TFakeCursor& w, uint8_t* buffer) {
      SetValue(w, 0, [n](TADLVariant& v) { v.SetAsInteger(n); });
      SetBlob(w, buffer, 1, n == 2 ? "" : "memo");
    });
  TFakeCursor cursor(&FSession);
  cursor.SetTableName(u"T");
  cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  uint8_t* own = cursor.AllocateRecordBuffer();
  // The cursor reads into its current buffer, so one has to be set before the first
  // GetRecordBuffer.
  cursor.SetCurrentRecordBuffer(own);
  ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
  // The second step puts the cursor on the record with N = 2, in the middle of the table, where
  // both a rewind and a run to the end would be noticed.
  ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
  // Leaves a BLOB stream open on the cursor, so the export also meets a cursor that is in the
  // middle of BLOB work.
  cursor.InternalCreateBlobStream(false, 1, bomRead);

  const std::u16string data = ExportTableToSQL(cursor, {.ExportData = true, .ExportBLOBFields = true});
  // Record 2 is where the cursor already stood. Finding it shows that the export starts at the
  // first record and does not just go on from the current one.
  EXPECT_NE(data.find(u"\t2,\r\n\tNULL\r\n"), std::u16string::npos);
  // The same pointer, not merely equal content: the caller goes on using its own buffer and frees
  // it below.
  EXPECT_EQ(cursor.CurrentRecordBuffer(), own);
  EXPECT_EQ(cursor.CurrentRecordID.PageNo, 2);
  // Unlike position and buffer, the open stream does not survive the export.
  EXPECT_TRUE(cursor.BLOBStreams()->empty());
  cursor.CheckInvariants();
  cursor.FreeRecordBuffer(own);

  AddTable(u"E");
  AddField(FSession.Table(u"E"), u"N", aftInteger);
  // A table without records gives an empty script, not an INSERT without values.
  EXPECT_EQ(Export(u"E", {.ExportData = true}), u"");
}

TEST_F(SQLExportTest, ForeignKeysFollowTheTable) {
  TFakeTable& t = AddTable(u"T");
  AddField(t, u"A", aftInteger);
  AddField(t, u"B", aftInteger);
  TADLConstraintDefForeignKey* first = t.Constraints.AddFK();
  first->SetName(u"FK1");
  first->Columns.push_back({u"A", -1});
  first->SetReferencedTableName(u"R");
  // FK1 sets just this one action. MATCH and ON UPDATE are left out of its text, whereas FK2 sets
  // all three and fixes their order.
  first->SetDeleteAction(cfkaCascade);
  TADLConstraintDefForeignKey* second = t.Constraints.AddFK();
  second->SetName(u"FK2");
  second->Columns = {{u"A", -1}, {u"B", -1}};
  second->SetReferencedTableName(u"S");
  second->SetMatchType(cfkmtFull);
  second->SetDeleteAction(cfkaSetNull);
  second->SetUpdateAction(cfkaNoAction);

  // Foreign keys alone give nothing; in the next export they appear together with the table's
  // structure.
  EXPECT_EQ(Export(u"T", {.ExportForeignKeys = true}), u"");
  const std::u16string script = Export(u"T", {.ExportStructure = true, .ExportForeignKeys = true});
  // The first ";\r\n" ends CREATE TABLE, and the 3 skips those three characters. What remains is
  // the two ALTER TABLE statements, the last one without a line break after it.
  EXPECT_EQ(script.substr(script.find(u";\r\n") + 3),
            u"ALTER TABLE T ADD FOREIGN KEY FK1 (A) REFERENCES R ON DELETE CASCADE;\r\n"
            u"ALTER TABLE T ADD FOREIGN KEY FK2 (A, B) REFERENCES S MATCH FULL ON DELETE SET NULL "
            u"ON UPDATE NO ACTION;");
}

TEST_F(SQLExportTest, ViewTexts) {
  TFakeCursor view(&FSession);
  // The cursor is never opened and no table exists: a view's script is made from these fields and
  // the comment alone.
  view.View() = {.IsView = true, .IsViewWithCheckOption = true, .ViewName = u"V", .ViewColumns = u"A,B",
                 .ViewSelect = u"SELECT A, B FROM T"};
  view.SetComment(u"it's");
  // Data, indexes and foreign keys are asked for too, but a view has none to write, so the options
  // change nothing in the text.
  EXPECT_EQ(ExportTableToSQL(view, {.ExportStructure = true, .AddDropTableCommand = true, .ExportIndexes = true,
                                    .ExportData = true, .ExportForeignKeys = true}),
            u"DROP VIEW IF EXISTS V CASCADE;\r\n\r\nCREATE VIEW V (A,B) AS\r\nSELECT A, B FROM T\r\nWITH CHECK OPTION "
            u"COMMENT 'it''s';\r\n");
}

// A name or comment from a file cannot end its quoting: the script lexes
// back into exactly the statements written, with the texts unchanged.
TEST_F(SQLExportTest, HostileNamesStayOneToken) {
  // Holds a closing bracket, a semicolon and a comment mark. If the bracket were not escaped, the
  // rest of the name would be read as further statements.
  const std::u16string tableName = u"T]; DROP TABLE X; --";
  const std::u16string comment = u"x'; DROP TABLE Y; --";
  TFakeTable& t = AddTable(tableName);
  // Two closing brackets at the very end of a name, right before the one that closes the quoting.
  AddField(t, u"F]]", aftString, 5);
  AddRecord(tableName, [](TFakeCursor& w, uint8_t*) {
    SetValue(w, 0, [](TADLVariant& v) { v.SetAsString("a');"); });
  });
  TFakeCursor cursor(&FSession);
  cursor.SetTableName(tableName);
  cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  // The comment has to be set on the cursor between opening and exporting, which is why this test
  // does not use the Export helper.
  cursor.SetComment(comment);
  const std::u16string script =
      ExportTableToSQL(cursor, {.ExportStructure = true, .ExportData = true, .UseBracketsForNames = true});

  TADLLexer lexer(script, nullptr);
  std::vector<std::u16string> quoted;
  int32_t commands = 0;
  while (lexer.GetNextCommand()) {
    ++commands;
    const TSQLCommand& command = lexer.CurrentCommand();
    for (int32_t i = 0; i < command.NumTokens; ++i) {
      const TToken& token = command.Tokens[static_cast<std::size_t>(i)];
      // Collects the bracketed and quoted tokens in script order. Keywords, numbers and
      // punctuation are passed over.
      if (token.TokenType == tktBracketedString || token.TokenType == tktQuotedString) quoted.push_back(token.Text);
    }
  }
  // One CREATE TABLE and one INSERT. A semicolon that escaped from a name, the comment or the
  // value would raise the count.
  EXPECT_EQ(commands, 2);
  // The table name, the field and the comment come from CREATE TABLE, then the table name and the
  // value from INSERT. The lexer has undone the escaping, so the texts equal the ones put in.
  EXPECT_EQ(quoted, (std::vector<std::u16string>{tableName, u"F]]", comment, tableName, u"a');"}));
}

TEST_F(SQLExportTest, DatabaseScript) {
  TFakeTable& r = AddTable(u"R");
  AddField(r, u"ID", aftInteger);
  AddRecord(u"R", [](TFakeCursor& w, uint8_t*) { SetValue(w, 0, [](TADLVariant& v) { v.SetAsInteger(1); }); });
  TFakeTable& t = AddTable(u"T");
  AddField(t, u"A", aftInteger);
  TADLConstraintDefForeignKey* key = t.Constraints.AddFK();
  key->SetName(u"FK1");
  key->Columns.push_back({u"A", -1});
  key->SetReferencedTableName(u"R");
  // Present from the start, so the first export has to leave the view out because of its options
  // and not because there is none.
  FSession.Views[u"V"] = {.IsView = true, .ViewName = u"V", .ViewColumns = u"", .ViewSelect = u"SELECT * FROM R"};
  FSession.StoredFunctions = u"CREATE FUNCTION F() ...;\r\n";

  TADLDatabaseExportOptions options;
  options.Tables = {.ExportStructure = true, .ExportData = true, .ExportForeignKeys = true};
  options.ExportStoredFunctions = true;
  // Each table is followed by its own data, T having no records. Foreign keys come after the last
  // table, so the table a key refers to exists by then, and the stored functions close the script.
  EXPECT_EQ(ExportDatabaseToSQL(FSession, options),
            u"CREATE TABLE R (\r\n\tID INTEGER\r\n);\r\n"
            u"INSERT INTO R VALUES (\r\n\t1\r\n);\r\n"
            u"\r\nCREATE TABLE T (\r\n\tA INTEGER\r\n);\r\n"
            u"\r\nALTER TABLE T ADD FOREIGN KEY FK1 (A) REFERENCES R ;"
            u"CREATE FUNCTION F() ...;\r\n");
  // Views not exported are not opened.
  EXPECT_EQ(FSession.ViewCursorsMade, 0);

  // The second run uses the same session with other options; ExportStructure stays on from the
  // first.
  options.ExportViews = true;
  options.Tables.ExportData = false;
  options.Tables.ExportForeignKeys = false;
  options.ExportStoredFunctions = false;
  // The view follows the tables it may select from. Its column list is empty, so no parentheses
  // are written, and without a check option or comment the semicolon stands on a line of its own.
  EXPECT_EQ(ExportDatabaseToSQL(FSession, options),
            u"CREATE TABLE R (\r\n\tID INTEGER\r\n);\r\n"
            u"\r\nCREATE TABLE T (\r\n\tA INTEGER\r\n);\r\n"
            u"\r\nCREATE VIEW V AS\r\nSELECT * FROM R\r\n;\r\n");
  // The counter is not reset between the runs. The first added nothing, so the 1 belongs to this
  // export, which opened the view once.
  EXPECT_EQ(FSession.ViewCursorsMade, 1);
}

// Stored functions asked for are written also when there is no table.
TEST_F(SQLExportTest, StoredFunctionsWithoutTables) {
  FSession.StoredFunctions = u"CREATE FUNCTION F() ...;\r\n";
  TADLDatabaseExportOptions options;
  options.Tables = {.ExportStructure = true, .ExportForeignKeys = true};
  // The session does have functions, but they were not asked for, and without tables the other
  // options write nothing.
  EXPECT_EQ(ExportDatabaseToSQL(FSession, options), u"");
  options.ExportStoredFunctions = true;
  EXPECT_EQ(ExportDatabaseToSQL(FSession, options), FSession.StoredFunctions);
}

}  // namespace
