// The plain description of a query that the operator builders take
// (select_tree.h, query_tree.h): what a parsed SELECT holds, and the set
// operations over SELECTs. The statements fill it in; the builders never see
// a statement. A description borrows the statement's parts: the builder
// consumes their conditions (WHERE, HAVING and ON parts move into the
// operators) and the FROM items' parameters, so a statement describes
// itself for one build.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/operators/ao_union.h"

namespace adl {

class TADLAO;
class TADLExpression;
class TADLFields;
class TADLTableReference;
class TADLWideStringList;

struct TADLSelectDescription {
  // The FROM items (table_reference.h).
  const std::vector<std::unique_ptr<TADLTableReference>>* From = nullptr;
  // The WHERE condition's slot: what an inner join's ON says about tables
  // outside the join is added to it, so it may start empty.
  std::unique_ptr<TADLExpression>* Where = nullptr;
  TADLExpression* Having = nullptr;
  // Column references keep TableName/FieldName and no expression; other
  // items are IsExpression with their ValueExpr.
  TADLFields* SelectList = nullptr;
  bool AllFields = false;
  bool Distinct = false;
  int32_t TopRowCount = -1;  // -1 without TOP
  int32_t FirstRowNo = -1;   // -1 without TOP's second number
  // GROUP BY columns, or an aggregate in the select list.
  bool Grouped = false;
  TADLFields* GroupBy = nullptr;
  bool SubQuery = false;
  bool RequestLive = false;
  bool CaseInsensitive = false;
  // The database of items that name none.
  std::string DatabaseName;
  // The names the FROM items of this SELECT and of the statements enclosing
  // it are known by; asked only when an aliased table needs them.
  std::function<std::vector<std::u16string>()> ScopeTableNames;
  // Puts the statement's ORDER BY on the finished tree.
  std::function<void(TADLAO&)> ApplyOrderBy;
  // Set by the builder: whether a condition refers to an enclosing query.
  bool Correlated = false;
};

// One node of a query expression: a SELECT leaf, which builds its own tree,
// or a set operation over two nodes.
struct TADLQueryNodeDescription {
  std::function<std::unique_ptr<TADLAO>()> BuildSelect;
  TADLUnionType SetOperation = autUnion;
  bool All = false;
  bool Corresponding = false;
  // CORRESPONDING BY's columns; nullptr for none.
  const TADLWideStringList* CorrespondingFields = nullptr;
  std::unique_ptr<TADLQueryNodeDescription> Left;
  std::unique_ptr<TADLQueryNodeDescription> Right;
};

struct TADLQueryDescription {
  std::unique_ptr<TADLQueryNodeDescription> Root;
  bool CaseInsensitive = false;
  // Puts the statement's ORDER BY on a tree of set operations (a single
  // SELECT orders its own); asked after the leaves were built, which may
  // have handed their ORDER BY to the statement.
  std::function<void(TADLAO&)> ApplyOrderBy;
};

}  // namespace adl
