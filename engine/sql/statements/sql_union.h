// TADLSQLUnion: the statement every query becomes: a query expression whose
// leaves are SELECTs (sql_select.h) and whose inner nodes are the set
// operations UNION, EXCEPT (also MINUS) and INTERSECT, each with [ALL]
// [CORRESPONDING [BY (columns)]]. INTERSECT binds tighter than the others;
// operators of one level group from the left. After a UNION, EXCEPT or
// MINUS the ORDER BY belongs to the whole statement, so the SELECTs after
// one leave it alone. The statement takes its INTO from the first SELECT
// that has one, whatever the root. It owns its tree; one thread at a time.
#pragma once

#include <memory>

#include "engine/core/text/wide_string_list.h"
#include "engine/sql/statements/cursor_command.h"
#include "engine/sql/statements/sql_select.h"

namespace adl {

struct TADLQueryNodeDescription;

enum TADLQueryExprType : uint8_t { qetSelect, qetUnion, qetExcept, qetIntersect };

// One node of a query expression: a SELECT leaf or a set operation.
class TADLQueryExprNode {
public:
  TADLQueryExprNode() = default;
  TADLQueryExprNode(const TADLQueryExprNode&) = delete;
  TADLQueryExprNode& operator=(const TADLQueryExprNode&) = delete;

  // The node's contents move into a new left operand; the node becomes the
  // set operation over it and right.
  void MakeBinary(TADLQueryExprType nodeType, std::unique_ptr<TADLQueryExprNode> right, bool corresponding,
                  std::unique_ptr<TADLWideStringList> fields, bool all);
  // Depth first, the node before its operands: the first SELECT with an
  // INTO table; nullptr when none.
  TADLSQLSelect* FindSelectWithInto() const;
  // A deep copy of source.
  void Assign(const TADLQueryExprNode& source);

  TADLQueryExprType NodeType = qetSelect;
  std::unique_ptr<TADLQueryExprNode> Left;
  std::unique_ptr<TADLQueryExprNode> Right;
  bool All = false;
  bool Corresponding = false;
  std::unique_ptr<TADLWideStringList> CorrespondingFields;
  std::unique_ptr<TADLSQLSelect> SelectCommand;
};

class TADLSQLUnion : public TADLSQLCursorCommand {
public:
  TADLSQLUnion(TADLLexer* lexer, const TADLSQLDatabaseParams& databaseParams, TADLStoredFunction* storedFunction,
               bool subQuery = false);

  const char* ClassName() const override { return "TADLSQLUnion"; }
  void Parse() override;
  // One union operator per set operation over the SELECTs' trees; the
  // last ORDER BY a SELECT brought, else the statement's, applies at the
  // root (planner/query_tree.cpp).
  std::unique_ptr<TADLAO> BuildAOTree(TADLBaseSession* session, TADLSQLParams* params) override;
  // Every SELECT, left before right, takes the statement's context and
  // updates its expressions.
  void UpdateExpressionParams() override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  const TADLQueryExprNode* RootNode() const { return FRootNode.get(); }
  bool IsUnion() const { return FUnion; }

private:
  // node as the operator builder takes it.
  std::unique_ptr<TADLQueryNodeDescription> Describe(TADLQueryExprNode& node, TADLBaseSession* session,
                                                     TADLSQLParams* params);
  std::unique_ptr<TADLQueryExprNode> ParseQueryExpression();
  std::unique_ptr<TADLQueryExprNode> ParseTerm();
  std::unique_ptr<TADLQueryExprNode> ParseOperand();
  // [ALL] [CORRESPONDING [BY (columns)]] after a set operator, into node.
  void ParseSetOperation(TADLQueryExprType nodeType, std::unique_ptr<TADLQueryExprNode>& node, bool intersect);

  std::unique_ptr<TADLQueryExprNode> FRootNode;
  bool FUnion = false;
};

}  // namespace adl
