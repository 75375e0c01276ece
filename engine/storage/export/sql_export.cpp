/*
 * Turns table and view definitions and records into SQL text that builds them again. Both entry
 * points create one script writer and hand it cursors one by one; the writer appends to one
 * script, while foreign keys gather in a second string attached after the tables. A table goes
 * from structure to indexes to records, a view stops after its structure. Reading records borrows
 * the cursor, so a guard swaps in a separate record buffer and restores the caller's state. The
 * database export opens tables itself, shared and read-only, and closes them through a second
 * guard.
 */
#include "engine/storage/export/sql_export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/session/session.h"
#include "engine/core/text/binary_text.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/block.h"
#include "engine/core/value/conversion.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/variant.h"
#include "engine/expr/lexer/token_text.h"
#include "rtl/time/date_time.h"

namespace adl {

namespace {

constexpr std::u16string_view LineBreak = u"\r\n";

// Widens byte by byte, so it is right for 7-bit text alone: digits, SQL type names and Base64
// here.
std::u16string Ascii(std::string_view text) { return {text.begin(), text.end()}; }

std::u16string Number(int64_t value) { return Ascii(std::to_string(value)); }

// A text literal: single quotes, each quote inside doubled.
std::u16string Quoted(std::u16string_view text) {
  std::u16string literal;
  AppendDelimited(text, u'\'', u'\'', literal);
  return literal;
}

// The value's text in the user's locale but with "." as the decimal
// separator, so that the script reads back wherever it is run.
std::u16string NumberText(const TADLVariant& value) {
  // A local copy is changed, so other users of the value format settings keep their separator.
  // With a decimal comma 1,5 would split into two values inside a VALUES list; here it is written
  // as 1.5.
  rtl::FormatSettings settings = ValueFormatSettings();
  settings.DecimalSeparator = u'.';
  int32_t size = 0;
  const ValueBlockPtr block = ConvertValue(value.PData(), value.DataType(), bftWideVarchar, size, -1,
                                           settings);
  return LoadWideText(block.get(), size);
}

// The literal of a default value or a check limit: text quoted, numbers
// with ".", anything else its text form.
std::u16string Literal(const TADLVariant& value) {
  // The order of the tests decides: text is quoted first, and what is neither text nor number goes
  // out unquoted.
  if (value.IsStringDataType()) return Quoted(value.AsWideString());
  if (value.IsNumericDataType()) return NumberText(value);
  return value.AsWideString();
}

// TODATE('M/D/Y H:N:S:Z','M/D/YYYY H24:N:S:Z'), every part without leading
// zeros; a time of day carries the date 12/30/1899.
std::u16string DateLiteral(const TADLVariant& value) {
  // 5 March 2024, 14:07:09.030 becomes TODATE('3/5/2024 14:7:9:30','M/D/YYYY H24:N:S:Z'). The
  // parts are plain numbers joined by fixed separators, so the user's date format has no
  // influence.
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  rtl::DecodeDateTime(value.AsTDateTime(), year, month, day, hour, minute, second, msec);
  return u"TODATE('" + Number(month) + u"/" + Number(day) + u"/" + Number(year) + u" " + Number(hour) + u":" +
         Number(minute) + u":" + Number(second) + u":" + Number(msec) + u"','M/D/YYYY H24:N:S:Z')";
}

std::u16string TypeName(TADLAdvancedFieldType type) {
  return type == aftUnknown ? std::u16string() : Ascii(AdvancedFieldTypeToSQLName(type));
}

bool HasSize(TADLAdvancedFieldType type) {
  return IsCharacterFieldType(type) || type == aftBytes || type == aftVarBytes;
}

std::u16string_view CompressionAlgorithmName(TADLCompressionAlgorithm algorithm) {
  switch (algorithm) {
    case acaZLIB: return u"ZLIB";
    case acaBZIP: return u"BZIP";
    case acaPPM: return u"PPM";
    default: return u"NONE";
  }
}

// The default action has no words: it gives an empty text, and the caller leaves the whole clause
// out for it.
std::u16string_view ActionText(TADLConstraintForeignKeyAction action) {
  switch (action) {
    case cfkaCascade: return u"CASCADE";
    case cfkaSetNull: return u"SET NULL";
    case cfkaSetDefault: return u"SET DEFAULT";
    case cfkaNoAction: return u"NO ACTION";
    default: return {};
  }
}

// "a" joined to "b": with LineBreak between when a is not empty.
void Join(std::u16string& a, std::u16string_view b) {
  if (!a.empty()) a += LineBreak;
  a += b;
}

// Puts the cursor's position and current record buffer back, frees the
// buffer the export read into and closes the BLOB streams it left.
class TCursorPositionGuard {
public:
  // The old position and buffer are read in the initialiser list, before the body changes the
  // cursor. From then on the export's own buffer is current, so walking the records does not
  // overwrite the caller's record.
  explicit TCursorPositionGuard(TADLCursor& cursor)
      : FCursor(cursor), FPosition(cursor.SavePosition()), FOldBuffer(cursor.CurrentRecordBuffer()) {
    FCursor.ClearBLOBStreams(false);
    FBuffer = FCursor.AllocateRecordBuffer();
    FCursor.SetCurrentRecordBuffer(FBuffer);
  }
  // The order matters: streams go while the export's buffer is still current, the caller's buffer
  // is put back before the other is freed, so that the cursor does not point at freed memory, and
  // the position is restored last, with the caller's buffer current again.
  ~TCursorPositionGuard() {
    FCursor.ClearBLOBStreams(false);
    FCursor.SetCurrentRecordBuffer(FOldBuffer);
    FCursor.FreeRecordBuffer(FBuffer);
    FCursor.RestorePosition(FPosition);
  }
  TCursorPositionGuard(const TCursorPositionGuard&) = delete;
  TCursorPositionGuard& operator=(const TCursorPositionGuard&) = delete;

private:
  TADLCursor& FCursor;
  TADLSavedPosition FPosition;
  // Borrowed from the cursor and given back; FBuffer is the one allocated and freed here.
  uint8_t* FOldBuffer;
  uint8_t* FBuffer = nullptr;
};

// Writes one table or view after another into one script and one text of
// foreign keys.
class TSQLScriptWriter {
public:
  explicit TSQLScriptWriter(const TADLTableExportOptions& options) : FOptions(options) {}

  void Add(TADLCursor& cursor);

  std::u16string Script;
  // Kept apart from Script because a key may refer to a table that is created further down; the
  // callers append it once the tables are written.
  std::u16string ForeignKeys;

private:
  std::u16string Name(std::u16string_view name) const;
  std::u16string TableName(const TADLCursor& cursor) const;
  std::u16string ColumnList(const TADLConstraintColumns& columns) const;
  std::u16string IndexColumns(const TADLIndexDef& index, std::u16string_view separator) const;
  std::u16string CreateView(const TADLCursor& cursor) const;
  std::u16string CreateTable(TADLCursor& cursor, const std::u16string& tableName) const;
  std::u16string ColumnDefinition(const TADLCursor& cursor, const TADLFieldDef& field) const;
  std::u16string ForeignKeyStatements(const TADLCursor& cursor, const std::u16string& tableName) const;
  void AddIndexes(TADLCursor& cursor, const std::u16string& tableName);
  void AddRecords(TADLCursor& cursor, const std::u16string& tableName);

  TADLTableExportOptions FOptions;
};

// With brackets, a]b is written as [a]]b]. Without the option the name goes out unchanged, so it
// has to be valid as a bare identifier for the script to run.
std::u16string TSQLScriptWriter::Name(std::u16string_view name) const {
  if (!FOptions.UseBracketsForNames) return std::u16string(name);
  std::u16string bracketed;
  AppendDelimited(name, u'[', u']', bracketed);
  return bracketed;
}

// The returned text is already bracketed and, for a memory table, carries the MEMORY prefix, so it
// must not pass through Name again.
std::u16string TSQLScriptWriter::TableName(const TADLCursor& cursor) const {
  if (cursor.View().IsView) return Name(cursor.View().ViewName);
  std::u16string name = Name(cursor.TableName());
  return cursor.Flags().InMemory ? u"MEMORY " + name : name;
}

std::u16string TSQLScriptWriter::ColumnList(const TADLConstraintColumns& columns) const {
  std::u16string list;
  for (const TADLConstraintColumn& column : columns) {
    if (!list.empty()) list += u", ";
    list += Name(column.ColumnName);
  }
  return list;
}

// Columns keep their index order, as it defines the key. A column City, descending and
// case-insensitive, becomes [City] DESC NOCASE. The separator lets PRIMARY KEY stay on one line
// while CREATE INDEX gives each column its own.
std::u16string TSQLScriptWriter::IndexColumns(const TADLIndexDef& index, std::u16string_view separator) const {
  std::u16string list;
  for (int32_t i = 0; i < index.ColumnCount(); ++i) {
    const TADLIndexColumn& column = index.GetIndexColumn(i);
    if (i > 0) list += separator;
    list += Name(column.FieldName());
    if (column.Descending()) list += u" DESC";
    if (column.CaseInsensitive()) list += u" NOCASE";
  }
  return list;
}

// The comment part and the end shared by CREATE TABLE and CREATE VIEW.
std::u16string StatementEnd(const TADLCursor& cursor) {
  std::u16string end;
  if (!cursor.Comment().empty()) end += u" COMMENT " + Quoted(cursor.Comment());
  return end + u";" + std::u16string(LineBreak);
}

std::u16string TSQLScriptWriter::CreateView(const TADLCursor& cursor) const {
  const TADLCursorView& view = cursor.View();
  std::u16string sql = u"CREATE VIEW " + TableName(cursor) + u" ";
  // ViewColumns joins the names with ",", which a name may hold itself:
  // the stored definition gives them one by one, each quoted as a name.
  const std::unique_ptr<TADLViewDef> def =
      cursor.Session() != nullptr ? cursor.Session()->FindView(view.ViewName) : nullptr;
  // Without a session or a stored definition the joined text is taken as it is. If the list ends
  // up empty, its brackets are left out as well.
  std::u16string columns = def == nullptr ? view.ViewColumns : std::u16string();
  for (int32_t i = 0; def != nullptr && i < def->ColumnNames().Count(); ++i)
    columns += (i > 0 ? u", " : u"") + Name(def->ColumnNames().GetString(i));
  if (!columns.empty()) sql += u"(" + columns + u") ";
  sql += u"AS" + std::u16string(LineBreak) + view.ViewSelect + std::u16string(LineBreak);
  if (view.IsViewWithCheckOption) sql += u"WITH CHECK OPTION";
  return sql + StatementEnd(cursor);
}

std::u16string TSQLScriptWriter::ColumnDefinition(const TADLCursor& cursor, const TADLFieldDef& field) const {
  const TADLAdvancedFieldType type = field.AdvancedFieldType();
  std::u16string sql = Name(field.Name()) + u" ";
  // An autoincrement column wraps its base type in AUTOINC (...). A minimum of 0 is written as
  // NOMINVALUE and a maximum of INT64_MAX as NOMAXVALUE: initial value 1, step 1, minimum 0,
  // maximum 500 and no cycling end in INITIALVALUE 1 INCREMENT 1 NOMINVALUE MAXVALUE 500
  // NOCYCLED).
  if (IsAutoIncAdvancedFieldType(type)) {
    sql += u" AUTOINC (" + TypeName(type) + u" INITIALVALUE " + Number(field.AutoincInitialValue()) +
           u" INCREMENT " + Number(field.AutoincIncrement()) + u" ";
    sql += field.AutoincMinValue() == 0 ? u"NOMINVALUE" : u"MINVALUE " + Number(field.AutoincMinValue());
    sql += u" ";
    sql += field.AutoincMaxValue() == INT64_MAX ? u"NOMAXVALUE" : u"MAXVALUE " + Number(field.AutoincMaxValue());
    sql += field.AutoincCycled() ? u" CYCLED)" : u" NOCYCLED)";
  } else {
    sql += TypeName(type);
    if (HasSize(type)) sql += u" (" + Number(field.FieldSize()) + u")";
  }
  if (IsBLOBAdvancedFieldType(type)) {
    sql += u" BLOBBLOCKSIZE " + Number(field.BLOBBlockSize()) + u" BLOBCOMPRESSIONALGORITHM ";
    sql += CompressionAlgorithmName(field.BLOBCompressionAlgorithm());
    sql += u" BLOBCOMPRESSIONMODE " + Number(field.BLOBCompressionMode());
  }
  if (!field.DefaultValue().IsNull()) sql += u" DEFAULT " + Literal(field.DefaultValue());
  const TADLConstraintDefs* constraints = cursor.ConstraintDefs();
  if (constraints == nullptr) return sql;
  // Constraints belong to the table and name their column, so each is compared with this field,
  // without regard to case. Other kinds match neither cast and are skipped; foreign keys have
  // their own method.
  const std::u16string fieldName = ADLWideUpperCase(field.Name());
  for (int32_t i = 0; i < constraints->Count(); ++i) {
    const TADLConstraintDef* constraint = constraints->GetDef(i);
    if (const auto* notNull = dynamic_cast<const TADLConstraintDefNotNull*>(constraint)) {
      if (ADLWideUpperCase(notNull->ColumnName()) == fieldName) sql += u" NOT NULL";
    } else if (const auto* check = dynamic_cast<const TADLConstraintDefCheck*>(constraint)) {
      if (ADLWideUpperCase(check->ColumnName()) != fieldName) continue;
      // Either limit may be missing: a null one is left out rather than written as NULL.
      if (!check->MinValue().IsNull()) sql += u" MINVALUE " + Literal(check->MinValue());
      if (!check->MaxValue().IsNull()) sql += u" MAXVALUE " + Literal(check->MaxValue());
    }
  }
  return sql;
}

std::u16string TSQLScriptWriter::CreateTable(TADLCursor& cursor, const std::u16string& tableName) const {
  std::u16string sql = u"CREATE TABLE " + tableName + u" (" + std::u16string(LineBreak);
  const TADLFieldDefs* fields = cursor.FieldDefs();
  for (int32_t i = 0; fields != nullptr && i < fields->Count(); ++i) {
    if (i > 0) sql += u"," + std::u16string(LineBreak);
    sql += u"\t" + ColumnDefinition(cursor, *fields->GetDef(i));
  }
  const TADLIndexDefs* indexes = cursor.IndexDefs();
  for (int32_t i = 0; indexes != nullptr && i < indexes->Count(); ++i) {
    const TADLIndexDef& index = *indexes->GetDef(i);
    // Other indexes become CREATE INDEX statements in AddIndexes, which skips the primary one in
    // turn; the two tests must stay opposite, or an index is lost or made twice.
    if (!index.Primary()) continue;
    sql += u"," + std::u16string(LineBreak) + u"PRIMARY KEY " + Name(index.Name()) + u" (" + IndexColumns(index, u", ") +
           u")";
  }
  return sql + std::u16string(LineBreak) + u")" + StatementEnd(cursor);
}

std::u16string TSQLScriptWriter::ForeignKeyStatements(const TADLCursor& cursor,
                                                      const std::u16string& tableName) const {
  std::u16string statements;
  const TADLConstraintDefs* constraints = cursor.ConstraintDefs();
  for (int32_t i = 0; constraints != nullptr && i < constraints->Count(); ++i) {
    const auto* key = dynamic_cast<const TADLConstraintDefForeignKey*>(constraints->GetDef(i));
    if (key == nullptr) continue;
    std::u16string sql = u"ALTER TABLE " + tableName + u" ADD FOREIGN KEY " + Name(key->Name()) + u" (" +
                         ColumnList(key->Columns) + u") REFERENCES " + Name(key->ReferencedTableName()) + u" ";
    if (key->MatchType() == cfkmtFull) sql += u"MATCH FULL ";
    if (key->MatchType() == cfkmtPartial) sql += u"MATCH PARTIAL ";
    // A default action writes no clause: cascading deletes with a default update give ON DELETE
    // CASCADE and nothing about updates.
    if (key->DeleteAction() != cfkaDefault) sql += u"ON DELETE " + std::u16string(ActionText(key->DeleteAction()));
    if (key->UpdateAction() != cfkaDefault) sql += u" ON UPDATE " + std::u16string(ActionText(key->UpdateAction()));
    Join(statements, sql + u";");
  }
  return statements;
}

// Appends to Script directly and does not depend on ExportStructure, so indexes can be exported
// alone.
void TSQLScriptWriter::AddIndexes(TADLCursor& cursor, const std::u16string& tableName) {
  const TADLIndexDefs* indexes = cursor.IndexDefs();
  for (int32_t i = 0; indexes != nullptr && i < indexes->Count(); ++i) {
    const TADLIndexDef& index = *indexes->GetDef(i);
    if (index.Primary()) continue;
    const std::u16string name = Name(index.Name());
    if (FOptions.AddDropIndexCommand)
      Script += u"DROP INDEX IF EXISTS " + tableName + u"." + name + u";" + std::u16string(LineBreak);
    Script += u"CREATE ";
    if (index.Unique()) Script += u"UNIQUE ";
    Script += u"INDEX " + name + u" ON " + tableName + u" (" + std::u16string(LineBreak) + u"\t" +
              IndexColumns(index, u"," + std::u16string(LineBreak) + u"\t") + std::u16string(LineBreak) + u");" +
              std::u16string(LineBreak);
  }
}

void TSQLScriptWriter::AddRecords(TADLCursor& cursor, const std::u16string& tableName) {
  const TADLFieldDefs* fields = cursor.FieldDefs();
  if (fields == nullptr) return;
  // The fields written: all, or all but the BLOBs.
  std::u16string columnList;
  // Decides whether INSERT names its columns. With nothing left out the values follow the order of
  // the field definitions, which CREATE TABLE uses too, so no list is needed; with a BLOB skipped
  // the remaining names are spelled out, for example ([ID], [Name]), to keep values and columns
  // matched.
  bool blobsLeftOut = false;
  std::vector<int32_t> written;
  for (int32_t i = 0; i < fields->Count(); ++i) {
    if (!FOptions.ExportBLOBFields && IsBLOBAdvancedFieldType(fields->GetDef(i)->AdvancedFieldType())) {
      blobsLeftOut = true;
      continue;
    }
    if (!written.empty()) columnList += u", ";
    columnList += Name(fields->GetDef(i)->Name());
    written.push_back(i);
  }
  columnList = blobsLeftOut ? u"(" + columnList + u") " : std::u16string();

  TCursorPositionGuard guard(cursor);
  // Starts the walk at the beginning whatever the caller's position was; each grmNext then brings
  // one record into the guard's buffer, and a result other than grrOK ends the loop.
  cursor.InternalFirst();
  TADLVariant value;
  while (cursor.GetRecordBuffer(grmNext) == grrOK) {
    std::u16string values;
    for (int32_t fieldNo : written) {
      // Works as a first-value test because each value begins with a tab, even one whose text is
      // empty.
      if (!values.empty()) values += u"," + std::u16string(LineBreak);
      cursor.GetFieldValue(value, fieldNo, true, true);
      const TADLBaseFieldType type = fields->GetDef(fieldNo)->BaseFieldType();
      values += u"\t";
      // Null is tested first, since the branches below read the value's data. The bytes 01 02 03
      // would give TOBLOB ('AQID',MIME64).
      if (value.IsNull())
        values += u"NULL";
      // Byte columns have no text form of their own: they go as BLOB
      // literals too, which the INSERT casts back.
      else if (IsBLOBFieldType(type) || type == bftBytes || type == bftVarBytes)
        values += u"TOBLOB ('" + Ascii(textcoding::Base64Encode(value.PData(), value.DataSize())) + u"',MIME64)";
      else if (IsDateTimeFieldType(type))
        values += DateLiteral(value);
      else
        values += Literal(value);
    }
    // Closes the streams this record's BLOB fields may have opened before the next record replaces
    // the buffer, so they do not pile up over a long table.
    cursor.ClearBLOBStreams(false);
    Script += u"INSERT INTO " + tableName + u" " + columnList + u"VALUES (" + std::u16string(LineBreak) + values +
              std::u16string(LineBreak) + u");" + std::u16string(LineBreak);
  }
}

// Structure, indexes and data are switched on separately, but foreign keys are written only along
// with the structure. Indexes come before records, so the INSERT statements fill a table whose
// indexes exist already.
void TSQLScriptWriter::Add(TADLCursor& cursor) {
  const bool isView = cursor.View().IsView;
  const std::u16string tableName = TableName(cursor);
  if (FOptions.ExportStructure) {
    if (FOptions.AddDropTableCommand)
      Script += (isView ? u"DROP VIEW IF EXISTS " : u"DROP TABLE ") + tableName + u" CASCADE;" + std::u16string(LineBreak);
    Join(Script, isView ? CreateView(cursor) : CreateTable(cursor, tableName));
    if (FOptions.ExportForeignKeys && !isView) Join(ForeignKeys, ForeignKeyStatements(cursor, tableName));
  }
  if (isView) return;
  if (FOptions.ExportIndexes) AddIndexes(cursor, tableName);
  if (FOptions.ExportData) AddRecords(cursor, tableName);
}

// Closes a table cursor of the database export, also when the export fails.
class TCursorCloser {
public:
  explicit TCursorCloser(TADLCursor& cursor) : FCursor(cursor) {}
  ~TCursorCloser() { FCursor.CloseTable(); }
  TCursorCloser(const TCursorCloser&) = delete;
  TCursorCloser& operator=(const TCursorCloser&) = delete;

private:
  TADLCursor& FCursor;
};

}  // namespace

// The keys go behind the records, so the rows are all inserted before the script adds a foreign
// key.
std::u16string ExportTableToSQL(TADLCursor& cursor, const TADLTableExportOptions& options) {
  TSQLScriptWriter writer(options);
  writer.Add(cursor);
  return options.ExportForeignKeys ? writer.Script + writer.ForeignKeys : writer.Script;
}

std::u16string ExportDatabaseToSQL(TADLBaseSession& session, const TADLDatabaseExportOptions& options) {
  TADLWideStringList names;
  session.GetTablesList(names);
  TSQLScriptWriter writer(options.Tables);
  for (int32_t i = 0; i < names.Count(); ++i) {
    const std::u16string name = names.Strings(i);
    // A view's cursor runs its query: only make one for a view exported.
    if (!options.ExportViews && session.FindView(name) != nullptr) continue;
    std::unique_ptr<TADLCursor> cursor = session.CreateCursor(name, options.ExportViews);
    if (cursor->View().IsView) {
      writer.Add(*cursor);
      continue;
    }
    // Set before the table is opened, as they say how to open it; the memory and temporary flags
    // follow the session.
    TADLCursorFlags& flags = cursor->Flags();
    flags.Exclusive = false;
    flags.ReadOnly = true;
    flags.InMemory = session.InMemory();
    flags.Temporary = session.Temporary();
    // Declared before the open, so the table is also closed when opening throws, and after the
    // cursor, so it runs while the cursor still exists.
    TCursorCloser closer(*cursor);
    cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    writer.Add(*cursor);
  }
  // Moves the script alone; ForeignKeys stays whole in the writer for the next line.
  std::u16string script = std::move(writer.Script);
  if (names.Count() > 0 && options.Tables.ExportForeignKeys) script += std::u16string(LineBreak) + writer.ForeignKeys;
  if (options.ExportStoredFunctions) {
    std::u16string functions;
    session.ExportStoredFunctionsToSQL(functions);
    script += functions;
  }
  return script;
}

}  // namespace adl
