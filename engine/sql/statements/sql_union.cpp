/*
 * Parses a query expression, that is SELECTs combined by UNION, EXCEPT (or MINUS) and INTERSECT,
 * into a binary tree and describes that tree to the planner. Three parsing levels call one another
 * to give INTERSECT the tighter binding, and operators of equal rank group from the left. Every
 * leaf is a complete SELECT statement that reads from the same lexer. FUnion, set at the first
 * UNION or EXCEPT, decides whether a SELECT or the expression reads ORDER BY. BuildAOTree needs
 * the tree made by Parse or Assign.
 */
#include "engine/sql/statements/sql_union.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/sql/operators/ao_union.h"
#include "engine/sql/planner/query_description.h"
#include "engine/sql/planner/query_tree.h"

namespace adl {

// ---- TADLQueryExprNode --------------------------------------------------------------

void TADLQueryExprNode::MakeBinary(TADLQueryExprType nodeType, std::unique_ptr<TADLQueryExprNode> right,
                                   bool corresponding, std::unique_ptr<TADLWideStringList> fields, bool all) {
  // The node's present content moves into a new left child, and the node itself becomes the
  // operator, so whoever holds the node keeps the root. For a UNION b EXCEPT c, the node is first
  // a, then a UNION b, then that union EXCEPT c.
  auto left = std::make_unique<TADLQueryExprNode>();
  left->NodeType = NodeType;
  left->Left = std::move(Left);
  left->Right = std::move(Right);
  left->All = All;
  left->Corresponding = Corresponding;
  left->CorrespondingFields = std::move(CorrespondingFields);
  left->SelectCommand = std::move(SelectCommand);
  // The old members are overwritten only after all of them have been moved out. SelectCommand is
  // left empty by its move, which marks the node as an operator for UpdateExpressionParams.
  NodeType = nodeType;
  Left = std::move(left);
  Right = std::move(right);
  Corresponding = corresponding;
  CorrespondingFields = std::move(fields);
  All = all;
}

// Searches depth first from the left and stops at the first hit, so with several INTO clauses the
// leftmost SELECT decides. Returns null when there is none.
TADLSQLSelect* TADLQueryExprNode::FindSelectWithInto() const {
  if (NodeType == qetSelect) return SelectCommand && !SelectCommand->IntoTable().empty() ? SelectCommand.get() : nullptr;
  TADLSQLSelect* select = Left ? Left->FindSelectWithInto() : nullptr;
  if (select == nullptr && Right) select = Right->FindSelectWithInto();
  return select;
}

void TADLQueryExprNode::Assign(const TADLQueryExprNode& source) {
  NodeType = source.NodeType;
  All = source.All;
  Corresponding = source.Corresponding;
  CorrespondingFields.reset();
  if (source.CorrespondingFields) {
    CorrespondingFields = std::make_unique<TADLWideStringList>();
    CorrespondingFields->Assign(source.CorrespondingFields.get());
  }
  // Copies a whole subtree by recursion through Assign; a missing operand stays null, which ends
  // the recursion at the leaves.
  auto copyOperand = [](const std::unique_ptr<TADLQueryExprNode>& operand) {
    std::unique_ptr<TADLQueryExprNode> copy;
    if (operand) {
      copy = std::make_unique<TADLQueryExprNode>();
      copy->Assign(*operand);
    }
    return copy;
  };
  Left = copyOperand(source.Left);
  Right = copyOperand(source.Right);
  SelectCommand.reset();
  if (source.SelectCommand) {
    // The copy gets no lexer because its clauses come from Assign and not from parsing.
    SelectCommand = std::make_unique<TADLSQLSelect>(nullptr, source.SelectCommand->DatabaseParams(),
                                                    source.SelectCommand->StoredFunction());
    SelectCommand->Assign(source.SelectCommand.get());
  }
}

// ---- TADLSQLUnion -------------------------------------------------------------------

TADLSQLUnion::TADLSQLUnion(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams,
                           TADLStoredFunction* storedFunction, bool subQuery)
    : TADLSQLCursorCommand(lexer, databaseParams, storedFunction) {
  // ParseOperand passes this flag to each SELECT it creates.
  SetSubQuery(subQuery);
}

void TADLSQLUnion::Parse() {
  ReadCurrentToken();
  FRootNode = ParseQueryExpression();
  // Every root honours INTO, a set operation's as much as a single SELECT's.
  if (const TADLSQLSelect* into = FRootNode->FindSelectWithInto()) {
    SetIntoTable(into->IntoTable());
    SetIntoDatabase(into->IntoDatabase());
    SetIntoMemory(into->IntoMemory());
  }
}

// The lowest binding level: its operands are terms, so a UNION b INTERSECT c becomes a UNION (b
// INTERSECT c), while a EXCEPT b UNION c becomes (a EXCEPT b) UNION c.
std::unique_ptr<TADLQueryExprNode> TADLSQLUnion::ParseQueryExpression() {
  std::unique_ptr<TADLQueryExprNode> node = ParseTerm();
  for (;;) {
    if (IsReservedWord(Token, rwUNION))
      ParseSetOperation(qetUnion, node, false);
    else if (IsReservedWord(Token, rwEXCEPT) || IsReservedWord(Token, rwMINUS))
      ParseSetOperation(qetExcept, node, false);
    else
      break;
  }
  // After a UNION or EXCEPT the SELECT on the right has left ORDER BY unread, so it is read here.
  // Otherwise the SELECT has already read it, and Describe takes it over from there.
  if (FUnion) ParseOrderBy();
  return node;
}

// Joins operands by INTERSECT before the caller sees any UNION. Each pass wraps the node built so
// far, so a INTERSECT b INTERSECT c groups as (a INTERSECT b) INTERSECT c.
std::unique_ptr<TADLQueryExprNode> TADLSQLUnion::ParseTerm() {
  std::unique_ptr<TADLQueryExprNode> node = ParseOperand();
  while (IsReservedWord(Token, rwINTERSECT)) ParseSetOperation(qetIntersect, node, true);
  return node;
}

std::unique_ptr<TADLQueryExprNode> TADLSQLUnion::ParseOperand() {
  if (Token.TokenType == tktLeftParenthesis) {
    ReadNextToken();
    // Parentheses restart at the lowest level, so in (a UNION b) INTERSECT c the union is complete
    // before it becomes the left operand.
    std::unique_ptr<TADLQueryExprNode> node = ParseQueryExpression();
    if (Token.TokenType == tktRightParenthesis) ReadNextToken();
    return node;
  }
  if (!IsReservedWord(Token, rwSELECT) && !IsReservedWord(Token, rwGET)) RaiseTokenExpected(30194, u"SELECT");
  auto node = std::make_unique<TADLQueryExprNode>();
  // FUnion is passed with its value at this moment: false for the first SELECT, true for those
  // after a UNION or EXCEPT. In a UNION b ORDER BY 1, b therefore stops before ORDER.
  node->SelectCommand = std::make_unique<TADLSQLSelect>(Lexer(), DatabaseParams(), StoredFunction(), FUnion, SubQuery());
  node->SelectCommand->Parse();
  // The SELECT has its own Token but moves the shared lexer, so this statement's Token must be
  // refreshed before the next operator is tested.
  ReadCurrentToken();
  return node;
}

void TADLSQLUnion::ParseSetOperation(TADLQueryExprType nodeType, std::unique_ptr<TADLQueryExprNode>& node,
                                     bool intersect) {
  // Has to be set before the right operand is parsed below, since ParseOperand hands it to the new
  // SELECT.
  if (!intersect) FUnion = true;
  ExpectNextToken({}, 30194);
  bool all = false;
  if (IsReservedWord(Token, rwALL)) {
    all = true;
    ExpectNextToken({}, 30194);
  }
  bool corresponding = false;
  // Stays null unless BY (names) follows, so plain CORRESPONDING can be told from one with a
  // column list.
  std::unique_ptr<TADLWideStringList> fields;
  if (IsReservedWord(Token, rwCORRESPONDING)) {
    corresponding = true;
    ExpectNextToken({}, 30194);
    if (IsReservedWord(Token, rwBY)) {
      ExpectNextToken({}, 30193);
      if (Token.TokenType != tktLeftParenthesis) RaiseTokenExpected(30193, u"(");
      ExpectNextToken({}, 30193);
      ParseNameList(fields);
      if (Token.TokenType == tktRightParenthesis) ReadNextToken();
    }
  }
  // The right operand of UNION or EXCEPT is a whole term, which lets a following INTERSECT bind
  // first. INTERSECT takes just one operand and leaves the next INTERSECT to the loop in
  // ParseTerm.
  std::unique_ptr<TADLQueryExprNode> right = intersect ? ParseOperand() : ParseTerm();
  node->MakeBinary(nodeType, std::move(right), corresponding, std::move(fields), all);
}

void TADLSQLUnion::UpdateExpressionParams() {
  auto update = [this](auto& self, TADLQueryExprNode* node) -> void {
    if (node == nullptr) return;
    if (node->SelectCommand) {
      // The leaf must take over this statement's context first, because its own update passes that
      // context on to its expressions.
      node->SelectCommand->TakeContext(*this);
      node->SelectCommand->UpdateExpressionParams();
    }
    self(self, node->Left.get());
    self(self, node->Right.get());
  };
  update(update, FRootNode.get());
}

namespace {

TADLUnionType UnionTypeOf(TADLQueryExprType nodeType) {
  switch (nodeType) {
    // Describe handles SELECT leaves before it calls this function, so only set operators arrive
    // here.
    case qetExcept: return autExcept;
    case qetIntersect: return autIntersect;
    default: return autUnion;
  }
}

}  // namespace

// A SELECT leaf runs with the statement's live request, sees the
// statement's FROM names as its outer scope, and hands the ORDER BY it
// brought to the statement.
std::unique_ptr<TADLQueryNodeDescription> TADLSQLUnion::Describe(TADLQueryExprNode& node, TADLBaseSession* session,
                                                                 TADLSQLParams* params) {
  auto described = std::make_unique<TADLQueryNodeDescription>();
  if (node.NodeType == qetSelect) {
    TADLSQLSelect* select = node.SelectCommand.get();
    // The leaf's tree is not built now but when the planner calls this function. It captures plain
    // pointers, so the statement, its nodes, the session and the parameters must live until then.
    described->BuildSelect = [this, select, session, params] {
      // Live request and outer scope have to be set before BuildAOTree, which reads both while
      // describing the SELECT.
      select->SetRequestLive(RequestLive());
      select->SetOuterScope(this);
      std::unique_ptr<TADLAO> tree = select->BuildAOTree(session, params);
      AssignOrderBy(*select);
      return tree;
    };
    return described;
  }
  described->SetOperation = UnionTypeOf(node.NodeType);
  described->All = node.All;
  described->Corresponding = node.Corresponding;
  described->CorrespondingFields = node.CorrespondingFields.get();
  // An operator node has both children, since MakeBinary fills them together and ParseOperand
  // either returns a node or raises.
  described->Left = Describe(*node.Left, session, params);
  described->Right = Describe(*node.Right, session, params);
  return described;
}

std::unique_ptr<TADLAO> TADLSQLUnion::BuildAOTree(TADLBaseSession* session, TADLSQLParams* params) {
  TADLQueryDescription query;
  // The description borrows column lists and SELECTs from FRootNode, so the tree must stay
  // unchanged until BuildQueryTree returns.
  query.Root = Describe(*FRootNode, session, params);
  query.CaseInsensitive = DatabaseParams().CaseInsensitive;
  query.ApplyOrderBy = [this](TADLAO& root) { ApplyOrderBy(root); };
  return BuildQueryTree(query, session, params);
}

std::unique_ptr<TADLSQLCommand> TADLSQLUnion::CreateCopy() const { return NewCopyOf<TADLSQLUnion>(); }

void TADLSQLUnion::Assign(const TADLSQLCommand* source) {
  TADLSQLCursorCommand::Assign(source);
  if (source == nullptr) return;
  const auto& query = static_cast<const TADLSQLUnion&>(*source);
  // The old tree is dropped first, so a source without a tree leaves this statement without one
  // too.
  FRootNode.reset();
  if (query.FRootNode) {
    FRootNode = std::make_unique<TADLQueryExprNode>();
    FRootNode->Assign(*query.FRootNode);
  }
  FUnion = query.FUnion;
}

}  // namespace adl
