// Aggregates run over one group of rows, with the results they must give:
// shared by the expression layer's tests (value tables from the in-memory
// fake, support/fake_expr_tables.h) and the dataset layer's (value tables
// from the registered factory over temporary tables), which must agree.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/expr/node/aggregate_node.h"
#include "engine/expr/node/const_node.h"
#include "rtl/text/code_page.h"

namespace adl::test {

// One input row: NULL, an integer, a float or 8-bit text.
using TAggregateInput = std::variant<std::monostate, int32_t, double, const char*>;

inline std::string ShowValue(const TADLVariant* value) {
  if (value->IsNull()) return "NULL";
  if (value->IsStringDataType()) return rtl::WideToUtf8(value->AsWideString());
  if (value->IsIntegerDataType()) return std::to_string(value->AsInt64());
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value->AsDouble());
  return text;
}

// Aggregate nodes over one operand whose value each row sets.
class TAggregateRunner {
public:
  // The aggregate over an operand of type; a separator for GROUP_CONCAT
  // when given.
  std::unique_ptr<TADLExprNodeAggregated> Make(TADLDataOperator op, TADLBaseFieldType type, bool distinct = false,
                                               bool desc = false, const char* separator = nullptr) {
    auto operand = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
    operand->Value().Clear(type);
    FOperand = operand.get();
    if (op == doCOUNTALL) {
      FUnusedOperand = std::move(operand);
      return std::make_unique<TADLExprNodeAggregated>(nullptr, op);
    }
    if (separator == nullptr)
      return std::make_unique<TADLExprNodeAggregated>(nullptr, op, distinct, std::move(operand), desc);
    auto separatorNode = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
    separatorNode->Value().SetAsString(separator);
    return std::make_unique<TADLExprNodeAggregated>(nullptr, op, distinct, std::move(operand),
                                                    std::move(separatorNode), desc);
  }

  void SetOperand(const TAggregateInput& in) {
    TADLVariant& v = FOperand->Value();
    const TADLBaseFieldType type = v.DataType();
    if (std::holds_alternative<std::monostate>(in)) v.Clear(type);
    else if (auto* i = std::get_if<int32_t>(&in)) v.SetAsInteger(*i);
    else if (auto* d = std::get_if<double>(&in)) v.SetAsDouble(*d);
    else v.SetAsString(std::get<const char*>(in));
  }

  // One group: Init, then every row with its increment.
  void Group(TADLExprNodeAggregated& node, const std::vector<TAggregateInput>& rows, int32_t increment = 1) {
    node.Init();
    for (const TAggregateInput& row : rows) {
      SetOperand(row);
      node.Accumulate(increment);
      node.CheckInvariants();
    }
  }

  TADLExprNode* Operand() const { return FOperand; }

private:
  TADLExprNode* FOperand = nullptr;
  TADLExprNode::TNodePtr FUnusedOperand;  // COUNT(*) has none: rows set this one
};

struct TAggregateCase {
  TADLDataOperator Op;
  TADLBaseFieldType Type;
  bool Distinct;
  std::vector<TAggregateInput> Rows;
  const char* Expected;
};

inline const std::vector<TAggregateCase>& AggregateGroupCases() {
  const TAggregateInput N = std::monostate{};
  static const std::vector<TAggregateCase> cases = {
      {doSUM, bftSignedInt32, false, {1, 2, N, 4}, "7"},
      {doSUM, bftSignedInt32, false, {N, N}, "0"},
      {doSUM, bftDouble, false, {N}, "0"},
      {doSUM, bftSignedInt32, false, {}, "NULL"},
      {doSUM, bftDouble, false, {0.5, 1.25}, "1.75"},
      {doSUM, bftSignedInt32, true, {1, 1, 2, N}, "3"},
      {doSUM, bftSignedInt32, false, {2000000000, 2000000000}, "4000000000"},
      {doAVG, bftSignedInt32, false, {1, 2}, "1.5"},
      {doAVG, bftDouble, false, {1.0, 2.0}, "1.5"},
      {doAVG, bftSignedInt32, false, {1, N, 2, N}, "1.5"},
      {doAVG, bftSignedInt32, false, {}, "NULL"},
      {doAVG, bftSignedInt32, false, {N, N}, "NULL"},
      {doAVG, bftSignedInt32, true, {1, 1, 4}, "2.5"},
      {doMIN, bftSignedInt32, false, {N, 3, 2}, "2"},
      {doMIN, bftSignedInt32, false, {N, N}, "NULL"},
      {doMAX, bftSignedInt32, false, {1, N, 3, 2}, "3"},
      {doMAX, bftSignedInt32, false, {}, "NULL"},
      {doCOUNT, bftSignedInt32, false, {1, N, 2}, "2"},
      {doCOUNT, bftSignedInt32, false, {}, "0"},
      {doCOUNT, bftSignedInt32, true, {1, 1, 2, N}, "2"},
      {doCOUNTALL, bftSignedInt32, false, {1, N, N}, "3"},
      {doSTDDEV, bftSignedInt32, false, {5}, "0"},
      {doSTDDEV, bftSignedInt32, false, {2, N, 4}, "1.41421"},
      {doSTDDEV, bftDouble, true, {2.0, 2.0, 4.0}, "1.41421"},
      {doSTDDEV, bftSignedInt32, false, {N}, "NULL"},
      {doSTDDEV, bftSignedInt32, false, {}, "NULL"},
      {doGROUP_CONCAT, bftVarchar, false, {"c", "a", N, "b"}, "a,b,c"},
      {doGROUP_CONCAT, bftVarchar, false, {"b", "a", "b"}, "a,b,b"},
      {doGROUP_CONCAT, bftVarchar, true, {"a", "a", "b"}, "a,b"},
      {doGROUP_CONCAT, bftVarchar, true, {"a", "A"}, "a,A"},  // the index compares case-sensitively
      {doGROUP_CONCAT, bftSignedInt32, false, {10, 9, 100}, "9,10,100"},
      {doGROUP_CONCAT, bftVarchar, false, {N, N}, "NULL"},
      {doGROUP_CONCAT, bftVarchar, false, {}, "NULL"},
  };
  return cases;
}

// Runs every case with the value tables registered now.
inline void ExpectAggregateGroupCases() {
  TAggregateRunner runner;
  for (const TAggregateCase& c : AggregateGroupCases()) {
    auto node = runner.Make(c.Op, c.Type, c.Distinct);
    runner.Group(*node, c.Rows);
    EXPECT_EQ(ShowValue(node->GetDataValue()), c.Expected)
        << DataOperatorToStr(c.Op) << (c.Distinct ? " DISTINCT" : "") << " over " << c.Rows.size() << " rows";
  }
}

}  // namespace adl::test
