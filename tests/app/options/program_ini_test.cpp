// The program ini: conversion to UTF-16 big-endian, the language-list
// update and the deletion it allows, on a temporary program folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/options/program_ini.h"
#include "rtl/collections/string_list.h"
#include "rtl/file/ini_file.h"
#include "rtl/text/code_page.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace app {
namespace {

class ProgramIni : public ::testing::Test {
protected:
  std::string At(const std::string& name) const { return Dir.Path() + "/" + name; }
  // The stream is a temporary: it is flushed and closed at the end of the statement, before the
  // code under test opens the file.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(At(name), std::ios::binary) << bytes;
  }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(At(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool Exists(const std::string& name) const { return std::ifstream(At(name)).good(); }
  // Ends in a slash because file names are appended to it directly.
  std::u16string Folder() const { return rtl::Utf8ToWide(Dir.Path()) + u"/"; }

  ui::test::ScriptedDialogs Dialogs;
  TempDir Dir;
  rtl::TStringList Languages;
};

// The input has no UTF key. The first reading rewrites the file and sets UTF=1; the second must
// leave its bytes exactly as they are.
TEST_F(ProgramIni, AnUnconvertedIniBecomesUtf16BigEndianAndIsThenOnlyRead) {
  Write("TalvoWQ.ini", "[GENERAL]\r\nRel=230\r\n[LANG]\r\nDE=Deutsch\r\nEN=English\r\n");
  ASSERT_TRUE(ReadProgramIni(Folder(), Languages));
  const std::string converted = Bytes("TalvoWQ.ini");
  // The length is given because the literal holds a zero byte: FE FF is the byte order mark, 00 5B
  // the bracket in big-endian order.
  EXPECT_EQ(converted.substr(0, 4), std::string("\xFE\xFF\0[", 4));
  EXPECT_EQ(rtl::TMemIniFile(Folder() + u"TalvoWQ.ini").ReadInteger(u"GENERAL", u"UTF", 0), 1);
  EXPECT_EQ(Languages.Text(), u"DE=Deutsch\r\nEN=English\r\n");
  ASSERT_TRUE(ReadProgramIni(Folder(), Languages));
  EXPECT_EQ(Bytes("TalvoWQ.ini"), converted);
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(ProgramIni, OldFilesGoOnlyAfterTheLanguageListIsUpdated) {
  Write("TalvoWQ.ini", "[GENERAL]\r\nUTF=0\r\nRel=220\r\n[LANG]\r\nDE=Deutsch\r\n");
  Write("old.lng", "x");
  Write("manual.PDF", "x");
  Write("keep.txt", "x");
  ASSERT_TRUE(ReadProgramIni(Folder(), Languages));
  EXPECT_EQ(Dialogs.Boxes.size(), 1u);  // the missing update
  EXPECT_TRUE(Exists("old.lng"));
  EXPECT_TRUE(Exists("manual.PDF"));

  Write("_newlang.ini", "[Lang]\r\nEN=English\r\n");
  ASSERT_TRUE(ReadProgramIni(Folder(), Languages));
  EXPECT_EQ(rtl::TMemIniFile(Folder() + u"TalvoWQ.ini").ReadInteger(u"GENERAL", u"Rel", 0), 230);
  EXPECT_FALSE(Exists("old.lng"));
  EXPECT_FALSE(Exists("manual.PDF"));
  EXPECT_TRUE(Exists("keep.txt"));
  // The first reading already left DE in the list. DE and the new EN make 2, so the second reading
  // does not add DE again.
  EXPECT_EQ(Languages.Count(), 2);
}

// With no ini in the folder the reading returns false after a single box.
TEST_F(ProgramIni, AMissingIniStopsTheReadingWithTheConversionBox) {
  EXPECT_FALSE(ReadProgramIni(Folder(), Languages));
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_NE(Dialogs.Boxes[0].Text.find(u"Error on converting Inifile"), std::u16string::npos);
}

}  // namespace
}  // namespace app
