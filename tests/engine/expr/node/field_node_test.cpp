/*
 * Checks how a column node finds its field and reads it, either from a cursor's record buffer or
 * from an operator (TFakeAO). Binding comes first: AssignCursor or AssignAO looks the name up, and
 * GetDataValue then reads through that binding on each call. In cursor mode the node, its copies
 * and the test share the fixture's buffer, so writes to the buffer show up in later reads. The
 * remaining tests cover failed lookups, names in messages and the replacement of select list
 * pseudonyms.
 */
#include "engine/expr/node/field_node.h"

#include <gtest/gtest.h>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/expr/node/node_fixture.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

class FieldNodeTest : public NodeTest {};

TEST_F(FieldNodeTest, ReadsTheRecordBufferInPlace) {
  SetInteger(FBuffer, N, 42);
  SetString(FBuffer, S, "ab");
  auto n = Field(u"n");  // names match ignoring case
  auto s = Field(u"S");
  EXPECT_EQ(n->FieldNo(), N);
  EXPECT_EQ(n->GetDataType(), aftInteger);
  EXPECT_EQ(s->GetDataSize(), FCursor.FieldDefs()->GetDef(S)->MemoryDataSize());
  const TADLVariant* value = n->GetDataValue();
  EXPECT_EQ(value->AsInteger(), 42);
  EXPECT_TRUE(value->IsDataLinked());
  // The value points straight at the field's place in the record, the buffer start plus the
  // field's memory offset. It is therefore good only as long as that buffer is, and it changes
  // with it.
  EXPECT_EQ(static_cast<uint8_t*>(value->PData()), FBuffer + FCursor.FieldDefs()->GetDef(N)->MemoryOffset());
  EXPECT_EQ(s->GetDataValue()->AsString(), "ab");
  n->CheckInvariants();
}

// Field n is NULL when bit n mod 8 of byte n div 8 of the buffer is set.
TEST_F(FieldNodeTest, NullBitmapBitOrder) {
  SetInteger(FBuffer, N, 1);
  SetString(FBuffer, S, "x");
  auto n = Field(u"N");
  auto s = Field(u"S");
  // The assignment replaces the whole byte. For field 1, 1 div 8 = 0 and 1 mod 8 = 1, so 0x02
  // makes S NULL and also clears the bit of N; 0x01 below swaps the two.
  FBuffer[0] = 0x02;  // field 1
  EXPECT_FALSE(n->GetDataValue()->IsNull());
  const TADLVariant* value = s->GetDataValue();
  EXPECT_TRUE(value->IsNull());
  // A NULL value still reports the field's type.
  EXPECT_EQ(value->DataType(), FCursor.FieldDefs()->GetDef(S)->BaseFieldType());
  FBuffer[0] = 0x01;
  EXPECT_TRUE(n->GetDataValue()->IsNull());
  EXPECT_EQ(n->GetDataValue()->DataType(), bftSignedInt32);
  EXPECT_FALSE(s->GetDataValue()->IsNull());
}

TEST_F(FieldNodeTest, ReadsBLOBsThroughTheCursorAndRestoresItsBuffer) {
  FSession.Table(u"T").Records.push_back({});
  TFakeRecord& record = FSession.Table(u"T").Records.back();
  record.Bytes.assign(FBuffer, FBuffer + FCursor.BookmarkOffset());
  // Clears the NULL bit of M; otherwise the column would read as NULL and its memo would not be
  // fetched.
  record.Bytes[0] &= static_cast<uint8_t>(~(1u << M));
  record.Blobs[M] = "memo text";
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  uint8_t* rowBuffer = NewBuffer();
  // The node gets its own copy of the row in a second buffer, so the buffer it reads differs from
  // the cursor's current one. Only then does the last check show that reading the memo leaves the
  // cursor on FBuffer.
  std::copy(FBuffer, FBuffer + FCursor.RecordBufferSize(), rowBuffer);
  auto m = Field(u"M");
  m->AssignCursorBuffer(rowBuffer);
  EXPECT_EQ(m->GetDataValue()->AsString(), "memo text");
  EXPECT_EQ(FCursor.CurrentRecordBuffer(), FBuffer);
}

TEST_F(FieldNodeTest, CursorBindingErrors) {
  EXPECT_EQ(CodeOf([&] { Field(u"Missing"); }), 30115);
  const EADLException e = RaisedBy([&] { Field(u"Missing"); });
  EXPECT_NE(e.Message().find(u"Field 'Missing' not found"), std::u16string::npos);
  // This node has no cursor or operator yet: binding it to a null cursor and reading it unbound
  // are separate errors.
  TADLExprNodeField unbound(nullptr, nullptr, u"N", u"");
  EXPECT_EQ(CodeOf([&] { unbound.AssignCursor(nullptr); }), 30202);
  EXPECT_EQ(CodeOf([&] { unbound.GetDataValue(); }), 30196);
}

// A name only the visible fields know (an alias of a projection) binds to
// the stored field its FieldNoReference names.
TEST_F(FieldNodeTest, BindsThroughTheVisibleFields) {
  // The two lists run in parallel: entry 0 makes stored field D visible as "Price".
  TADLWideStringList names, aliases;
  names.Add(u"D");
  aliases.Add(u"Price");
  FCursor.ApplyProjection(names, aliases);
  TADLVariant price;
  price.SetAsDouble(2.5);
  // The value is written under the stored field number, while the node below is looked up by the
  // alias.
  FCursor.SetFieldValue(price, D, true, FBuffer);
  auto node = Field(u"price");
  EXPECT_EQ(node->FieldNo(), D);
  EXPECT_DOUBLE_EQ(node->GetDataValue()->AsDouble(), 2.5);
}

TEST_F(FieldNodeTest, OperatorBinding) {
  TFakeAO ao;
  // The entries give table, name, type, size and the value the column reads. X occurs in both
  // tables, so the table name B has to pick entry 1 with value 8.
  ao.Fields = {{u"A", u"X", aftInteger, 0, 7}, {u"B", u"X", aftInteger, 0, 8}, {u"B", u"Y", aftString, 12, 0}};
  TADLExprNodeField qualified(nullptr, nullptr, u"X", u"B");
  qualified.AssignAO(&ao);
  EXPECT_EQ(qualified.FieldNo(), 1);
  EXPECT_EQ(qualified.GetDataValue()->AsInteger(), 8);
  EXPECT_TRUE(qualified.CanBeAssigned(&ao));
  EXPECT_FALSE(qualified.CanBeAssigned(nullptr));
  TADLExprNodeField y(nullptr, nullptr, u"Y", u"");
  y.AssignAO(&ao);
  EXPECT_EQ(y.GetDataType(), aftString);
  EXPECT_EQ(y.GetDataSize(), 12);

  TADLExprNodeField ambiguous(nullptr, nullptr, u"X", u"");
  // Two matches are refused with the same code as none. The text before the dot is the empty table
  // name, hence '.X'.
  const EADLException several = RaisedBy([&] { ambiguous.AssignAO(&ao); });
  EXPECT_EQ(several.NativeError(), 30197);
  EXPECT_NE(several.Message().find(u"Field '.X' not found"), std::u16string::npos);
  EXPECT_FALSE(ambiguous.CanBeAssigned(&ao));
  TADLExprNodeField none(nullptr, nullptr, u"Z", u"A");
  const EADLException missing = RaisedBy([&] { none.AssignAO(&ao); });
  EXPECT_EQ(missing.NativeError(), 30197);
  EXPECT_NE(missing.Message().find(u"Field 'A.Z' not found"), std::u16string::npos);

  // A node that keeps its binding ignores later ones.
  qualified.SetDoNotReassign(true);
  // Without the flag this call would ask for a rebind to a null operator; the value 8 shows that
  // the old binding stands.
  qualified.AssignAO(nullptr);
  EXPECT_EQ(qualified.GetDataValue()->AsInteger(), 8);
  // Bound to an operator, buffers are ignored.
  qualified.AssignCursorBuffer(FBuffer);
  EXPECT_EQ(qualified.GetDataValue()->AsInteger(), 8);
  qualified.CheckInvariants();
}

TEST_F(FieldNodeTest, RefersOnlyToSourceDataset) {
  TFakeAO ao;
  ao.Fields = {{u"T", u"N", aftInteger, 0, 7}};
  // Ties the operator to the cursor as its source dataset; the second operator below has no such
  // source, and the node is not bound to it.
  ao.Source = &FCursor;
  TADLExprNodeField n(nullptr, nullptr, u"N", u"");
  EXPECT_FALSE(n.RefersOnlyToSourceDataset(&ao));  // not bound to it
  n.AssignAO(&ao);
  EXPECT_TRUE(n.RefersOnlyToSourceDataset(&ao));
  EXPECT_TRUE(n.FieldLinkedToAOExists(&ao));
  TFakeAO other;
  EXPECT_FALSE(n.RefersOnlyToSourceDataset(&other));
}

TEST_F(FieldNodeTest, CopiesReadTheSameBuffer) {
  SetInteger(FBuffer, N, 5);
  auto n = Field(u"N");
  TADLExprNode::TNodePtr copy = n->MakeCopy(nullptr);
  // The copy must hold its own binding, since the node it came from is gone before the first read.
  n.reset();
  EXPECT_EQ(copy->GetDataValue()->AsInteger(), 5);
  // Only the binding is copied, not the value: the copy follows the buffer from 5 to 6.
  SetInteger(FBuffer, N, 6);
  EXPECT_EQ(copy->GetDataValue()->AsInteger(), 6);
  EXPECT_STREQ(copy->ClassName(), "TADLExprNodeField");
  copy->CheckInvariants();
}

TEST_F(FieldNodeTest, NamesInMessagesAndDescriptions) {
  TADLExprNodeField qualified(nullptr, nullptr, u"c", u"t");
  const EADLException e = RaisedBy([&] { qualified.CheckInvalidFieldNames(); });
  EXPECT_EQ(e.NativeError(), 11764);
  EXPECT_NE(e.Message().find(u"Field 't.c' not found"), std::u16string::npos);
  // Without a table name this message leaves out the dot, unlike the one from a failed AssignAO.
  TADLExprNodeField plain(nullptr, nullptr, u"c", u"");
  EXPECT_NE(RaisedBy([&] { plain.CheckInvalidFieldNames(); }).Message().find(u"Field 'c' not found"),
            std::u16string::npos);
  EXPECT_EQ(ExprNodeDescription(&qualified), "TADLExprNodeField(t.c)");
  EXPECT_EQ(ExprNodeDescription(nullptr), "nil");
  EXPECT_EQ(ExprNodeDescription(Str("abc").get()), "TADLExprNodeConst(abc)");
}

TEST_F(FieldNodeTest, ReplacePseudonyms) {
  // The items are gone through in order, each compared with the node's current name, ignoring
  // case. P becomes N by the second item, and N becomes U.Q by the third. The fourth would match
  // Q, but the node has a table name by then, so U.Q stays.
  TADLSelectListItem items[] = {
      {u"", u"Ignored", false, true, nullptr, u"P"},  // an expression item is skipped
      {u"", u"N", false, false, nullptr, u"p"},
      {u"U", u"Q", false, false, nullptr, u"n"},      // compared with the new name
      {u"", u"R", false, false, nullptr, u"q"},       // no longer: the node has a table name
  };
  TADLExprNodeField node(nullptr, nullptr, u"P", u"");
  node.ReplacePseudonyms(items);
  EXPECT_EQ(node.FieldName(), u"Q");
  EXPECT_EQ(node.TableName(), u"U");
  // A node that starts with a table name is not replaced at all, although its name matches a
  // pseudonym.
  TADLExprNodeField qualified(nullptr, nullptr, u"P", u"X");
  qualified.ReplacePseudonyms(items);
  EXPECT_EQ(qualified.FieldName(), u"P");
  TADLSelectListItem item;
  node.FillItem(item);
  EXPECT_EQ(item.FieldName, u"Q");
  EXPECT_EQ(item.TableName, u"U");
}

}  // namespace
}  // namespace adl::test
