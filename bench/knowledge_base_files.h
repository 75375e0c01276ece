// A generated knowledge base written twice, in a temporary folder removed at
// the end: a program folder whose knowledge base the program's install step
// made from "Data/TalvoWQ.sql", and an SQLite file made from the same script
// (its types written as SQLite's), both holding the rows of
// TKnowledgeBaseRows (documents included).
// The engine's rows are appended through the fast row path of a cursor of a
// database component's session; SQLite's through prepared INSERTs in one
// transaction. An empty text is NULL in the engine, which compares it equal
// to '' as the program relies on, and '' in SQLite, which does not. Build
// needs the engine started; the files outlive it.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data/data_module.h"
#include "app/install/installed_knowledge_base.h"
#include "app/install/program_folder.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/session/session.h"
#include "engine/dataset/database/database.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/cursor/row_appender.h"
#include "knowledge_base_rows.h"
#include "rtl/file/file_text.h"
#include "rtl/text/code_page.h"

namespace adl::bench {

class TKnowledgeBaseFiles {
public:
  static constexpr const char* DatabaseName = "KBBENCH";

  explicit TKnowledgeBaseFiles(TKnowledgeBaseSize size = TKnowledgeBaseSize::FromEnvironment()) : FRows(size) {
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
  // The program folder; the engine's knowledge base is its Data/TalvoWQ.adb.
  std::u16string ProgramFolder() const { return rtl::Utf8ToWide(FFolder + "/program"); }
  std::u16string EngineFile() const { return ProgramFolder() + u"/Data/" + std::u16string(app::kKnowledgeBaseFile); }
  std::string SQLiteFile() const { return FFolder + "/kb.sqlite"; }

  // Both files, made once.
  void Build() {
    if (FBuilt) return;
    app::LayOutProgramFolder(rtl::Utf8ToWide(ADL_DATA_DIR), ProgramFolder());
    app::CreateInstalledKnowledgeBase(ProgramFolder());
    FillEngine();
    BuildSQLite();
    FBuilt = true;
  }

  // A database component named DatabaseName on the engine's file with the
  // program's parameters, closed.
  std::unique_ptr<TADLDatabase> EngineDatabase(std::string_view name = DatabaseName) const {
    auto database = std::make_unique<TADLDatabase>(nullptr);
    database->SetDatabaseName(name);
    database->SetDatabaseFileName(EngineFile());
    app::SetKnowledgeBaseParams(*database);
    return database;
  }

  // A connection to SQLite's file, synchronous writes off, LIKE case-sensitive.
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

  // The columns each table is filled with, in the order the row writers
  // below give them (the installed tables' column names).
  static constexpr const char* CategoryColumns = "CA_KEY, CA_Name, CA_Parent1, CA_Parent2";
  static constexpr const char* KeywordColumns = "SU_KEY, SU_Name";
  static constexpr const char* EntryColumns =
      "KL_KEY, KL_Name, KL_Inhalt, KL_Quelle, KL_Erfasst, KL_Geaendert, KL_Adresse, KL_EMail, KL_Inet, "
      "KL_DocCount, CA_KEY, SU_KEY1, SU_KEY2, SU_KEY3";
  static constexpr const char* DocumentColumns =
      "DO_KEY, KL_KEY, DO_Name, DO_Path, DO_PathOriginal, DO_Imported, DO_Date, DO_Desc";

private:
  // An empty text stays NULL.
  static void Text(TADLRowAppender& appender, int32_t field, const std::string& text) {
    if (!text.empty()) appender.SetWideText(field, rtl::Utf8ToWide(text));
  }

  void FillEngine() {
    std::unique_ptr<TADLDatabase> database = EngineDatabase("KBBENCHFILL");
    database->Open();
    TADLBaseSession& session = *database->Handle();
    const TKnowledgeBaseSize& size = FRows.Size();
    AppendRows(session, u"Category", size.Categories, [&](TADLRowAppender& appender, int64_t i) {
      const TKnowledgeCategory row = FRows.Category(static_cast<int32_t>(i));
      for (int32_t field = 0; const std::string* text : {&row.Key, &row.Name, &row.Parent1, &row.Parent2})
        Text(appender, field++, *text);
    });
    AppendRows(session, u"Suchbegriffe", size.Keywords, [&](TADLRowAppender& appender, int64_t i) {
      const TKnowledgeKeyword row = FRows.Keyword(static_cast<int32_t>(i));
      Text(appender, 0, row.Key);
      Text(appender, 1, row.Name);
    });
    TKnowledgeEntry entry;
    AppendRows(session, u"Knowledge", size.Entries, [&](TADLRowAppender& appender, int64_t i) {
      FRows.Entry(i, entry);
      for (int32_t field = 0; const std::string* text : {&entry.Key, &entry.Name, &entry.Content, &entry.Source})
        Text(appender, field++, *text);
      appender.SetDateTime(4, entry.Captured);
      appender.SetDateTime(5, entry.Changed);
      for (int32_t field = 6; const std::string* text : {&entry.Address, &entry.EMail, &entry.Web})
        Text(appender, field++, *text);
      appender.SetInteger(9, entry.DocCount);
      Text(appender, 10, entry.CategoryKey);
      for (int32_t k = 0; k < 3; ++k) Text(appender, 11 + k, entry.KeywordKeys[k]);
    });
    AppendRows(session, u"Documents", FRows.Documents(), [&](TADLRowAppender& appender, int64_t d) {
      const TKnowledgeDocument row = FRows.Document(d);
      for (int32_t field = 0; const std::string* text : {&row.Key, &row.EntryKey, &row.Name, &row.Path, &row.Path})
        Text(appender, field++, *text);
      appender.SetBoolean(5, false);
      appender.SetDateTime(6, row.Date);
      Text(appender, 7, row.Description);
    });
    database->Close();
  }

  // The install script in SQLite's words: no brackets around names, no
  // name for the primary key, its own type names for the wide ones.
  static std::string SQLiteScript() {
    std::string script = rtl::WideToUtf8(rtl::ReadTextFile(rtl::Utf8ToWide(ADL_DATA_DIR "/Data/TalvoWQ.sql")).Text);
    std::string out;
    for (std::size_t i = 0; i < script.size();) {
      if (script[i] == '[' || script[i] == ']') {
        ++i;
      } else if (script.compare(i, 26, "PRIMARY KEY [IDX_PRIMARY] ") == 0) {
        out += "PRIMARY KEY ";
        i += 26;
      } else if (script.compare(i, 10, "WideString") == 0) {
        out += "VARCHAR";
        i += 10;
      } else if (script.compare(i, 8, "WideMemo") == 0) {
        out += "TEXT";
        i += 8;
      } else {
        out += script[i++];
      }
    }
    return out;
  }

  void BuildSQLite() {
    sqlite3* db = OpenSQLite();
    Exec(db, SQLiteScript());
    Exec(db, "BEGIN");
    const TKnowledgeBaseSize& size = FRows.Size();
    Insert(db, "Category", CategoryColumns, size.Categories, [&](sqlite3_stmt* statement, int64_t i) {
      const TKnowledgeCategory row = FRows.Category(static_cast<int32_t>(i));
      for (const std::string* text : {&row.Key, &row.Name, &row.Parent1, &row.Parent2}) Bind(statement, *text);
    });
    Insert(db, "Suchbegriffe", KeywordColumns, size.Keywords, [&](sqlite3_stmt* statement, int64_t i) {
      const TKnowledgeKeyword row = FRows.Keyword(static_cast<int32_t>(i));
      Bind(statement, row.Key);
      Bind(statement, row.Name);
    });
    TKnowledgeEntry entry;
    Insert(db, "Knowledge", EntryColumns, size.Entries, [&](sqlite3_stmt* statement, int64_t i) {
      FRows.Entry(i, entry);
      for (const std::string* text : {&entry.Key, &entry.Name, &entry.Content, &entry.Source, &entry.CapturedText,
                                      &entry.ChangedText, &entry.Address, &entry.EMail, &entry.Web})
        Bind(statement, *text);
      sqlite3_bind_int(statement, FColumn++, entry.DocCount);
      Bind(statement, entry.CategoryKey);
      for (const std::string& key : entry.KeywordKeys) Bind(statement, key);
    });
    Insert(db, "Documents", DocumentColumns, FRows.Documents(), [&](sqlite3_stmt* statement, int64_t d) {
      const TKnowledgeDocument row = FRows.Document(d);
      for (const std::string* text : {&row.Key, &row.EntryKey, &row.Name, &row.Path, &row.Path}) Bind(statement, *text);
      sqlite3_bind_int(statement, FColumn++, 0);
      sqlite3_bind_double(statement, FColumn++, row.Date);
      Bind(statement, row.Description);
    });
    Exec(db, "COMMIT");
    Exec(db, "ANALYZE");
    sqlite3_close(db);
  }
  template <typename BindRow>
  void Insert(sqlite3* db, const std::string& table, const std::string& columns, int64_t rows, BindRow bind) {
    std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES (?";
    for (char c : columns)
      if (c == ',') sql += ", ?";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    for (int64_t i = 0; i < rows; ++i) {
      FColumn = 1;
      bind(statement, i);
      if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
  void Bind(sqlite3_stmt* statement, const std::string& text) {
    sqlite3_bind_text(statement, FColumn++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

  TKnowledgeBaseRows FRows;
  std::string FFolder;
  bool FBuilt = false;
  int FColumn = 1;
};

}  // namespace adl::bench
