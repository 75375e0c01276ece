// TADLExprNodeAggregated: the aggregate functions of grouped queries, SUM,
// AVG, MIN, MAX, COUNT, COUNT(*), STDDEV and GROUP_CONCAT, each optionally
// over DISTINCT values. The grouping operator drives it: Init at the start
// of every group, Accumulate for every input row, GetDataValue when the
// group's row is built; reading a result leaves the accumulators as they
// are, so it may be read any number of times per group.
//
// Accumulate's increment is the number of rows the current input row stands
// for: every aggregate but MIN and MAX weighs the row by it (GROUP_CONCAT
// repeats the value), except that a DISTINCT value counts once.
//
// DISTINCT, GROUP_CONCAT and STDDEV keep the group's values in a value
// table of the dataset components (engine/expr/seams/expr_tables.h), made
// anew by every Init: it tells new values from repeated ones, orders
// GROUP_CONCAT's parts, and gives STDDEV its second pass. GROUP_CONCAT's
// text is built from it once, when the result is read.
//
// Children: none for COUNT(*); the aggregated expression; for
// GROUP_CONCAT optionally the separator expression second.
#pragma once

#include <memory>
#include <string>

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLValueTable;

class TADLExprNodeAggregated : public TADLExprNode {
public:
  // COUNT(*).
  TADLExprNodeAggregated(TADLExpression* parentExpr, TADLDataOperator op);
  TADLExprNodeAggregated(TADLExpression* parentExpr, TADLDataOperator op, bool aDistinct, TNodePtr node,
                         bool aDesc);
  TADLExprNodeAggregated(TADLExpression* parentExpr, TADLDataOperator op, bool aDistinct, TNodePtr node1,
                         TNodePtr node2, bool aDesc);
  ~TADLExprNodeAggregated() override;

  const char* ClassName() const override { return "TADLExprNodeAggregated"; }

  // AVG, STDDEV: NULL for an empty group, else a float; COUNT: 32-bit;
  // SUM, MIN, MAX: as accumulated; GROUP_CONCAT: the parts in index order
  // joined by the separator (NULL when there are none).
  TADLVariant* GetDataValue() override;
  bool IsAggregated() override { return true; }
  bool IsCountAll() override { return FOperator == doCOUNTALL; }
  bool AggregatesAreCountAllOnly() override { return FOperator == doCOUNTALL; }
  // Resets the accumulators and makes the value table anew where one is
  // kept; 11338 for such an aggregate without operand.
  void Init() override;
  // 30132 / 30133: a non-numeric value for SUM / AVG; 30134 an operator
  // that is no aggregate. A count beyond 32 bits raises the runtime's
  // integer overflow.
  void Accumulate(int32_t increment) override;
  TADLAdvancedFieldType GetDataType() override;
  // GROUP_CONCAT gives large text, whose size never truncates it: 0; MIN
  // and MAX the operand's size where it has one.
  int32_t GetDataSize() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  // The copy makes its own value table at its next Init.
  void Assign(const TADLExprNode* source) override;

  bool Distinct() const { return distinct; }
  bool Desc() const { return desc; }

protected:
  void CheckOwnInvariants() const override;

private:
  // Whether v is not yet in the value table; a new value is stored.
  bool DistinctValueIsNew(const TADLVariant& v);
  // Stores v `times` times.
  void InsertIntoTempTable(const TADLVariant& v, int32_t times);
  // The operand's value; a NULL of its storage type (FArgument) when it
  // has null values.
  const TADLVariant& LoadArgument();
  void AccumulateSum(const TADLVariant& v, int32_t weight);
  void AccumulateMinMax(const TADLVariant& v, TADLCompareResult replaceWhen);
  void AddToCount(int32_t weight);
  // Value := the text of the table's values in index order.
  void BuildGroupConcat(TADLValueTable& table);
  double StandardDeviation();

  int32_t count = 0;
  // STDDEV: the weighted sum of the values.
  double xm = 0;
  bool distinct = false;
  bool desc = false;
  // AVG: the weighted sum, in floating point whatever the operand's type
  // (80-bit, exact for any sum of 64-bit integers below 2^64).
  long double AvgSum = 0;
  std::unique_ptr<TADLValueTable> FTempTable;
  std::string FGroupConcatSeparatorAnsi;
  std::u16string FGroupConcatSeparatorWide;
  // GROUP_CONCAT: Value holds the text of every value stored so far.
  bool FGroupConcatBuilt = true;
  // A NULL operand and a scratch value, kept to spare an allocation per
  // row.
  TADLVariant FArgument{bftUnknown};
  TADLVariant FTerm{bftUnknown};
};

}  // namespace adl
