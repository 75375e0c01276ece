/*
 * Parses one SELECT or GET TABLES statement with a recursive-descent parser and turns the result
 * into an operator tree. The parsing methods share the inherited Token and the lexer: each starts
 * with Token on its first word and leaves it on the first word it does not use, so the clauses can
 * simply be read one after another. The select list has to be read before any condition, because
 * conditions are rewritten with its aliases. FROM items are built as join trees by methods that
 * call one another recursively. BuildAOTree then only describes the parsed clauses to the planner,
 * so Parse or Assign has to have filled them first.
 */
#include "engine/sql/statements/sql_select.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/lexer/token_text.h"
#include "engine/sql/planner/query_description.h"
#include "engine/sql/planner/select_tree.h"
#include "rtl/text/code_page.h"

namespace adl {

TADLSQLSelect::TADLSQLSelect(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                             TADLStoredFunction* storedFunction, bool doNotParseOrderBy, bool subQuery)
    : TADLSQLCursorCommand(lexer, databaseParams, storedFunction), FDoNotParseOrderBy(doNotParseOrderBy || subQuery) {
  // The base class keeps this flag, and BuildAOTree passes it on to the planner; its effect on
  // ORDER BY is already settled in the initializer above.
  SetSubQuery(subQuery);
}

void TADLSQLSelect::Parse() {
  if (!ReadCurrentToken()) throw EADLException(30155, msg::SBlankSQLCommand);
  if (IsReservedWord(Token, rwGET)) {
    ParseGetTables();
    return;
  }
  if (!IsReservedWord(Token, rwSELECT)) RaiseAtToken(30156, msg::SSQLTokenExpected);
  ExpectNextToken({}, 30160);
  if (IsReservedWord(Token, rwDISTINCT) || IsReservedWord(Token, rwALL)) {
    // ALL is the default behaviour, so it is only skipped; FDistinct becomes true for DISTINCT
    // alone.
    FDistinct = IsReservedWord(Token, rwDISTINCT);
    ExpectNextToken({}, 30160);
  }
  if (IsReservedWord(Token, rwTOP)) {
    ExpectNextToken(TTokenTypes{tktInt}, 30158, msg::SIntegerExpected);
    // TOP 10, 5 stores 10 as the row count and 5 as the first row number; TOP 10 leaves
    // FFirstRowNo at -1.
    FTopRowCount = TokenInteger(30158);
    ExpectNextToken({}, 30160);
    if (Token.TokenType == tktComma) {
      ExpectNextToken(TTokenTypes{tktInt}, 30159, msg::SIntegerExpected);
      FFirstRowNo = TokenInteger(30159);
      ExpectNextToken({}, 30160);
    }
  }
  ParseSelectList();
  if (IsReservedWord(Token, rwINTO)) ParseInto();
  if (!IsReservedWord(Token, rwFROM)) RaiseTokenExpected(30184, u"FROM");
  ParseFrom();
  // ParseFrom stops at a word it cannot use, so an INTO placed after the tables ends up here and
  // gets its own message instead of being left unread.
  if (IsReservedWord(Token, rwINTO)) throw EADLException(11337, msg::SIntoBeforeFrom, {Token.LineNum, Token.ColumnNum});
  // ParseCondition steps over the keyword itself, so Token must still be on WHERE here, and
  // likewise on HAVING below.
  if (IsReservedWord(Token, rwWHERE)) FSearchCondition = ParseCondition();
  if (IsReservedWord(Token, rwGROUP)) {
    ExpectNextToken({}, 30185);
    if (!IsReservedWord(Token, rwBY)) RaiseTokenExpected(30185, u"BY");
    ExpectNextToken({}, 30185);
    ParseFieldList(FGroupByFields);
  }
  if (IsReservedWord(Token, rwHAVING)) {
    FHavingCondition = ParseCondition();
    // A HAVING over ungrouped rows would silently be dropped by the tree.
    if (!Grouped()) throw EADLException(12428, msg::SSearchConditionNotApplicable);
  }
  // When the flag is set, Token stays on ORDER, and the query expression that created this SELECT
  // can read the clause for the whole set operation.
  if (!FDoNotParseOrderBy) ParseOrderBy();
}

void TADLSQLSelect::ParseGetTables() {
  ExpectNextToken({}, 11978);
  if (!IsReservedWord(Token, rwTABLES)) RaiseTokenExpected(11978, u"TABLES");
  // GET TABLES is expressed as a SELECT * over a system table, so the planner needs no separate
  // path for it. The keyword text itself serves as the table name.
  FAllFields = true;
  auto item = std::make_unique<TADLTableReference>();
  item->TableName = Token.Text;
  item->SystemTable = true;
  item->InMemory = GetInMemory();
  item->DatabaseName = GetDatabaseName();
  item->SessionName = GetSessionName();
  FFromTables.push_back(std::move(item));
  // The result is sorted by column 1 unless a number follows: GET TABLES 2 sorts by column 2.
  int32_t column = 1;
  if (ReadNextToken()) {
    if (Token.TokenType == tktInt) column = TokenInteger(30158);
    ReadNextToken();
  }
  AddSortByColumn(column);
}

void TADLSQLSelect::ParseSelectList() {
  // A bare star has to be the whole list. In SELECT *, a FROM t the comma is left in Token, and
  // Parse then raises 30184 because it expects FROM.
  if (IsSymbolToken(Token, u"*")) {
    FAllFields = true;
    ReadNextToken();
    return;
  }
  for (;;) {
    // The table.* form is tried first and rewinds the lexer when it does not match, so the
    // expression parser below starts on the same token.
    if (ParseAllFieldsOfTable()) {
      if (Token.TokenType != tktComma) return;
      ExpectNextToken({}, 30160);
      continue;
    }
    std::unique_ptr<TADLExpression> expression = NewExpression();
    expression->ParseForValueExpression(*Lexer());
    // The expression parser moves the lexer directly, so Token has to be fetched again before the
    // alias and comma checks look at it.
    ReadCurrentToken();
    if (expression->IsEmpty()) RaiseAtToken(30160, msg::SExpressionExpected);
    TADLSelectListItem item;
    if (IsReservedWord(Token, rwAS)) {
      ExpectNextToken(NameAndReservedTokens, 30162, msg::SFieldPseudonymExpected);
      item.Pseudonym = Token.Text;
      // Without AS, a reserved word may still be an alias, except for FROM and INTO, which start
      // the next clause. After AS even those two are accepted as names.
      ReadNextToken();
    } else if (NameAndReservedTokens.Contains(Token.TokenType) && !IsReservedWord(Token, rwFROM) &&
               !IsReservedWord(Token, rwINTO)) {
      item.Pseudonym = Token.Text;
      ReadNextToken();
    }
    // A plain column keeps only its table and field names, and the parsed expression is dropped at
    // the end of this pass. Anything else, such as price * 2, keeps its expression.
    if (expression->IsField()) {
      expression->GetFieldInfo(item.TableName, item.FieldName);
      item.AllFields = item.FieldName == u"*";
    } else {
      item.IsExpression = true;
      // The item now carries the only pointer to the expression, because release() ends the
      // ownership of the unique_ptr.
      item.ValueExpr = expression.release();
    }
    FSelectList.Append(item);
    if (Token.TokenType != tktComma) return;
    ExpectNextToken({}, 30160);
  }
}

bool TADLSQLSelect::ParseAllFieldsOfTable() {
  if (!NameTokens.Contains(Token.TokenType)) return false;
  const int32_t start = Lexer()->GetCurrentTokenNo();
  // Token is overwritten by the look-ahead below, so the possible table name is copied first.
  const TToken table = Token;
  // Needs a name, a dot and a star in a row. For t.price the third test fails after two tokens
  // have been read, and the rewind below returns to t.
  if (ReadNextToken() && Token.TokenType == tktDot && ReadNextToken() && IsSymbolToken(Token, u"*")) {
    TADLSelectListItem item;
    item.TableName = table.Text;
    item.FieldName = Token.Text;
    item.AllFields = true;
    FSelectList.Append(item);
    ReadNextToken();
    return true;
  }
  Lexer()->SetCurrentTokenNo(start, Token);
  return false;
}

void TADLSQLSelect::ParseInto() {
  ExpectNextToken(NameAndReservedTokens, 30165, msg::STableNameExpected);
  ParseTableName();
  // ParseTableName leaves its result in the statement's own TableName and DatabaseName, from which
  // the INTO target is taken over.
  SetIntoTable(TableName());
  SetIntoDatabase(DatabaseName());
}

void TADLSQLSelect::ParseFrom() {
  ExpectNextToken(FromItemTokens, 30180, msg::STableNameExpected);
  std::unique_ptr<TADLTableReference> item = ParseTableReference();
  if (!item) RaiseAtToken(30183, msg::STableNameExpected);
  FFromTables.push_back(std::move(item));
  // Each comma starts a separate join tree: FROM a, b JOIN c ON x gives two entries, a and the
  // join of b with c. The error codes tell a bad first item (30180, 30183) from a bad later one
  // (30181, 30182).
  while (Token.TokenType == tktComma) {
    ExpectNextToken(FromItemTokens, 30181, msg::STableNameExpected);
    item = ParseTableReference();
    if (!item) RaiseAtToken(30182, msg::STableNameExpected);
    FFromTables.push_back(std::move(item));
  }
}

std::unique_ptr<TADLExpression> TADLSQLSelect::ParseCondition() {
  ReadNextToken();
  std::unique_ptr<TADLExpression> condition = NewExpression();
  condition->ParseForBooleanExpression(*Lexer());
  // Aliases are replaced by the items they stand for: with SELECT price * 2 AS p, the condition p
  // > 10 is evaluated as price * 2 > 10. After a bare star the list is empty and there is nothing
  // to replace.
  if (!FAllFields) condition->ReplacePseudonyms(FSelectList.Items());
  ReadCurrentToken();
  return condition;
}

// The allowed set governs only an alias written without AS; after AS a name token is required,
// otherwise asCode is raised. When no alias follows, pseudonym and Token stay as they were.
void TADLSQLSelect::ParseAlias(std::u16string& pseudonym, TTokenTypes allowed, int32_t asCode) {
  if (IsReservedWord(Token, rwAS)) {
    ExpectNextToken(NameTokens, asCode, msg::SFieldPseudonymExpected);
    pseudonym = Token.Text;
    ReadNextToken();
  } else if (allowed.Contains(Token.TokenType)) {
    pseudonym = Token.Text;
    ReadNextToken();
  }
}

// A null result means that Token starts no table; the callers turn it into an error with the code
// of their own position. Since the right side of a join is read through this method too, it may be
// a whole join chain of its own.
std::unique_ptr<TADLTableReference> TADLSQLSelect::ParseTableReference() {
  std::unique_ptr<TADLTableReference> item = ParseFromItem();
  if (item) ParseJoins(*item);
  return item;
}

std::unique_ptr<TADLTableReference> TADLSQLSelect::ParseFromItem() {
  if (Token.TokenType == tktLeftParenthesis) {
    TToken next;
    // Only a peek at the next token tells (SELECT ...) from a parenthesized join such as (a JOIN b
    // ON x). Token has to stay on the parenthesis, because ParseSubQueryItem steps over it itself.
    if (Lexer()->LookNextToken(next) && IsReservedWord(next, rwSELECT)) {
      auto item = std::make_unique<TADLTableReference>();
      ParseSubQueryItem(*item);
      return item;
    }
    ExpectNextToken({}, 30179);
    std::unique_ptr<TADLTableReference> item = ParseTableReference();
    if (!item) RaiseAtToken(30179, msg::SFieldNameExpected);
    if (Token.TokenType == tktRightParenthesis) ReadNextToken();
    return item;
  }
  if (!NameAndReservedTokens.Contains(Token.TokenType)) return nullptr;
  auto item = std::make_unique<TADLTableReference>();
  item->SessionName = GetSessionName();
  if (IsReservedWord(Token, rwMEMORY)) {
    item->InMemory = true;
    item->DatabaseName = "MEMORY";
    ExpectNextToken(NameAndReservedTokens, 30180, msg::STableNameExpected);
  } else {
    item->InMemory = GetInMemory();
    item->DatabaseName = GetDatabaseName();
  }
  item->TableName = Token.Text;
  ReadNextToken();
  if (Token.TokenType == tktDot) {
    ExpectNextToken(NameAndReservedTokens, 30180, msg::STableNameExpected);
    // The first name was taken for a table until the dot showed otherwise. For sales.orders, sales
    // moves to DatabaseName before orders overwrites TableName; swapping these two lines would
    // lose the database.
    item->DatabaseName = rtl::WideToAnsi(item->TableName);
    item->TableName = Token.Text;
    ReadNextToken();
  }
  // Without AS a reserved word is the next clause, not an alias.
  ParseAlias(item->Pseudonym, NameTokens, 30177);
  return item;
}

void TADLSQLSelect::ParseSubQueryItem(TADLTableReference& item) {
  item.TableType = attSubQuery;
  item.InMemory = GetInMemory();
  item.DatabaseName = GetDatabaseName();
  item.SessionName = GetSessionName();
  // The sub-query is kept as text and not parsed here, so the item carries its own copy of the
  // parameters along with that text.
  item.Params = CopyParams(DatabaseParams().Params);
  ReadNextToken();  // SELECT
  // Each token is written back with its closing delimiter doubled, so that a
  // name cannot end its quoting early and smuggle a statement into the text
  // the table operator opens.
  std::u16string sql;
  // The opening parenthesis already read counts as level 1. In (SELECT (a) FROM t) the inner pair
  // goes to 2 and back to 1 and is copied into the text; only the last one reaches 0 and ends the
  // loop uncopied.
  int32_t depth = 1;
  int32_t tokens = 0;
  for (;;) {
    AppendTokenSQL(Token, sql);
    ++tokens;
    const TToken last = Token;
    // The last token is remembered because a failed read means the text ended inside the
    // parentheses, and the error points to where it stopped.
    if (!ReadNextToken()) throw EADLException(11657, msg::SMissingRightParenthesis, {last.LineNum, last.ColumnNum});
    if (Token.TokenType == tktLeftParenthesis) ++depth;
    if (Token.TokenType == tktRightParenthesis && --depth == 0) break;
  }
  if (!sql.empty() && sql.back() == u' ') sql.pop_back();
  // A single token means that SELECT was directly followed by the closing parenthesis.
  if (tokens == 1) throw EADLException(11656, msg::SInvalidSubQuery, {sql});
  item.SubQuerySQL = std::move(sql);
  ReadNextToken();
  ParseAlias(item.Pseudonym, NameTokens, 11659);
}

void TADLSQLSelect::ParseJoins(TADLTableReference& item) {
  // Records that a word such as LEFT or NATURAL has been read, after which JOIN is mandatory.
  // Without it, a reserved word such as WHERE just ends the chain.
  bool joinWordSeen = false;
  while (Token.TokenType == tktReservedWord) {
    TADLJoinType joinType = ajtInner;
    bool natural = false;
    if (IsReservedWord(Token, rwCROSS)) {
      joinType = ajtCross;
      joinWordSeen = true;
      ExpectNextToken(TTokenTypes{tktReservedWord}, 30168, msg::SUnexpectedToken);
    } else {
      // NATURAL can stand before a join type, as in NATURAL LEFT JOIN, but not before CROSS, which
      // is tested only in the other branch and so ends in error 30175.
      if (IsReservedWord(Token, rwNATURAL)) {
        natural = true;
        joinWordSeen = true;
        ExpectNextToken(TTokenTypes{tktReservedWord}, 30169, msg::SUnexpectedToken);
      }
      static constexpr struct {
        TReservedWord word;
        TADLJoinType type;
        int32_t code;
      } kTypes[] = {{rwINNER, ajtInner, 30170},
                    {rwLEFT, ajtLeftOuter, 30171},
                    {rwRIGHT, ajtRightOuter, 30172},
                    {rwFULL, ajtFullOuter, 30173}};
      for (const auto& type : kTypes) {
        if (!IsReservedWord(Token, type.word)) continue;
        joinType = type.type;
        joinWordSeen = true;
        ExpectNextToken(TTokenTypes{tktReservedWord}, type.code, msg::SUnexpectedToken);
        break;
      }
      if (IsReservedWord(Token, rwOUTER)) {
        joinWordSeen = true;
        ExpectNextToken(TTokenTypes{tktReservedWord}, 30174, msg::SUnexpectedToken);
      }
    }
    if (!IsReservedWord(Token, rwJOIN)) {
      if (joinWordSeen) RaiseTokenExpected(30175, u"JOIN");
      return;
    }
    ExpectNextToken(FromItemTokens, 30176, msg::STableNameExpected);
    // The recursion decides the nesting. In a JOIN b JOIN c ON x ON y, reading b also takes JOIN c
    // ON x, and ON y then joins a to that result. In a JOIN b ON x JOIN c ON y, reading b stops at
    // ON.
    std::unique_ptr<TADLTableReference> right = ParseTableReference();
    if (!right) RaiseAtToken(30176, msg::STableNameExpected);
    std::unique_ptr<TADLWideStringList> usingFields;
    std::unique_ptr<TADLExpression> onCondition;
    if (IsReservedWord(Token, rwON)) {
      onCondition = ParseCondition();
    } else if (IsReservedWord(Token, rwUSING)) {
      ExpectNextToken({}, 30167);
      if (Token.TokenType != tktLeftParenthesis) RaiseTokenExpected(30167, u"(");
      ExpectNextToken({}, 30167);
      ParseNameList(usingFields);
      if (Token.TokenType == tktRightParenthesis) ReadNextToken();
    }
    // The item becomes the join in place, so the caller's pointer stays valid and the next pass
    // uses this join as its left side. Condition and column list are null when neither ON nor
    // USING was given.
    item.MakeJoin(std::move(right), joinType, natural, std::move(usingFields), std::move(onCondition));
    static constexpr TReservedWord kChainWords[] = {rwCROSS, rwNATURAL, rwINNER, rwLEFT,
                                                    rwRIGHT, rwFULL,    rwOUTER, rwJOIN};
    bool chained = false;
    for (TReservedWord word : kChainWords) chained = chained || IsReservedWord(Token, word);
    // Leaving here is needed because joinWordSeen is not reset. In a LEFT JOIN b ON x WHERE c,
    // another pass would find WHERE with the flag still set and demand a JOIN.
    if (!chained) return;
  }
}

bool TADLSQLSelect::Grouped() {
  if (FGroupByFields.ItemCount() > 0) return true;
  // The select list holds no items after a bare star, so only GROUP BY can make such a statement
  // grouped. SELECT COUNT(*) FROM t is grouped without GROUP BY and may therefore have a HAVING.
  if (FAllFields) return false;
  for (TADLSelectListItem& item : FSelectList.Items())
    if (item.ValueExpr != nullptr && item.ValueExpr->IsAggregated()) return true;
  return false;
}

void TADLSQLSelect::UpdateExpressionParams() {
  TADLBaseSession* session = DatabaseParams().Session;
  FSelectList.UpdateExpressionParams(StoredFunction(), session, LocalParams());
  FGroupByFields.UpdateExpressionParams(StoredFunction(), session, LocalParams());
  for (TADLExpression* condition : {FSearchCondition.get(), FHavingCondition.get()}) {
    if (condition == nullptr) continue;
    // The function, session and local parameters have to be in place before the update call that
    // ends this block. Either condition may be absent.
    condition->SetStoredFunction(StoredFunction());
    condition->SetSession(session);
    condition->SetLocalParams(LocalParams());
    condition->UpdateExpressionParams();
  }
  for (auto& item : FFromTables) item->UpdateExpressionParams(StoredFunction(), session, LocalParams());
}

void TADLSQLSelect::AddScopeTableNames(std::vector<std::u16string>& names) const {
  // The lambda receives itself as an argument because a lambda cannot call itself by name. Joins
  // are walked left to right, and a sub-query without an alias adds nothing: FROM a x, (SELECT
  // ...) s, b gives x, s, b.
  auto add = [&](auto& self, const TADLTableReference& item) -> void {
    if (item.TableType == attJoinedTable) {
      self(self, *item.LeftTable);
      self(self, *item.RightTable);
    } else if (!item.Pseudonym.empty() || item.TableType == attTable) {
      names.push_back(item.Pseudonym.empty() ? item.TableName : item.Pseudonym);
    }
  };
  for (const auto& item : FFromTables) add(add, *item);
}

std::unique_ptr<TADLAO> TADLSQLSelect::BuildAOTree(TADLBaseSession* session, TADLSQLParams* params) {
  // The description mostly points into this statement's members instead of copying them, so the
  // statement must not change while the tree is built.
  TADLSelectDescription select;
  select.From = &FFromTables;
  select.Where = &FSearchCondition;
  select.Having = FHavingCondition.get();
  select.SelectList = &FSelectList;
  select.AllFields = FAllFields;
  select.Distinct = FDistinct;
  select.TopRowCount = FTopRowCount;
  select.FirstRowNo = FFirstRowNo;
  select.Grouped = Grouped();
  select.GroupBy = &FGroupByFields;
  select.SubQuery = SubQuery();
  select.RequestLive = RequestLive();
  select.CaseInsensitive = DatabaseParams().CaseInsensitive;
  select.DatabaseName = GetDatabaseName();
  select.ScopeTableNames = [this] {
    std::vector<std::u16string> names;
    // Walks from this statement outwards, so the names of the innermost scope come first in the
    // list.
    for (const TADLSQLCommand* scope = this; scope != nullptr; scope = scope->OuterScope())
      scope->AddScopeTableNames(names);
    return names;
  };
  select.ApplyOrderBy = [this](TADLAO& root) { ApplyOrderBy(root); };
  std::unique_ptr<TADLAO> tree = BuildSelectTree(select, session, params);
  // Correlated is an output of the description, so it can be read only after BuildSelectTree has
  // run.
  SetCorrelated(select.Correlated);
  return tree;
}

std::unique_ptr<TADLSQLCommand> TADLSQLSelect::CreateCopy() const { return NewCopyOf<TADLSQLSelect>(); }

void TADLSQLSelect::Assign(const TADLSQLCommand* source) {
  TADLSQLCursorCommand::Assign(source);
  if (source == nullptr) return;
  // The cast is unchecked: a source that is not null has to be a TADLSQLSelect.
  const auto& select = static_cast<const TADLSQLSelect&>(*source);
  FDistinct = select.FDistinct;
  FTopRowCount = select.FTopRowCount;
  FFirstRowNo = select.FFirstRowNo;
  FAllFields = select.FAllFields;
  FSelectList.Assign(&select.FSelectList);
  // Each join tree is copied into a new object, so the two statements share no FROM items and
  // either can be destroyed first.
  FFromTables.clear();
  for (const auto& item : select.FFromTables) {
    FFromTables.push_back(std::make_unique<TADLTableReference>());
    FFromTables.back()->Assign(*item);
  }
  FSearchCondition = CopyExpression(select.FSearchCondition.get());
  FHavingCondition = CopyExpression(select.FHavingCondition.get());
  FGroupByFields.Assign(&select.FGroupByFields);
  FDoNotParseOrderBy = select.FDoNotParseOrderBy;
}

}  // namespace adl
