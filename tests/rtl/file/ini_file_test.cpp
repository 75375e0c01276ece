#include "rtl/file/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
  TempDir Dir;
  std::u16string Name = Dir.File("TalvoWQ.ini");
};

TEST_F(IniFileTest, RoundTripsInTheEncodingItWasReadIn) {
  const std::u16string text = u"; Sprachen\r\n[LANG]\r\nDE=Deutsch\r\nFR=Fran\u00e7ais\r\n";
  for (rtl::TTextEncoding encoding : {rtl::teAnsi, rtl::teUtf8, rtl::teUtf16LE, rtl::teUtf16BE}) {
    SCOPED_TRACE(encoding);
    WriteFileBytes(Name, rtl::EncodeText(text, encoding));
    {
      rtl::TMemIniFile ini(Name);
      EXPECT_EQ(ini.Encoding(), encoding);
      EXPECT_EQ(ini.ReadString(u"lang", u"fr", u""), u"Fran\u00e7ais");
      ini.WriteString(u"LANG", u"EN", u"English \u00fc");
      ini.WriteInteger(u"GENERAL", u"UTF", 1);
      ini.UpdateFile();
    }
    rtl::TDecodedText saved = rtl::ReadTextFile(Name);
    EXPECT_EQ(saved.Encoding, encoding);
    EXPECT_EQ(saved.Text,
              u"; Sprachen\r\n[LANG]\r\nDE=Deutsch\r\nFR=Fran\u00e7ais\r\nEN=English \u00fc\r\n\r\n"
              u"[GENERAL]\r\nUTF=1\r\n");
  }
  // UTF-16 big-endian with its mark, as the program ini is stored.
  EXPECT_EQ(ReadFileBytes(Name).substr(0, 6), std::string("\xFE\xFF\0;\0 ", 6));
}

TEST_F(IniFileTest, TheFirstDefinitionWinsAndNamesIgnoreCase) {
  WriteFileBytes(Name,
                 "[Main]\n"
                 "  Key = first  \n"
                 "key=second\n"
                 ";Key=comment\n"
                 "[main]\n"
                 "key=other section\n"
                 "Extra=1\n"
                 "[Empty]\n");
  rtl::TMemIniFile ini(Name);
  EXPECT_EQ(ini.ReadString(u"MAIN", u"KEY", u"-"), u"first");
  EXPECT_EQ(ini.ReadString(u"main", u"Extra", u"-"), u"-") << "a repeated section is not read";
  EXPECT_TRUE(ini.SectionExists(u"empty"));
  EXPECT_FALSE(ini.ValueExists(u"Empty", u"x"));
  rtl::TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list.CommaText(), u"Main,Empty");
  ini.ReadSection(u"main", list);
  EXPECT_EQ(list.CommaText(), u"Key");
  ini.ReadSectionValues(u"main", list);
  EXPECT_EQ(list.Text(), u"Key=first\r\n");
  // Writing changes the first definition and leaves the rest of the file alone.
  ini.WriteString(u"MAIN", u"KEY", u"new");
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(Name),
            "[Main]\r\n"
            "Key=new\r\n"
            "key=second\r\n"
            ";Key=comment\r\n"
            "[main]\r\n"
            "key=other section\r\n"
            "Extra=1\r\n"
            "[Empty]\r\n");
}

TEST_F(IniFileTest, IntegersAndBooleans) {
  WriteFileBytes(
      Name, "[N]\ndec=-42\nhex=0x1F\ndollar=$ff\nbig=$FFFFFFFF\nbad=12a\nover=2147483648\nyes=1\n");
  rtl::TMemIniFile ini(Name);
  struct Case {
    const char16_t* Key;
    int32_t Expected;
  };
  const Case cases[] = {{u"dec", -42}, {u"hex", 31}, {u"dollar", 255}, {u"big", -1},
                        {u"bad", 7},   {u"over", 7}, {u"missing", 7}};
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadInteger(u"N", c.Key, 7), c.Expected) << rtl::WideToUtf8(c.Key);
  EXPECT_TRUE(ini.ReadBool(u"N", u"yes", false));
  EXPECT_FALSE(ini.ReadBool(u"N", u"missing", false));
  EXPECT_TRUE(ini.ReadBool(u"N", u"bad", true));
  ini.WriteBool(u"N", u"yes", false);
  EXPECT_EQ(ini.ReadString(u"N", u"yes", u""), u"0");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  WriteFileBytes(Name, "[A]\nx=1\nX=2\ny=3\n[B]\nz=1\n[a]\nw=4\n");
  rtl::TMemIniFile ini(Name);
  ini.DeleteKey(u"a", u"x");
  EXPECT_FALSE(ini.ValueExists(u"A", u"x")) << "every definition goes";
  EXPECT_EQ(ini.ReadString(u"A", u"y", u""), u"3");
  ini.EraseSection(u"A");
  EXPECT_FALSE(ini.SectionExists(u"a")) << "a repeated section goes too";
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(Name), "[B]\r\nz=1\r\n");
}

TEST_F(IniFileTest, IniFileWritesThroughAndMemIniFileOnUpdate) {
  rtl::TIniFile grid(Dir.File("grid.ini"));
  grid.WriteInteger(u"ndbgKL", u"ColCount", 3);
  EXPECT_EQ(rtl::TMemIniFile(Dir.File("grid.ini")).ReadInteger(u"ndbgKL", u"ColCount", 0), 3);
  // Another writer's change is seen at once.
  {
    rtl::TMemIniFile other(Dir.File("grid.ini"));
    other.WriteString(u"ndbgKL", u"ColName0", u"Title");
    other.UpdateFile();
  }
  EXPECT_EQ(grid.ReadString(u"ndbgKL", u"ColName0", u""), u"Title");
  rtl::TMemIniFile memory(Name);
  memory.WriteString(u"S", u"k", u"v");
  EXPECT_FALSE(rtl::TMemIniFile(Name).SectionExists(u"S"));
  memory.UpdateFile();
  EXPECT_TRUE(rtl::TMemIniFile(Name).SectionExists(u"S"));
}

// A write never changes the old file's bytes in place: the whole new file
// takes its name in one rename (a copy linked elsewhere keeps the old
// text), keeps its permissions, and no temporary file is left beside it.
TEST_F(IniFileTest, AWritePutsAWholeNewFileInPlace) {
  WriteFileBytes(Name, "[GENERAL]\r\nUTF=0\r\n");
  std::filesystem::permissions(rtl::WideToUtf8(Name), std::filesystem::perms(0640));
  const std::string before = Dir.Path() + "/before.ini";
  std::filesystem::create_hard_link(rtl::WideToUtf8(Name), before);
  rtl::TMemIniFile memory(Name);
  memory.WriteInteger(u"GENERAL", u"UTF", 1);
  memory.UpdateFile();
  rtl::TIniFile through(Name);
  through.WriteInteger(u"GENERAL", u"Rel", 230);
  EXPECT_EQ(ReadFileBytes(Name), "[GENERAL]\r\nUTF=1\r\nRel=230\r\n");
  EXPECT_EQ(ReadFileBytes(rtl::Utf8ToWide(before)), "[GENERAL]\r\nUTF=0\r\n");
  EXPECT_EQ(std::filesystem::status(rtl::WideToUtf8(Name)).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), std::filesystem::directory_iterator()), 2);
}

TEST_F(IniFileTest, ANewFileGetsTheEncodingAskedFor) {
  rtl::TMemIniFile ini(Name, rtl::teUtf16BE);
  EXPECT_EQ(ini.ReadString(u"x", u"y", u"default"), u"default");
  ini.WriteString(u"x", u"y", u"\u20ac");
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(Name),
            std::string("\xFE\xFF\0[\0x\0]\0\r\0\n\0y\0=\x20\xAC\0\r\0\n", 22));
}

}  // namespace
