/*
 * Builds the operator tree bottom-up by recursion over the query nodes. A leaf's callback returns
 * its SELECT's finished tree, and a set operation takes ownership of its two inputs, left built
 * before right. Ordering at the root comes last, once every leaf has been built.
 */
#include "engine/sql/planner/query_tree.h"

#include "engine/core/text/wide_string_list.h"
#include "engine/sql/operators/ao_union.h"
#include "engine/sql/operators/fields.h"
#include "engine/sql/planner/query_description.h"

namespace adl {
namespace {

std::unique_ptr<TADLAO> NodeTree(const TADLQueryDescription& query, TADLQueryNodeDescription& node,
                                 TADLBaseSession* session, TADLSQLParams* params) {
  // BuildSelect alone marks a leaf; a node without it must have both Left and Right, which are
  // dereferenced untested.
  if (node.BuildSelect) return node.BuildSelect();
  std::unique_ptr<TADLAO> left = NodeTree(query, *node.Left, session, params);
  std::unique_ptr<TADLAO> right = NodeTree(query, *node.Right, session, params);
  std::unique_ptr<TADLFields> columns;
  if (node.CorrespondingFields != nullptr) {
    columns = std::make_unique<TADLFields>();
    for (int32_t i = 0; i < node.CorrespondingFields->Count(); ++i) {
      TADLSelectListItem column;
      column.FieldName = node.CorrespondingFields->Strings(i);
      columns->Append(column);
    }
  }
  // The flag is the inverse of All: UNION ALL passes false, plain UNION true. columns is null
  // unless CORRESPONDING BY gave a list.
  auto setOperation = std::make_unique<TADLAOUnion>(session, params, std::move(left), std::move(right),
                                                    node.SetOperation, node.Corresponding, !node.All, columns.get());
  setOperation->SetCaseInsensitive(query.CaseInsensitive);
  return setOperation;
}

}  // namespace

std::unique_ptr<TADLAO> BuildQueryTree(TADLQueryDescription& query, TADLBaseSession* session, TADLSQLParams* params) {
  std::unique_ptr<TADLAO> root = NodeTree(query, *query.Root, session, params);
  // A single SELECT has ordered its own tree already.
  if (!query.Root->BuildSelect) query.ApplyOrderBy(*root);
  return root;
}

}  // namespace adl
