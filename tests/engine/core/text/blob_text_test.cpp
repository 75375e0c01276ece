// The BLOB text routines and the hexadecimal and Base64 codec they run on
// (the one the cipher library's formats use as well).
#include "engine/core/text/blob_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/text/binary_text.h"

namespace {

using namespace adl;

using Decoder = ValueBlockPtr (*)(std::u16string_view, int32_t&);

// The decoded bytes; nullopt when the routine gives no block. Checks the
// block's size and the two zero bytes behind its data.
std::optional<std::string> Decoded(Decoder decode, std::u16string_view text) {
  int32_t size = -1;
  ValueBlockPtr block = decode(text, size);
  if (!block) {
    EXPECT_EQ(size, 0);
    return std::nullopt;
  }
  const auto* bytes = static_cast<const char*>(block.get());
  EXPECT_GT(size, 0);
  EXPECT_EQ(std::memcmp(bytes + size, "\0\0", 2), 0);
  return std::string(bytes, static_cast<std::size_t>(size));
}

constexpr const char* KRaises = "<raises>";

// Hostile and edge-case texts with what they decode to: no block (nullptr),
// the bytes, or the codec's error.
struct TCase {
  const char16_t* Text;
  const char* Expected;
};

TEST(BlobText, HexadecimalRules) {
  const TCase cases[] = {
      {u"", nullptr},
      {u"414243", "ABC"},
      {u"aBcD", "\xAB\xCD"},
      {u"$4142", "AB"},      // prefix marker
      {u"X4142", "AB"},
      {u"4142$43", "C"},     // the first marker discards what came before it
      {u"$41$42", "AB"},     // later ones are ignored
      {u"414", "A"},         // a last unpaired digit is dropped
      {u"4", nullptr},
      {u"$", nullptr},
      {u"41 42", KRaises},   // separators are for validity checks only
      {u"4142\n", KRaises},
      {u"0x4142", KRaises},  // only an upper-case X marks a prefix
      {u"41G2", KRaises},
      {u"41\u00E9", KRaises},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
    if (c.Expected == KRaises) {
      int32_t size = 0;
      try {
        HexToBLOB(c.Text, size);
        ADD_FAILURE() << "decoded";
      } catch (const ECryptException& e) {
        EXPECT_EQ(e.Message(), u"Input is not an valid HEX format.");
      }
    } else if (c.Expected == nullptr) {
      EXPECT_EQ(Decoded(HexToBLOB, c.Text), std::nullopt);
    } else {
      EXPECT_EQ(Decoded(HexToBLOB, c.Text), c.Expected);
    }
  }
}

TEST(BlobText, Base64Rules) {
  const TCase cases[] = {
      {u"", nullptr},
      {u"QUJD", "ABC"},
      {u"QU JD", "ABC"},    // characters outside the alphabet are skipped
      {u"QUJD\n", "ABC"},
      {u"QU#J*D", "ABC"},
      {u"Q", nullptr},      // one digit makes no byte
      {u"QQ", "A"},         // missing digits count as zero bits
      {u"QUI", "AB"},
      {u"QUI=", "AB"},
      {u"QQ==QUJD", "A"},   // "=" ends the text after its group
      {u"QU=JD", "A"},
      {u"=QUJD", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
    if (c.Expected == nullptr) {
      EXPECT_EQ(Decoded(MIME64ToBLOB, c.Text), std::nullopt);
    } else {
      EXPECT_EQ(Decoded(MIME64ToBLOB, c.Text), c.Expected);
    }
  }
}

TEST(BlobText, LongTextsRoundTrip) {
  std::string bytes(3 * 100000 + 1, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 7);
  const auto size = static_cast<int32_t>(bytes.size());
  const std::u16string base64 = BinaryToMIME64(bytes.data(), size);
  EXPECT_EQ(base64.size(), (bytes.size() + 2) / 3 * 4);
  EXPECT_EQ(Decoded(MIME64ToBLOB, base64), bytes);
  const rtl::AnsiString hex = textcoding::HexEncode(bytes.data(), size);
  EXPECT_EQ(Decoded(HexToBLOB, rtl::AnsiToWide(hex)), bytes);
}

TEST(BlobText, EncodingForms) {
  const std::string data("\x00\x01\xFEhello", 8);
  EXPECT_EQ(BinaryToMIME64(data.data(), 8), u"AAH+aGVsbG8=");
  EXPECT_EQ(BinaryToMIME64("a", 1), u"YQ==");
  EXPECT_EQ(BinaryToMIME64(data.data(), 0), u"");
  EXPECT_EQ(textcoding::HexEncode(data.data(), 3), "0001FE");
  EXPECT_EQ(textcoding::HexEncode(data.data(), -1), "");
}

}  // namespace
