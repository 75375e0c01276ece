// A generated knowledge base written twice, into a database file of the
// engine and into an SQLite file, in a temporary folder removed at the end:
// the tables Category, Suchbegriffe, Knowledge and Documents with the same
// columns, primary keys on the record keys and secondary indexes on
// Knowledge's KL_Name and CA_KEY, and the rows of TKnowledgeBaseRows
// (documents included).
// The engine's rows are appended through the fast row path of a cursor of
// the database component's session; SQLite's through a prepared INSERT in
// one transaction. Build needs the engine started; the files outlive it.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/session/session.h"
#include "engine/dataset/database/database.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/cursor/row_appender.h"
#include "engine/table/manager/constraint_manager.h"
#include "knowledge_base_rows.h"
#include "rtl/text/code_page.h"
#include "support/test_storage.h"

namespace adl::bench {

struct TKnowledgeColumn {
  const char16_t* Name;
  TADLAdvancedFieldType Type;
  int32_t Size;
  const char* SQLiteType;
};

struct TKnowledgeTable {
  const char16_t* Name;
  std::vector<TKnowledgeColumn> Columns;  // the first is the primary key
};

inline const std::vector<TKnowledgeTable>& KnowledgeTables() {
  static const std::vector<TKnowledgeTable> tables = {
      {u"Category",
       {{u"CA_KEY", aftString, 25, "CHAR(25)"},
        {u"CA_Name", aftString, 80, "VARCHAR(80)"},
        {u"CA_Parent1", aftString, 25, "CHAR(25)"},
        {u"CA_Parent2", aftString, 25, "CHAR(25)"}}},
      {u"Suchbegriffe", {{u"SU_KEY", aftString, 25, "CHAR(25)"}, {u"SU_Name", aftString, 80, "VARCHAR(80)"}}},
      {u"Knowledge",
       {{u"KL_KEY", aftString, 25, "CHAR(25)"},
        {u"KL_Name", aftString, 80, "VARCHAR(80)"},
        {u"KL_Inhalt", aftMemo, 0, "TEXT"},
        {u"KL_Quelle", aftString, 200, "VARCHAR(200)"},
        {u"KL_Erfasst", aftDateTime, 0, "DATETIME"},
        {u"KL_Geaendert", aftDateTime, 0, "DATETIME"},
        {u"KL_Adresse", aftMemo, 0, "TEXT"},
        {u"KL_EMail", aftString, 200, "VARCHAR(200)"},
        {u"KL_Inet", aftString, 200, "VARCHAR(200)"},
        {u"KL_DocCount", aftInteger, 0, "INTEGER"},
        {u"CA_KEY", aftString, 25, "CHAR(25)"},
        {u"SU_KEY1", aftString, 25, "CHAR(25)"},
        {u"SU_KEY2", aftString, 25, "CHAR(25)"},
        {u"SU_KEY3", aftString, 25, "CHAR(25)"}}},
      {u"Documents",
       {{u"DO_KEY", aftString, 25, "CHAR(25)"},
        {u"KL_KEY", aftString, 25, "CHAR(25)"},
        {u"DO_Name", aftString, 80, "VARCHAR(80)"},
        {u"DO_Desc", aftMemo, 0, "TEXT"}}},
  };
  return tables;
}

// Knowledge's secondary indexes: name and column.
inline const std::vector<std::pair<const char16_t*, const char16_t*>>& KnowledgeIndexes() {
  static const std::vector<std::pair<const char16_t*, const char16_t*>> indexes = {
      {u"IDX_KL_Name", u"KL_Name"}, {u"IDX_KL_CA_KEY", u"CA_KEY"}};
  return indexes;
}

class TKnowledgeBaseFiles {
public:
  static constexpr const char* DatabaseName = "KBBENCH";

  explicit TKnowledgeBaseFiles(TKnowledgeBaseSize size = {}) : FRows(size) {
    std::string pattern = (std::filesystem::temp_directory_path() / "adl-kb-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FFolder = pattern;
  }
  ~TKnowledgeBaseFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  TKnowledgeBaseFiles(const TKnowledgeBaseFiles&) = delete;
  TKnowledgeBaseFiles& operator=(const TKnowledgeBaseFiles&) = delete;

  const TKnowledgeBaseRows& Rows() const { return FRows; }
  std::u16string EngineFile() const { return rtl::Utf8ToWide(FFolder + "/kb.adb"); }
  std::string SQLiteFile() const { return FFolder + "/kb.sqlite"; }

  // Both files, made once.
  void Build() {
    if (FBuilt) return;
    BuildEngine();
    BuildSQLite();
    FBuilt = true;
  }

  // A database component named DatabaseName on the engine's file, closed.
  std::unique_ptr<TADLDatabase> EngineDatabase() const {
    auto database = std::make_unique<TADLDatabase>(nullptr);
    database->SetDatabaseName(DatabaseName);
    database->SetDatabaseFileName(EngineFile());
    return database;
  }

  // A connection to SQLite's file, synchronous writes off.
  sqlite3* OpenSQLite() const {
    sqlite3* db = nullptr;
    if (sqlite3_open(SQLiteFile().c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
    Exec(db, "PRAGMA synchronous = OFF");
    Exec(db, "PRAGMA case_sensitive_like = ON");
    return db;
  }

  static void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error != nullptr ? error : "sqlite3_exec failed";
      sqlite3_free(error);
      throw std::runtime_error(text + ": " + sql);
    }
  }

  // Appends rows to an engine table through one row appender; write(appender, i) sets row i.
  template <typename Write>
  static void AppendRows(TADLBaseSession& session, std::u16string_view table, int64_t rows, Write write) {
    std::unique_ptr<TADLCursor> cursor = session.CreateCursor(table, false);
    cursor->Flags().Exclusive = true;
    cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    {
      TADLRowAppender appender(dynamic_cast<TADLLocalCursor&>(*cursor));
      for (int64_t i = 0; i < rows; ++i) {
        appender.BeginRow();
        write(appender, i);
        appender.Post();
      }
    }
    cursor->CloseTable();
  }

private:
  static void SetText(TADLRowAppender& appender, int32_t field, const std::string& text) {
    if (text.empty())
      appender.SetNull(field);
    else
      appender.SetText(field, text);
  }

  void BuildEngine() {
    std::unique_ptr<TADLDatabase> database = EngineDatabase();
    database->CreateDatabase();
    database->Open();
    TADLBaseSession& session = *database->Handle();
    for (const TKnowledgeTable& table : KnowledgeTables()) {
      TADLFieldDefs fields;
      for (const TKnowledgeColumn& column : table.Columns) test::AddField(fields, column.Name, column.Type, column.Size);
      TADLIndexDefs indexes;
      TADLConstraintDefs constraints;
      IndexDefToConstraintDef(test::AddIndex(indexes, u"IDX_PRIMARY", {table.Columns.front().Name}, true), constraints);
      std::unique_ptr<TADLCursor> cursor = session.CreateCursor(table.Name, false);
      cursor->Flags().Exclusive = true;
      cursor->CreateTable(&fields, &indexes, &constraints);
      cursor->CloseTable();
    }
    const TKnowledgeBaseSize& size = FRows.Size();
    AppendRows(session, u"Category", size.Categories, [&](TADLRowAppender& appender, int64_t i) {
      const TKnowledgeCategory row = FRows.Category(static_cast<int32_t>(i));
      SetText(appender, 0, row.Key);
      SetText(appender, 1, row.Name);
      SetText(appender, 2, row.Parent1);
      SetText(appender, 3, row.Parent2);
    });
    AppendRows(session, u"Suchbegriffe", size.Keywords, [&](TADLRowAppender& appender, int64_t i) {
      const TKnowledgeKeyword row = FRows.Keyword(static_cast<int32_t>(i));
      SetText(appender, 0, row.Key);
      SetText(appender, 1, row.Name);
    });
    TKnowledgeEntry entry;
    AppendRows(session, u"Knowledge", size.Entries, [&](TADLRowAppender& appender, int64_t i) {
      FRows.Entry(i, entry);
      SetText(appender, 0, entry.Key);
      SetText(appender, 1, entry.Name);
      SetText(appender, 2, entry.Content);
      SetText(appender, 3, entry.Source);
      appender.SetDateTime(4, entry.Captured);
      appender.SetDateTime(5, entry.Changed);
      SetText(appender, 6, entry.Address);
      SetText(appender, 7, entry.EMail);
      SetText(appender, 8, entry.Web);
      appender.SetInteger(9, entry.DocCount);
      SetText(appender, 10, entry.CategoryKey);
      for (int32_t k = 0; k < 3; ++k) SetText(appender, 11 + k, entry.KeywordKeys[k]);
    });
    AppendRows(session, u"Documents", FRows.Documents(), [&](TADLRowAppender& appender, int64_t d) {
      const TKnowledgeDocument row = FRows.Document(d);
      for (int32_t field = 0; const std::string* text : {&row.Key, &row.EntryKey, &row.Name, &row.Description})
        SetText(appender, field++, *text);
    });
    std::unique_ptr<TADLCursor> knowledge = session.CreateCursor(u"Knowledge", false);
    knowledge->Flags().Exclusive = true;
    knowledge->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    for (const auto& [name, column] : KnowledgeIndexes()) {
      TADLIndexDefs indexes;
      knowledge->AddIndex(test::AddIndex(indexes, name, {column}));
    }
    knowledge->CloseTable();
    database->Close();
  }

  void BuildSQLite() {
    sqlite3* db = OpenSQLite();
    for (const TKnowledgeTable& table : KnowledgeTables()) {
      std::string create = "CREATE TABLE " + rtl::WideToUtf8(table.Name) + " (";
      std::string insert = "INSERT INTO " + rtl::WideToUtf8(table.Name) + " VALUES (";
      for (std::size_t i = 0; i < table.Columns.size(); ++i) {
        create += (i > 0 ? ", " : "") + rtl::WideToUtf8(table.Columns[i].Name) + " " + table.Columns[i].SQLiteType +
                  (i == 0 ? " NOT NULL PRIMARY KEY" : "");
        insert += i > 0 ? ", ?" : "?";
      }
      Exec(db, create + ")");
      FInserts.push_back(insert + ")");
    }
    Exec(db, "BEGIN");
    const TKnowledgeBaseSize& size = FRows.Size();
    Insert(db, 0, size.Categories, [&](sqlite3_stmt* statement, int64_t i) {
      const TKnowledgeCategory row = FRows.Category(static_cast<int32_t>(i));
      for (const std::string* text : {&row.Key, &row.Name, &row.Parent1, &row.Parent2}) Bind(statement, *text);
    });
    Insert(db, 1, size.Keywords, [&](sqlite3_stmt* statement, int64_t i) {
      const TKnowledgeKeyword row = FRows.Keyword(static_cast<int32_t>(i));
      Bind(statement, row.Key);
      Bind(statement, row.Name);
    });
    TKnowledgeEntry entry;
    Insert(db, 2, size.Entries, [&](sqlite3_stmt* statement, int64_t i) {
      FRows.Entry(i, entry);
      for (const std::string* text : {&entry.Key, &entry.Name, &entry.Content, &entry.Source, &entry.CapturedText,
                                      &entry.ChangedText, &entry.Address, &entry.EMail, &entry.Web})
        Bind(statement, *text);
      sqlite3_bind_int(statement, FColumn++, entry.DocCount);
      Bind(statement, entry.CategoryKey);
      for (const std::string& key : entry.KeywordKeys) Bind(statement, key);
    });
    Insert(db, 3, FRows.Documents(), [&](sqlite3_stmt* statement, int64_t d) {
      const TKnowledgeDocument row = FRows.Document(d);
      for (const std::string* text : {&row.Key, &row.EntryKey, &row.Name, &row.Description}) Bind(statement, *text);
    });
    Exec(db, "COMMIT");
    for (const auto& [name, column] : KnowledgeIndexes())
      Exec(db, "CREATE INDEX " + rtl::WideToUtf8(name) + " ON Knowledge (" + rtl::WideToUtf8(column) + ")");
    Exec(db, "ANALYZE");
    sqlite3_close(db);
  }
  template <typename BindRow>
  void Insert(sqlite3* db, std::size_t table, int64_t rows, BindRow bind) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, FInserts[table].c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    for (int64_t i = 0; i < rows; ++i) {
      FColumn = 1;
      bind(statement, i);
      if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
  // The next parameter: the text, or NULL for an empty one.
  void Bind(sqlite3_stmt* statement, const std::string& text) {
    if (text.empty())
      sqlite3_bind_null(statement, FColumn++);
    else
      sqlite3_bind_text(statement, FColumn++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

  TKnowledgeBaseRows FRows;
  std::string FFolder;
  bool FBuilt = false;
  std::vector<std::string> FInserts;
  int FColumn = 1;
};

}  // namespace adl::bench
