// CREATE VIEW [IF NOT EXISTS] v [(columns)] AS SELECT ... [WITH CHECK
// OPTION] [COMMENT c] and DROP VIEW [IF EXISTS] v [CASCADE | RESTRICT].
// Both parse from the word VIEW and run through the session of the
// command's database parameters, which compiles and stores the view (the
// view name is the command's TableName, the comment its FComment).
//
// The stored SELECT text is rebuilt from the statement's tokens, each in
// the form the lexer reads back as the same token (AppendTokenSQL), one
// blank between them; WITH CHECK OPTION and the comment are not part of it.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/ddl/table_manipulation.h"

namespace adl {

class TADLWideStringList;

class TADLDDLCreateView : public TADLDDLTableManipulation {
public:
  TADLDDLCreateView(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams, TADLStoredFunction* storedFunction);
  ~TADLDDLCreateView() override;
  const char* ClassName() const override { return "TADLDDLCreateView"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  bool IfNotExists() const { return FIfNotExists; }
  bool WithCheckOption() const { return FWithCheckOption; }
  // nullptr when no column was named.
  const TADLWideStringList* ColumnNames() const { return FColumnNames.get(); }
  const std::u16string& SelectStatement() const { return FSelectStatement; }

private:
  void ParseColumnNames();
  // The SELECT text up to the end, WITH CHECK OPTION or COMMENT.
  void ParseSelectStatement();
  // Steps; code with the end-of-command text when nothing follows.
  void StepOrRaise(int32_t code);

  bool FIfNotExists = false;
  bool FWithCheckOption = false;
  std::unique_ptr<TADLWideStringList> FColumnNames;
  std::u16string FSelectStatement;
};

class TADLDDLDropView : public TADLDDLTableManipulation {
public:
  using TADLDDLTableManipulation::TADLDDLTableManipulation;
  const char* ClassName() const override { return "TADLDDLDropView"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  bool Cascade() const { return FCascade; }

private:
  bool FIfExists = false;
  bool FCascade = false;
};

}  // namespace adl
