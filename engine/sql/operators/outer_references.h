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
class TADLBaseSession;
class TADLCursor;
class TADLExpression;
class TADLExprNode;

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
  // Binds the references to the cursor's table (and unqualified ones the
  // cursor has) when the cursor is of `session`; a reference that cannot
  // be bound keeps its binding.
  void BindToCursor(TADLCursor* cursor, TADLBaseSession* session);
  void SetCursorBuffer(uint8_t* buffer);
  // The outer row's values into the constants.
  void CopyValues();

private:
  std::vector<std::unique_ptr<TADLExprNode>> FFieldNodes;
  // At the same index, the constant that replaced the node.
  std::vector<TADLExprNode*> FConstNodes;
};

}  // namespace adl
