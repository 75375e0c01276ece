// TADLExprNode: the base of every node of an expression tree. A tree is
// owned by one expression (TADLExpression); each node owns its children (in
// operand order, the meaning of each position fixed by the node class) and
// its Value, the result buffer that GetDataValue returns and every
// evaluation reuses. A Value may point into another node's value or into a
// record buffer: callers copy it to keep it past the next evaluation.
//
// The virtual operations keep their documented order; the base gives the
// behaviour most classes inherit (walks over the children, the result type
// folded over the children, the declared size). Trees are built by the
// parser, bound (AssignCursor / AssignAO, then AssignCursorBuffer per
// record), evaluated any number of times and freed with their expression.
// MakeCopy gives an independent tree. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/value/field_types.h"
#include "engine/core/value/variant.h"
#include "engine/expr/node/data_operator.h"

namespace adl {

class TADLAOBase;
class TADLCursor;
class TADLExpression;
class TADLList;
struct TADLSelectListItem;

// The node classes that per-record paths (the constant adjustment run with
// every record buffer) tell apart without a dynamic_cast: column references
// and constants, with their subclasses.
enum TADLExprNodeKind : uint8_t { nkOther, nkField, nkConst };

class TADLExprNode {
public:
  using TNodePtr = std::unique_ptr<TADLExprNode>;

  TADLExprNode(TADLExpression* parentExpr, bool caseInsensitive, bool partialKey);
  TADLExprNode(TADLExpression* parentExpr, TADLDataOperator op, bool caseInsensitive, bool partialKey);
  // Operands given as nullptr are not appended.
  TADLExprNode(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node, bool caseInsensitive,
               bool partialKey);
  TADLExprNode(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1, TNodePtr node2,
               bool caseInsensitive, bool partialKey);
  TADLExprNode(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1, TNodePtr node2, TNodePtr node3,
               bool caseInsensitive, bool partialKey);
  virtual ~TADLExprNode();
  TADLExprNode(const TADLExprNode&) = delete;
  TADLExprNode& operator=(const TADLExprNode&) = delete;

  // The documented class name (messages, Assign's class check).
  virtual const char* ClassName() const { return "TADLExprNode"; }

  // ---- Virtual operations, in their documented order ------------------
  // Lets nodes adapt constant operands to the types of their bound columns.
  virtual void AdjustConstantTypes();
  // Whether the base-table operator ao alone can evaluate the subtree.
  virtual bool RefersOnlyToSourceDataset(TADLAOBase* ao);
  // Whether the subtree holds a column that ao supplies.
  virtual bool FieldLinkedToAOExists(TADLAOBase* ao);
  // Evaluates the node; the result is its own Value (nullptr only for nodes
  // that have none to give).
  virtual TADLVariant* GetDataValue() = 0;
  // A null result is false; no result raises 12384.
  virtual bool GetBooleanValue();
  virtual bool IsAggregated();
  virtual bool IsCountAll();
  // No aggregate of the subtree is anything but COUNT(*) (true without any).
  virtual bool AggregatesAreCountAllOnly();
  virtual void Init();
  virtual void Accumulate(int32_t increment);
  virtual void AssignAO(TADLAOBase* ao);
  // Takes the cursor's case sensitivity, then binds the children.
  virtual void AssignCursor(TADLCursor* cursor);
  virtual void AssignCursorBuffer(uint8_t* buffer);
  // aftUnknown without children, else the children's types folded left to
  // right through GetCompatibleAdvancedFieldType.
  virtual TADLAdvancedFieldType GetDataType();
  // The declared size of a character result, 0 where it does not apply.
  virtual int32_t GetDataSize();
  virtual int32_t GetPrecision() { return 0; }
  virtual bool CanBeAssigned(TADLAOBase* ao);
  virtual bool IsJoinCondition(TADLAOBase* ao1, TADLAOBase* ao2);
  virtual void ReplacePseudonyms(std::span<TADLSelectListItem> selectList);
  // Appends every parameter constant of the subtree.
  virtual void ExtractAllParameterNodes(TADLList& nodeList);
  // Swaps the column references that ao cannot supply for constant
  // placeholders (correlated sub-queries). A child found at position k of
  // fieldNodes is replaced by element k of constNodes: the tree then owns
  // that constant and the caller owns the column node taken out. The lists
  // are created when needed. True when any was found.
  virtual bool ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodes,
                                            std::unique_ptr<TADLList>& constNodes, TADLAOBase* ao);
  // Raises "not found" for the first column reference of the subtree.
  virtual void CheckInvalidFieldNames();
  // Evaluates the node: its value is null, or a child has null values.
  virtual bool HasNullValues();
  // A new node of the object's own class with default fields; the base
  // answers none.
  virtual TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const;
  // Makes the node a copy of source: 12191 / 12199 "Nil pointer occured",
  // 12192 when the classes differ; children are copied deeply, the value
  // only when it is the node's own (a linked one is left NULL). The parent
  // expression and DoNotReassign stay.
  virtual void Assign(const TADLExprNode* source);
  // Frees every child.
  virtual void Clear();
  // The first equality among the direct children that compares a column of
  // that name hash (node1 the column, node2 the other operand).
  virtual TADLExprNode* FindComaprisonEQWithField(uint32_t fieldNameCRC, TADLExprNode*& node1,
                                                  TADLExprNode*& node2);
  virtual TADLExprNode* GetParameterNode() { return nullptr; }
  virtual TADLExprNode* GetFieldNode() { return nullptr; }
  // Reloads parameter values.
  virtual void UpdateExpressionParams();
  // True when the node is a correlated sub-query; the sub-query node of the
  // SQL processor answers for itself.
  virtual bool IsCorrelatedSubQuery() const { return false; }

  // ---- Non-virtual operations -----------------------------------------
  // CreateEmptyCopy and Assign; 12193 when the class makes no copies.
  TNodePtr MakeCopy(TADLExpression* parentExpr) const;
  bool CorrelatedSubQueriesExists() const;
  // Asserts the tree's invariants: children are present or empty slots,
  // each subtree belongs to the same expression, each class's own rules
  // (CheckOwnInvariants) hold.
  void CheckInvariants() const;

  // ---- Children ----------------------------------------------------------
  int32_t ChildrenCount() const { return static_cast<int32_t>(Children.size()); }
  TADLExprNode* Child(int32_t index) const { return Children.at(static_cast<std::size_t>(index)).get(); }
  void AddChild(TNodePtr child) { Children.push_back(std::move(child)); }
  // Takes child `index` out of the tree, leaving an empty slot.
  TNodePtr ReleaseChild(int32_t index) { return std::move(Children.at(static_cast<std::size_t>(index))); }
  // Puts `child` at `index`, returning what was there.
  TNodePtr ReplaceChild(int32_t index, TNodePtr child);
  // Removes slot `index`.
  TNodePtr DeleteChild(int32_t index);
  // Puts `child` in a new slot before `index` (0 .. ChildrenCount()).
  void InsertChild(int32_t index, TNodePtr child);
  // Gives the node and its whole subtree a new parent expression (a subtree
  // moved into another expression's tree).
  void SetParentExprOfTree(TADLExpression* value);

  TADLExprNodeKind Kind() const { return FKind; }
  TADLDataOperator Operator() const { return FOperator; }
  void SetOperator(TADLDataOperator op) { FOperator = op; }
  TADLVariant& Value() { return FValue; }
  const TADLVariant& Value() const { return FValue; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool value) { FCaseInsensitive = value; }
  bool PartialKey() const { return FPartialKey; }
  bool IsParameter() const { return FIsParameter; }
  void SetIsParameter(bool value) { FIsParameter = value; }
  uint32_t ParamCRC() const { return FParamCRC; }
  void SetParamCRC(uint32_t value) { FParamCRC = value; }
  TADLExpression* ParentExpr() const { return LParentExpr; }
  void SetParentExpr(TADLExpression* value) { LParentExpr = value; }
  bool DoNotReassign() const { return FDoNotReassign; }
  void SetDoNotReassign(bool value) { FDoNotReassign = value; }

protected:
  virtual void CheckOwnInvariants() const {}
  // What ExprNodeDescription shows in parentheses after the class name.
  virtual std::string DescriptionArguments() const;
  friend std::string ExprNodeDescription(const TADLExprNode* node);

  std::vector<TNodePtr> Children;
  TADLExprNodeKind FKind = nkOther;
  TADLDataOperator FOperator;
  TADLVariant FValue{bftUnknown};
  bool FCaseInsensitive;
  bool FPartialKey;
  bool FIsParameter = false;
  uint32_t FParamCRC = 0;
  TADLExpression* LParentExpr;
  bool FDoNotReassign = false;
};

// A value read as a condition: NULL is false; no value raises 12384.
bool ValueAsCondition(const TADLVariant* value);

// A child's value that is missing or NULL.
inline bool IsNullValue(const TADLVariant* value) { return value == nullptr || value->IsNull(); }

// How messages show a node: "nil"; a column as its class and
// "(table.column)"; a constant as its class and "(value)"; any other node as
// its class and "(operator,children)".
std::string ExprNodeDescription(const TADLExprNode* node);

}  // namespace adl
