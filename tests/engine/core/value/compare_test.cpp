#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "engine/core/value/variant.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "support/root_collator.h"
#include "support/typed_values.h"

namespace {

using namespace adl;
using namespace typed_values;

TADLCompareResult Ordered(const TADLVariant& a, const TADLVariant& b, bool caseInsensitive = false,
                          bool partialKey = false) {
  return a.Compare(b, false, caseInsensitive, partialKey);
}

TEST(ValueCompare, NullsByLogicAndForOrdering) {
  Value null = Null(bftSignedInt32);
  Value one = Int(bftSignedInt32, 1);
  EXPECT_EQ(null->Compare(*one, true, false, false), cmprLeftNull);
  EXPECT_EQ(one->Compare(*null, true, false, false), cmprRightNull);
  EXPECT_EQ(null->Compare(*Null(bftVarchar), true, false, false), cmprBothNull);
  EXPECT_EQ(Ordered(*null, *one), cmprLower);
  EXPECT_EQ(Ordered(*one, *null), cmprGreater);
  EXPECT_EQ(Ordered(*null, *Null(bftVarchar)), cmprEqual);
  // A memo against a string keeps the same mapping.
  Value memo = Null(bftClob);
  EXPECT_EQ(memo->Compare(*Text("a"), true, false, false), cmprLeftNull);
  EXPECT_EQ(Text("a")->Compare(*memo, true, false, false), cmprRightNull);
  EXPECT_EQ(Ordered(*Text("a"), *memo), cmprGreater);
}

TEST(ValueCompare, NumbersInTheirCommonType) {
  struct Case {
    Value Left;
    Value Right;
    TADLCompareResult Expected;
  };
  Case cases[] = {
      {Int(bftUnsignedInt32, 4000000000), Int(bftUnsignedInt32, 1), cmprGreater},
      {Int(bftSignedInt64, -1), Int(bftSignedInt64, 1), cmprLower},
      {Int(bftSignedInt32, 2), Float(bftDouble, 2.5L), cmprLower},
      {Float(bftExtended, 2.5L), Int(bftSignedInt8, 2), cmprGreater},
      {Float(bftCurrency, 3), Int(bftSignedInt16, 3), cmprEqual},
      {Int(bftDate, 738000), DateTime(738000, 5), cmprEqual},  // compared as dates
      {DateTime(738000, 5), DateTime(738000, 4), cmprGreater},
      {Logical(false), Logical(true), cmprLower},
      {Int(bftTime, 1000), Int(bftTime, 1000), cmprEqual},
      // Against a number a text compares as text.
      {Text("10"), Int(bftSignedInt32, 9), cmprLower},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ordered(*c.Left, *c.Right), c.Expected)
        << c.Left->AsString() << " against " << c.Right->AsString();
  }

  // Any two true values are equal.
  Value a = Null(bftLogical);
  const int16_t minusOne = -1;
  const int16_t one = 1;
  a->SetData(const_cast<int16_t*>(&minusOne), 2, bftLogical, true, false);
  Value b = Null(bftLogical);
  b->SetData(const_cast<int16_t*>(&one), 2, bftLogical, true, false);
  EXPECT_EQ(Ordered(*a, *b), cmprEqual);
}

TEST(ValueCompare, TextByThePinnedCollation) {
  EXPECT_EQ(Ordered(*Text("abc"), *Text("ABD"), true), cmprLower);
  EXPECT_EQ(Ordered(*Text("abc"), *Text("ab"), false, true), cmprEqual);  // n = 2
  EXPECT_EQ(Ordered(*Text("ab"), *Text("abc"), false, true), cmprLower);  // n = 3
  EXPECT_EQ(Ordered(*Text("abc"), *Text("ab")), cmprGreater);

  // Umlauts: equal to their capitals ignoring case, and ordered by the
  // collation rather than by code (0xE4 sorts before 'b').
  EXPECT_EQ(Ordered(*Text("\xe4pfel"), *Text("\xc4PFEL"), true), cmprEqual);
  EXPECT_NE(Ordered(*Text("\xe4pfel"), *Text("\xc4PFEL")), cmprEqual);
  EXPECT_EQ(Ordered(*Wide(u"\u00fcber"), *Wide(u"\u00dcBER"), true), cmprEqual);
  EXPECT_EQ(Ordered(*Text("\xe4"), *Text("b")), cmprLower);
  EXPECT_EQ(Ordered(*Wide(u"\u00e4"), *Text("b")), cmprLower);
  EXPECT_EQ(Ordered(*Text("b"), *Wide(u"\u00e4"), true), cmprGreater);
}

// Text values order exactly as the root collator orders their UTF-16 text,
// whatever the widths and lengths (short texts are read into stack
// buffers, long ones onto the heap), at both strengths.
TEST(ValueCompare, TextOrdersAsTheCollatorOverRandomTexts) {
  const test::TRootCollator exact(UCOL_TERTIARY);
  const test::TRootCollator ignoringCase(UCOL_SECONDARY);
  constexpr TADLCompareResult orders[] = {cmprLower, cmprEqual, cmprGreater};
  const auto order = [&](const test::TRootCollator& c, std::u16string_view a,
                         std::u16string_view b) { return orders[c.Order(a, b) + 1]; };

  // Characters of the ANSI code page, its 0x80..0x9F block among them, and
  // for wide texts some beyond it.
  const std::string ansiPool = "aAbBeEzZ09 -_.,'\xe4\xc4\xe9\xc9\xdf\xf8\x80\x8a\x9a\x8c\x9c\xff";
  const std::u16string widePool = u"\u0391\u03b1\u4e2d\u00a0\U0001F600";
  std::mt19937 random(35);
  const auto randomText = [&](bool wide) {
    const std::size_t lengths[] = {1, 2, 5, 12, 30, 140};
    std::u16string text;
    const std::size_t length = lengths[random() % std::size(lengths)];
    while (text.size() < length) {
      if (wide && random() % 4 == 0) {
        text += widePool[random() % widePool.size()];
      } else {
        text += rtl::AnsiCharToWide(ansiPool[random() % ansiPool.size()]);
      }
    }
    // Texts sharing a prefix, as keys of one index do.
    if (random() % 3 == 0) text = u"Wissensdatenbank " + text;
    return text;
  };
  const auto valueOf = [](const std::u16string& text, bool wide) {
    return wide ? Wide(text) : Text(rtl::WideToAnsi(text));
  };

  for (int i = 0; i < 3000; ++i) {
    const bool leftWide = i % 3 == 1;
    const bool rightWide = i % 3 != 0;
    std::u16string left = randomText(leftWide);
    std::u16string right = random() % 5 == 0 ? left : randomText(rightWide);
    if (!rightWide) right = rtl::AnsiToWide(rtl::WideToAnsi(right));
    if (!leftWide) left = rtl::AnsiToWide(rtl::WideToAnsi(left));
    const Value l = valueOf(left, leftWide);
    const Value r = valueOf(right, rightWide);
    ASSERT_EQ(Ordered(*l, *r), order(exact, left, right)) << i;
    ASSERT_EQ(Ordered(*l, *r, true), order(ignoringCase, left, right)) << i;
  }
}

// Texts are compared where they lie in their blocks (which start at odd
// addresses): each block is read up to its first zero character and within
// its size, also an odd one, in its own width, and a partial key takes the
// right text's length from both.
TEST(ValueCompare, TextsReadInPlaceOrderAsTheCollator) {
  const test::TRootCollator exact(UCOL_TERTIARY);
  const test::TRootCollator ignoringCase(UCOL_SECONDARY);
  constexpr TADLCompareResult orders[] = {cmprLower, cmprEqual, cmprGreater};
  const auto stored = [](TADLBaseFieldType type, std::string_view bytes) {
    Value v = Null(type);
    v->SetData(const_cast<char*>(bytes.data()), static_cast<int32_t>(bytes.size()), type, true, false);
    return v;
  };
  using namespace std::string_view_literals;
  struct Case {
    Value Left;
    Value Right;
    std::u16string LeftText;  // what each block holds as text
    std::u16string RightText;
  };
  Case cases[] = {
      // A wide block of odd size: the stray byte is no unit.
      {stored(bftWideVarchar, "a\0b\0c"sv), Text("abc"), u"ab", u"abc"},
      {stored(bftWideVarchar, "a\0b\0c"sv), Text("ab"), u"ab", u"ab"},
      // Text stops at the first zero character, within the block.
      {stored(bftVarchar, "ab\0zz\0"sv), Text("ab"), u"ab", u"ab"},
      {stored(bftWideVarchar, "a\0\0\0z\0\0\0"sv), Wide(u"a"), u"a", u"a"},
      {stored(bftVarchar, "Abc"sv), Wide(u"abc"), u"Abc", u"abc"},
      // Non-ASCII inside: accents, the code page's upper half, other scripts.
      {Wide(u"M\u00fcller"), Text("Mueller"), u"M\u00fcller", u"Mueller"},
      {Text("r\xe9sum\xe9"), Wide(u"r\u00e8sum\u00e8"), u"r\u00e9sum\u00e9", u"r\u00e8sum\u00e8"},
      {Text("\x8a" "a"), Wide(u"\u0160A"), u"\u0160a", u"\u0160A"},
      {Wide(u"x\u4e2d"), Text("xa"), u"x\u4e2d", u"xa"},
      {Wide(u"kategorie\u0308"), Text("kategorie"), u"kategorie\u0308", u"kategorie"},
      {Text("\xc4PFEL"), Wide(u"\u00e4pfel"), u"\u00c4PFEL", u"\u00e4pfel"},
      {Text("Kategorien"), Text("Kategorie"), u"Kategorien", u"Kategorie"},
      {Wide(u"r\u00e9sum\u00e9 2"), Text("RESUME"), u"r\u00e9sum\u00e9 2", u"RESUME"},
  };
  for (const Case& c : cases) {
    for (const bool partialKey : {false, true}) {
      const std::size_t n = partialKey ? c.RightText.size() : std::u16string::npos;
      const std::u16string left = c.LeftText.substr(0, n);
      const std::u16string right = c.RightText.substr(0, n);
      EXPECT_EQ(Ordered(*c.Left, *c.Right, false, partialKey), orders[exact.Order(left, right) + 1])
          << rtl::WideToAnsi(c.LeftText) << " / " << rtl::WideToAnsi(c.RightText) << " " << partialKey;
      EXPECT_EQ(Ordered(*c.Left, *c.Right, true, partialKey), orders[ignoringCase.Order(left, right) + 1])
          << rtl::WideToAnsi(c.LeftText) << " / " << rtl::WideToAnsi(c.RightText) << " " << partialKey;
    }
  }
}

TEST(ValueCompare, MemoAgainstString) {
  const char narrow[] = "hello world";
  const char16_t wide[] = u"hello";
  Value memo = Blob(bftClob, narrow, 11);
  Value wideMemo = Blob(bftWideClob, wide, 10);

  EXPECT_EQ(Ordered(*memo, *Text("hello world")), cmprEqual);
  EXPECT_EQ(Ordered(*memo, *Text("help")), cmprLower);
  EXPECT_EQ(Ordered(*Text("help"), *memo), cmprGreater);  // left against right either way
  EXPECT_EQ(Ordered(*memo, *Text("HELLO"), true, true), cmprEqual);
  EXPECT_EQ(Ordered(*Text("HELLO"), *memo, true, true), cmprEqual);  // n = the string's length
  // Widths differ: both are compared as UTF-16.
  EXPECT_EQ(Ordered(*wideMemo, *Text("hello")), cmprEqual);
  EXPECT_EQ(Ordered(*memo, *Wide(u"hello world")), cmprEqual);
  // Two memos compare as text too.
  EXPECT_EQ(Ordered(*memo, *Blob(bftClob, "hello", 5)), cmprGreater);
}

TEST(ValueCompare, TypesWithoutAnOrder) {
  const uint8_t bytes[] = {1, 2};
  Value data = Blob(bftBlob, bytes, 2);
  Value raw = Null(bftBytes);
  raw->SetData(const_cast<uint8_t*>(bytes), 2, bftBytes, true, false);
  EXPECT_EQ(test::CodeOf([&] { Ordered(*Text("a"), *raw); }), 30044);
  EXPECT_EQ(test::CodeOf([&] { Ordered(*data, *Blob(bftBlob, bytes, 2)); }), 30047);
  EXPECT_EQ(test::CodeOf([&] { Ordered(*raw, *raw); }), 30047);
  EXPECT_EQ(test::CodeOf([&] { Ordered(*Int(bftDate, 1), *Logical(true)); }), 30044);
}

}  // namespace
