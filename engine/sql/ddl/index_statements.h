// CREATE [UNIQUE] INDEX [IF NOT EXISTS] ix ON [MEMORY] t (c [ASC|DESC|CASE|
// NOCASE], ...) and DROP INDEX [IF EXISTS] [MEMORY] t.ix: a secondary index
// added to or removed from an existing table through a table component
// opened exclusively for the statement. The component's errors are passed
// on unwrapped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/ddl/sql_field_defs.h"
#include "engine/sql/statements/sql_command.h"

namespace adl {

class TADLTable;

class TADLDDLCreateIndex : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TADLDDLCreateIndex"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  bool Unique() const { return FUnique; }
  bool IfNotExists() const { return FIfNotExists; }
  const std::u16string& IndexName() const { return FIndexName; }
  const std::vector<TADLIndexField>& ADLIndexFields() const { return FADLIndexFields; }

private:
  bool FUnique = false;
  bool FIfNotExists = false;
  std::u16string FIndexName;
  std::vector<TADLIndexField> FADLIndexFields;
  std::u16string FIndexTableName;
};

class TADLDDLDropIndex : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TADLDDLDropIndex"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  bool IfExists() const { return FIfExists; }
  const std::u16string& IndexName() const { return FIndexName; }

private:
  bool FIfExists = false;
  std::u16string FIndexName;
  std::u16string FIndexTableName;
};

// The table component of an index statement: the table in the command's
// database, in memory when asked, closed and exclusive; 12457 when the
// table does not exist.
std::unique_ptr<TADLTable> CreateIndexTargetTable(const TADLSQLCommand& command, std::u16string_view tableName);

}  // namespace adl
