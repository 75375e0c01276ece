// The random differential tester's runner: one case (sql_random_statements.h)
// on the engine, over a memory or a disk database, and on SQLite; the two
// answers compared after the dialect's normalisation (sql_dialect.h); a
// failing case shrunk to its smallest statement, tables and rows, and
// printed as a test would hold it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"
#include "support/sql_dialect.h"
#include "support/sql_differential.h"
#include "support/sql_random_statements.h"

namespace adl::test::random_sql {

// One side's answer: rows (and rows affected by a change), or an error.
struct TAnswer {
  bool Failed = false;
  // The engine's native error code, or -1 when a standard C++ exception was caught instead.
  // SQLiteAnswer leaves it 0 and fills only Message.
  int32_t Code = 0;
  std::string Message;
  TSQLRows Rows;
  // Stays -1 for a SELECT on both sides, so comparing the counts has an effect only for an UPDATE
  // or DELETE.
  int32_t Affected = -1;
};

// The engine's rows with their texts in UTF-8, as SQLite gives them (the
// engine reads its 8-bit texts in its code page).
inline TSQLRows Utf8Rows(TADLDataSet& dataset) {
  TSQLRows rows = ResultValueRows(dataset);
  for (TSQLRow& row : rows)
    for (std::optional<std::string>& value : row)
      if (value) *value = rtl::WideToUtf8(rtl::AnsiToWide(*value));
  return rows;
}

// The engine over the memory database, or over a disk database made anew
// in Folder for every case.
class TEngineSide {
public:
  TEngineSide(bool disk, std::string folder) : FDisk(disk), FFolder(std::move(folder)) {}
  ~TEngineSide() { Clear(); }
  TEngineSide(const TEngineSide&) = delete;
  TEngineSide& operator=(const TEngineSide&) = delete;

  bool Disk() const { return FDisk; }

  // Tables already loaded and unchanged are kept.
  void Load(const std::vector<TTable>& tables) {
    std::string script;
    for (const TTable& table : tables)
      for (const std::string& statement : table.Script(false)) script += statement + ";";
    // The script text itself is the cache key: equal text means the same tables, indexes and rows
    // in the same order. This spares a rebuild while Shrink tries many statements over unchanged
    // tables.
    if (script == FLoaded) return;
    Clear();
    // Must follow Clear, which empties FLoaded.
    FLoaded = script;
    FTables.clear();
    if (FDisk) {
      FDatabase = std::make_unique<TADLDatabase>(nullptr);
      FDatabase->SetDatabaseName("RANDOMSQL");
      // Each load gets a new file number. Clear removes the file under the current number, so it
      // has to run before this increment.
      FDatabase->SetDatabaseFileName(rtl::Utf8ToWide(FFolder + "/random" + std::to_string(++FFiles) + ".adb"));
      FDatabase->CreateDatabase();
      FDatabase->Open();
    }
    for (const TTable& table : tables) {
      // Recorded before the table's script runs, so that Clear also tries to drop a table whose
      // loading stopped halfway.
      FTables.push_back(table.Name);
      for (const std::string& statement : table.Script(false)) Execute(statement);
    }
  }

  // An empty changed means a SELECT whose rows are the answer. Otherwise sql is executed as a
  // change, and the answer is the affected count plus the contents of the table named by changed.
  // Exceptions of both kinds caught here become a failed answer, so Compare can judge them.
  TAnswer Answer(const std::string& sql, const std::string& changed) {
    TAnswer answer;
    try {
      if (changed.empty()) {
        TADLQuery query(nullptr);
        Place(query);
        query.SQL().SetText(rtl::Utf8ToWide(sql));
        query.Open();
        answer.Rows = Utf8Rows(query);
      } else {
        // The change makes the tables differ from their script, so the next Load must rebuild them
        // even if its script is the same. Forgetting the script before executing keeps this true
        // when the statement throws.
        FLoaded.clear();
        answer.Affected = Execute(sql);
        TADLQuery query(nullptr);
        Place(query);
        query.SQL().SetText(rtl::Utf8ToWide("SELECT id, k, n, s FROM " + changed));
        query.Open();
        answer.Rows = Utf8Rows(query);
      }
    } catch (const EADLException& e) {
      answer.Failed = true;
      answer.Code = e.NativeError();
      answer.Message = e.what();
    } catch (const std::exception& e) {
      answer.Failed = true;
      // Shrink compares engine errors by code alone, so all failures of this kind count as the
      // same one to it, whatever their message.
      answer.Code = -1;
      answer.Message = std::string("C++ exception: ") + e.what();
    }
    return answer;
  }

private:
  void Place(TADLQuery& query) const {
    if (FDisk)
      query.SetDatabaseName("RANDOMSQL");
    else
      query.SetInMemory(true);
  }
  int32_t Execute(const std::string& sql) {
    TADLQuery query(nullptr);
    Place(query);
    query.SQL().SetText(rtl::Utf8ToWide(sql));
    query.ExecSQL();
    return query.RowsAffected();
  }
  // Brings the side back to having nothing loaded; both Load and the destructor use it. On a disk
  // side's first load there is no database yet and FFiles is 0, so the remove finds no file of its
  // own, and its result is ignored.
  void Clear() {
    if (FDisk) {
      if (FDatabase) FDatabase->Close();
      FDatabase.reset();
      std::remove((FFolder + "/random" + std::to_string(FFiles) + ".adb").c_str());
    } else {
      for (const std::string& table : FTables) {
        // A recorded table may not exist, for instance when its CREATE TABLE failed; that must not
        // stop the remaining drops.
        try {
          Execute("DROP TABLE " + table);
        } catch (const EADLException&) {
        }
      }
    }
    FTables.clear();
    FLoaded.clear();
    FreeMemoryDatabaseComponents();
  }

  bool FDisk;
  std::string FFolder;
  int FFiles = 0;
  std::unique_ptr<TADLDatabase> FDatabase;
  std::vector<std::string> FTables;
  std::string FLoaded;
};

inline TAnswer SQLiteAnswer(const TCase& c) {
  // A new in-memory database for each call, so nothing has to be dropped or reloaded after a
  // change.
  TSQLDifferential sqlite(dialect::CaseSensitiveLike);
  TAnswer answer;
  try {
    std::string script;
    for (const TTable& table : c.Tables)
      for (const std::string& statement : table.Script(true)) script += statement + ";";
    sqlite.Execute(script);
    const std::string sql = c.Text(true);
    if (c.Changed.empty()) {
      answer.Rows = sqlite.Rows(sql);
    } else {
      sqlite.Execute(sql);
      // changes() counts the rows of the latest INSERT, UPDATE or DELETE only, so it is read right
      // after the statement, before anything else could alter it.
      answer.Affected = std::stoi(*sqlite.Rows("SELECT changes()").at(0).at(0));
      answer.Rows = sqlite.Rows("SELECT id, k, n, s FROM " + dialect::ChangedTable(c.Changed).SQLite);
    }
  } catch (const std::runtime_error& e) {
    answer.Failed = true;
    answer.Message = e.what();
  }
  return answer;
}

// What comparing a case gave.
enum class TVerdict { Same, SQLiteRefused, DialectLimit, WrongAnswer, EngineError };

struct TComparison {
  TVerdict Verdict = TVerdict::Same;
  TAnswer Engine, SQLite;
};

// Takes its rows by value: the answers kept in TComparison stay as each side gave them, for
// Describe to print.
inline TSQLRows Normalised(TSQLRows rows) {
  for (TSQLRow& row : rows)
    for (std::optional<std::string>& value : row) value = dialect::NumberText(value);
  return rows;
}

inline TComparison Compare(const TCase& c, TEngineSide& engine) {
  TComparison comparison;
  comparison.SQLite = SQLiteAnswer(c);
  // SQLite goes first because without its answer there is nothing to compare with; the engine is
  // then not run, and comparison.Engine keeps its defaults.
  if (comparison.SQLite.Failed) {
    comparison.Verdict = TVerdict::SQLiteRefused;
    return comparison;
  }
  engine.Load(c.Tables);
  comparison.Engine = engine.Answer(c.Text(false), c.Changed);
  if (comparison.Engine.Failed) {
    comparison.Verdict = dialect::DialectLimit(comparison.Engine.Code) ? TVerdict::DialectLimit : TVerdict::EngineError;
    return comparison;
  }
  TSQLRows mine = Normalised(comparison.Engine.Rows), theirs = Normalised(comparison.SQLite.Rows);
  // Sorting follows normalisation, since two spellings of one number could otherwise sort to
  // different places. NULLs sort before all texts. Changed tables are compared this way too, as
  // their read-back has no ORDER BY.
  if (!c.Ordered) {
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
  }
  if (mine != theirs || comparison.Engine.Affected != comparison.SQLite.Affected) comparison.Verdict = TVerdict::WrongAnswer;
  return comparison;
}

// The case made as small as it goes while it still fails the same way
// (a wrong answer stays wrong, an engine error keeps its code): rows,
// indexes and tables left out, then statement pieces, again until nothing
// more goes. Tick is called before each try.
inline TCase Shrink(TCase c, const TComparison& failure, TEngineSide& engine, const std::function<void()>& tick) {
  // A candidate that fails in another way is rejected. For example, leaving out a table the
  // statement still names makes SQLite refuse it, which is not the wrong answer being shrunk.
  auto fails = [&](const TCase& candidate) {
    tick();
    const TComparison again = Compare(candidate, engine);
    return again.Verdict == failure.Verdict &&
           (failure.Verdict != TVerdict::EngineError || again.Engine.Code == failure.Engine.Code);
  };
  // Passes repeat because one removal can make another possible: once a join is gone from the
  // statement, its table can go in the next pass.
  for (bool progress = true; progress;) {
    progress = false;
    if (c.Top >= 0) {
      TCase candidate = c;
      candidate.Top = candidate.First = -1;
      if (fails(candidate)) c = candidate, progress = true;
    }
    for (std::size_t t = 0; t < c.Tables.size(); ++t) {
      TCase candidate = c;
      candidate.Tables.erase(candidate.Tables.begin() + static_cast<std::ptrdiff_t>(t));
      if (fails(candidate)) {
        c = candidate, progress = true;
        // The next table has moved into this index, so it is tried again. At t = 0 the unsigned
        // value wraps round and the loop's ++t brings it back to 0; the row and index loops below
        // rely on the same.
        --t;
        continue;
      }
      for (std::size_t r = 0; r < c.Tables[t].Rows.size(); ++r) {
        TCase fewer = c;
        fewer.Tables[t].Rows.erase(fewer.Tables[t].Rows.begin() + static_cast<std::ptrdiff_t>(r));
        if (fails(fewer)) c = fewer, progress = true, --r;
      }
      for (std::size_t i = 0; i < c.Tables[t].Indexes.size(); ++i) {
        TCase fewer = c;
        fewer.Tables[t].Indexes.erase(fewer.Tables[t].Indexes.begin() + static_cast<std::ptrdiff_t>(i));
        if (fails(fewer)) c = fewer, progress = true, --i;
      }
      if (c.Tables[t].UniqueId) {
        TCase fewer = c;
        fewer.Tables[t].UniqueId = false;
        if (fails(fewer)) c = fewer, progress = true;
      }
    }
    // The variants are whole statements built from the one c held at the start of this loop. After
    // one is accepted the rest are out of date, hence the break; the next pass tries tables and
    // rows again before building new variants.
    for (TPiece& variant : c.Statement.Variants()) {
      TCase candidate = c;
      candidate.Statement = std::move(variant);
      if (fails(candidate)) {
        c = candidate, progress = true;
        break;
      }
    }
  }
  return c;
}

inline const char* VerdictName(TVerdict verdict) {
  switch (verdict) {
    case TVerdict::Same:
      return "same";
    case TVerdict::SQLiteRefused:
      return "refused by SQLite";
    case TVerdict::DialectLimit:
      return "dialect limit";
    case TVerdict::WrongAnswer:
      return "wrong answer";
    default:
      return "engine error";
  }
}

// A case as a test holds it: the engine's script, its statement and both
// answers.
inline std::string Describe(const TCase& c, const TComparison& comparison, bool disk) {
  std::string text = std::string(VerdictName(comparison.Verdict)) + " on a " + (disk ? "disk" : "memory") + " database";
  if (comparison.Engine.Failed)
    text += ": " + std::to_string(comparison.Engine.Code) + " " + comparison.Engine.Message;
  text += "\n  engine: " + c.Text(false) + "\n  sqlite: " + c.Text(true) + "\n  tables:\n";
  for (const TTable& table : c.Tables)
    for (const std::string& statement : table.Script(false)) text += "    " + statement + ";\n";
  // Rows are printed in the order and spelling each side gave, neither sorted nor normalised, so
  // the two lists may look different even where Compare takes them as equal.
  if (!comparison.Engine.Failed) {
    text += "  engine rows" + (c.Changed.empty() ? std::string() : " (" + std::to_string(comparison.Engine.Affected) + " changed)") +
            ":\n" + TSQLDifferential::Print(comparison.Engine.Rows);
  }
  text += "  sqlite rows" + (c.Changed.empty() ? std::string() : " (" + std::to_string(comparison.SQLite.Affected) + " changed)") +
          ":\n" + TSQLDifferential::Print(comparison.SQLite.Rows);
  return text;
}

}  // namespace adl::test::random_sql
