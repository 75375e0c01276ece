// TADLTableReference: one item of a FROM clause as the SELECT parser leaves
// it for the operator builder: a table (attTable, also the system table
// TABLES of GET TABLES), a sub-query in parentheses (attSubQuery, kept as
// its rebuilt SQL text) or a join of two items (attJoinedTable). An item
// owns its two sides, its USING list and its ON condition. A joined item
// keeps the name fields of the item it was made from. One thread at a time.
#pragma once

#include <memory>
#include <string>

#include "engine/core/text/wide_string_list.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/seams/ao.h"
#include "rtl/db/defs/params.h"

namespace adl {

class TADLBaseSession;
class TADLSQLParams;
class TADLStoredFunction;

// A copy of source with its tree; nullptr for none.
std::unique_ptr<TADLExpression> CopyExpression(const TADLExpression* source);

// A copy of source's parameters and values; nullptr for none or an empty
// list.
std::unique_ptr<rtl::TParams> CopyParams(const rtl::TParams* source);

enum TADLTableType : uint8_t { attTable, attJoinedTable, attSubQuery };

class TADLTableReference {
public:
  TADLTableReference() = default;
  TADLTableReference(const TADLTableReference&) = delete;
  TADLTableReference& operator=(const TADLTableReference&) = delete;

  // Turns the item into a join in place: its contents move into a new left
  // side, right is the other side.
  void MakeJoin(std::unique_ptr<TADLTableReference> right, TADLJoinType joinType, bool isNatural,
                std::unique_ptr<TADLWideStringList> usingFields, std::unique_ptr<TADLExpression> onCondition);
  // A deep copy of source (the ON condition with its tree).
  void Assign(const TADLTableReference& source);
  // Both sides, then the ON condition, take the statement's context; names
  // left to the default take the session's database.
  void UpdateExpressionParams(TADLStoredFunction* storedFunction, TADLBaseSession* session, TADLSQLParams* params);

  TADLTableType TableType = attTable;
  std::string SessionName;
  std::string DatabaseName;
  std::u16string TableName;
  std::u16string SubQuerySQL;
  // The values a sub-query opens with, copied from the dataset's parameters
  // at parse time; nullptr when there were none.
  std::unique_ptr<rtl::TParams> Params;
  std::u16string Pseudonym;
  bool InMemory = false;
  bool NaturalJoin = false;
  TADLJoinType JoinType = ajtCross;
  std::unique_ptr<TADLTableReference> LeftTable;
  std::unique_ptr<TADLTableReference> RightTable;
  std::unique_ptr<TADLWideStringList> UsingFields;
  std::unique_ptr<TADLExpression> SearchCondition;
  bool SystemTable = false;
};

}  // namespace adl
