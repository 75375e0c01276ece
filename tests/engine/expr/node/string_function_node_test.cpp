/*
 * Evaluates string functions, casts and BLOB literals over constant operands and compares values,
 * declared types, sizes and error codes. Most results of the string functions run through one
 * table that renders them as text, while separate tests cover wide against 8-bit text and the
 * types a node declares. String function and cast nodes compute when GetDataValue is called,
 * whereas the BLOB node decodes its text while it is being constructed.
 */
#include "engine/expr/node/string_function_node.h"

#include <gtest/gtest.h>

#include "engine/expr/node/blob_function_node.h"
#include "engine/expr/node/cast_node.h"
#include "node_fixture.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TNode = TADLExprNode::TNodePtr;

// A string function over 8-bit operands (nullptr: NULL; "#n": the integer n).
TNode Arg(const char* text) {
  if (text == nullptr) return Null();
  // The digits after # are converted with their sign, so "#-1" becomes the integer -1.
  if (text[0] == '#') return Int(std::atoi(text + 1));
  return Str(text);
}

// Reading every result as text lets numbers share the table: a LENGTH of 3 shows as "3". NULL is
// checked first and gets a word of its own, which keeps it apart from an empty text.
std::string Show(TADLVariant* value) { return value->IsNull() ? "NULL" : rtl::WideToUtf8(value->AsWideString()); }

TEST(StringFunctionNode, Table) {
  // Results that come out empty are expected as NULL, for instance TRIM of blanks only or
  // SUBSTRING starting past the end. CONCAT skips a NULL part and is NULL only when both parts
  // are. CHR keeps the low byte, so 321 - 256 = 65 gives A. REPLACE does not scan its own output
  // again: in aaa the first aa becomes a, the last a stays, and the result is aa.
  struct TCase {
    TADLDataOperator Op;
    // For TRIM with two arguments the characters to strip come first and the text second; for POS
    // the sought text comes first.
    std::vector<const char*> Args;
    // The LTRIM and RTRIM rows pass attBoth and still trim one side, so the operator decides
    // there.
    TADLTrimType Trim;
    const char* Expected;
  } cases[] = {
      {doCONCAT, {"ab", nullptr}, attBoth, "ab"},         {doCONCAT, {nullptr, nullptr}, attBoth, "NULL"},
      {doUPPER, {"abc"}, attBoth, "ABC"},                 {doLOWER, {"ABC"}, attBoth, "abc"},
      {doUPPER, {nullptr}, attBoth, "NULL"},              {doTRIM, {" a "}, attBoth, "a"},
      {doTRIM, {"x", "xxaxx"}, attBoth, "a"},             {doTRIM, {"x", "xxx"}, attLeading, "NULL"},
      {doTRIM, {"x", "axx"}, attTrailing, "a"},           {doTRIM, {"x", "xxa"}, attTrailing, "xxa"},
      {doTRIM, {nullptr, "xa"}, attBoth, "NULL"},         {doTRIM, {"   "}, attBoth, "NULL"},
      {doLTRIM, {"  a "}, attBoth, "a "},                 {doRTRIM, {"  a "}, attBoth, "  a"},
      {doLENGTH, {nullptr}, attBoth, "0"},                {doLENGTH, {"abc"}, attBoth, "3"},
      {doLENGTH, {"#1234"}, attBoth, "4"},                {doPOS, {"b", "abc"}, attBoth, "2"},
      {doPOS, {"B", "abc"}, attBoth, "0"},                {doPOS, {nullptr, "abc"}, attBoth, "0"},
      {doSUBString, {"abcdef", "#2", "#3"}, attBoth, "bcd"}, {doSUBString, {"abc", "#5"}, attBoth, "NULL"},
      {doSUBString, {"abc", "#0", "#2"}, attBoth, "ab"},  {doSUBString, {"abc", "#2"}, attBoth, "bc"},
      {doSUBString, {"abc", "#2", "#-1"}, attBoth, "NULL"}, {doSUBString, {"", "#1"}, attBoth, "NULL"},
      {doASCII, {"A"}, attBoth, "65"},                    {doASCII, {""}, attBoth, "NULL"},
      {doASCII, {nullptr}, attBoth, "NULL"},              {doCHR, {"#65"}, attBoth, "A"},
      {doCHR, {"#321"}, attBoth, "A"},                    {doREPEAT, {"ab", "#3"}, attBoth, "ababab"},
      {doREPEAT, {"ab", "#0"}, attBoth, "NULL"},          {doREPLACE, {"aXbX", "X", "yy"}, attBoth, "ayybyy"},
      {doREPLACE, {"aXbX", "", "yy"}, attBoth, "aXbX"},   {doREPLACE, {"aaa", "aa", "a"}, attBoth, "aa"},
  };
  for (const TCase& c : cases) {
    // The node starts without operands and receives them through AddChild, since the cases have
    // one to three.
    TADLExprNodeStringFunction node(nullptr, c.Op, nullptr, nullptr, c.Trim, true, false);
    for (const char* arg : c.Args) node.AddChild(Arg(arg));
    EXPECT_EQ(Show(node.GetDataValue()), c.Expected) << DataOperatorToStr(c.Op) << " " << (c.Args[0] ? c.Args[0] : "NULL");
  }
}

TEST(StringFunctionNode, WideAndAnsiText) {
  TADLExprNodeStringFunction upper(nullptr, doUPPER, WideStr(u"\u00e4\u00f6\u00fc\u0444"), nullptr, attBoth, true, false);
  EXPECT_EQ(upper.GetDataValue()->AsWideString(), u"\u00c4\u00d6\u00dc\u0424");
  TADLExprNodeStringFunction ansiUpper(nullptr, doUPPER, Str("\xe4\xf6\xfc"), nullptr, attBoth, true, false);
  // 8-bit text is mapped within its code page and stays 8-bit: 0xE4 becomes 0xC4.
  EXPECT_EQ(ansiUpper.GetDataValue()->AsString(), "\xc4\xd6\xdc");
  EXPECT_FALSE(ansiUpper.GetDataValue()->IsWideStringDataType());
  TADLExprNodeStringFunction lower(nullptr, doLOWER, WideStr(u"\u00c4B"), nullptr, attBoth, true, false);
  EXPECT_EQ(lower.GetDataValue()->AsWideString(), u"\u00e4b");
  // One wide operand is enough to make the whole result wide, and the 8-bit part is widened to
  // join it.
  TADLExprNodeStringFunction concat(nullptr, doCONCAT, Str("a"), WideStr(u"\u0444"), attBoth, true, false);
  EXPECT_TRUE(concat.GetDataValue()->IsWideStringDataType());
  EXPECT_EQ(concat.GetDataValue()->AsWideString(), u"a\u0444");
  // A Cyrillic letter cannot occur in the 8-bit text, so the position is 0.
  TADLExprNodeStringFunction pos(nullptr, doPOS, WideStr(u"\u0444"), Str("ab"), attBoth, true, false);
  EXPECT_EQ(pos.GetDataValue()->AsInteger(), 0);
  // Positions count characters, not bytes, and without a length the rest of the text is taken.
  TADLExprNodeStringFunction substring(nullptr, doSUBString, WideStr(u"\u0444\u0445\u0446"), Int(2), attBoth, true,
                                       false);
  EXPECT_EQ(substring.GetDataValue()->AsWideString(), u"\u0445\u0446");
}

TEST(StringFunctionNode, ConcatenationCastsItsNonTextParts) {
  TFakeAO ao;
  ao.Fields = {{u"", u"S", aftString, 10, 0}, {u"", u"I", aftInteger, 0, 42}};
  auto column = [&](std::u16string_view name) {
    // These columns have no cursor; their type, size and value come from the object bound through
    // AssignAO.
    auto node = std::make_unique<TADLExprNodeField>(nullptr, nullptr, name, u"");
    node->AssignAO(&ao);
    return node;
  };
  TADLExprNodeStringFunction concat(nullptr, doCONCAT, column(u"S"), column(u"I"), attBoth, true, false);
  EXPECT_EQ(concat.GetDataType(), aftString);
  // The declared size is 1024 and the 10 of column S is not added on top. Two text constants, by
  // contrast, add up exactly: 3 + 2 = 5.
  EXPECT_EQ(concat.GetDataSize(), 1024);
  // The integer column has been replaced in the tree by a cast to text that stands in its place.
  EXPECT_STREQ(concat.Child(1)->ClassName(), "TADLExprNodeCast");
  EXPECT_EQ(static_cast<TADLExprNodeCast*>(concat.Child(1))->CastType(), aftString);
  concat.CheckInvariants();
  TADLExprNodeStringFunction texts(nullptr, doCONCAT, Str("abc"), Str("de"), attBoth, true, false);
  EXPECT_EQ(texts.GetDataSize(), 5);
}

TEST(StringFunctionNode, DeclaredTypesAndSizes) {
  TADLExprNodeStringFunction repeat(nullptr, doREPEAT, Str("ab"), Int(600), attBoth, true, false);
  EXPECT_EQ(repeat.GetDataType(), aftMemo);  // large text: never cut to a declared size
  // 2 * 600 = 1200 characters, more than the 1024 an unsized cast to text declares, so a cut to
  // that size would show.
  EXPECT_EQ(repeat.GetDataValue()->StrLen(), 1200);
  TADLExprNodeStringFunction wideReplace(nullptr, doREPLACE, WideStr(u"a"), Str("a"), attBoth, true, false);
  // The constructor takes two operands at most; the replacement text is added as the third.
  wideReplace.AddChild(Str("b"));
  EXPECT_EQ(wideReplace.GetDataType(), aftWideMemo);
  TADLExprNodeStringFunction chr(nullptr, doCHR, Int(65), nullptr, attBoth, true, false);
  EXPECT_EQ(chr.GetDataType(), aftWideChar);
  EXPECT_EQ(chr.GetDataSize(), 1);
  TADLExprNodeStringFunction length(nullptr, doLENGTH, Str("a"), nullptr, attBoth, true, false);
  EXPECT_EQ(length.GetDataType(), aftInteger);
  TADLExprNodeStringFunction unknown(nullptr, doADD, Str("a"), nullptr, attBoth, true, false);
  EXPECT_EQ(CodeOf([&] { unknown.GetDataValue(); }), 30131);
}

TEST(CastNode, CutsToTheSizeOperand) {
  // The size is an operand node of its own. It both cuts the value to three characters and becomes
  // the declared size.
  TADLExprNodeCast cut(nullptr, Str("abcdef"), aftString, Int(3));
  EXPECT_EQ(cut.GetDataValue()->AsString(), "abc");
  EXPECT_EQ(cut.GetDataSize(), 3);
  TADLExprNodeCast toInteger(nullptr, Str("42"), aftInteger, nullptr);
  EXPECT_EQ(toInteger.GetDataValue()->AsInteger(), 42);
  // The value carries a storage type, while GetDataType gives the declared column type, so the two
  // are checked separately.
  EXPECT_EQ(toInteger.GetDataValue()->DataType(), bftSignedInt32);
  EXPECT_EQ(toInteger.GetDataType(), aftInteger);
  EXPECT_EQ(toInteger.GetDataSize(), 0);
  TADLExprNodeCast toText(nullptr, Int(12345), aftString, nullptr);
  EXPECT_EQ(toText.GetDataValue()->AsString(), "12345");
  EXPECT_EQ(toText.GetDataSize(), 1024);
  // The copy must bring the size operand along, or it would yield the whole abcdef.
  TADLExprNode::TNodePtr copy = cut.MakeCopy(nullptr);
  EXPECT_EQ(copy->GetDataValue()->AsString(), "abc");
}

TEST(BLOBFunctionNode, DecodesWhenBuilt) {
  // Each pair of hex digits gives one byte: 41, 42 and 43 are A, B and C, hence the size of 3.
  TADLExprNodeBLOBFunction hex(nullptr, doTOBLOB, "414243", bvfHEX);
  EXPECT_EQ(hex.GetDataValue()->AsString(), "ABC");
  EXPECT_EQ(hex.GetDataValue()->DataType(), bftBlob);
  EXPECT_EQ(hex.GetDataValue()->DataSize(), 3);
  TADLExprNodeBLOBFunction mime(nullptr, doTOBLOB, "QUJD", bvfMIME64);
  EXPECT_EQ(mime.GetDataValue()->AsString(), "ABC");
  EXPECT_EQ(hex.GetDataType(), aftBlob);
  // Decoding happens in the constructor, so building the node is already enough to raise the
  // error; G is no hex digit.
  const EADLException e = RaisedBy([] { TADLExprNodeBLOBFunction bad(nullptr, doTOBLOB, "4G", bvfHEX); });
  EXPECT_EQ(e.NativeError(), 11344);
  EXPECT_NE(e.Message().find(u"Error - cannot convert BLOB value \"4G\", format = 1"), std::u16string::npos);
  TADLExprNode::TNodePtr copy = hex.MakeCopy(nullptr);
  EXPECT_EQ(copy->GetDataValue()->AsString(), "ABC");
  // The operator, unlike the text, is checked only when the value is read.
  TADLExprNodeBLOBFunction other(nullptr, doHEX, "41", bvfHEX);
  EXPECT_EQ(CodeOf([&] { other.GetDataValue(); }), 11343);
}

}  // namespace
}  // namespace adl::test
