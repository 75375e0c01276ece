/*
 * Exercises two families of text formats: classes with Encode, Decode and IsValid, and numbered
 * formats found through a registry. The families differ in what they tolerate, such as separators
 * in hexadecimal text, and the tests pin those differences as well as the plain conversions. The
 * class formats are also compared with the engine's BLOB routines, which needs a started engine
 * core. The registry is shared by the tests, so the one that replaces a format puts the original
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/system/core_init.h"
#include "engine/core/text/blob_text.h"
#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/format/format.h"
#include "engine/crypto/format/string_format.h"

namespace adl {
namespace {

// The length is given because the first byte is zero and would otherwise end the string at once.
const rtl::AnsiString KZeroAB("\x00\xAB", 2);

std::string Message(const std::exception& e) { return e.what(); }

TEST(FormatHEX, EncodesUpperCaseAndDecodesWithPrefixMarkers) {
  EXPECT_EQ(TFormat_HEX().Encode(KZeroAB), "00AB");
  // A marker is either $ or an upper-case X. In "0X00AB" the X discards the 0 before it; in
  // "$00$AB" the first $ has nothing to discard and the second is merely skipped.
  for (const char* text : {"00ab", "00AB", "$00AB", "0X00AB", "$00$AB"}) {
    EXPECT_EQ(TFormat_HEX().Decode(text), KZeroAB) << text;
  }
  EXPECT_EQ(TFormat_HEX().Decode("00AB$"), "");       // the first marker discards what came before
  EXPECT_EQ(TFormat_HEX().Decode("00ABC"), KZeroAB);  // a last unpaired digit is dropped
  EXPECT_EQ(TFormat_HEX().Encode(KZeroAB.data(), 0), "");
  EXPECT_EQ(TFormat_HEX().Decode(KZeroAB.data(), -1), "");
}

TEST(FormatHEX, DecodingRefusesSeparatorsThatValidityAccepts) {
  EXPECT_TRUE(TFormat_HEX().IsValid("00 AB"));
  EXPECT_FALSE(TFormat_HEX().IsValid("00AG"));
  // The lower-case x is no marker, so "0x00AB" is refused although "0X00AB" decodes.
  for (const char* text : {"00 AB", "0x00AB", "00AG"}) {
    try {
      TFormat_HEX().Decode(text);
      FAIL() << text;
    } catch (const ECryptException& e) {
      EXPECT_EQ(Message(e), "Input is not an valid HEX format.");
    }
  }
}

TEST(FormatMIME64, StandardBase64BothWays) {
  EXPECT_EQ(TFormat_MIME64().Encode("abc"), "YWJj");
  EXPECT_EQ(TFormat_MIME64().Encode("ab"), "YWI=");
  EXPECT_EQ(TFormat_MIME64().Encode("a"), "YQ==");
  EXPECT_EQ(TFormat_MIME64().Encode("any carnal pleas"), "YW55IGNhcm5hbCBwbGVhcw==");
  EXPECT_EQ(TFormat_MIME64().Decode("YWI="), "ab");
  EXPECT_EQ(TFormat_MIME64().Decode("YQ=="), "a");
  EXPECT_EQ(TFormat_MIME64().Decode("YW\r\nJj"), "abc");
  // Decoding ends at the padding, so the text behind it is not even checked.
  EXPECT_EQ(TFormat_MIME64().Decode("YWI=ignored after the end"), "ab");
  EXPECT_EQ(TFormat_MIME64().Decode("YW55IGNhcm5hbCBwbGVhcw=="), "any carnal pleas");
  // Three digits carry 18 bits, which hold two whole bytes; the 2 bits left over are dropped.
  EXPECT_EQ(TFormat_MIME64().Decode("YWJ"), "ab");  // missing padding
  EXPECT_TRUE(TFormat_MIME64().IsValid("YW\r\nJj"));
  EXPECT_FALSE(TFormat_MIME64().IsValid("YW#Jj"));
}

// The engine's BLOB text routines and these formats run on one codec, so
// they read every text alike, the empty text included. BLOB blocks come
// from the engine's memory manager, which a started engine core has.
class FormatClassesInTheEngine : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitEngineCore(); }
  static void TearDownTestSuite() { DoneEngineCore(); }
};

TEST_F(FormatClassesInTheEngine, DecodeAsTheEnginesBLOBTextDoes) {
  const TFormat_HEX hex;
  const TFormat_MIME64 mime64;
  // Each row pairs a format class with the BLOB routine that must agree with it. The rows cover
  // empty text, markers, an unpaired digit, separators and a lone Base64 digit.
  const struct {
    const TCryptFormat& Format;
    adl::ValueBlockPtr (*ToBLOB)(std::u16string_view, int32_t&);
    const char* Text;
  } cases[] = {
      {hex, HexToBLOB, ""},       {hex, HexToBLOB, "$4142"},     {hex, HexToBLOB, "X4142"},
      {hex, HexToBLOB, "414"},    {mime64, MIME64ToBLOB, ""},    {mime64, MIME64ToBLOB, "QU JD"},
      {mime64, MIME64ToBLOB, "QUJD\n"}, {mime64, MIME64ToBLOB, "Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto size = static_cast<int32_t>(std::strlen(c.Text));
    // The form with pointer and size is used because the rows include empty texts, on which the
    // string forms throw ERangeError.
    const rtl::AnsiString decoded = c.Format.Decode(c.Text, size);
    // Starts at -1 so that a routine that forgets to set the size is caught even for an empty
    // result.
    int32_t blobSize = -1;
    const adl::ValueBlockPtr block = c.ToBLOB(rtl::AnsiToWide(c.Text), blobSize);
    EXPECT_EQ(blobSize, static_cast<int32_t>(decoded.size()));
    // An empty result is reported as a null block, so the bytes are compared only when there is a
    // block.
    EXPECT_EQ(block == nullptr, decoded.empty());
    if (block) {
      EXPECT_EQ(std::string(static_cast<const char*>(block.get()), decoded.size()), decoded);
    }
  }
  int32_t size = 0;
  EXPECT_THROW(TFormat_HEX().Decode("41 42"), ECryptException);
  EXPECT_THROW(HexToBLOB(u"41 42", size), ECryptException);
}

TEST(FormatCopy, CopiesAndTheBaseDoesNothing) {
  EXPECT_EQ(TFormat_Copy().Encode(KZeroAB), KZeroAB);
  EXPECT_EQ(TFormat_Copy().Decode(KZeroAB), KZeroAB);
  // The form with pointer and size accepts a length of 0, while the string form of the same call
  // throws on an empty string.
  EXPECT_TRUE(TFormat_Copy().IsValid(KZeroAB.data(), 0));
  EXPECT_EQ(TCryptFormat().Encode(KZeroAB), "");
  EXPECT_FALSE(TCryptFormat().IsValid(KZeroAB));
}

TEST(FormatClasses, EmptyStringFormsRaiseRangeErrors) {
  EXPECT_THROW(TFormat_HEX().Encode(""), rtl::ERangeError);
  EXPECT_THROW(TFormat_MIME64().Decode(""), rtl::ERangeError);
  EXPECT_THROW(TFormat_Copy().IsValid(""), rtl::ERangeError);
}

// Passes the size explicitly, so zero bytes inside the data are converted too instead of ending
// it.
rtl::AnsiString ToText(const rtl::AnsiString& bytes, int32_t format) {
  return BinaryToTextFormat(bytes.data(), static_cast<int32_t>(bytes.size()), format);
}

rtl::AnsiString ToBytes(const rtl::AnsiString& text, int32_t format) {
  return TextFormatToBinary(text.data(), static_cast<int32_t>(text.size()), format);
}

TEST(StringFormats, RegistryHoldsTheSixFormatsAndTheDefault) {
  const struct {
    int32_t number;
    const char* name;
  } formats[] = {{1, "copy Input to Output"}, {16, "Hexadecimal"},  {1016, "Hexadecimal lowercase"},
                 {4196, "MIME Base 64"},      {21845, "UU Coding"}, {22616, "XX Coding"}};
  for (const auto& f : formats) {
    const TStringFormat* format = FindTextFormat(f.number);
    ASSERT_NE(format, nullptr) << f.number;
    EXPECT_EQ(format->Format(), f.number);
    EXPECT_EQ(format->Name(), f.name);
  }
  // -1 stands for the default format and yields the very same object as 4196.
  EXPECT_EQ(FindTextFormat(-1), FindTextFormat(4196));
  EXPECT_EQ(FindTextFormat(17), nullptr);
}

TEST(StringFormats, RoundTripEveryFormatOverEveryLength) {
  rtl::AnsiString bytes;
  // The cast keeps the low 8 bits: i = 7 gives 270, stored as 14. As 37 is odd, the 200 bytes all
  // differ, so swapped or repeated bytes would be noticed.
  for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
  for (int32_t number : {1, 16, 1016, 4196, 21845, 22616}) {
    // The lengths cover incomplete groups of three and both sides of the 45-byte line: 45 and 90
    // fill whole lines, 46 and 91 start another with a single byte.
    for (std::size_t len : {1, 2, 3, 44, 45, 46, 47, 90, 91, 200}) {
      SCOPED_TRACE(testing::Message() << number << " / " << len);
      const rtl::AnsiString part = bytes.substr(0, len);
      EXPECT_EQ(ToBytes(ToText(part, number), number), part);
    }
  }
}

TEST(StringFormats, HexadecimalSkipsSeparatorsAndKeepsItsCase) {
  EXPECT_EQ(ToText(KZeroAB, 16), "00AB");
  EXPECT_EQ(ToText(KZeroAB, 1016), "00ab");
  // Unlike TFormat_HEX, which throws on a space, this format skips separators when decoding.
  EXPECT_EQ(ToBytes("00 AB", 16), KZeroAB);
  EXPECT_EQ(ToBytes("$00:ab", 16), KZeroAB);
  EXPECT_EQ(ToBytes("00 ab", 1016), KZeroAB);
  try {
    ToBytes("00#AB", 16);
    FAIL();
  } catch (const EStringFormat& e) {
    EXPECT_EQ(Message(e), "Input is not an valid Hexadecimal Format.");
  }
}

TEST(StringFormats, UUAndXXCutLinesOf45Bytes) {
  const rtl::AnsiString bytes(46, 'x');
  const rtl::AnsiString uu = ToText(bytes, 21845);
  // "M" (45) and 60 digits, then "!" (1) and one group of four digits.
  ASSERT_EQ(uu.size(), 1u + 60 + 1 + 4);
  // A UU line starts with the character 32 + count: 32 + 45 = 77 is "M" and 32 + 1 = 33 is "!".
  // The second count stands at index 61, after one count and 60 digits.
  EXPECT_EQ(uu[0], 'M');
  EXPECT_EQ(uu[61], '!');
  const rtl::AnsiString xx = ToText(bytes, 22616);
  ASSERT_EQ(xx.size(), uu.size());
  // XX uses the count as an index into its own alphabet, where 45 is "h" and 1 is "-".
  EXPECT_EQ(xx[0], 'h');
  EXPECT_EQ(xx[61], '-');
  // The count 3 gives "#". The 24 bits of "Cat" split into 16, 54, 5 and 52, and adding 32 to each
  // gives "0V%T".
  EXPECT_EQ(ToText("Cat", 21845), "#0V%T");
  EXPECT_EQ(ToBytes("#0V%T", 21845), "Cat");
}

TEST(StringFormats, UUDecodingChecksTheLineCounts) {
  for (const char* text :
       {"N0V%T", "#0V%", "#0V%T!"}) {  // count 46; short group; line without data
    SCOPED_TRACE(text);
    try {
      ToBytes(text, 21845);
      FAIL();
    } catch (const EStringFormat& e) {
      EXPECT_EQ(Message(e), "Input is not an valid UU Coding Format.");
    }
    // The class itself must refuse the text too, not only the conversion function that goes
    // through the registry.
    EXPECT_THROW(TStringFormat_UU().ToStr(text, static_cast<int32_t>(std::strlen(text))),
                 EStringFormat);
  }
  EXPECT_EQ(ToBytes("#0V %T", 21845), "Cat");  // separators inside a line are skipped
}

TEST(StringFormats, Base64DecodingPadsTheText) {
  EXPECT_EQ(ToBytes("YWI", 4196), "ab");
  EXPECT_EQ(ToBytes("YWI=", 4196), "ab");
  EXPECT_EQ(ToBytes("YQ", 4196), "a");
  EXPECT_THROW(ToBytes("YW#I", 4196), EStringFormat);
}

TEST(StringFormats, ConversionEdgesAndErrors) {
  // Null data and format 0 quietly give an empty text, whereas an unregistered number such as 17
  // raises an error.
  EXPECT_EQ(BinaryToTextFormat(nullptr, 4, 16), "");
  EXPECT_EQ(BinaryToTextFormat("ab", 2, 0), "");
  EXPECT_EQ(BinaryToTextFormat("ab", 0, 16), "");
  EXPECT_EQ(BinaryToTextFormat("ab\0cd", -1, 16), "6162");  // up to the first zero byte
  EXPECT_EQ(TextFormatToBinary("6162", -1, 16), "ab");
  try {
    BinaryToTextFormat("ab", 2, 17);
    FAIL();
  } catch (const EStringFormat& e) {
    EXPECT_EQ(Message(e), "String Format \"17\" not exists.");
  }
  EXPECT_THROW(TextFormatToBinary("ab", 2, 99), EStringFormat);
}

// Overrides only the encoding, so the inherited number 4196 decides which registered format it
// replaces.
class TUpperBase64 : public TStringFormat_MIME64 {
public:
  rtl::AnsiString StrTo(const char*, int32_t) const override { return "replaced"; }
};

TEST(StringFormats, RegisteringReplacesTheFormatWithTheSameNumber) {
  // Static, so the object outlives the test and a pointer kept by the registry would stay valid.
  static const TUpperBase64 replacement;
  // Must be fetched before registering, since afterwards the number leads to the replacement and
  // the original could not be put back.
  const TStringFormat* original = FindTextFormat(4196);
  RegisterTextFormats({&replacement});
  EXPECT_EQ(ToText("abc", 4196), "replaced");
  RegisterTextFormats({original});
  EXPECT_EQ(ToText("abc", 4196), "YWJj");
}

TEST(StringFormats, LineBreaks) {
  const rtl::AnsiString line(64, 'A');
  EXPECT_EQ(InsertLineBreaks(line, 64), line);
  EXPECT_EQ(InsertLineBreaks(line, 0), line);
  // Once the text is longer than the limit, every full line gets a break, the last one included. A
  // shorter rest, like the "e" below, gets none, and a text of just 64 characters stays as it is.
  EXPECT_EQ(InsertLineBreaks(line + line, 64), line + "\r\n" + line + "\r\n");
  EXPECT_EQ(InsertLineBreaks("abcde", 2), "ab\r\ncd\r\ne");
  EXPECT_EQ(RemoveLineBreaks("ab\r\ncd\ne\r"), "abcde");
}

}  // namespace
}  // namespace adl
