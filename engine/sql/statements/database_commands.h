// CREATE DATABASE and DROP DATABASE: a disk database file or an in-memory
// database made or removed through a short-lived database component.
//
//   CREATE DATABASE FILE name { PAGESIZE n | MAXSESSIONSCOUNT n | keyword }
//   CREATE DATABASE MEMORY name
//   DROP DATABASE FILE name | DROP DATABASE MEMORY name
//
// SQL text may come from anyone who reaches a query, so the file forms touch
// only what is plainly a database of this engine: CREATE refuses a file that
// is already there (11751) instead of overwriting it, and DROP deletes only
// a file that carries this engine's header (11747) and that no open, in this
// process or another, is using (11744). The dispatcher leaves the lexer on
// DATABASE; neither statement reads past its last clause.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sql/statements/sql_command.h"

namespace adl {

class TADLDatabase;

class TADLDatabaseManagement : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  ~TADLDatabaseManagement() override;
  void Assign(const TADLSQLCommand* source) override;
  bool ConsumesWholeCommand() const override { return false; }

  bool InMemory() const { return FInMemory; }
  const std::string& DatabaseNameGiven() const { return FDatabaseName; }
  const std::string& DatabaseFileName() const { return FDatabaseFileName; }
  int32_t MaxSessionsCount() const { return FMaxSessionsCount; }
  int32_t PageSize() const { return FPageSize; }

protected:
  // DATABASE {FILE | MEMORY} name from the lexer: codes for no token, a
  // token that is no name or keyword, the name after FILE, the name after
  // MEMORY and a word that is neither. True for FILE.
  struct TParseCodes {
    int32_t Blank, NameOrKeyword, FileName, MemoryName, FileOrMemory;
  };
  bool ParseTarget(const TParseCodes& codes);
  // A component without owner for the database named, its names set.
  std::unique_ptr<TADLDatabase> CreateComponent() const;
  // The file name as the OS is given it.
  std::u16string FileNameInUse() const;

  bool FInMemory = false;
  std::string FDatabaseName;
  std::string FDatabaseFileName;
  std::u16string FDatabaseFileNameUnicode;  // handed on when set; no parser fills it
  int32_t FMaxSessionsCount = 0;            // 0: not given
  int32_t FPageSize = 0;                    // 0: not given
  std::string FPassword;                    // wiped when the command goes
};

class TADLCreateDatabase : public TADLDatabaseManagement {
public:
  using TADLDatabaseManagement::TADLDatabaseManagement;
  const char* ClassName() const override { return "TADLCreateDatabase"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
};

class TADLDropDatabase : public TADLDatabaseManagement {
public:
  using TADLDatabaseManagement::TADLDatabaseManagement;
  const char* ClassName() const override { return "TADLDropDatabase"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;

private:
  // Refuses a file that is no database of this engine or that is in use.
  void CheckFileMayGo() const;
};

}  // namespace adl
