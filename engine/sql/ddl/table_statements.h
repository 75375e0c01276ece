// The table statements: CREATE TABLE, DROP TABLE, EMPTY TABLE, ALTER TABLE
// and RENAME [TABLE]. Each parses in its constructor (from the word TABLE,
// or the old name for RENAME) and runs through a table component it makes
// and frees per run; the component's refusals arrive wrapped in the
// statement's own code (30248, 30250, 12458, 30265) carrying their whole
// message.
//
// A restructuring ALTER TABLE (ADD, DROP, MODIFY, ADD PRIMARY KEY) copies
// the table into a new one and drops the old with the views reading it;
// the views of the database are taken before and those gone are made
// again afterwards, views before the views reading them. Views that no
// longer compile over the changed table are named in a 30265 raised after
// the change, which stands.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/ddl/table_manipulation.h"

namespace adl {

class TADLWideStringList;

class TADLDDLCreateTable : public TADLDDLTableManipulation {
public:
  using TADLDDLTableManipulation::TADLDDLTableManipulation;
  const char* ClassName() const override { return "TADLDDLCreateTable"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;
  bool IfNotExists() const { return FIfNotExists; }

private:
  bool FIfNotExists = false;
};

class TADLDDLDropTable : public TADLDDLTableManipulation {
public:
  using TADLDDLTableManipulation::TADLDDLTableManipulation;
  const char* ClassName() const override { return "TADLDDLDropTable"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

private:
  bool FCascade = false;
};

class TADLDDLEmptyTable : public TADLDDLTableManipulation {
public:
  using TADLDDLTableManipulation::TADLDDLTableManipulation;
  const char* ClassName() const override { return "TADLDDLEmptyTable"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

private:
  bool FIfExists = false;
};

enum TAlterType : uint8_t {
  atAdd,
  atDrop,
  atModify,
  atRenameColumn,
  atRenameTable,
  atDropConstraint,
  atAddConstraintPrimaryKey,
  atAddConstraintForeignKey,
  atModifyFunction,
  atRenameFunction
};

class TADLDDLAlterTable : public TADLDDLTableManipulation {
public:
  TADLDDLAlterTable(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams, TADLStoredFunction* storedFunction);
  ~TADLDDLAlterTable() override;
  const char* ClassName() const override { return "TADLDDLAlterTable"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  TAlterType AlterType() const { return FAlterType; }
  const TADLWideStringList& DropColumnNamesList() const { return *FDropColumnNamesList; }

protected:
  void ParseAction();
  // The change; answers what failed of making again the views the
  // restructure took (empty when none).
  std::u16string Execute(TADLTable& table);

  TAlterType FAlterType = atAdd;
  std::unique_ptr<TADLWideStringList> FDropColumnNamesList;
  std::unique_ptr<TADLWideStringList> FRenameColumnOldNamesList;
  std::unique_ptr<TADLWideStringList> FRenameColumnNewNamesList;
  std::u16string FNewTableName;
  std::string FNewDatabaseName;
  bool FNewInMemory = false;
  std::u16string FDropConstraintName;
  bool FDropConstraintCascade = false;
  bool FModifyComment = false;
};

class TADLDDLRenameTable : public TADLDDLAlterTable {
public:
  using TADLDDLAlterTable::TADLDDLAlterTable;
  const char* ClassName() const override { return "TADLDDLRenameTable"; }
  void Parse() override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
};

}  // namespace adl
