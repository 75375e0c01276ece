/*
 * Reads the grammar of columns, keys and constraints that table statements share, and turns the
 * result into definitions on a table component. The work has two phases. Parsing collects columns,
 * key columns, unique columns, foreign keys and the comment in the command's fields; afterwards
 * CreateTargetTable makes a component with the columns, and the two index methods add the keys to
 * it. The parse methods share the current token: each is entered on the first token of its clause
 * and, on success, leaves the first token after it, which the next method relies on.
 */
#include "engine/sql/ddl/table_manipulation.h"

#include <limits>

#include "engine/core/error/messages.h"
#include "engine/core/text/strings.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/parser/type_names.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// Controls how long ParseKeyColumnOptions keeps reading. A word added here needs its own branch
// there, or it would fall into the last one and clear nocase.
bool IsKeyOption(const TToken& token) {
  return IsReservedWord(token, rwASC) || IsReservedWord(token, rwDESC) || IsReservedWord(token, rwCASE) ||
         IsReservedWord(token, rwNOCASE);
}

// The width a plain AUTOINC takes from a type name in its option list.
TADLAdvancedFieldType AutoincWidth(TADLAdvancedFieldType named) {
  switch (named) {
    case aftShortint: return aftAutoIncShortint;
    case aftSmallint: return aftAutoIncSmallint;
    // This is also the type of a plain AUTOINC, so naming it changes nothing and a further type
    // name in the same list is still accepted.
    case aftInteger: return aftAutoInc;
    case aftLargeint: return aftAutoIncLargeint;
    case aftByte: return aftAutoIncByte;
    case aftWord: return aftAutoIncWord;
    case aftCardinal: return aftAutoIncCardinal;
    // An auto-increment type named directly is kept as it is. The test relies on these types lying
    // together in the enum, from aftAutoInc to aftAutoIncCardinal.
    default: return named >= aftAutoInc && named <= aftAutoIncCardinal ? named : aftUnknown;
  }
}

// For these types the size in parentheses is mandatory. The first test relies on the enum order
// from aftChar to aftWideString.
bool NeedsSize(TADLAdvancedFieldType type) {
  return (type >= aftChar && type <= aftWideString) || type == aftBytes || type == aftVarBytes;
}

// Index columns are joined with "," while foreign key columns use ";", which is why CheckKeyName
// refuses both characters in a name.
void Join(std::u16string& list, std::u16string_view name) {
  if (!list.empty()) list += u',';
  list += name;
}

// generated, made unique by GenerateUniqueName until the table has no index
// of that name.
std::u16string UniqueIndexName(TADLTable& table, std::u16string_view generated) {
  // Generates once before the first test, and each retry starts from the name just refused. Both
  // lists are searched, because with restructureOnly an index is added to the restructure list
  // alone.
  std::string name = GenerateUniqueName(rtl::WideToAnsi(generated));
  while (table.IndexDefs().IndexOf(rtl::AnsiToWide(name)) >= 0 ||
         table.RestructureIndexDefs().IndexOf(rtl::AnsiToWide(name)) >= 0)
    name = GenerateUniqueName(name);
  return rtl::AnsiToWide(name);
}

// descFields and caseInsFields repeat those names of fields that are descending or
// case-insensitive; empty lists mark no column.
void AddIndexDefTo(rtl::TIndexDefs& defs, const std::u16string& name, const std::u16string& fields,
                   rtl::TIndexOptions options, const std::u16string& descFields, const std::u16string& caseInsFields) {
  rtl::TIndexDef* def = defs.Add(name, fields, options);
  def->SetDescFields(descFields);
  def->SetCaseInsFields(caseInsFields);
}

}  // namespace

TADLDDLTableManipulation::TADLDDLTableManipulation(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                                                   TADLStoredFunction* storedFunction)
    : TADLSQLCommand(lexer, databaseParams, storedFunction) {}

TADLDDLTableManipulation::~TADLDDLTableManipulation() = default;

// Replaces all parsed state, so source must be a command of this class or of one derived from it.
void TADLDDLTableManipulation::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& other = static_cast<const TADLDDLTableManipulation&>(*source);
  if (other.FForeignKeyDefs) {
    if (!FForeignKeyDefs) FForeignKeyDefs = std::make_unique<TADLForeignKeyDefs>();
    FForeignKeyDefs->Assign(*other.FForeignKeyDefs);
  } else {
    // A null pointer means that no foreign key was parsed; without the reset, keys from earlier
    // use of this command would remain.
    FForeignKeyDefs.reset();
  }
  FSQLFieldDefs.Assign(other.FSQLFieldDefs);
  FPrimaryIndexName = other.FPrimaryIndexName;
  FPrimaryKeyFields = other.FPrimaryKeyFields;
  FUniqueFields = other.FUniqueFields;
  bLeftParethesis = other.bLeftParethesis;
  FComment = other.FComment;
}

// ---- Grammar ------------------------------------------------------------------

void TADLDDLTableManipulation::RaiseExpected(int32_t code, std::u16string_view expected, const TToken& token) {
  throw EADLException(code, msg::STokenExpected, {expected, token.Text, token.LineNum, token.ColumnNum});
}

// Moves the lexer and reloads Token in one call, so that the two stay in step when a look-ahead is
// undone.
void TADLDDLTableManipulation::GoTo(int32_t tokenNo) { Lexer()->SetCurrentTokenNo(tokenNo, Token); }

// Used after a complete clause: what follows must be a word that starts another clause, or the ","
// or ")" that ends the element.
void TADLDDLTableManipulation::CheckedStep() {
  ExpectNextToken(NameAndReservedTokens + TTokenTypes{tktRightParenthesis, tktComma}, 30229,
                  msg::SRightParenthesisOrCommaExpected);
}

// Needed only for names that go into keys. A column called "a;b" is fine outside a key, but in a
// list it would read as the two columns a and b.
void TADLDDLTableManipulation::CheckKeyName(const std::u16string& name) const {
  // Key lists are ANSI text separated by ";" or ",": a name that does not
  // survive that would name another column or none.
  if (rtl::AnsiToWide(rtl::WideToAnsi(name)) != name || name.find_first_of(u";,") != std::u16string::npos)
    throw EADLException(30244, msg::SNonAnsiKeyName, {name, Token.LineNum, Token.ColumnNum});
}

// Steps onto the number and leaves Token there, so the caller has to move past it. Digits that do
// not fit into 64 bits raise 30291.
int64_t TADLDDLTableManipulation::ReadInteger() {
  ExpectNextToken(TTokenTypes{tktInt}, 30292, msg::SIntegerExpected);
  int64_t value = 0;
  if (!rtl::TryStrToInt64(Token.Text, value)) RaiseAtToken(30291, msg::SIntegerExpected);
  return value;
}

// With bLeftParethesis set, the "(" has been consumed and Token is on the first element; otherwise
// Token must be on the "(". For "(a INTEGER, b INTEGER)" the loop steps from "(" to a, from "," to
// b, and ends by passing the ")".
void TADLDDLTableManipulation::ParseElementList() {
  if (!bLeftParethesis && Token.TokenType != tktLeftParenthesis) RaiseExpected(30226, u"(", Token);
  bool first = true;
  for (;;) {
    if (Token.TokenType == tktNone) return;
    if (Token.TokenType == tktRightParenthesis) {
      ReadNextToken();
      return;
    }
    if (first && bLeftParethesis) {
      if (!NameAndReservedTokens.Contains(Token.TokenType)) RaiseAtToken(30227, msg::SFieldNameExpected);
    } else {
      // Elements are separated by ","; whatever else an element left is refused.
      if (!first && Token.TokenType != tktComma) RaiseAtToken(30229, msg::SRightParenthesisOrCommaExpected);
      ExpectNextToken(NameAndReservedTokens, 30227, msg::SFieldNameExpected);
    }
    first = false;
    // The order matters. ParseTablePrimaryKey goes back to CONSTRAINT when it finds no primary
    // key, but ParseTableForeignKey does not; called first, it would lose the name pk of
    // "CONSTRAINT pk PRIMARY KEY (a)".
    if (!ParseTablePrimaryKey() && !ParseTableForeignKey()) ParseColumnDefinition();
  }
}

// The type has to be read before the options, because ParseColumnOptions converts a DEFAULT value
// to the storage type of that type.
void TADLDDLTableManipulation::ParseColumnDefinition() {
  TSQLFieldDef& def = *FSQLFieldDefs.AddCreated();
  def.FieldName = Token.Text;
  ExpectNextToken(TTokenTypes{tktString, tktBracketedString, tktBackQuotedString, tktReservedWord}, 30228,
                  msg::SFieldTypeExpected);
  ParseFieldType(def);
  ParseColumnOptions(def);
}

void TADLDDLTableManipulation::ParseFieldType(TSQLFieldDef& def) {
  def.newFieldType = true;
  // Set for types without a size as well, so that a change of type also resets a size left from
  // the old type to 0.
  def.newLength = true;
  def.Length = 0;
  const std::string word = rtl::WideToAnsi(Token.Text);
  // Tested before the catalogue lookup: GUID becomes an aftChar of length 38 and takes no size of
  // its own.
  if (rtl::AnsiUpperCase(word) == "GUID") {
    def.FieldType = aftChar;
    def.Length = 38;
    ReadNextToken();
    return;
  }
  if (IsReservedWord(Token, rwDECIMAL) || IsReservedWord(Token, rwNUMERIC)) {
    // The result for DECIMAL or NUMERIC without parentheses; with them, the type is chosen again
    // below from precision and scale.
    def.FieldType = aftInteger;
    ReadNextToken();
    if (Token.TokenType != tktLeftParenthesis) return;
    ExpectNextToken(TTokenTypes{tktInt}, 12517, msg::SSizeExpected);
    const int64_t precision = rtl::StrToInt64Def(Token.Text, 0);
    int64_t scale = 0;
    ReadNextToken();
    if (Token.TokenType != tktComma && Token.TokenType != tktRightParenthesis) RaiseExpected(12518, u", or )", Token);
    if (Token.TokenType == tktComma) {
      ExpectNextToken(TTokenTypes{tktInt}, 12519, msg::SSizeExpected);
      scale = rtl::StrToInt64Def(Token.Text, 0);
      ReadNextToken();
      if (Token.TokenType != tktRightParenthesis) RaiseAtToken(12520, msg::SRightParenthesisExpected);
    }
    ReadNextToken();
    // A scale above 0 gives aftExtended whatever the precision; otherwise the precision picks the
    // integer type. (4) gives aftSmallint, (5,0) aftInteger, (10) aftLargeint and (4,2)
    // aftExtended. Precision and scale are not kept, and Length stays 0.
    def.FieldType = scale > 0        ? aftExtended
                    : precision <= 2 ? aftShortint
                    : precision <= 4 ? aftSmallint
                    : precision <= 9 ? aftInteger
                                     : aftLargeint;
    return;
  }
  def.FieldType = SQLTypeNameToAdvancedFieldType(word);
  if (def.FieldType == aftUnknown) RaiseAtToken(30232, msg::SUnknownFieldType);
  if (NeedsSize(def.FieldType)) {
    ExpectNextToken(TTokenTypes{tktLeftParenthesis}, 30233, msg::SLeftParenthesisExpected);
    ExpectNextToken(TTokenTypes{tktInt}, 30235, msg::SDecimalConstantExpected);
    def.Length = static_cast<int32_t>(rtl::StrToInt64Def(Token.Text, 0));
    ExpectNextToken(TTokenTypes{tktRightParenthesis}, 30236, msg::SRightParenthesisOrCommaExpected);
  }
  ReadNextToken();
  // Only auto-increment types may go on with "(" here. After any other type without a size, the
  // "(" reaches ParseColumnOptions and is refused there.
  if (def.FieldType >= aftAutoInc && def.FieldType <= aftAutoIncCardinal && Token.TokenType == tktLeftParenthesis)
    ParseAutoincOptions(def);
}

void TADLDDLTableManipulation::ParseAutoincOptions(TSQLFieldDef& def) {
  // Raises at the end of the text, so a list without ")" cannot keep the loop running.
  const auto step = [&] {
    if (!ReadNextToken()) throw EADLException(30290, msg::SUnexpectedEndOfCommand, {Token.LineNum, Token.ColumnNum});
  };
  for (;;) {
    step();
    if (Token.TokenType == tktRightParenthesis) {
      ReadNextToken();
      return;
    }
    // The comma is optional: "INCREMENT 2, MAXVALUE 100" and "INCREMENT 2 MAXVALUE 100" give the
    // same result.
    if (Token.TokenType == tktComma) step();
    if (IsReservedWord(Token, rwINCREMENT)) {
      def.newAutoincIncrement = true;
      def.AutoincIncrement = ReadInteger();
    } else if (IsReservedWord(Token, rwINITIALVALUE)) {
      def.newAutoincLastValue = true;
      def.AutoincLastValue = ReadInteger();
    } else if (IsReservedWord(Token, rwMINVALUE) || IsReservedWord(Token, rwNOMINVALUE)) {
      // The flag is set for NOMINVALUE too, so that it overrides an earlier limit with 0 instead
      // of leaving it in place; NOMAXVALUE does the same with the largest 64-bit value.
      def.newAutoincMinValue = true;
      def.AutoincMinValue = IsReservedWord(Token, rwMINVALUE) ? ReadInteger() : 0;
    } else if (IsReservedWord(Token, rwMAXVALUE) || IsReservedWord(Token, rwNOMAXVALUE)) {
      def.newAutoincMaxValue = true;
      def.AutoincMaxValue =
          IsReservedWord(Token, rwMAXVALUE) ? ReadInteger() : std::numeric_limits<int64_t>::max();
    } else if (IsReservedWord(Token, rwCYCLED) || IsReservedWord(Token, rwNOCYCLED)) {
      def.newAutoincCycled = true;
      def.AutoincCycled = IsReservedWord(Token, rwCYCLED);
    } else if (def.FieldType == aftAutoInc) {
      // Reached only while the type is still aftAutoInc. A name the catalogue knows as aftLargeint
      // turns it into aftAutoIncLargeint, after which a second type name raises 30294.
      const TADLAdvancedFieldType width = AutoincWidth(SQLTypeNameToAdvancedFieldType(rtl::WideToAnsi(Token.Text)));
      if (width == aftUnknown) RaiseAtToken(30295, msg::SUnsupportedAutoincType);
      def.FieldType = width;
    } else {
      RaiseAtToken(30294, msg::SUnexpectedToken);
    }
  }
}

// Entered on the token after the column name and left on the first token that is no option.
// Options may repeat and the last one wins, so "DESC ASC" ends ascending.
void TADLDDLTableManipulation::ParseKeyColumnOptions(TADLIndexField& field) {
  while (IsKeyOption(Token)) {
    if (IsReservedWord(Token, rwASC) || IsReservedWord(Token, rwDESC)) field.desc = IsReservedWord(Token, rwDESC);
    else field.nocase = IsReservedWord(Token, rwNOCASE);
    ExpectNextToken({}, 30161);
  }
}

// Runs until the "," or ")" that ends the column and leaves it for ParseElementList. Each branch
// must move Token forward or raise, or the loop would not end.
void TADLDDLTableManipulation::ParseColumnOptions(TSQLFieldDef& def) {
  const TADLBaseFieldType storageType = AdvancedFieldTypeToBaseFieldType(def.FieldType);
  while (Token.TokenType != tktComma && Token.TokenType != tktRightParenthesis) {
    if (Token.TokenType == tktNone)
      throw EADLException(30161, msg::SUnexpectedEndOfCommand, {Token.LineNum, Token.ColumnNum});
    if (IsReservedWord(Token, rwCONSTRAINT)) {
      // The name is dropped; the clause after it is read on the next turn.
      CheckedStep();
      // The step above is on the constraint name, unless the name was left out and NOT or NULL
      // follows directly. "CONSTRAINT c1 NOT NULL" takes a second step past c1; "CONSTRAINT NOT
      // NULL" is already on NOT.
      if (!IsReservedWord(Token, rwNOT) && !IsReservedWord(Token, rwNULL) && Token.TokenType != tktComma &&
          Token.TokenType != tktRightParenthesis)
        CheckedStep();
    } else if (IsReservedWord(Token, rwNOT)) {
      ExpectNextToken(TTokenTypes{tktReservedWord}, 30237, msg::SNullExpectedForNotNull);
      if (!IsReservedWord(Token, rwNULL)) RaiseAtToken(2011, msg::SNullExpectedForNotNull);
      def.newRequired = def.Required = true;
      CheckedStep();
    } else if (IsReservedWord(Token, rwNULL)) {
      // An explicit NULL counts as given, so that ALTER TABLE can lift an earlier NOT NULL;
      // leaving the clause out would keep it.
      def.newRequired = true;
      def.Required = false;
      CheckedStep();
    } else if (IsReservedWord(Token, rwDEFAULT)) {
      // The flag also guards against a second DEFAULT, including one after DEFAULT NULL.
      if (def.newDefaultValue) throw EADLException(30299, msg::SDefaultDeclaredTwice, {def.FieldName});
      def.newDefaultValue = true;
      ExpectNextToken({}, 30161);
      if (IsReservedWord(Token, rwNULL)) {
        // A typed NULL, so the default has the column's storage type just as a cast constant has.
        def.DefaultValue.SetNull(storageType);
        ReadNextToken();
      } else {
        // A default is a constant: evaluated once, here.
        TADLExpression expression(DatabaseParams().Session, nullptr);
        expression.SetCaseInsensitive(DatabaseParams().CaseInsensitive);
        expression.ParseForValueExpression(*Lexer());
        def.DefaultValue.Assign(expression.GetValue(true), true);
        def.DefaultValue.Cast(storageType);
        // The expression took its tokens straight from the lexer, so Token is out of date here. It
        // is reloaded from the current position, without a step that would skip the next clause.
        ReadCurrentToken();
      }
    } else if (IsReservedWord(Token, rwMINVALUE) || IsReservedWord(Token, rwMAXVALUE) ||
               IsReservedWord(Token, rwNOMINVALUE) || IsReservedWord(Token, rwNOMAXVALUE)) {
      // These limits belong to the column's values. The MINVALUE and MAXVALUE inside an AUTOINC
      // option list go to AutoincMinValue and AutoincMaxValue instead.
      const bool isMin = IsReservedWord(Token, rwMINVALUE) || IsReservedWord(Token, rwNOMINVALUE);
      TADLVariant& value = isMin ? def.MinValue : def.MaxValue;
      (isMin ? def.newMinValue : def.newMaxValue) = true;
      if (IsReservedWord(Token, rwMINVALUE) || IsReservedWord(Token, rwMAXVALUE)) {
        ExpectNextToken({}, 30161);
        value.SetAsString(rtl::WideToAnsi(Token.Text));
        value.Cast(bftSignedInt64);
      } else {
        // NULL stands for no limit; with the flag set, it removes a limit the column had before.
        value.SetNull(bftUnknown);
      }
      ReadNextToken();
    } else if (IsReservedWord(Token, rwPRIMARY)) {
      TToken next;
      // KEY is optional. If it follows, this step lands on KEY and the next one passes it; if not,
      // the next step passes PRIMARY itself.
      if (Lexer()->LookNextToken(next) && IsReservedWord(next, rwKEY)) ReadNextToken();
      ExpectNextToken({}, 30161);
      TADLIndexField field{def.FieldName};
      CheckKeyName(field.FieldName);
      ParseKeyColumnOptions(field);
      // Shares its list with the table-level clause, so columns that are each marked PRIMARY KEY
      // form one key in the order of their declaration.
      FPrimaryKeyFields.push_back(field);
      def.newPrimaryKey = def.PrimaryKey = true;
    } else if (IsReservedWord(Token, rwUNIQUE)) {
      CheckKeyName(def.FieldName);
      def.newUnique = def.Unique = true;
      // Every entry becomes an index of its own in AddUniqueIndexDefs, never part of a combined
      // one.
      FUniqueFields.push_back(def.FieldName);
      ReadNextToken();
    } else if (IsReservedWord(Token, rwBLOBBLOCKSIZE)) {
      def.newBlobBlockSize = true;
      def.BlobBlockSize = static_cast<int32_t>(ReadInteger());
      CheckedStep();
    } else if (IsReservedWord(Token, rwBLOBCOMPRESSIONMODE)) {
      def.newBlobCompressionMode = true;
      def.BlobCompressionMode = static_cast<uint8_t>(ReadInteger());
      CheckedStep();
    } else if (IsReservedWord(Token, rwBLOBCOMPRESSIONALGORITHM)) {
      ExpectNextToken({}, 30161);
      def.newBlobCompressionAlgorithm = true;
      def.BlobCompressionAlgorithm =
          static_cast<TADLCompressionAlgorithm>(CompressionAlgorithmFromName(rtl::WideToAnsi(Token.Text)));
      CheckedStep();
    } else {
      // A clause this grammar does not know would be lost silently.
      RaiseAtToken(30229, msg::SRightParenthesisOrCommaExpected);
    }
  }
}

bool TADLDDLTableManipulation::ParseTablePrimaryKey() {
  // Remembered so that CONSTRAINT and the name can be given back when another kind of constraint
  // follows, as in "CONSTRAINT fk FOREIGN KEY".
  const int32_t start = Lexer()->GetCurrentTokenNo();
  std::u16string name;
  if (IsReservedWord(Token, rwCONSTRAINT)) {
    ReadNextToken();
    // The name may be missing: in "CONSTRAINT PRIMARY KEY (a)" PRIMARY follows at once and must
    // not be taken for a name.
    if (!IsReservedWord(Token, rwPRIMARY)) {
      name = Token.Text;
      ReadNextToken();
    }
    if (!IsReservedWord(Token, rwPRIMARY)) {
      GoTo(start);
      return false;
    }
  }
  if (!IsReservedWord(Token, rwPRIMARY)) return false;
  ReadNextToken();
  if (IsReservedWord(Token, rwKEY)) ReadNextToken();
  if (Token.TokenType != tktLeftParenthesis && Token.TokenType != tktNone) {
    // A name after KEY replaces the one after CONSTRAINT: "CONSTRAINT c PRIMARY KEY k (a)" names
    // the index k.
    name = Token.Text;
    ReadNextToken();
  }
  if (Token.TokenType != tktLeftParenthesis) RaiseAtToken(30327, msg::SLeftParenthesisExpected);
  // Without a name FPrimaryIndexName is left alone; if it is empty, AddPrimaryIndexDef generates
  // one.
  if (!name.empty()) {
    CheckKeyName(name);
    FPrimaryIndexName = name;
  }
  for (;;) {
    ExpectNextToken(NameAndReservedTokens, 30244, msg::SFieldNameExpected);
    TADLIndexField field{Token.Text};
    CheckKeyName(field.FieldName);
    ReadNextToken();
    // Runs before the separator test, since "DESC" or "NOCASE" may stand between the column and
    // its "," or ")".
    ParseKeyColumnOptions(field);
    FPrimaryKeyFields.push_back(field);
    if (Token.TokenType == tktRightParenthesis) break;
    if (Token.TokenType != tktComma) RaiseAtToken(30245, msg::SRightParenthesisOrCommaExpected);
  }
  ReadNextToken();
  return true;
}

bool TADLDDLTableManipulation::ParseTableForeignKey() {
  std::u16string name;
  if (IsReservedWord(Token, rwCONSTRAINT)) {
    ReadNextToken();
    if (!IsReservedWord(Token, rwFOREIGN)) {
      name = Token.Text;
      ReadNextToken();
    }
  }
  // Without FOREIGN the element is a column definition and the constraint
  // name is dropped: no key without columns is left behind.
  if (!IsReservedWord(Token, rwFOREIGN)) return false;
  ReadNextToken();
  if (!IsReservedWord(Token, rwKEY)) RaiseExpected(11467, u"KEY", Token);
  ReadNextToken();
  if (Token.TokenType != tktLeftParenthesis && Token.TokenType != tktNone) {
    name = Token.Text;
    ReadNextToken();
  }
  if (Token.TokenType != tktLeftParenthesis) RaiseAtToken(11468, msg::SLeftParenthesisExpected);
  // Created with the first foreign key only, so that a null pointer keeps meaning that there is
  // none.
  if (!FForeignKeyDefs) FForeignKeyDefs = std::make_unique<TADLForeignKeyDefs>();
  TADLForeignKeyDef& def = *FForeignKeyDefs->AddForeignKeyDef();
  def.Name = name;
  for (;;) {
    // Stricter than the primary key list, which takes NameAndReservedTokens: a reserved word is no
    // column name here.
    ExpectNextToken(NameTokens, 11469, msg::SFieldNameExpected);
    CheckKeyName(Token.Text);
    if (!def.Columns.empty()) def.Columns += u';';
    def.Columns += Token.Text;
    ReadNextToken();
    if (Token.TokenType == tktRightParenthesis) break;
    if (Token.TokenType != tktComma) RaiseAtToken(11470, msg::SRightParenthesisOrCommaExpected);
  }
  ReadNextToken();
  if (!IsReservedWord(Token, rwREFERENCES)) RaiseExpected(11477, u"REFERENCES", Token);
  ReadNextToken();
  if (!NameTokens.Contains(Token.TokenType)) RaiseAtToken(11478, msg::STableNameExpected);
  // Only the table name is read. A "(" after it is not consumed, and ParseElementList refuses it.
  def.ReferencedTableName = Token.Text;
  ReadNextToken();
  if (IsReservedWord(Token, rwMATCH)) {
    ReadNextToken();
    if (IsReservedWord(Token, rwFULL)) def.MatchType = fkmtFull;
    else if (IsReservedWord(Token, rwPARTIAL)) def.MatchType = fkmtPartial;
    else RaiseExpected(11471, u"FULL or PARTIAL", Token);
    ReadNextToken();
  }
  // Entered on the first word of the action and left past its last, whether it has one word
  // (CASCADE) or two (SET NULL, NO ACTION). RaiseExpected always throws, so fkaDefault is never
  // returned.
  const auto readAction = [&] {
    TADLForeignKeyAction action = fkaDefault;
    if (IsReservedWord(Token, rwCASCADE)) {
      action = fkaCascade;
    } else if (IsReservedWord(Token, rwSET)) {
      ReadNextToken();
      if (IsReservedWord(Token, rwNULL)) action = fkaSetNull;
      else if (IsReservedWord(Token, rwDEFAULT)) action = fkaSetDefault;
      else RaiseExpected(11474, u"NULL or DEFAULT", Token);
    } else if (IsReservedWord(Token, rwNO)) {
      ReadNextToken();
      if (!IsReservedWord(Token, rwACTION)) RaiseExpected(11475, u"ACTION", Token);
      action = fkaNoAction;
    } else {
      RaiseExpected(11476, u"CASCADE or SET or NO", Token);
    }
    ReadNextToken();
    return action;
  };
  bool onUpdate = false;
  bool onDelete = false;
  // ON UPDATE and ON DELETE may come in either order, each at most once: a second ON UPDATE raises
  // 11473. A clause left out keeps the action the definition started with.
  for (int32_t turn = 0; turn < 2 && IsReservedWord(Token, rwON); ++turn) {
    ReadNextToken();
    const bool update = IsReservedWord(Token, rwUPDATE);
    if ((!update && !IsReservedWord(Token, rwDELETE)) || (update ? onUpdate : onDelete))
      RaiseExpected(turn == 0 ? 11472 : 11473, u"UPDATE or DELETE", Token);
    (update ? onUpdate : onDelete) = true;
    ReadNextToken();
    (update ? def.UpdateAction : def.DeleteAction) = readAction();
  }
  return true;
}

bool TADLDDLTableManipulation::ParseTableComment() {
  if (!IsReservedWord(Token, rwCOMMENT)) return false;
  ExpectNextToken(NameAndReservedTokens, 11963, msg::STableCommentExpected);
  // COMMENT NULL stores an empty text, so afterwards only the return value tells it from a
  // statement without the clause.
  FComment = IsReservedWord(Token, rwNULL) ? std::u16string() : Token.Text;
  ReadNextToken();
  return true;
}

// Catches leftovers: a statement read completely has Token at the end of the text, since each
// clause steps past its last token.
void TADLDDLTableManipulation::CheckStatementEnd() const {
  if (Token.TokenType != tktNone) RaiseAtToken(30246, msg::SUnexpectedToken);
}

// Without IF nothing is consumed, so a caller can try this at a point where the clause is
// optional. The error code comes from the caller, so each statement can report its own.
bool TADLDDLTableManipulation::ParseIfExists(int32_t existsCode) {
  if (!IsReservedWord(Token, rwIF)) return false;
  ReadNextToken();
  if (!IsReservedWord(Token, rwEXISTS)) RaiseExpected(existsCode, u"EXISTS", Token);
  ReadNextToken();
  return true;
}

bool TADLDDLTableManipulation::ParseIfNotExists(int32_t notCode, int32_t existsCode) {
  if (!IsReservedWord(Token, rwIF)) return false;
  ReadNextToken();
  if (!IsReservedWord(Token, rwNOT)) RaiseExpected(notCode, u"NOT EXISTS", Token);
  ReadNextToken();
  if (!IsReservedWord(Token, rwEXISTS)) RaiseExpected(existsCode, u"EXISTS", Token);
  ReadNextToken();
  return true;
}

// RESTRICT and no word at all both give false; only CASCADE gives true. Nothing may follow either
// word.
bool TADLDDLTableManipulation::ParseDropBehaviourAndEnd() {
  const bool cascade = IsReservedWord(Token, rwCASCADE);
  if (cascade || IsReservedWord(Token, rwRESTRICT)) ReadNextToken();
  CheckStatementEnd();
  return cascade;
}

// ---- Definitions of the table component ----------------------------------------

std::unique_ptr<TADLTable> TADLDDLTableManipulation::CreateTargetTable() {
  // The component is returned neither opened nor created, with its columns but without indexes;
  // these come from AddPrimaryIndexDef and AddUniqueIndexDefs.
  auto table = std::make_unique<TADLTable>(nullptr);
  table->SetSessionName(GetSessionName());
  // In that order: choosing memory names the built-in memory database.
  table->SetInMemory(IntoMemory());
  if (!DatabaseName().empty()) table->SetDatabaseName(DatabaseName());
  table->SetTableName(TableName());
  // Comes before the loop so that the component ends up with the parsed columns alone.
  table->ClearDefinitions();
  for (int32_t i = 0; i < FSQLFieldDefs.GetCount(); ++i)
    CopyFieldDefAttributes(*table->EditAdvFieldDefs().AddFieldDef(), *FSQLFieldDefs.GetDef(i));
  return table;
}

// Copies the name and those attributes whose flag is set, so the target's other attributes keep
// their values. PrimaryKey and Unique are not copied, because they become index definitions
// instead.
void TADLDDLTableManipulation::CopyFieldDefAttributes(TADLAdvFieldDef& advFieldDef, const TSQLFieldDef& def) {
  advFieldDef.Name = def.FieldName;
  if (def.newFieldType) advFieldDef.DataType = def.FieldType;
  if (def.newLength) advFieldDef.Size = def.Length;
  if (def.newRequired) advFieldDef.Required = def.Required;
  if (def.newAutoincIncrement) advFieldDef.AutoincIncrement = def.AutoincIncrement;
  if (def.newAutoincLastValue) advFieldDef.AutoincInitialValue = def.AutoincLastValue;
  if (def.newAutoincMinValue) advFieldDef.AutoincMinValue = def.AutoincMinValue;
  if (def.newAutoincMaxValue) advFieldDef.AutoincMaxValue = def.AutoincMaxValue;
  if (def.newAutoincCycled) advFieldDef.AutoincCycled = def.AutoincCycled;
  if (def.newBlobBlockSize) advFieldDef.BlobBlockSize = def.BlobBlockSize;
  if (def.newBlobCompressionAlgorithm) advFieldDef.BlobCompressionAlgorithm = def.BlobCompressionAlgorithm;
  if (def.newBlobCompressionMode) advFieldDef.BlobCompressionMode = def.BlobCompressionMode;
  if (def.newDefaultValue) advFieldDef.DefaultValue().Assign(&def.DefaultValue, true);
  if (def.newMinValue) advFieldDef.MinValue().Assign(&def.MinValue, true);
  if (def.newMaxValue) advFieldDef.MaxValue().Assign(&def.MaxValue, true);
}

// For the key (a DESC, b NOCASE) this builds fields "a,b", descFields "a", caseInsFields "b" and
// the name base "C_PK$a$b". Without key columns the table gets no primary index.
void TADLDDLTableManipulation::AddPrimaryIndexDef(TADLTable& table, bool restructureOnly) const {
  if (FPrimaryKeyFields.empty()) return;
  std::u16string generated = u"C_PK";
  std::u16string fields;
  std::u16string descFields;
  std::u16string caseInsFields;
  for (const TADLIndexField& field : FPrimaryKeyFields) {
    generated += u"$" + field.FieldName;
    Join(fields, field.FieldName);
    if (field.desc) Join(descFields, field.FieldName);
    if (field.nocase) Join(caseInsFields, field.FieldName);
  }
  // A name given in the statement is used as it stands; only a generated one is made unique
  // against the indexes present.
  const std::u16string name = FPrimaryIndexName.empty() ? UniqueIndexName(table, generated) : FPrimaryIndexName;
  // restructureOnly leaves IndexDefs untouched and records the index in the restructure
  // definitions alone; otherwise both lists get the same entry.
  if (!restructureOnly) AddIndexDefTo(table.IndexDefs(), name, fields, {rtl::ixPrimary}, descFields, caseInsFields);
  AddIndexDefTo(table.RestructureIndexDefs(), name, fields, {rtl::ixPrimary}, descFields, caseInsFields);
}

void TADLDDLTableManipulation::AddUniqueIndexDefs(TADLTable& table, bool restructureOnly) const {
  for (const std::u16string& field : FUniqueFields) {
    // Column c gives the base "C_Unique$c". The definitions added in earlier turns are already in
    // the lists that UniqueIndexName searches, so two generated names cannot clash.
    const std::u16string name = UniqueIndexName(table, u"C_Unique$" + field);
    if (!restructureOnly) AddIndexDefTo(table.IndexDefs(), name, field, {rtl::ixUnique}, {}, {});
    AddIndexDefTo(table.RestructureIndexDefs(), name, field, {rtl::ixUnique}, {}, {});
  }
}

}  // namespace adl
