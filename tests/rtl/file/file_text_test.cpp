#include "rtl/file/file_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileText, ByteOrderMarksSelectTheEncoding) {
  struct Case {
    rtl::TTextEncoding Encoding;
    std::string Bytes;
  };
  // "a\u00e4\u20ac" in each encoding; ANSI has no mark.
  const Case cases[] = {
      {rtl::teAnsi, "a\xE4\x80"},
      {rtl::teUtf8,
       "\xEF\xBB\xBF"
       "a\xC3\xA4\xE2\x82\xAC"},
      {rtl::teUtf16LE, std::string("\xFF\xFE"
                                   "a\0\xE4\0\xAC\x20",
                                   8)},
      {rtl::teUtf16BE, std::string("\xFE\xFF\0a\0\xE4\x20\xAC", 8)},
  };
  for (const Case& c : cases) {
    rtl::TDecodedText decoded = rtl::DecodeText(c.Bytes);
    EXPECT_EQ(decoded.Encoding, c.Encoding);
    EXPECT_EQ(decoded.Text, u"a\u00e4\u20ac");
    EXPECT_EQ(rtl::EncodeText(decoded.Text, c.Encoding), c.Bytes);
  }
  EXPECT_EQ(rtl::DecodeText(std::string("\xFE\xFF\0a\0", 5)).Text, u"a")
      << "a dangling byte is dropped";
  EXPECT_EQ(rtl::DecodeText(std::string("\xFF\xFE\x00\xD8", 4)).Text, u"\uFFFD")
      << "lone surrogate";
  EXPECT_EQ(rtl::EncodeText(u"\u4e2d", rtl::teAnsi), "?");
}

}  // namespace
