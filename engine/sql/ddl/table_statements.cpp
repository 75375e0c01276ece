/*
 * Parses and runs CREATE, DROP, EMPTY, ALTER and RENAME TABLE. Parse walks the token stream in
 * grammar order and leaves its findings in members; ExecSQL later builds a closed table component
 * from them through CreateTargetTable and acts on it. Assign copies the parsed members, so a
 * copied command can run without being parsed again. ALTER TABLE is the long path: ParseAction
 * settles FAlterType, Execute branches on it, and changes to columns or the primary key go through
 * a table rebuild with the views saved before and restored after. RENAME TABLE fills the same
 * members as ALTER TABLE ... RENAME TO.
 */
#include "engine/sql/ddl/table_statements.h"

#include <vector>

#include "engine/core/error/messages.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/table/table.h"
#include "engine/dataset/table/table_operations.h"
#include "engine/expr/lexer/lexer.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

using TViewDefList = std::vector<std::unique_ptr<TADLViewDef>>;

// Every view of the table's database.
TViewDefList TakeViews(TADLTable& table) {
  // The list owns the definitions, so they outlast the callback that reads them. Names for which
  // FindView answers null are skipped.
  TViewDefList views;
  TADLTableOperations::WithOpenedDatabase(table, 12100, [&](TADLDatabase& database) {
    TADLBaseSession& session = *database.Handle();
    TADLWideStringList names;
    session.GetTablesList(names);
    for (int32_t i = 0; i < names.Count(); ++i)
      if (std::unique_ptr<TADLViewDef> view = session.FindView(names.Strings(i))) views.push_back(std::move(view));
  });
  return views;
}

// Stores again those of views that are gone; answers the failures.
std::u16string RestoreViews(TADLTable& table, TViewDefList& views) {
  std::u16string failures;
  TADLTableOperations::WithOpenedDatabase(table, 12100, [&](TADLDatabase& database) {
    TADLBaseSession& session = *database.Handle();
    // Views that still exist are removed from the caller's list first, so that only missing ones
    // are recreated. With A, B and C saved and only B dropped by the rebuild, A and C are erased
    // here and B alone reaches RecreateViews.
    std::erase_if(views, [&](const std::unique_ptr<TADLViewDef>& view) {
      return session.FindView(view->Name()) != nullptr;
    });
    failures = RecreateViews(session, views);
  });
  return failures;
}

}  // namespace

// ---- CREATE TABLE ---------------------------------------------------------------

void TADLDDLCreateTable::Parse() {
  if (!ReadNextToken()) throw EADLException(30249, msg::SBlankSQLCommand);
  // The condition has to be read before ParseTableName, since IF would otherwise stand where the
  // name is expected.
  FIfNotExists = ParseIfNotExists(12464, 12465);
  ParseTableName();
  ParseElementList();
  // The comment is optional, so the result is not looked at; a token that belongs to no clause is
  // left for CheckStatementEnd to refuse.
  ParseTableComment();
  CheckStatementEnd();
}

// The existence test stays outside Wrapped so that an existing table is reported as 30247 and not
// buried in the text of a 30248.
void TADLDDLCreateTable::ExecSQL(bool, bool, bool&) {
  std::unique_ptr<TADLTable> table = CreateTargetTable();
  if (table->Exists()) {
    // IF NOT EXISTS makes this a silent no-op. The existing table is not compared with the parsed
    // columns, so it may differ from what the statement describes.
    if (FIfNotExists) return;
    throw EADLException(30247, msg::STableAlreadyExists, {table->TableName()});
  }
  Wrapped(30248, msg::SErrorCreatingTable, [&] {
    // CreateTable builds from the component's definitions, so indexes, foreign keys and comment
    // must be in place before it. The columns are there already, from CreateTargetTable.
    AddPrimaryIndexDef(*table);
    AddUniqueIndexDefs(*table);
    if (ForeignKeyDefs() != nullptr) table->EditForeignKeyDefs().Assign(*ForeignKeyDefs());
    table->SetComment(FComment);
    table->CreateTable();
  });
}

std::unique_ptr<TADLSQLCommand> TADLDDLCreateTable::CreateCopy() const { return NewCopyOf<TADLDDLCreateTable>(); }

// The cast is unchecked: source must be a TADLDDLCreateTable. The same rule holds for the other
// Assign methods below, each with its own class.
void TADLDDLCreateTable::Assign(const TADLSQLCommand* source) {
  TADLDDLTableManipulation::Assign(source);
  FIfNotExists = static_cast<const TADLDDLCreateTable&>(*source).FIfNotExists;
}

// ---- DROP TABLE -------------------------------------------------------------------

void TADLDDLDropTable::Parse() {
  if (!ReadNextToken()) throw EADLException(30251, msg::SBlankSQLCommand);
  // IF EXISTS changes nothing: a missing table is no error anyway.
  ParseIfExists(12463);
  ParseTableName();
  // True only for CASCADE; RESTRICT and no word at all both give false.
  FCascade = ParseDropBehaviourAndEnd();
}

void TADLDDLDropTable::ExecSQL(bool, bool, bool&) {
  std::unique_ptr<TADLTable> table = CreateTargetTable();
  table->SetExclusive(true);
  // A table that is not there is no error, with or without IF EXISTS.
  Wrapped(30250, msg::SErrorDroppingTable, [&] {
    // The test runs inside Wrapped, so an error while looking for the table also comes out as
    // 30250.
    if (table->Exists()) table->DeleteTable(FCascade);
  });
}

std::unique_ptr<TADLSQLCommand> TADLDDLDropTable::CreateCopy() const { return NewCopyOf<TADLDDLDropTable>(); }

void TADLDDLDropTable::Assign(const TADLSQLCommand* source) {
  TADLDDLTableManipulation::Assign(source);
  FCascade = static_cast<const TADLDDLDropTable&>(*source).FCascade;
}

// ---- EMPTY TABLE ------------------------------------------------------------------

void TADLDDLEmptyTable::Parse() {
  if (!ReadNextToken()) throw EADLException(12461, msg::SBlankSQLCommand);
  FIfExists = ParseIfExists(12462);
  ParseTableName();
  CheckStatementEnd();
}

void TADLDDLEmptyTable::ExecSQL(bool, bool, bool&) {
  std::unique_ptr<TADLTable> table = CreateTargetTable();
  if (!table->Exists()) {
    // With IF EXISTS a missing table ends the statement quietly. Without it the caller gets 12457
    // itself, as the throw is outside the Wrapped call that would turn it into 12458.
    if (FIfExists) return;
    throw EADLException(12457, msg::STableDoesNotExist, {table->TableName()});
  }
  table->SetExclusive(true);
  Wrapped(12458, msg::SErrorEmptyingTable, [&] { table->EmptyTable(); });
}

std::unique_ptr<TADLSQLCommand> TADLDDLEmptyTable::CreateCopy() const { return NewCopyOf<TADLDDLEmptyTable>(); }

void TADLDDLEmptyTable::Assign(const TADLSQLCommand* source) {
  TADLDDLTableManipulation::Assign(source);
  FIfExists = static_cast<const TADLDDLEmptyTable&>(*source).FIfExists;
}

// ---- ALTER TABLE ------------------------------------------------------------------

TADLDDLAlterTable::TADLDDLAlterTable(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                                     TADLStoredFunction* storedFunction)
    : TADLDDLTableManipulation(lexer, databaseParams, storedFunction),
      FDropColumnNamesList(std::make_unique<TADLWideStringList>()),
      FRenameColumnOldNamesList(std::make_unique<TADLWideStringList>()),
      FRenameColumnNewNamesList(std::make_unique<TADLWideStringList>()) {}

TADLDDLAlterTable::~TADLDDLAlterTable() = default;

void TADLDDLAlterTable::Parse() {
  if (!ReadNextToken()) throw EADLException(30261, msg::SBlankSQLCommand);
  ParseTableName();
  ParseAction();
}

// Works in two steps: the action word selects FAlterType, then the switch reads what that type
// needs. The first choice can be provisional, as for ADD CONSTRAINT.
void TADLDDLAlterTable::ParseAction() {
  // A token that is no reserved word fails here with 30253; a reserved word that is no ALTER
  // action fails further down with 30252.
  if (Token.TokenType != tktReservedWord) RaiseAtToken(30253, msg::SAlterActionExpected);
  // Steps past ADD or DROP and an optional "(". The parenthesis is recorded in bLeftParethesis so
  // that ParseElementList does not look for it again and the closing one is stepped past at the
  // end.
  const auto openList = [&] {
    ReadNextToken();
    if (Token.TokenType == tktLeftParenthesis) {
      bLeftParethesis = true;
      ReadNextToken();
    }
  };
  if (IsReservedWord(Token, rwADD)) {
    openList();
    FAlterType = atAdd;
    // COLUMN is a filler word and is skipped. PRIMARY, FOREIGN and CONSTRAINT stay the current
    // token, because the key parsers called later start from them.
    if (IsReservedWord(Token, rwCOLUMN)) ReadNextToken();
    else if (IsReservedWord(Token, rwPRIMARY)) FAlterType = atAddConstraintPrimaryKey;
    else if (IsReservedWord(Token, rwFOREIGN) || IsReservedWord(Token, rwCONSTRAINT))
      FAlterType = atAddConstraintForeignKey;
  } else if (IsReservedWord(Token, rwALTER)) {
    ReadNextToken();
    if (IsReservedWord(Token, rwCOLUMN)) ReadNextToken();
    FAlterType = atModify;
  } else if (IsReservedWord(Token, rwMODIFY)) {
    ReadNextToken();
    FAlterType = atModify;
  } else if (IsReservedWord(Token, rwDROP)) {
    openList();
    // The type is decided before the next line steps past the word it depends on; in the other
    // order CONSTRAINT would be gone and the statement taken for a column drop. RENAME TO follows
    // the same order.
    FAlterType = IsReservedWord(Token, rwCONSTRAINT) ? atDropConstraint : atDrop;
    if (IsReservedWord(Token, rwCONSTRAINT) || IsReservedWord(Token, rwCOLUMN)) ReadNextToken();
  } else if (IsReservedWord(Token, rwRENAME)) {
    ReadNextToken();
    FAlterType = IsReservedWord(Token, rwTO) ? atRenameTable : atRenameColumn;
    if (IsReservedWord(Token, rwTO) || IsReservedWord(Token, rwCOLUMN)) ReadNextToken();
  } else {
    RaiseAtToken(30252, msg::SAlterActionExpected);
  }

  switch (FAlterType) {
    case atAdd:
      ParseElementList();
      break;
    case atDrop:
      // Catches a parenthesis after COLUMN. In DROP COLUMN (a, b) openList sees COLUMN and leaves
      // the flag false, so both parentheses are handled here; in DROP (a, b) openList has already
      // taken the "(".
      if (Token.TokenType == tktLeftParenthesis) {
        ReadNextToken();
        ParseNameList(FDropColumnNamesList);
        ReadNextToken();
      } else {
        ParseNameList(FDropColumnNamesList);
      }
      break;
    case atModify:
      // FModifyComment sends ExecSQL down a separate path that sets the comment without building a
      // table component.
      if (ParseTableComment()) FModifyComment = true;
      else ParseElementList();
      break;
    case atRenameColumn:
      // Old and new name are added at the same index of their two lists; Execute pairs them by
      // that index.
      FRenameColumnOldNamesList->Add(Token.Text);
      ReadNextToken();
      if (!IsReservedWord(Token, rwTO)) RaiseExpected(30352, u"TO", Token);
      ReadNextToken();
      FRenameColumnNewNamesList->Add(Token.Text);
      ReadNextToken();
      break;
    case atRenameTable:
      FNewTableName = Token.Text;
      ReadNextToken();
      break;
    case atDropConstraint:
      FDropConstraintCascade = false;
      if (!NameTokens.Contains(Token.TokenType)) RaiseAtToken(11495, msg::SConstraintNameExpected);
      FDropConstraintName = Token.Text;
      ReadNextToken();
      // The behaviour word is optional, and leaving it out equals RESTRICT: the flag stays false.
      if (Token.TokenType != tktNone) {
        if (!IsReservedWord(Token, rwRESTRICT) && !IsReservedWord(Token, rwCASCADE))
          RaiseExpected(11496, u"CASCADE or RESTRICT", Token);
        FDropConstraintCascade = IsReservedWord(Token, rwCASCADE);
        ReadNextToken();
      }
      break;
    // ADD CONSTRAINT c PRIMARY KEY (id) arrives as atAddConstraintForeignKey and is corrected to
    // atAddConstraintPrimaryKey. The correction matters, since Execute skips the rebuild, which
    // applies the primary index, for the foreign key type.
    case atAddConstraintPrimaryKey:
    case atAddConstraintForeignKey:
      // CONSTRAINT c may name either kind of key; an element that is neither
      // would otherwise add nothing and succeed.
      if (ParseTablePrimaryKey()) FAlterType = atAddConstraintPrimaryKey;
      else if (!ParseTableForeignKey()) RaiseExpected(11467, u"PRIMARY KEY or FOREIGN KEY", Token);
      break;
    default:
      throw EADLException(30350, msg::SNotImplementedYet);
  }
  // Past the ")" of a list opened right after ADD or DROP.
  if (bLeftParethesis && FAlterType != atAdd) ReadNextToken();
}

// Answers the failures of restoring views, or an empty string when there were none. Other errors
// are thrown and get their 30265 from ExecSQL.
std::u16string TADLDDLAlterTable::Execute(TADLTable& table) {
  // Opening a missing memory table would create it from the parsed columns.
  if (!table.Exists()) throw EADLException(12457, msg::STableDoesNotExist, {table.TableName()});
  // The lookups below need the stored table's columns in fieldDefs. If it held the parsed columns
  // the component was created with, every ADD would find its own column and fail as a duplicate.
  table.Open();
  table.Close();
  TADLAdvFieldDefs& fieldDefs = table.RestructureFieldDefs();
  const TSQLFieldDefs& parsed = SQLFieldDefs();
  switch (FAlterType) {
    case atAdd:
      for (int32_t i = 0; i < parsed.GetCount(); ++i) {
        const TSQLFieldDef& def = *parsed.GetDef(i);
        // Columns added earlier in the loop are found too, so a name given twice in one ADD list
        // is refused like one the table already has.
        if (fieldDefs.Find(def.FieldName) != nullptr)
          throw EADLException(30351, msg::SFieldByNameAlreadyExists, {def.FieldName});
        CopyFieldDefAttributes(*fieldDefs.AddFieldDef(), def);
      }
      // Key elements of the list are applied, not dropped: the primary key
      // with the restructure, foreign keys after it.
      AddUniqueIndexDefs(table, true);
      AddPrimaryIndexDef(table, true);
      break;
    case atDrop:
      for (int32_t i = 0; i < FDropColumnNamesList->Count(); ++i)
        fieldDefs.DeleteFieldDef(FDropColumnNamesList->Strings(i));
      break;
    case atModify:
      for (int32_t i = 0; i < parsed.GetCount(); ++i) {
        const TSQLFieldDef& def = *parsed.GetDef(i);
        // MODIFY changes existing columns only. Attributes the clause does not mention keep their
        // present values, as CopyFieldDefAttributes writes just the given ones.
        TADLAdvFieldDef* target = fieldDefs.Find(def.FieldName);
        if (target == nullptr) throw EADLException(30259, msg::SFieldNotFound, {TableName() + u"." + def.FieldName});
        CopyFieldDefAttributes(*target, def);
      }
      break;
    // This action, the table rename and the constraint drop act on the table directly and return,
    // passing by the rebuild, the view handling and the foreign key loop.
    case atRenameColumn:
      for (int32_t i = 0; i < FRenameColumnOldNamesList->Count(); ++i)
        table.RenameField(FRenameColumnOldNamesList->Strings(i), FRenameColumnNewNamesList->Strings(i));
      return {};
    case atRenameTable:
      table.RenameTable(FNewTableName);
      return {};
    case atDropConstraint:
      table.DeleteConstraint(FDropConstraintName, FDropConstraintCascade);
      return {};
    case atAddConstraintPrimaryKey:
      AddPrimaryIndexDef(table, true);
      break;
    // Nothing to prepare, but it must break and not return: the key itself is added by the loop
    // after the switch.
    case atAddConstraintForeignKey:
      break;
    default:
      throw EADLException(30350, msg::SNotImplementedYet);
  }
  TViewDefList views;
  if (FAlterType != atAddConstraintForeignKey) {
    // The rebuild drops the views that read the table: they are kept here
    // and made again over the new table.
    views = TakeViews(table);
    std::string log;
    // The rebuild reports failure through its result and an ANSI log, which is widened to become
    // the message text.
    if (!table.RestructureTable(log)) throw EADLException(30347, msg::SRestructureTableError, {rtl::AnsiToWide(log)});
  }
  // Runs after the rebuild because a key may use a column from the same statement: in ADD (c
  // INTEGER, FOREIGN KEY (c) ...) the column c exists only now.
  if (ForeignKeyDefs() != nullptr)
    for (int32_t i = 0; i < ForeignKeyDefs()->Count(); ++i) table.AddForeignKey(*ForeignKeyDefs()->GetDef(i));
  return views.empty() ? std::u16string() : RestoreViews(table, views);
}

void TADLDDLAlterTable::ExecSQL(bool, bool, bool&) {
  if (Session() == nullptr) throw EADLException(12100, msg::SNilPointer);
  // The comment goes straight through the session, with no exclusive access and no rebuild.
  if (FModifyComment) {
    Session()->SetTableComment(TableName(), FComment);
    return;
  }
  std::unique_ptr<TADLTable> table = CreateTargetTable();
  table->SetExclusive(true);
  // Carried out of the lambda and raised after Wrapped. Thrown inside, it would be caught there
  // and its text wrapped in a second 30265.
  std::u16string lostViews;
  Wrapped(30265, msg::SErrorAlteringTable, [&] { lostViews = Execute(*table); });
  // The change stands; the views that no longer compile over it are named.
  if (!lostViews.empty()) throw EADLException(30265, msg::SErrorAlteringTable, {lostViews});
}

std::unique_ptr<TADLSQLCommand> TADLDDLAlterTable::CreateCopy() const { return NewCopyOf<TADLDDLAlterTable>(); }

void TADLDDLAlterTable::Assign(const TADLSQLCommand* source) {
  TADLDDLTableManipulation::Assign(source);
  const auto& other = static_cast<const TADLDDLAlterTable&>(*source);
  FAlterType = other.FAlterType;
  // Each command owns its three lists, so their contents are copied and not the pointers; parsing
  // or clearing one command leaves its copy alone.
  FDropColumnNamesList->Assign(*other.FDropColumnNamesList);
  FRenameColumnOldNamesList->Assign(*other.FRenameColumnOldNamesList);
  FRenameColumnNewNamesList->Assign(*other.FRenameColumnNewNamesList);
  FNewTableName = other.FNewTableName;
  FNewDatabaseName = other.FNewDatabaseName;
  FNewInMemory = other.FNewInMemory;
  FDropConstraintName = other.FDropConstraintName;
  FDropConstraintCascade = other.FDropConstraintCascade;
  FModifyComment = other.FModifyComment;
}

// ---- RENAME [TABLE] -----------------------------------------------------------------

void TADLDDLRenameTable::Parse() {
  // Starts from the current token, where the other Parse methods step first: the caller must
  // already have moved to the table name.
  if (Token.TokenType == tktNone) throw EADLException(30354, msg::SBlankSQLCommand);
  FAlterType = atRenameTable;
  ParseTableName();
  if (!IsReservedWord(Token, rwTO)) RaiseExpected(30355, u"TO", Token);
  ReadNextToken();
  FNewTableName = Token.Text;
  ReadNextToken();
}

std::unique_ptr<TADLSQLCommand> TADLDDLRenameTable::CreateCopy() const { return NewCopyOf<TADLDDLRenameTable>(); }

}  // namespace adl
