#include "engine/core/text/blob_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/text/blob_text_codec.h"
#include "rtl/base/exceptions.h"

namespace {

using namespace adl;

using Decoder = ValueBlockPtr (*)(std::u16string_view, int32_t&);

std::string Decoded(Decoder decode, std::u16string_view text) {
  int32_t size = -1;
  ValueBlockPtr block = decode(text, size);
  return block ? std::string(static_cast<const char*>(block.get()), size) : std::string();
}

TEST(BlobText, HexDecodesIntoABlobBlock) {
  int32_t size = -1;
  ValueBlockPtr block = HexToBLOB(u"414243", size);
  ASSERT_EQ(size, 3);
  EXPECT_EQ(std::memcmp(block.get(), "ABC\0\0", 5), 0);  // two zero bytes behind the data
  EXPECT_EQ(Decoded(HexToBLOB, u"0aFf7"), std::string("\x0A\xFF", 2));
  EXPECT_EQ(HexToBLOB(u"", size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_THROW(HexToBLOB(u"41G2", size), rtl::EConvertError);
}

TEST(BlobText, Base64RoundTrips) {
  const std::string data("\x00\x01\xFEhello", 8);
  const std::u16string text = BinaryToMIME64(data.data(), int32_t(data.size()));
  EXPECT_EQ(text, u"AAH+aGVsbG8=");
  EXPECT_EQ(Decoded(MIME64ToBLOB, text), data);
  EXPECT_EQ(Decoded(MIME64ToBLOB, u"TWE"), "Ma");
  int32_t size = 0;
  EXPECT_EQ(BinaryToMIME64(data.data(), 0), u"");
  try {
    MIME64ToBLOB(u"TW*=", size);
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Input is not an valid MIME64 format.");
  }
}

TEST(BlobText, ARegisteredCodecTakesOver) {
  struct Upper final : TBlobTextCodec {
    std::string Encode(TBlobTextFormat, const void*, int32_t) const override { return "X"; }
    std::string Decode(TBlobTextFormat, std::string_view) const override { return "decoded"; }
  };
  RegisterBlobTextCodec(std::make_unique<Upper>());
  EXPECT_EQ(Decoded(HexToBLOB, u"41"), "decoded");
  EXPECT_EQ(BinaryToMIME64("a", 1), u"X");
  RegisterBlobTextCodec(nullptr);
  EXPECT_EQ(BinaryToMIME64("a", 1), u"YQ==");
}

}  // namespace
