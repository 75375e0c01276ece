/*
 * Parses CREATE VIEW and DROP VIEW into fields and hands those fields to the session, which does
 * the actual work. Parse has to run before ExecSQL, since ExecSQL reads nothing from the lexer and
 * only uses the stored name, SELECT text, column list and flags. Each refusal in the parsers has
 * its own code for the place where the statement went wrong. CreateCopy and Assign carry the
 * parsed fields to another command, so the copy needs no parsing of its own.
 */
#include "engine/sql/ddl/view_statements.h"

#include "engine/core/error/messages.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/text/reserved_words.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/expr/lexer/token_text.h"

namespace adl {

// ---- CREATE VIEW ----------------------------------------------------------------

TADLDDLCreateView::TADLDDLCreateView(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                                     TADLStoredFunction* storedFunction)
    : TADLDDLTableManipulation(lexer, databaseParams, storedFunction) {}

// Defined here because the header only forward-declares TADLWideStringList, and the unique_ptr
// member needs the full type to delete it.
TADLDDLCreateView::~TADLDDLCreateView() = default;

// For places where the statement cannot end yet; the exception carries the line and column of
// Token.
void TADLDDLCreateView::StepOrRaise(int32_t code) {
  if (!ReadNextToken()) throw EADLException(code, msg::SUnexpectedEndOfCommand, {Token.LineNum, Token.ColumnNum});
}

void TADLDDLCreateView::Parse() {
  if (!ReadNextToken()) throw EADLException(12585, msg::SBlankSQLCommand);
  FIfNotExists = ParseIfNotExists(12586, 12587);
  if (!NameTokens.Contains(Token.TokenType)) RaiseAtToken(12599, msg::SViewNameExpected);
  SetTableName(Token.Text);
  StepOrRaise(12600);
  if (Token.TokenType == tktLeftParenthesis) ParseColumnNames();
  // Both paths arrive here with Token on the word after the name or after the closing parenthesis,
  // because ParseColumnNames steps past it.
  if (!IsReservedWord(Token, rwAS)) RaiseExpected(12593, u"AS", Token);
  StepOrRaise(12594);
  if (!IsReservedWord(Token, rwSELECT)) RaiseExpected(12595, u"SELECT", Token);
  ParseSelectStatement();
  CheckStatementEnd();
}

// Starts on the left parenthesis and leaves Token just after the right one. In (a, b) the two
// names are stored; (a,) is refused with 12591, since a name must follow the comma. An empty ()
// drops the list again, so ColumnNames() answers nullptr as if no list had been written.
void TADLDDLCreateView::ParseColumnNames() {
  if (FColumnNames) FColumnNames->Clear();
  else FColumnNames = std::make_unique<TADLWideStringList>();
  StepOrRaise(12588);
  while (Token.TokenType != tktRightParenthesis) {
    if (Token.TokenType == tktComma) StepOrRaise(12589);
    // Only a name renames a column: "(", numbers and the like are refused
    // rather than stored as column names.
    if (!NameAndReservedTokens.Contains(Token.TokenType)) RaiseAtToken(12591, msg::SRightParenthesisOrCommaExpected);
    FColumnNames->Add(Token.Text);
    StepOrRaise(12590);
    if (Token.TokenType != tktComma && Token.TokenType != tktRightParenthesis)
      RaiseAtToken(12591, msg::SRightParenthesisOrCommaExpected);
  }
  StepOrRaise(12592);
  if (FColumnNames->Count() == 0) FColumnNames.reset();
}

void TADLDDLCreateView::ParseSelectStatement() {
  std::u16string text;
  const auto appendWord = [&](TReservedWord word) {
    text += ReservedWordToStr(word);
    text += u' ';
  };
  // Parse has already read SELECT to check it, so it is added before the loop reads on.
  AppendTokenSQL(Token, text);
  while (ReadNextToken()) {
    if (IsReservedWord(Token, rwCOMMENT)) {
      ParseTableComment();
      break;
    }
    // WITH may also belong to the SELECT itself, so the words are held back until the whole phrase
    // is seen. For WITH CHECK followed by another word, both held words go into the text and that
    // word is added below.
    if (IsReservedWord(Token, rwWITH)) {
      StepOrRaise(12596);
      if (IsReservedWord(Token, rwCHECK)) {
        StepOrRaise(12597);
        if (IsReservedWord(Token, rwOPTION)) {
          FWithCheckOption = true;
          continue;
        }
        appendWord(rwWITH);
        appendWord(rwCHECK);
      } else {
        appendWord(rwWITH);
      }
    }
    AppendTokenSQL(Token, text);
  }
  // Each token came with the blank that separates it from the next one.
  text.pop_back();
  FSelectStatement = std::move(text);
}

void TADLDDLCreateView::ExecSQL(bool, bool, bool&) {
  TADLBaseSession* session = Session();
  if (session == nullptr) throw EADLException(12598, msg::SNilPointer);
  if (FIfNotExists && session->TableExists(TableName())) return;
  session->CreateView(TableName(), FSelectStatement, FColumnNames.get(), FWithCheckOption, FComment);
}

std::unique_ptr<TADLSQLCommand> TADLDDLCreateView::CreateCopy() const { return NewCopyOf<TADLDDLCreateView>(); }

void TADLDDLCreateView::Assign(const TADLSQLCommand* source) {
  TADLDDLTableManipulation::Assign(source);
  const auto& other = static_cast<const TADLDDLCreateView&>(*source);
  FIfNotExists = other.FIfNotExists;
  FWithCheckOption = other.FWithCheckOption;
  FSelectStatement = other.FSelectStatement;
  // Cleared first so that a source without column names also leaves this command without them;
  // otherwise the list is copied, not shared.
  FColumnNames.reset();
  if (other.FColumnNames) {
    FColumnNames = std::make_unique<TADLWideStringList>();
    FColumnNames->Assign(*other.FColumnNames);
  }
}

// ---- DROP VIEW ------------------------------------------------------------------

void TADLDDLDropView::Parse() {
  if (!ReadNextToken()) throw EADLException(12601, msg::SBlankSQLCommand);
  FIfExists = ParseIfExists(12602);
  if (!NameTokens.Contains(Token.TokenType)) RaiseAtToken(12604, msg::SViewNameExpected);
  SetTableName(Token.Text);
  // The result is not tested because DROP VIEW v may end right after the name.
  ReadNextToken();
  FCascade = ParseDropBehaviourAndEnd();
}

void TADLDDLDropView::ExecSQL(bool, bool, bool&) {
  TADLBaseSession* session = Session();
  if (session == nullptr) throw EADLException(12605, msg::SNilPointer);
  // IF EXISTS means what it says: a memory database refuses a missing view.
  if (FIfExists && session->FindView(TableName()) == nullptr) return;
  session->DropView(TableName(), FCascade);
}

std::unique_ptr<TADLSQLCommand> TADLDDLDropView::CreateCopy() const { return NewCopyOf<TADLDDLDropView>(); }

void TADLDDLDropView::Assign(const TADLSQLCommand* source) {
  TADLDDLTableManipulation::Assign(source);
  const auto& other = static_cast<const TADLDDLDropView&>(*source);
  FIfExists = other.FIfExists;
  FCascade = other.FCascade;
}

}  // namespace adl
