#include "engine/sql/planner/query_tree.h"

#include "engine/sql/operators/ao_union.h"
#include "engine/sql/operators/fields.h"
#include "engine/sql/planner/select_tree.h"
#include "engine/sql/statements/sql_union.h"

namespace adl {
namespace {

TADLUnionType UnionTypeOf(TADLQueryExprType nodeType) {
  switch (nodeType) {
    case qetExcept: return autExcept;
    case qetIntersect: return autIntersect;
    default: return autUnion;
  }
}

std::unique_ptr<TADLAO> NodeTree(TADLSQLUnion& query, TADLQueryExprNode& node, TADLBaseSession* session,
                                 TADLSQLParams* params) {
  if (node.NodeType == qetSelect) {
    TADLSQLSelect& select = *node.SelectCommand;
    select.SetRequestLive(query.RequestLive());
    select.SetOuterScope(&query);
    std::unique_ptr<TADLAO> tree = select.BuildAOTree(session, params);
    query.AssignOrderBy(select);
    return tree;
  }
  std::unique_ptr<TADLAO> left = NodeTree(query, *node.Left, session, params);
  std::unique_ptr<TADLAO> right = NodeTree(query, *node.Right, session, params);
  std::unique_ptr<TADLFields> columns;
  if (node.CorrespondingFields) {
    columns = std::make_unique<TADLFields>();
    for (int32_t i = 0; i < node.CorrespondingFields->Count(); ++i) {
      TADLSelectListItem column;
      column.FieldName = node.CorrespondingFields->Strings(i);
      columns->Append(column);
    }
  }
  auto setOperation = std::make_unique<TADLAOUnion>(session, params, std::move(left), std::move(right),
                                                    UnionTypeOf(node.NodeType), node.Corresponding, !node.All,
                                                    columns.get());
  setOperation->SetCaseInsensitive(query.DatabaseParams().CaseInsensitive);
  return setOperation;
}

}  // namespace

std::unique_ptr<TADLAO> BuildQueryTree(TADLSQLUnion& query, TADLBaseSession* session, TADLSQLParams* params) {
  TADLQueryExprNode& rootNode = *query.RootNodeForBuild();
  std::unique_ptr<TADLAO> root = NodeTree(query, rootNode, session, params);
  // A single SELECT has ordered its own tree already.
  if (rootNode.NodeType != qetSelect) query.ApplyOrderBy(*root);
  return root;
}

}  // namespace adl
