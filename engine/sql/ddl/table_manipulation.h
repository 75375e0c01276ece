// TADLDDLTableManipulation: the base of the table statements. It parses the
// parenthesised element list of CREATE TABLE and ALTER TABLE ... ADD /
// MODIFY (column definitions with type, size, auto-increment options,
// nullability, default, range, BLOB options and column keys; table-level
// PRIMARY KEY and FOREIGN KEY elements), the table comment and the end of
// a statement, and turns what it parsed into a table component's column,
// index and foreign-key definitions.
//
// Refused here, where a looser reading would let a statement succeed while
// doing something else than it says: unknown column clauses (30229), a
// token left after the statement (30246), and key column or index names
// the ANSI code page or the ";"-separated key lists cannot carry (the
// stored key would name another column). A CONSTRAINT name before a column clause is dropped, and a named
// primary key keeps its name whatever elements follow it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/dataset/definitions/foreign_key_defs.h"
#include "engine/sql/ddl/sql_field_defs.h"
#include "engine/sql/statements/sql_command.h"

namespace adl {

class TADLAdvFieldDef;
class TADLTable;

class TADLDDLTableManipulation : public TADLSQLCommand {
public:
  TADLDDLTableManipulation(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                           TADLStoredFunction* storedFunction);
  ~TADLDDLTableManipulation() override;

  void Assign(const TADLSQLCommand* source) override;

  // The table component of the statement (closed, definitions cleared),
  // carrying the parsed columns as its AdvFieldDefs.
  std::unique_ptr<TADLTable> CreateTargetTable();
  // FieldName always; the other attributes when given.
  static void CopyFieldDefAttributes(TADLAdvFieldDef& advFieldDef, const TSQLFieldDef& sqlFieldDef);
  // The primary index of the parsed key (none without one), into
  // RestructureIndexDefs and, unless restructureOnly, IndexDefs; named
  // PrimaryIndexName or "C_PK$col..." made unique. A restructure adds only
  // to its own definitions: the table as it is has no such index to open.
  void AddPrimaryIndexDef(TADLTable& table, bool restructureOnly = false) const;
  // One unique index "C_Unique$col..." per column declared UNIQUE.
  void AddUniqueIndexDefs(TADLTable& table, bool restructureOnly = false) const;

  const TSQLFieldDefs& SQLFieldDefs() const { return FSQLFieldDefs; }
  const TADLForeignKeyDefs* ForeignKeyDefs() const { return FForeignKeyDefs.get(); }
  const std::u16string& PrimaryIndexName() const { return FPrimaryIndexName; }
  const std::vector<TADLIndexField>& PrimaryKeyFields() const { return FPrimaryKeyFields; }
  const std::vector<std::u16string>& UniqueFields() const { return FUniqueFields; }
  const std::u16string& Comment() const { return FComment; }

protected:
  // From the current token (past "(" already when bLeftParethesis).
  void ParseElementList();
  bool ParseTableComment();
  bool ParseTablePrimaryKey();
  bool ParseTableForeignKey();
  // code with the expected-token text: expected, then token's text and place.
  [[noreturn]] static void RaiseExpected(int32_t code, std::u16string_view expected, const TToken& token);
  // The end of the statement: the current token must be past the end.
  void CheckStatementEnd() const;
  // An optional IF EXISTS / IF NOT EXISTS from the current token, stepped
  // past; the codes for a word missing after IF.
  bool ParseIfExists(int32_t existsCode);
  bool ParseIfNotExists(int32_t notCode, int32_t existsCode);
  // An optional CASCADE (true) or RESTRICT, stepped past, then the end of
  // the statement.
  bool ParseDropBehaviourAndEnd();
  // Runs action; any engine error becomes code with message carrying its
  // whole text.
  template <class Action>
  static void Wrapped(int32_t code, std::u16string_view message, Action action);

  bool bLeftParethesis = false;
  std::u16string FComment;

private:
  void ParseColumnDefinition();
  void ParseFieldType(TSQLFieldDef& def);
  void ParseAutoincOptions(TSQLFieldDef& def);
  // Reads the column options up to "," or ")".
  void ParseColumnOptions(TSQLFieldDef& def);
  // Runs of ASC, DESC, CASE, NOCASE into field.
  void ParseKeyColumnOptions(TADLIndexField& field);
  int64_t ReadInteger();
  // Raises when the name cannot stand in a key list (30244).
  void CheckKeyName(const std::u16string& name) const;
  // Steps to a token allowed in a column clause list, else 30229.
  void CheckedStep();
  void GoTo(int32_t tokenNo);

  std::unique_ptr<TADLForeignKeyDefs> FForeignKeyDefs;
  TSQLFieldDefs FSQLFieldDefs;
  std::u16string FPrimaryIndexName;
  std::vector<TADLIndexField> FPrimaryKeyFields;
  std::vector<std::u16string> FUniqueFields;
};

template <class Action>
void TADLDDLTableManipulation::Wrapped(int32_t code, std::u16string_view message, Action action) {
  try {
    action();
  } catch (const rtl::Exception& e) {
    throw EADLException(code, message, {e.Message()});
  }
}

}  // namespace adl
