/*
 * Builds ISNULL, NULLIF, COALESCE and CASE nodes directly from operand nodes and checks the value,
 * type and declared size they report. Each function node takes its operands over as owning
 * pointers, and GetDataValue on the outer node pulls the values up from them. Operands are
 * constants, columns bound to the fixture's cursor buffer, or columns bound to a TFakeAO. CASE
 * gets one flat list of children, so its form flag and WHEN count decide how that list is read.
 */
#include "engine/expr/node/conditional_nodes.h"

#include <gtest/gtest.h>

#include "engine/expr/node/comparison_node.h"
#include "node_fixture.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TNode = TADLExprNode::TNodePtr;

// Moves the nodes into the vector one by one, because a braced initializer list would have to copy
// them and owning pointers cannot be copied. The comma fold keeps the argument order, on which the
// child layout of CASE depends.
template <typename... Nodes>
std::vector<TNode> List(Nodes... nodes) {
  std::vector<TNode> list;
  (list.push_back(std::move(nodes)), ...);
  return list;
}

class ConditionalNodes : public NodeTest {};

TEST_F(ConditionalNodes, IsNull) {
  TADLExprNodeIsNullFunction test(nullptr, doISNULLFUNCTION, Null(), nullptr);
  EXPECT_TRUE(test.GetDataValue()->AsBoolean());
  EXPECT_EQ(test.GetDataType(), aftBoolean);
  TADLExprNodeIsNullFunction notNull(nullptr, doISNULLFUNCTION, Int(3), nullptr);
  // The answer has to be a real FALSE, so the result is checked for not being NULL as well as for
  // its truth value.
  EXPECT_FALSE(notNull.GetDataValue()->IsNull());
  EXPECT_FALSE(notNull.GetDataValue()->AsBoolean());

  // With a second operand the node returns a replacement instead of a Boolean. N is still NULL in
  // the buffer at first, which gives 7; once 2 is written there, the same node gives 2, so the
  // result must be worked out again on each call.
  TADLExprNodeIsNullFunction replaced(nullptr, doISNULLFUNCTION, Field(u"N"), Int(7));
  EXPECT_EQ(replaced.GetDataValue()->AsInteger(), 7);
  EXPECT_EQ(replaced.GetDataValue()->DataType(), bftSignedInt32);
  SetInteger(FBuffer, N, 2);
  EXPECT_EQ(replaced.GetDataValue()->AsInteger(), 2);

  // A memo column against an integer: unrelated types, once the first is NULL.
  TADLExprNodeIsNullFunction mismatch(nullptr, doISNULLFUNCTION, Field(u"M"), Int(1));
  const EADLException e = RaisedBy([&] { mismatch.GetDataValue(); });
  EXPECT_EQ(e.NativeError(), 11600);
  EXPECT_NE(e.Message().find(u"Types mismatches in SQL function ISNULL"), std::u16string::npos);
  // Either column may supply the result, so the declared size must be the larger of the two.
  TADLExprNodeIsNullFunction sizes(nullptr, doISNULLFUNCTION, Field(u"S"), Field(u"W"));
  EXPECT_EQ(sizes.GetDataSize(), std::max(FCursor.FieldDefs()->GetDef(S)->MemoryDataSize(),
                                          FCursor.FieldDefs()->GetDef(W)->MemoryDataSize()));
}

TEST_F(ConditionalNodes, NullIf) {
  TADLExprNodeNullIfFunction same(nullptr, doNULLIFFUNCTION, Int(5), Int(5));
  EXPECT_TRUE(same.GetDataValue()->IsNull());
  TADLExprNodeNullIfFunction firstNull(nullptr, doNULLIFFUNCTION, Null(), Int(5));
  EXPECT_TRUE(firstNull.GetDataValue()->IsNull());
  // A NULL second operand does not count as equal, so the first value comes through unchanged.
  TADLExprNodeNullIfFunction secondNull(nullptr, doNULLIFFUNCTION, Int(5), Null());
  EXPECT_EQ(secondNull.GetDataValue()->AsInteger(), 5);
  EXPECT_EQ(secondNull.GetDataType(), aftInteger);
}

TEST_F(ConditionalNodes, CoalesceTypeSizeAndValue) {
  TADLFieldDefs& fields = FSession.Table(u"T").Fields;
  static_cast<void>(fields);
  TFakeAO ao;
  ao.Fields = {{u"", u"A", aftString, 3, 0}, {u"", u"B", aftString, 5, 0}};
  auto column = [&](std::u16string_view name) {
    auto node = std::make_unique<TADLExprNodeField>(nullptr, nullptr, name, u"");
    node->AssignAO(&ao);
    return node;
  };
  TADLExprNodeCoalesceFunction strings(nullptr, List(column(u"A"), column(u"B")));
  EXPECT_EQ(strings.GetDataType(), aftString);
  // The widest operand decides: columns of 3 and 5 characters declare 5.
  EXPECT_EQ(strings.GetDataSize(), 5);

  TADLExprNodeCoalesceFunction allNull(nullptr, List(Null(), Null()));
  EXPECT_TRUE(allNull.GetDataValue()->IsNull());
  EXPECT_TRUE(allNull.HasNullValues());
  TADLExprNodeCoalesceFunction second(nullptr, List(Null(), Str("abc"), Str("x")));
  // The first operand that is not NULL wins, so "abc" is taken and "x" is ignored.
  EXPECT_EQ(second.GetDataValue()->AsString(), "abc");
  EXPECT_EQ(second.GetDataSize(), 3);
  TADLExprNodeCoalesceFunction mixed(nullptr, List(Null(), Int(4)));
  EXPECT_EQ(mixed.GetDataValue()->AsInteger(), 4);
  TNode copy = second.MakeCopy(nullptr);
  EXPECT_EQ(copy->GetDataValue()->AsString(), "abc");
}

TEST_F(ConditionalNodes, CaseForms) {
  // CASE x WHEN NULL THEN 1 END with x NULL: the simple form's compare
  // matches NULL with NULL.
  TADLExprNodeCase simpleNull(nullptr, true, 1, List(Null(), Null(), Int(1)));
  EXPECT_EQ(simpleNull.GetDataValue()->AsInteger(), 1);
  simpleNull.CheckInvariants();
  // The children are the operand, two WHEN/THEN pairs and the ELSE value, 1 + 2 * 2 + 1 = 6 nodes.
  // Operand 2 fails against 1, matches 2 and gives "two", so "other" is not used.
  TADLExprNodeCase simple(nullptr, true, 2, List(Int(2), Int(1), Str("one"), Int(2), Str("two"), Str("other")));
  EXPECT_EQ(simple.GetDataValue()->AsString(), "two");
  EXPECT_EQ(simple.GetDataType(), aftString);  // the WHEN values take no part
  simple.CheckInvariants();
  // No WHEN matches and there is no ELSE child, so the result is NULL.
  TADLExprNodeCase noMatch(nullptr, true, 1, List(Int(3), Int(1), Str("one")));
  EXPECT_TRUE(noMatch.GetDataValue()->IsNull());

  // This condition is the comparison NULL = 1, which does not count as true, so the searched form
  // falls through to its ELSE value 2.
  auto isNull = std::make_unique<TADLExprNodeComparison>(nullptr, doEQ, Null(), Int(1), true, true, false);
  TADLExprNodeCase searched(nullptr, false, 1, List(std::move(isNull), Int(1), Int(2)));
  EXPECT_EQ(searched.GetDataValue()->AsInteger(), 2);
  EXPECT_EQ(searched.GetDataType(), aftInteger);
  TNode copy = searched.MakeCopy(nullptr);
  auto& caseCopy = static_cast<TADLExprNodeCase&>(*copy);
  // The copy must carry the form flag and the WHEN count: three children would fit a simple CASE
  // without ELSE just as well as this searched one with ELSE.
  EXPECT_FALSE(caseCopy.SimpleForm());
  EXPECT_EQ(caseCopy.NumWhen(), 1);
  EXPECT_EQ(copy->GetDataValue()->AsInteger(), 2);
  copy->CheckInvariants();
}

}  // namespace
}  // namespace adl::test
