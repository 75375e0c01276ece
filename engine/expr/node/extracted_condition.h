// One comparison lifted out of an expression for an index scan: the key
// buffer made for it, the comparison node and the expression it came from,
// and the node's place among the expression's conjuncts. The caller of the
// extraction keeps the list (engine/expr/expression/scan_conditions.h puts
// the comparisons back). A condition that only narrows the scan (a bound
// of a LIKE's range) keeps its node in the tree, to test each record, and
// returning it frees the key buffer alone.
//
// The record owns its key buffer (engine memory) and, while the comparison
// is out of its tree, the comparison itself: a record dropped without being
// returned frees both, so nothing leaks when a scan is abandoned.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExpression;
class TADLScanSearchCondition;
class TADLScanSearchConditionArray;

class TADLExtractedCondition {
public:
  TADLExtractedCondition(uint8_t* keyRecordBuffer, TADLExprNode* node, TADLExpression* expression)
      : KeyRecordBuffer(keyRecordBuffer), Node(node), Expression(expression) {}
  ~TADLExtractedCondition();
  TADLExtractedCondition(TADLExtractedCondition&& other) noexcept;
  // Frees what this record held, then takes other's.
  TADLExtractedCondition& operator=(TADLExtractedCondition&& other) noexcept;
  TADLExtractedCondition(const TADLExtractedCondition&) = delete;
  TADLExtractedCondition& operator=(const TADLExtractedCondition&) = delete;

  // Gives the key buffer back to the engine memory manager.
  void FreeKeyRecordBuffer();

  uint8_t* KeyRecordBuffer = nullptr;
  TADLExprNode* Node = nullptr;
  TADLExpression* Expression = nullptr;
  // Owns Node from the moment it leaves its tree until it goes back.
  TADLExprNode::TNodePtr DetachedNode;
  // Node's index among the root's conjuncts when it was lifted; -1 when it
  // was the root itself.
  int32_t Position = -1;
  // Node stays in its tree: the key condition bounds the scan, the node
  // still decides.
  bool StaysInTree = false;
};

using TADLExtractedConditions = std::vector<TADLExtractedCondition>;

// Appends condition, bounding by extracted's key buffer alone (one key
// field) on the index indexID, to scanConditions and records extracted.
// Room is made first, so that once the key condition is in the array
// recording it cannot fail.
void AppendExtractedCondition(TADLScanSearchConditionArray& scanConditions, TADLScanSearchCondition condition,
                              int32_t indexID, TADLExtractedCondition extracted,
                              TADLExtractedConditions& extractedConditionsInfo);

}  // namespace adl
