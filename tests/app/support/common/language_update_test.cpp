/*
 * Exercises merging a language list into the program ini, and converting an ANSI ini to UTF-16 BE.
 * The fixture writes a big-endian ini into a temporary folder; its tests load that into a
 * TMemIniFile, run the update and compare the bytes on disk, so that encoding, key order and line
 * ends all count.
 */
#include "app/support/common/language_update.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "rtl/base/exceptions.h"
#include "rtl/file/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using app::support::cf_ConvertToUTF16BE;
using app::support::cf_UpdateLanguages;

// Builds the expected bytes by hand: the mark FE FF, then each code unit high byte first, so
// U+00E7 becomes 00 E7.
std::string Utf16BE(std::u16string_view text) {
  std::string bytes = "\xFE\xFF";
  for (char16_t c : text) bytes += {char(c >> 8), char(c & 0xFF)};
  return bytes;
}

// A program ini in UTF-16 BE, as the program keeps it.
class LanguageUpdateTest : public ::testing::Test {
protected:
  LanguageUpdateTest() {
    WriteFileBytes(IniFile, Utf16BE(u"[GENERAL]\r\nRel=220\r\n[Lang]\r\nDE=Deutsch\r\nXX=Fremd\r\n"));
  }

  // Dir is declared first because both paths are initialised from it.
  TempDir Dir;
  const std::u16string IniFile = Dir.File("TalvoWQ.ini");
  const std::u16string UpdateFile = Dir.File("_newlang.ini");
  ui::test::ScriptedDialogs Dialogs;
};

TEST_F(LanguageUpdateTest, TheUpdateMergesIntoTheIniWhichKeepsItsEncoding) {
  // The update is UTF-8, unlike the ini. The literal is split after \xA7 because the hex escape
  // would otherwise swallow the "a" that follows.
  WriteFileBytes(UpdateFile, "\xEF\xBB\xBF[Lang]\r\nEN=English\r\nDE=Deutsch (neu)\r\nFR=Fran\xC3\xA7" "ais\r\n");
  rtl::TMemIniFile ini(IniFile);
  cf_UpdateLanguages(UpdateFile, ini, 230);
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(rtl::WideToUtf8(UpdateFile)));
  // Rel takes the number passed in, DE is replaced in its place, XX survives, and the new keys
  // follow in the update's order.
  EXPECT_EQ(ReadFileBytes(IniFile),
            Utf16BE(u"[GENERAL]\r\nRel=230\r\n[Lang]\r\nDE=Deutsch (neu)\r\nXX=Fremd\r\nEN=English\r\nFR=Fran\u00e7ais\r\n"));
}

TEST_F(LanguageUpdateTest, AMissingFileOrSectionIsReportedAndChangesNothing) {
  const std::string before = ReadFileBytes(IniFile);
  rtl::TMemIniFile ini(IniFile);
  cf_UpdateLanguages(UpdateFile, ini, 230);
  WriteFileBytes(UpdateFile, "[Languages]\r\nEN=English\r\n");
  cf_UpdateLanguages(UpdateFile, ini, 230);
  ASSERT_EQ(Dialogs.Boxes.size(), 2u);
  EXPECT_EQ(Dialogs.Boxes[0].Text, u"Update languages: Missing file " + UpdateFile + u" - please contact the support!");
  EXPECT_EQ(Dialogs.Boxes[1].Text, u"Update languages: Missing section \"Lang\" - please contact the support!");
  // The ini object in memory must be unchanged too, not just the file.
  EXPECT_EQ(ini.ReadInteger(u"GENERAL", u"Rel", 0), 220);
  EXPECT_EQ(ReadFileBytes(IniFile), before);
  EXPECT_TRUE(std::filesystem::exists(rtl::WideToUtf8(UpdateFile)));
}

TEST(ConvertToUTF16BE, AnAnsiFileBecomesBigEndianWithItsMark) {
  TempDir dir;
  const std::u16string file = dir.File("TalvoWQ.ini");
  WriteFileBytes(file, "[GENERAL]\r\nUser=J\xFCrgen\r\n");
  EXPECT_TRUE(cf_ConvertToUTF16BE(file));
  EXPECT_EQ(ReadFileBytes(file), Utf16BE(u"[GENERAL]\r\nUser=J\u00fcrgen\r\n"));
  EXPECT_THROW(cf_ConvertToUTF16BE(dir.File("missing.ini")), rtl::EOSError);
}

}  // namespace
