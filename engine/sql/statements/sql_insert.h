// TADLSQLInsert: INSERT INTO [MEMORY] [db.]t [(columns)] VALUES (values)
// | INSERT INTO ... SELECT ... | INSERT INTO t (one record of defaults).
// VALUES fill the listed columns, or without a list the table's columns
// from the first; a list whose length differs from the values is refused
// (30215), never matched by position. The rows of a SELECT go to the listed
// columns in order, then to the table's columns by position, through the
// dataset layer's record copy. The statement owns its value expressions and
// query; the target table is open only while the statement runs. One thread
// at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/text/wide_string_list.h"
#include "engine/expr/expression/expressions.h"
#include "engine/sql/statements/cursor_command.h"

namespace adl {

class TADLTable;

class TADLSQLInsert : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  ~TADLSQLInsert() override;

  const char* ClassName() const override { return "TADLSQLInsert"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  void UpdateExpressionParams() override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  const TADLWideStringList& FieldNames() const { return FFieldNames; }
  const TADLExpressions& FieldValues() const { return FFieldValues; }
  TADLSQLCursorCommand* InternalSelecter() const { return FInternalSelecter.get(); }

private:
  void NextTokenOrRaise(int32_t code);
  void ParseColumnList();
  void ParseValues();
  // The target table, opened; 12434 (from the dataset layer) when missing.
  std::unique_ptr<TADLTable> OpenTargetTable() const;
  void InsertFromSelect(TADLTable& table, bool isRoot, bool& readOnly);
  void InsertValues(TADLTable& table);

  TADLWideStringList FFieldNames;
  TADLExpressions FFieldValues;
  std::unique_ptr<TADLSQLCursorCommand> FInternalSelecter;
};

}  // namespace adl
