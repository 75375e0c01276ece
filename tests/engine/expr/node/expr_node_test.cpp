/*
 * Exercises what node classes inherit from TADLExprNode: type folding, declared sizes, copying,
 * assignment checks and the extraction of nodes from a tree. Small subclasses defined here expose
 * the base behaviour, with GetDataValue handing out the inherited FValue that the tests fill
 * through Value(). A parent owns its children, so a copy has to be a separate tree, and a node
 * taken out of a tree needs a new owner.
 */
#include "engine/expr/node/expr_node.h"

#include <gtest/gtest.h>

#include "engine/core/collections/pointer_list.h"
#include "engine/expr/node/comparison_node.h"
#include "node_fixture.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TNode = TADLExprNode::TNodePtr;

// A node of the base behaviour: its value is whatever the test puts there.
class TPlainNode : public TADLExprNode {
public:
  using TADLExprNode::TADLExprNode;
  const char* ClassName() const override { return "TPlainNode"; }
  TADLVariant* GetDataValue() override { return &FValue; }
  // MakeCopy depends on this override: TUncopiedNode below leaves it out and gets error 12193.
  TNode CreateEmptyCopy(TADLExpression* parentExpr) const override {
    return std::make_unique<TPlainNode>(parentExpr, false, false);
  }
};

// A node whose result is text, as HEX gives.
class TTextNode : public TPlainNode {
public:
  using TPlainNode::TPlainNode;
  // The type is text whatever the operand is, which the HEX cases in DeclaredSizes need, since
  // their operands are mostly integer columns.
  TADLAdvancedFieldType GetDataType() override { return aftWideString; }
};

// A class that makes no copies.
class TUncopiedNode : public TADLExprNode {
public:
  using TADLExprNode::TADLExprNode;
  const char* ClassName() const override { return "TUncopiedNode"; }
  TADLVariant* GetDataValue() override { return &FValue; }
};

TEST(ExprNode, WithoutChildren) {
  TPlainNode node(nullptr, true, false);
  EXPECT_EQ(node.GetDataType(), aftUnknown);
  EXPECT_FALSE(node.IsAggregated());
  EXPECT_FALSE(node.IsCountAll());
  EXPECT_TRUE(node.CanBeAssigned(nullptr));
  EXPECT_TRUE(node.RefersOnlyToSourceDataset(nullptr));
  EXPECT_FALSE(node.GetBooleanValue());  // a null value is false
  node.Value().SetAsBoolean(true);
  EXPECT_TRUE(node.GetBooleanValue());
  // A node without a more specific description shows its class, operator and number of children;
  // the node with two children in the next test gives "(+,2)".
  EXPECT_EQ(ExprNodeDescription(&node), "TPlainNode(unknown,0)");
}

TEST(ExprNode, TypesFoldOverTheChildren) {
  auto real = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
  real->Value().SetAsDouble(1.5);
  TPlainNode node(nullptr, doADD, Int(1), std::move(real), true, false);
  // The expected type comes from the same compatibility function instead of a fixed constant, so
  // the test checks the folding and not the table of types.
  EXPECT_EQ(node.GetDataType(), GetCompatibleAdvancedFieldType(aftInteger, aftDouble));
  EXPECT_EQ(ExprNodeDescription(&node), "TPlainNode(+,2)");
}

TEST(ExprNode, AssignChecksTheClass) {
  TPlainNode plain(nullptr, true, false);
  TADLExprNodeConst constant(nullptr, true, false);
  // Assign accepts no source of another class and names both classes in the message; a null source
  // has its own code, 12191.
  const EADLException e = RaisedBy([&] { plain.Assign(&constant); });
  EXPECT_EQ(e.NativeError(), 12192);
  EXPECT_NE(e.Message().find(u"Self.ClassName = TPlainNode, Source.ClassName = TADLExprNodeConst"),
            std::u16string::npos);
  EXPECT_EQ(CodeOf([&] { plain.Assign(nullptr); }), 12191);
}

TEST(ExprNode, MakeCopyNeedsAClassThatCopies) {
  TUncopiedNode node(nullptr, true, false);
  const EADLException e = RaisedBy([&] { node.MakeCopy(nullptr); });
  EXPECT_EQ(e.NativeError(), 12193);
  // The address at the full width of a pointer.
  const std::u16string prefix = u"Error in TUncopiedNode object - cannot make a copy of the command. Self = ";
  ASSERT_EQ(e.Message().substr(0, prefix.size()), prefix);
  // The address takes two digits for each byte, 16 characters where pointers have 8 bytes. Finding
  // the suffix right after them proves that the address is neither cut nor padded further.
  EXPECT_EQ(e.Message().find(u" - Native error"), prefix.size() + 2 * sizeof(void*));
}

TEST(ExprNode, CopiesAreIndependentTrees) {
  auto source = std::make_unique<TADLExprNodeComparison>(nullptr, doGT, Int(3), Int(2), true, true, false);
  source->SetIsParameter(true);
  source->SetParamCRC(77);
  TNode copy = source->MakeCopy(nullptr);
  ASSERT_EQ(copy->ChildrenCount(), 2);
  EXPECT_NE(copy->Child(0), source->Child(0));
  EXPECT_TRUE(copy->IsParameter());
  EXPECT_EQ(copy->ParamCRC(), 77u);
  // The source now compares 1 > 2 while the copy must still compare 3 > 2, which fails if the two
  // share a child.
  source->Child(0)->Value().SetAsInteger(1);
  EXPECT_FALSE(source->GetBooleanValue());
  EXPECT_TRUE(copy->GetBooleanValue());
  // Destroying the source frees its children, so the copy must not refer to them.
  source.reset();
  EXPECT_TRUE(copy->GetBooleanValue());
  copy->CheckInvariants();
}

TEST(ExprNode, CopiesTakeNoLinkedValue) {
  TPlainNode node(nullptr, false, false);
  {
    auto data = std::make_unique<uint8_t[]>(4);
    node.Value().SetData(data.get(), 4, bftSignedInt32, false, false);  // borrowed, then gone
  }
  // The value still points at the four bytes freed above, so MakeCopy must leave a linked value
  // out instead of reading it; the copy's value stays NULL.
  TNode copy = node.MakeCopy(nullptr);
  EXPECT_TRUE(copy->Value().IsNull());
  node.Value().SetAsInteger(5);  // an own value is copied
  EXPECT_EQ(node.MakeCopy(nullptr)->Value().AsInteger(), 5);
}

TEST(ExprNode, DeclaredSizes) {
  TFakeAO ao;
  ao.Fields = {{u"", u"C", aftChar, 10, 0}, {u"", u"V", aftString, 20, 0}, {u"", u"I", aftInteger, 0, 0},
               {u"", u"B", aftShortint, 0, 0}, {u"", u"H", aftSmallint, 0, 0}, {u"", u"L", aftLargeint, 0, 0}};
  auto column = [&](std::u16string_view name) {
    auto node = std::make_unique<TADLExprNodeField>(nullptr, nullptr, name, u"");
    node->AssignAO(&ao);
    return node;
  };
  EXPECT_EQ(TPlainNode(nullptr, doMAX, column(u"C"), true, false).GetDataSize(), 10);
  // The declared length of 20 is not used for a variable-length string column; the size is 1024,
  // as for GROUP_CONCAT.
  EXPECT_EQ(TPlainNode(nullptr, doMAX, column(u"V"), true, false).GetDataSize(), 1024);
  // Concatenation adds the operand sizes, 10 + 10.
  EXPECT_EQ(TPlainNode(nullptr, doCONCAT, column(u"C"), column(u"C"), true, false).GetDataSize(), 20);
  EXPECT_EQ(TPlainNode(nullptr, doGROUP_CONCAT, column(u"C"), true, false).GetDataSize(), 1024);
  EXPECT_EQ(TPlainNode(nullptr, doUPPER, column(u"C"), true, false).GetDataSize(), 0);
  EXPECT_EQ(TPlainNode(nullptr, doMAX, column(u"I"), true, false).GetDataSize(), 0);  // not a string

  // The integer cases fit two digits for each byte plus one, plus the format number if there is
  // one: 2 * 4 + 1 = 9 for a 4-byte integer, and 9 + 2 = 11 with format 2. The 10-character column
  // gives 22, so text does not follow that sum.
  struct THexCase {
    std::u16string_view Column;
    int Format;  // -1: no format operand
    int32_t Expected;
  } hexCases[] = {{u"I", -1, 9}, {u"I", 2, 11}, {u"I", 1, 10}, {u"B", -1, 3}, {u"H", -1, 5},
                  {u"L", -1, 17}, {u"C", -1, 22}};
  for (const THexCase& c : hexCases) {
    TTextNode hex(nullptr, doHEX, column(c.Column), c.Format < 0 ? nullptr : Int(c.Format), true, false);
    // Column names here are single ASCII letters, so the first code unit narrowed to char
    // identifies the case in a failure message.
    EXPECT_EQ(hex.GetDataSize(), c.Expected) << static_cast<char>(c.Column[0]) << c.Format;
  }
}

TEST(ExprNode, ParameterAndExternalFieldNodes) {
  auto parameter = Int(1);
  parameter->SetIsParameter(true);
  // Taken before the move below empties the owning pointer; the node itself keeps its address
  // inside the tree.
  TADLExprNode* parameterNode = parameter.get();
  TPlainNode root(nullptr, doADD, std::move(parameter),
                  std::make_unique<TADLExprNodeField>(nullptr, nullptr, u"Outer", u""), true, false);
  TADLList parameters(0, 4, 64);
  // The list receives plain pointers to nodes that stay in the tree, so it must not delete them.
  root.ExtractAllParameterNodes(parameters);
  ASSERT_EQ(parameters.Count(), 1);
  EXPECT_EQ(parameters.GetItem(0), parameterNode);

  TFakeAO inner;
  inner.Fields = {{u"", u"Inner", aftInteger, 0, 0}};
  std::unique_ptr<TADLList> fields, constants;
  // Remembered now, because the extraction puts another node at this position.
  TADLExprNode* outer = root.Child(1);
  // The operator knows only "Inner", so "Outer" counts as external. The call creates both lists,
  // takes the column out of the tree and puts a constant in its place; entry 0 of one list belongs
  // to entry 0 of the other.
  EXPECT_TRUE(root.ExtractAllExternalFieldNodes(fields, constants, &inner));
  ASSERT_TRUE(fields && constants);
  ASSERT_EQ(fields->Count(), 1);
  EXPECT_EQ(fields->GetItem(0), outer);
  EXPECT_EQ(root.Child(1), constants->GetItem(0));
  EXPECT_STREQ(root.Child(1)->ClassName(), "TADLExprNodeConst");
  delete static_cast<TADLExprNode*>(fields->GetItem(0));  // the caller owns the column taken out
  root.CheckInvariants();
}

}  // namespace
}  // namespace adl::test
