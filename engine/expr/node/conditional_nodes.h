// The functions that choose between values: ISNULL (one operand: whether it
// is NULL; two: the first, or the second when the first is NULL), NULLIF,
// COALESCE (also IFNULL) and CASE in its simple and searched forms.
//
// COALESCE and CASE share TADLExprNodeVarcharResultFunction, which detects
// their result type and declared size once from the operands that can be
// the result.
#pragma once

#include <vector>

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExprNodeIsNullFunction : public TADLExprNode {
public:
  // node2 is none for the one-operand form.
  TADLExprNodeIsNullFunction(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1, TNodePtr node2);

  const char* ClassName() const override { return "TADLExprNodeIsNullFunction"; }

  // Two operands of unrelated declared types (neither equal nor both
  // scalar) raise 11600 when the first is NULL.
  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;
  bool HasNullValues() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;

private:
  TADLAdvancedFieldType FType1 = aftUnknown;
  TADLAdvancedFieldType FType2 = aftUnknown;
};

class TADLExprNodeNullIfFunction : public TADLExprNode {
public:
  TADLExprNodeNullIfFunction(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1, TNodePtr node2);

  const char* ClassName() const override { return "TADLExprNodeNullIfFunction"; }

  // The first value, NULL when it equals the second (two NULLs are equal).
  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;
  bool HasNullValues() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
};

class TADLExprNodeVarcharResultFunction : public TADLExprNode {
public:
  using TADLExprNode::TADLExprNode;

  // The detected result type and size.
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;
  // Whether the result is NULL.
  bool HasNullValues() override;
  void Assign(const TADLExprNode* source) override;
  // Whether child `index` cannot be the result (a CASE's WHEN values and
  // conditions).
  virtual bool IsExcludedFromResultType(int32_t index) const;

protected:
  // The result type folded over the candidates, the largest character size
  // (1024 for characters of no size); once, unless every type was unknown.
  void DetectResultType();

  TADLBaseFieldType FBaseType = bftUnknown;
  TADLAdvancedFieldType FType = aftUnknown;
  int32_t FSize = 0;
};

class TADLExprNodeCoalesceFunction : public TADLExprNodeVarcharResultFunction {
public:
  // The arguments in order.
  TADLExprNodeCoalesceFunction(TADLExpression* parentExpr, std::vector<TNodePtr> nodes);

  const char* ClassName() const override { return "TADLExprNodeCoalesceFunction"; }

  // The first non-NULL argument, limited to the declared size and cast to
  // the result type; the last argument's NULL when all are.
  TADLVariant* GetDataValue() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
};

class TADLExprNodeCase : public TADLExprNodeVarcharResultFunction {
public:
  // Simple form: the operand, then WHEN value and result per clause, then
  // the ELSE result if any. Searched form: condition and result per clause,
  // then the ELSE result if any.
  TADLExprNodeCase(TADLExpression* parentExpr, bool simpleForm, int32_t numWhen, std::vector<TNodePtr> nodes);

  const char* ClassName() const override { return "TADLExprNodeCase"; }

  // The first matching clause's result, linked and not cast; the ELSE
  // result, or NULL.
  TADLVariant* GetDataValue() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;
  bool IsExcludedFromResultType(int32_t index) const override;

  bool SimpleForm() const { return FSimpleForm; }
  int32_t NumWhen() const { return FNumWhen; }

protected:
  void CheckOwnInvariants() const override;

private:
  bool FSimpleForm;
  bool FElseExists;
  int32_t FNumWhen;
};

}  // namespace adl
