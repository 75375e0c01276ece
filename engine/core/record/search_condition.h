// How the records of a key search compare with the key, and what restricts
// the records of one table search: key conditions on an index and whole
// Boolean expressions.
//
// The table engine gathers a search's key condition, its search, dataset and
// SQL filter expressions and its range into one TADLScanSearchConditionArray;
// the expression language then lifts the comparisons an index can answer out
// of the expressions into key conditions, and puts them back after the scan.
// Key buffers and expressions are borrowed, never owned. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace adl {

// The expression language's expression (engine/expr), only referred to.
class TADLExpression;

enum TADLSearchCondition : uint8_t { scNone, scEqual, scLower, scGreater, scLowerEqual, scGreaterEqual };

class TADLScanSearchCondition {
public:
  TADLSearchCondition Condition = scNone;  // scNone for an expression-only entry
  uint8_t* KeyRecordBuffer = nullptr;     // a cursor's key buffer, not owned
  int32_t KeyFieldCount = 0;              // leading index fields in use
  int32_t IndexID = -1;                   // ObjectID of the index, -1 for none
  TADLExpression* Expression = nullptr;   // records must satisfy it; not owned
  // Taken from a comparison that holds for no NULL: the search leaves out
  // the records whose key is NULL, and finds none for a NULL key value.
  bool SkipsNullKeys = false;
  // Taken from IS NULL: an equality with the NULL key, which finds the
  // records without a value; many records tend to share it.
  bool FindsNullKeys = false;

  // The same buffer and expression, not copies of them.
  void Assign(const TADLScanSearchCondition& source);
  // Has an expression or an index.
  bool IsValid() const { return Expression != nullptr || IndexID != -1; }
};

class TADLScanSearchConditionArray {
public:
  std::vector<std::unique_ptr<TADLScanSearchCondition>> Items;  // exactly Count slots
  int32_t Count = 0;

  // Appends an entry that carries only the expression.
  void AddExpression(TADLExpression* expression);
  // Appends a copy; 10388 "Invalid scan condition - indexID = %d, count = %d"
  // for an invalid one.
  void AddCondition(const TADLScanSearchCondition& scanSearchCondition);
  // 10413 "Invalid item number - ItemNo = %d, ItemCount = %d" outside 0 ..
  // Count - 1, 10414 "Nil pointer occured" for an empty slot.
  void Delete(int32_t itemNo);

private:
  void Append(std::unique_ptr<TADLScanSearchCondition> condition);
};

}  // namespace adl
