// TADLSQLCommand: the base of every parsed SQL statement. While a statement
// is parsed it stands on the lexer's tokens (Token); afterwards it keeps what
// it parsed and may run any number of times (ExecSQL, Reopen), or be cloned
// without parsing again (MakeCopy).
//
// A command is made by Construct<T>, which builds it and then lets it parse
// itself from the lexer's current token. Parsers leave the lexer on the first
// token they did not use (none at the end of the command), so that the
// processor can refuse what a statement at the top of a script left unread.
//
// The command owns its database parameters' copy and its parameter-node list
// (unless a derived class hands it another's); the lexer, the stored function
// and LParams are borrowed. One thread at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/session/session.h"
#include "engine/expr/lexer/token.h"

namespace rtl {
class TDataSet;
}

namespace adl {

class TADLCursor;
class TADLExpression;
class TADLExpressions;
class TADLFieldsBase;
class TADLLexer;
class TADLList;
class TADLSQLParams;
class TADLStoredFunction;
class TADLWideStringList;

// A set of token types, one bit per TTokenType.
class TTokenTypes {
public:
  constexpr TTokenTypes() = default;
  constexpr TTokenTypes(std::initializer_list<TTokenType> types) {
    for (TTokenType type : types) FBits |= Bit(type);
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool Contains(TTokenType type) const { return (FBits & Bit(type)) != 0; }
  constexpr TTokenTypes operator+(TTokenTypes other) const {
    TTokenTypes sum;
    sum.FBits = FBits | other.FBits;
    return sum;
  }

private:
  static constexpr uint32_t Bit(TTokenType type) { return uint32_t{1} << type; }
  uint32_t FBits = 0;
};

// The sets the statement parsers use.
inline constexpr TTokenTypes NameTokens = {tktString, tktQuotedString, tktBracketedString, tktBackQuotedString};
inline constexpr TTokenTypes NameAndReservedTokens = NameTokens + TTokenTypes{tktReservedWord};
inline constexpr TTokenTypes NameIntAndReservedTokens = NameAndReservedTokens + TTokenTypes{tktInt};
inline constexpr TTokenTypes FromItemTokens = NameAndReservedTokens + TTokenTypes{tktLeftParenthesis};

class TADLSQLCommand {
public:
  // Builds a T over lexer (nullptr for an unparsed copy) and, with a lexer,
  // lets it parse itself.
  template <class T>
  static std::unique_ptr<TADLSQLCommand> Construct(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                                                   TADLStoredFunction* storedFunction) {
    std::unique_ptr<TADLSQLCommand> command = std::make_unique<T>(lexer, databaseParams, storedFunction);
    if (lexer != nullptr) command->Parse();
    return command;
  }

  TADLSQLCommand(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams, TADLStoredFunction* storedFunction);
  virtual ~TADLSQLCommand();
  TADLSQLCommand(const TADLSQLCommand&) = delete;
  TADLSQLCommand& operator=(const TADLSQLCommand&) = delete;

  virtual const char* ClassName() const = 0;

  // ---- Virtual operations ----------------------------------------------
  // ExecSQL with FReopen set for its duration.
  virtual void Reopen(bool requestLive, bool& readOnly);
  // Every parameter node whose name is among sqlParams takes that value;
  // the others keep theirs.
  virtual void UpdateParams(const TADLSQLParams& sqlParams);
  virtual void Parse() {}
  virtual void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) = 0;
  // Kept by the command; nullptr for statements without a result.
  virtual TADLCursor* GetResultCursor() { return nullptr; }
  virtual rtl::TDataSet* GetResultDataset() { return nullptr; }
  virtual void UpdateExpressionParams() {}
  // A new, unparsed command of the object's own class with the same stored
  // function and database parameters; nullptr here.
  virtual std::unique_ptr<TADLSQLCommand> CreateCopy() const { return nullptr; }
  // 12184 without source, 12185 for another class; copies the target-table
  // names. Derived classes call it first and then copy their own parse.
  virtual void Assign(const TADLSQLCommand* source);
  // Hands the result cursor to the caller; nullptr when there is none.
  virtual std::unique_ptr<TADLCursor> ReleaseResultCursor();
  // Appends the names of the tables and views the result reads (a view
  // records its sources so); nothing here.
  virtual void AddReadTableNames(TADLBaseSession* /*session*/, TADLWideStringList& /*tableNames*/) const {}
  // Whether a statement at the top of a script must have used every token
  // of its command; statements that read nothing after their last clause
  // say no.
  virtual bool ConsumesWholeCommand() const { return true; }

  // A copy that evaluates with localParams, in session's database when
  // given, else with these database parameters; owned by the caller.
  std::unique_ptr<TADLSQLCommand> MakeCopy(TADLBaseSession* session, TADLSQLParams* localParams) const;

  // Evaluates in owner's context from now on: its stored function,
  // database parameters and SQL parameters (the SELECTs of a query
  // expression follow their statement).
  // The owner becomes the statement's enclosing scope.
  void TakeContext(const TADLSQLCommand& owner);
  // The statement that holds this one (a sub-query's statement, the query
  // expression of a SELECT, the command of an internal SELECT); nullptr at
  // the top.
  const TADLSQLCommand* OuterScope() const { return LOuterScope; }
  void SetOuterScope(const TADLSQLCommand* scope) { LOuterScope = scope; }
  // The table names a sub-query inside this statement reaches: each table
  // of its FROM by its alias, or its name when it has none. None here.
  virtual void AddScopeTableNames(std::vector<std::u16string>& /*names*/) const {}

  // ---- Token stepping ----------------------------------------------------
  // Token := the lexer's current token; false past the end.
  bool ReadCurrentToken();
  // Advances the lexer into Token; false past the end (Token is tktNone).
  bool ReadNextToken();
  // Advances into Token. At the end: code -1 answers false, any other code
  // raises 30161. Otherwise true when allowed is empty or holds the token's
  // type; else code -1 answers false and any other raises code with message
  // (formatted with the token's text, line and column).
  bool ExpectNextToken(TTokenTypes allowed, int32_t nativeErrorCode, std::u16string_view errorMessage = {});
  // Raises code with message formatted with Token's text, line and column.
  [[noreturn]] void RaiseAtToken(int32_t nativeErrorCode, std::u16string_view errorMessage) const;

  // ---- Names -------------------------------------------------------------
  // [MEMORY] [db.]table [[AS] alias] from Token; stands on the next token.
  void ParseTableName();
  // name {, name}; made when list is nullptr. Stands on the token after.
  void ParseNameList(std::unique_ptr<TADLWideStringList>& list);
  // column {, column} as select-list items (GROUP BY).
  void ParseFieldList(TADLFieldsBase& fields);

  bool GetInMemory() const { return FDatabaseParams.ParamsSet && FDatabaseParams.InMemory; }
  std::string GetDatabaseName() const;
  std::string GetSessionName() const { return FDatabaseParams.ParamsSet ? FDatabaseParams.SessionName : std::string(); }

  // ---- State -------------------------------------------------------------
  TADLLexer* Lexer() const { return LLex; }
  const TToken& CurrentToken() const { return Token; }
  int32_t RowsAffected() const { return FRowsAffected; }
  bool Reopening() const { return FReopen; }
  TADLStoredFunction* StoredFunction() const { return LStoredFunction; }
  TADLSQLParams* LocalParams() const { return LParams; }
  const TADLSQLDatabaseParams& DatabaseParams() const { return FDatabaseParams; }
  TADLBaseSession* Session() const { return FDatabaseParams.Session; }
  bool IntoMemory() const { return FIntoMemory; }
  const std::string& IntoDatabase() const { return FIntoDatabase; }
  const std::u16string& IntoTable() const { return FIntoTable; }
  const std::string& DatabaseName() const { return FDatabaseName; }
  const std::u16string& TableName() const { return FTableName; }
  const std::u16string& TableAlias() const { return FTableAlias; }
  // The parameter nodes re-bound by UpdateParams; nullptr when none.
  TADLList* ParamExprNodes() const { return LParamExprNodes; }

protected:
  // An unparsed T with this command's stored function and database
  // parameters: what CreateCopy returns.
  template <class T>
  std::unique_ptr<TADLSQLCommand> NewCopyOf() const {
    return Construct<T>(nullptr, FDatabaseParams, LStoredFunction);
  }
  void SetRowsAffected(int32_t value) { FRowsAffected = value; }
  // A new expression with the command's settings: session, parameters,
  // stored function, database and session names, case sensitivity.
  std::unique_ptr<TADLExpression> NewExpression();
  // When the dataset has parameters, appends the expression's parameter
  // nodes to the nodes UpdateParams re-binds (a list of the command's own
  // is made on first need).
  void CollectParamNodes(TADLExpression& expression);
  // The command's stored function, SQL parameters and session go to each
  // expression, which reloads its parameter nodes.
  void UpdateValueExpressionParams(TADLExpressions& values);
  // The list is the command's own (true) or another object's.
  void SetParamExprNodes(TADLList* nodes, bool owned);
  void SetIntoMemory(bool value) { FIntoMemory = value; }
  void SetIntoDatabase(std::string value) { FIntoDatabase = std::move(value); }
  void SetIntoTable(std::u16string value) { FIntoTable = std::move(value); }
  // The statement's object when it is named otherwise than by
  // ParseTableName (a view).
  void SetTableName(std::u16string value) { FTableName = std::move(value); }

  TToken Token;

private:
  TADLLexer* LLex;
  int32_t FRowsAffected = 0;
  bool FReopen = false;
  TADLList* LParamExprNodes = nullptr;
  std::unique_ptr<TADLList> FOwnedParamExprNodes;
  TADLStoredFunction* LStoredFunction;
  TADLSQLParams* LParams = nullptr;
  const TADLSQLCommand* LOuterScope = nullptr;
  bool FIntoMemory = false;
  std::string FIntoDatabase;
  std::u16string FIntoTable;
  std::string FDatabaseName;
  std::u16string FTableName;
  std::u16string FTableAlias;
  TADLSQLDatabaseParams FDatabaseParams;
};

}  // namespace adl
