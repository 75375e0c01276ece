// TADLOuterReferences: a correlated sub-query's references to the outer
// query's current row. The column nodes of the sub-query's expressions that
// name no column of the operator owning the expression are taken out of
// their trees (owned here) and replaced there by constants (owned by the
// trees); the nodes are bound to the outer operator or cursor, and before
// each run of the sub-query the outer row's values are copied into the
// constants. Held by the sub-query's root operator. Used by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace adl {

class TADLAO;
class TADLAOBase;
class TADLBaseSession;
class TADLCursor;
class TADLExpression;
class TADLExprNode;
class TADLExprNodeField;
class TADLList;

class TADLOuterReferences {
public:
  TADLOuterReferences();
  ~TADLOuterReferences();
  TADLOuterReferences(const TADLOuterReferences&) = delete;
  TADLOuterReferences& operator=(const TADLOuterReferences&) = delete;

  // Takes the outer columns out of the expression, owned by `owner`; true
  // when it had any.
  bool Extract(TADLExpression& expression, TADLAO* owner);
  bool Empty() const { return FFieldNodes.empty(); }
  int32_t Count() const { return static_cast<int32_t>(FFieldNodes.size()); }
  // Binds each reference to the outer operator's field of its name: 12432
  // when there is none, 12433 when binding fails.
  void BindToOperator(TADLAO& outer);
  // Binds the references to the cursor when it is of `session`: one bound
  // to an operator only when that operator reads this cursor (its alias,
  // the same table twice), an unbound one by the cursor's table name; a
  // reference that cannot be bound keeps its binding.
  void BindToCursor(TADLCursor* cursor, TADLBaseSession* session);
  void SetCursorBuffer(uint8_t* buffer);
  // The first reference that `ao` has no field for; nullptr when `ao` is
  // an outer operator all of them can be bound to.
  TADLExprNodeField* MissingIn(TADLAOBase& ao);
  // On a nested sub-query: the references `ao` (an operator of the
  // enclosing sub-query) has no field for reach further out. Each node
  // goes to fieldNodes, the enclosing tree's references; a constant owned
  // here takes its place, into which the enclosing tree writes the value
  // (listed in constNodes). True when any went.
  bool HandOver(TADLAOBase* ao, TADLList& fieldNodes, TADLList& constNodes, TADLExpression* parentExpr);
  // The outer row's values into the constants.
  void CopyValues();
  // The outer column a constant stands for; nullptr when it stands for none.
  TADLExprNode* ReplacedBy(const TADLExprNode* constant) const;

private:
  std::vector<std::unique_ptr<TADLExprNode>> FFieldNodes;
  // At the same index, the constant that replaced the node.
  std::vector<TADLExprNode*> FConstNodes;
};

}  // namespace adl
