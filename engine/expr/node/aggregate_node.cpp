/*
 * Computes the SQL aggregates over one group of rows. Init starts a group, Accumulate folds in one
 * row at a time with a weight, and GetDataValue gives the result so far. SUM, MIN and MAX keep
 * their running result in FValue, while AVG, COUNT and STDDEV derive it from count and sums at
 * reading time. FTempTable holds the group's values where totals are not enough: for DISTINCT,
 * GROUP_CONCAT and STDDEV. Init creates that table, so it has to run before such rows are
 * accumulated.
 */
#include "engine/expr/node/aggregate_node.h"

#include <cmath>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/numbers.h"
#include "engine/expr/seams/expr_tables.h"
#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"

namespace adl {

namespace {

void SetZero(TADLVariant& value, TADLBaseFieldType dataType) {
  value.Clear(dataType);
  if (dataType == bftSignedInt64)
    value.SetAsInt64(0);
  else
    value.SetAsExtended(0);
}

// The text of every record from the current one (already in part) on,
// joined by the separator. It grows in one buffer: linear in its length,
// however many parts it has.
template <class TText>
TText JoinValues(TADLValueTable& table, TADLVariant& part, const TText& separator,
                 TText (TADLVariant::*read)() const) {
  // The caller has already loaded the current record into part; each later record overwrites it,
  // and the table is left at its end.
  TText text = (part.*read)();
  for (table.Next(); !table.Eof(); table.Next()) {
    table.GetValue(part);
    text.append(separator);
    text.append((part.*read)());
  }
  return text;
}

}  // namespace

TADLExprNodeAggregated::TADLExprNodeAggregated(TADLExpression* parentExpr, TADLDataOperator op)
    : TADLExprNode(parentExpr, op, true, false) {}

TADLExprNodeAggregated::TADLExprNodeAggregated(TADLExpression* parentExpr, TADLDataOperator op, bool aDistinct,
                                               TNodePtr node, bool aDesc)
    : TADLExprNode(parentExpr, op, std::move(node), true, false), distinct(aDistinct), desc(aDesc) {}

TADLExprNodeAggregated::TADLExprNodeAggregated(TADLExpression* parentExpr, TADLDataOperator op, bool aDistinct,
                                               TNodePtr node1, TNodePtr node2, bool aDesc)
    : TADLExprNode(parentExpr, op, std::move(node1), std::move(node2), true, false),
      distinct(aDistinct),
      desc(aDesc) {}

TADLExprNodeAggregated::~TADLExprNodeAggregated() = default;

void TADLExprNodeAggregated::Init() {
  count = 0;
  FValue.Clear(bftUnknown);
  AvgSum = 0;
  // True means no parts are waiting, so reading a group without rows returns the cleared FValue.
  FGroupConcatBuilt = true;
  // The separators are read once; a NULL separator leaves them empty, so the
  // next Init reads it again.
  if (FOperator == doGROUP_CONCAT && FGroupConcatSeparatorAnsi.empty() && FGroupConcatSeparatorWide.empty()) {
    FGroupConcatSeparatorAnsi.assign(1, ',');
    FGroupConcatSeparatorWide.assign(1, u',');
    if (Children.size() > 1) {
      const TADLVariant* separator = Children[1]->GetDataValue();
      FGroupConcatSeparatorWide = separator->AsWideString();
      FGroupConcatSeparatorAnsi = separator->AsString();
    }
  }
  // The other aggregates work from running totals alone and need no table.
  if (!distinct && FOperator != doGROUP_CONCAT && FOperator != doSTDDEV) return;
  if (Children.empty() || !Children[0]) throw EADLException(11338, msg::SNoChildrenInNode);
  FTempTable.reset();
  if (FOperator == doSTDDEV) {
    xm = 0;
    // The table holds doubles whatever the argument's type, because Accumulate casts each value
    // before storing it.
    FTempTable = ExprTableFactory().CreateValueTable(aftDouble, 0, desc);
  } else {
    FTempTable =
        ExprTableFactory().CreateValueTable(Children[0]->GetDataType(), Children[0]->GetDataSize(), desc);
  }
}

// Returns either the child's own value or FArgument as a NULL. That NULL keeps the child's base
// type, from which SUM picks its kind of zero.
const TADLVariant& TADLExprNodeAggregated::LoadArgument() {
  if (Children.empty() || !Children[0]) {
    FArgument.Clear(bftUnknown);
    return FArgument;
  }
  TADLExprNode& child = *Children[0];
  const TADLVariant* value = child.GetDataValue();
  // A node without children has null values exactly when its value is null
  // (the base rule, which no such node changes): one evaluation serves.
  const bool hasNullValues =
      child.ChildrenCount() == 0 ? value == nullptr || value->IsNull() : child.HasNullValues();
  if (!hasNullValues) return *value;
  FArgument.Clear(AdvancedFieldTypeToBaseFieldType(child.GetDataType()));
  return FArgument;
}

// With increment 3, a row holding 5 adds 15 to SUM and 3 to COUNT; under DISTINCT it adds 5 and 1
// the first time and nothing when 5 comes again.
void TADLExprNodeAggregated::Accumulate(int32_t increment) {
  // COUNT(*) has no child to evaluate, so it is finished before LoadArgument.
  if (FOperator == doCOUNTALL) {
    AddToCount(increment);
    return;
  }
  const TADLVariant& v = LoadArgument();
  // The row stands for `increment` rows; a DISTINCT value counts once.
  const int32_t weight = distinct ? 1 : increment;
  switch (FOperator) {
    case doSUM:
      if (!v.IsNull() && !v.IsNumericDataType()) throw EADLException(30132, msg::SNotNumericArgument, {u"SUM"});
      if (!v.IsNull()) {
        // DISTINCT is tested only after the NULL test, since testing a value also stores it.
        if (!distinct || DistinctValueIsNew(v)) AccumulateSum(v, weight);
      } else if (FValue.IsNull()) {
        // A NULL met before any number turns the total into 0; a group without rows keeps the NULL
        // set by Init.
        SetZero(FValue, v.IsIntegerDataType() ? bftSignedInt64 : bftExtended);
      }
      break;
    case doAVG:
      if (!v.IsNull() && !v.IsNumericDataType()) throw EADLException(30133, msg::SNotNumericArgument, {u"AVG"});
      if (!v.IsNull() && (!distinct || DistinctValueIsNew(v))) {
        int64_t stored;
        AvgSum += (StoredInteger(v, stored) ? stored : v.AsExtended()) * weight;
        AddToCount(weight);
      }
      break;
    case doMIN:
      AccumulateMinMax(v, cmprLower);
      break;
    case doMAX:
      AccumulateMinMax(v, cmprGreater);
      break;
    case doCOUNT:
      if (!v.IsNull() && (!distinct || DistinctValueIsNew(v))) AddToCount(weight);
      break;
    case doGROUP_CONCAT:
      if (v.IsNull()) break;
      if (distinct) {
        // A repeated value leaves the flag alone, so text already built stays valid.
        if (!DistinctValueIsNew(v)) break;
      } else {
        InsertIntoTempTable(v, weight);
      }
      FGroupConcatBuilt = false;
      break;
    case doSTDDEV: {
      if (v.IsNull()) break;
      FTerm.Assign(&v, false);
      // DISTINCT compares the values as doubles, in the same form the table stores.
      FTerm.Cast(bftDouble);
      if (distinct) {
        if (!DistinctValueIsNew(FTerm)) break;
      } else {
        InsertIntoTempTable(FTerm, weight);
      }
      xm += FTerm.AsDouble() * weight;
      AddToCount(weight);
      break;
    }
    default:
      throw EADLException(30134, msg::SUnknownOperator, {std::string(DataOperatorToStr(FOperator))});
  }
}

void TADLExprNodeAggregated::AccumulateSum(const TADLVariant& v, int32_t weight) {
  // Integers add up in 64 bits, the declared type, so that a narrow operand
  // neither wraps nor leaves its own range.
  if (FValue.IsNull() && v.IsIntegerDataType()) SetZero(FValue, bftSignedInt64);
  if (weight == 1) {
    FValue.AddToTotal(v);
    return;
  }
  FTerm.Assign(&v, true);
  // Widening comes before the multiplication: a 16-bit 20000 with weight 2 makes 40000, which 16
  // signed bits cannot hold.
  if (FTerm.IsIntegerDataType()) FTerm.Cast(bftSignedInt64);
  TADLVariant times;
  times.SetAsInteger(weight);
  FTerm.Mul(times);
  FValue.AddToTotal(FTerm);
}

// Weight and DISTINCT play no part, as repeats cannot change an extreme. A NULL FValue is replaced
// by whatever comes, later NULLs are ignored and ties keep the earlier value: MIN over NULL, 7, 3,
// 9 goes NULL, 7, 3, 3.
void TADLExprNodeAggregated::AccumulateMinMax(const TADLVariant& v, TADLCompareResult replaceWhen) {
  if (FValue.IsNull() || (!v.IsNull() && v.Compare(FValue, false, FCaseInsensitive, false) == replaceWhen))
    FValue.Assign(&v, true);
}

void TADLExprNodeAggregated::AddToCount(int32_t weight) {
  int32_t sum;
  // The sum goes to a local first, so count never takes a wrapped value.
  if (__builtin_add_overflow(count, weight, &sum)) rtl::RaiseIntOverflow();
  count = sum;
}

// The test has a side effect: a new value is inserted at once, so call it once per row. The values
// 5, 5, 7 give true, false, true.
bool TADLExprNodeAggregated::DistinctValueIsNew(const TADLVariant& v) {
  ADL_ASSERT(FTempTable != nullptr);
  if (FTempTable->GotoKey(v)) return false;
  InsertIntoTempTable(v, 1);
  return true;
}

void TADLExprNodeAggregated::InsertIntoTempTable(const TADLVariant& v, int32_t times) {
  ADL_ASSERT(FTempTable != nullptr);
  // One record per represented row keeps the table in step with count: GROUP_CONCAT repeats the
  // part and STDDEV sums its distance that many times.
  for (int32_t i = 0; i < times; ++i) FTempTable->Insert(v);
}

// The pointer is to the node's own FValue, which later calls overwrite. Reading leaves the totals
// untouched, so accumulation may go on afterwards.
TADLVariant* TADLExprNodeAggregated::GetDataValue() {
  switch (FOperator) {
    case doAVG:
      FValue.Clear(bftExtended);
      // Without any non-NULL value AVG stays NULL, whereas COUNT gives 0.
      if (count != 0) FValue.SetAsExtended(AvgSum / count);
      break;
    case doCOUNT:
    case doCOUNTALL:
      FValue.Clear(bftSignedInt32);
      FValue.SetAsInteger(count);
      break;
    case doSTDDEV:
      FValue.Clear(bftDouble);
      // A single value has deviation 0; handling it here also keeps the divisor count - 1 from
      // being zero.
      if (count == 1) FValue.SetAsDouble(0.0);
      else if (count > 1) FValue.SetAsDouble(StandardDeviation());
      break;
    case doGROUP_CONCAT:
      // The flag is false only after Accumulate stored a part, so the table exists here.
      if (!FGroupConcatBuilt) BuildGroupConcat(*FTempTable);
      break;
    default:
      break;
  }
  return &FValue;
}

// The table is a parameter because Assign builds this node's text from the source's table. The
// flag is set last: if a read throws, the text still counts as unbuilt.
void TADLExprNodeAggregated::BuildGroupConcat(TADLValueTable& table) {
  FValue.Clear(bftUnknown);
  table.First();
  if (!table.Eof()) {
    table.GetValue(FTerm);
    // The first part decides the kind of the text.
    if (FTerm.IsWideStringDataType())
      FValue.SetAsWideString(JoinValues(table, FTerm, FGroupConcatSeparatorWide, &TADLVariant::AsWideString));
    else
      FValue.SetAsString(JoinValues(table, FTerm, FGroupConcatSeparatorAnsi, &TADLVariant::AsString));
  }
  FGroupConcatBuilt = true;
}

double TADLExprNodeAggregated::StandardDeviation() {
  // Two passes: the mean first, then the squared distances from it, which
  // keeps the sum free of the cancellation a sum of squares suffers.
  const double mean = xm / count;
  double squares = 0;
  for (FTempTable->First(); !FTempTable->Eof(); FTempTable->Next()) {
    FTempTable->GetValue(FTerm);
    const double distance = FTerm.AsDouble() - mean;
    squares += distance * distance;
  }
  // Sample deviation, for count above 1: 2, 4, 6 have mean 4 and squares adding up to 8, and 8 / 2
  // gives a result of 2.
  return std::sqrt(squares / (count - 1));
}

TADLAdvancedFieldType TADLExprNodeAggregated::GetDataType() {
  const TADLAdvancedFieldType operand = Children.empty() || !Children[0] ? aftUnknown : Children[0]->GetDataType();
  switch (FOperator) {
    case doSUM:
      if (operand == aftUnknown) return aftUnknown;
      if (operand == aftSingle || operand == aftDouble || operand == aftExtended || operand == aftCurrency)
        return operand;
      // Matches the 64-bit total that AccumulateSum keeps for integers.
      return aftLargeint;
    case doAVG:
    case doSTDDEV:
      return aftDouble;
    case doMIN:
    case doMAX:
      return operand;
    case doCOUNT:
    case doCOUNTALL:
      return aftInteger;
    case doGROUP_CONCAT:
      // Large text: a declared size would cut the joined parts.
      if (operand == aftUnknown) return aftUnknown;
      return operand == aftChar || operand == aftString ? aftMemo : aftWideMemo;
    default:
      return aftUnknown;
  }
}

int32_t TADLExprNodeAggregated::GetDataSize() {
  if (FOperator == doGROUP_CONCAT) return 0;
  // MIN and MAX give one of their operand's values: its size holds them,
  // and a sort over several such columns keeps its key within a page.
  if ((FOperator == doMIN || FOperator == doMAX) && !Children.empty() && Children[0] &&
      IsStringFieldType(AdvancedFieldTypeToBaseFieldType(GetDataType()))) {
    const int32_t operand = Children[0]->GetDataSize();
    // A size of 0 or less says nothing about the length, so the base class decides then.
    if (operand > 0) return operand;
  }
  return TADLExprNode::GetDataSize();
}

TADLExprNode::TNodePtr TADLExprNodeAggregated::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeAggregated>(parentExpr, doUNDEFINED);
}

void TADLExprNodeAggregated::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  // The cast is unchecked: source must be an aggregate node too.
  const auto& other = static_cast<const TADLExprNodeAggregated&>(*source);
  count = other.count;
  distinct = other.distinct;
  desc = other.desc;
  AvgSum = other.AvgSum;
  FGroupConcatSeparatorAnsi = other.FGroupConcatSeparatorAnsi;
  FGroupConcatSeparatorWide = other.FGroupConcatSeparatorWide;
  // The old table belongs to this node's former operand. Init has to create a new one before the
  // copy can take DISTINCT values or GROUP_CONCAT parts.
  FTempTable.reset();
  // The source's text as read now; the copy has no values of its own yet.
  if (!other.FGroupConcatBuilt) BuildGroupConcat(*other.FTempTable);
  FGroupConcatBuilt = true;
}

void TADLExprNodeAggregated::CheckOwnInvariants() const {
  ADL_ASSERT(count >= 0);
  ADL_ASSERT(FOperator != doCOUNTALL || Children.empty());
  // Unbuilt text can only be produced from the table, so the two must go together.
  ADL_ASSERT(FGroupConcatBuilt || FTempTable != nullptr);
}

}  // namespace adl
