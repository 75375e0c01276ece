// The knowledge base a program folder is installed with, made and read
// through the real engine: its tables, column kinds and indexes, and the
// rule that an existing knowledge base is never touched.
#include "app/install/installed_knowledge_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/dataset/table/table.h"
#include "support/program_folder.h"
#include "rtl/collections/string_list.h"
#include "rtl/db/defs/index_defs.h"
#include "rtl/file/file_system.h"
#include "support/raised_error.h"

namespace app {
namespace {

// The engine scope is made once for the suite and shared by its tests, while each test makes its
// own program folder. Tests may therefore change or break their folder without affecting one
// another.
class InstalledKnowledgeBase : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Engine = new test::EngineScope; }
  static void TearDownTestSuite() {
    delete Engine;
    Engine = nullptr;
  }
  static test::EngineScope* Engine;
};

test::EngineScope* InstalledKnowledgeBase::Engine = nullptr;

// What a column must take: its kind, and for texts the longest value.
struct TColumnKind {
  const char16_t* Name;
  adl::TADLAdvancedFieldType Type;
  // The length is a lower bound, not an exact size. Kinds without a length leave it at 0, so that
  // for them the kind is the real check.
  int MinSize = 0;
};

using adl::aftBoolean;
using adl::aftDate;
using adl::aftDateTime;
using adl::aftInteger;
using adl::aftWideMemo;
using adl::aftWideString;

// The order of the columns counts, because the test compares them by position. The first column of
// each table must be its key: the test expects it to be required and to be the whole primary
// index. The map is built on the first call and the same object is returned afterwards, so
// references into it stay valid.
const std::map<std::u16string, std::vector<TColumnKind>>& ExpectedTables() {
  static const std::map<std::u16string, std::vector<TColumnKind>> tables = {
      {u"Options",
       {{u"OP_KEY", aftWideString, 18}, {u"OP_Username", aftWideString, 50}, {u"OP_DBVersion", aftInteger},
        {u"OP_WinMax", aftBoolean}, {u"OP_WinLeft", aftInteger}, {u"OP_WinTop", aftInteger},
        {u"OP_WinHeight", aftInteger}, {u"OP_WinWidth", aftInteger}, {u"OP_bWindows", aftBoolean},
        {u"OP_bMetro", aftBoolean}, {u"OP_bAC", aftBoolean}, {u"OP_SkinDirAC", aftWideString, 260},
        {u"OP_SkinNameAC", aftWideString, 80}, {u"OP_SkinMetro", aftWideString, 80},
        {u"OP_Lang", aftWideString, 2}, {u"OP_EBK", aftWideString, 260}, {u"OP_iSkin", aftInteger},
        {u"OP_iStyle", aftInteger}, {u"OP_Start", aftInteger}, {u"OP_OpenDialogPath", aftWideString, 260}}},
      {u"Category",
       {{u"CA_KEY", aftWideString, 18}, {u"CA_Name", aftWideString, 80}, {u"CA_Parent1", aftWideString, 18},
        {u"CA_Parent2", aftWideString, 18}}},
      {u"Knowledge",
       {{u"KL_KEY", aftWideString, 18}, {u"KL_Name", aftWideString, 80}, {u"KL_Inhalt", aftWideMemo},
        {u"KL_Quelle", aftWideString, 200}, {u"KL_Erfasst", aftDateTime}, {u"KL_Geaendert", aftDateTime},
        {u"KL_Adresse", aftWideMemo}, {u"KL_EMail", aftWideString, 200}, {u"KL_Inet", aftWideString, 200},
        {u"KL_DocCount", aftInteger}, {u"CA_KEY", aftWideString, 18}, {u"SU_KEY1", aftWideString, 18},
        {u"SU_KEY2", aftWideString, 18}, {u"SU_KEY3", aftWideString, 18}}},
      {u"Suchbegriffe", {{u"SU_KEY", aftWideString, 18}, {u"SU_Name", aftWideString, 80}}},
      {u"Documents",
       {{u"DO_KEY", aftWideString, 18}, {u"KL_KEY", aftWideString, 18}, {u"DO_Name", aftWideString, 80},
        {u"DO_Path", aftWideString, 260}, {u"DO_PathOriginal", aftWideString, 260}, {u"DO_Imported", aftBoolean},
        {u"DO_Date", aftDate}, {u"DO_Desc", aftWideMemo}}},
      {u"Forms",
       {{u"FM_Name", aftWideString, 40}, {u"FM_Max", aftBoolean}, {u"FM_Left", aftInteger}, {u"FM_Top", aftInteger},
        {u"FM_Width", aftInteger}, {u"FM_Height", aftInteger}, {u"FM_RefreshAfterSave", aftBoolean}}},
      {u"Searches",
       {{u"SE_KEY", aftWideString, 18},         {u"SE_Name", aftWideString, 80},
        {u"SE_Created", aftDate},               {u"SE_LastSaved", aftDate},
        {u"SE_CAKEY1", aftWideString, 18},      {u"SE_SUKEY1", aftWideString, 18},
        {u"SE_SUKEY2", aftWideString, 18},      {u"SE_SUKEY3", aftWideString, 18},
        {u"SE_KLName", aftWideString, 100},     {u"SE_KLInhalt", aftWideString, 100},
        {u"SE_KLQuelle", aftWideString, 200},   {u"SE_KLAdresse", aftWideString, 100},
        {u"SE_KLEMail", aftWideString, 100},    {u"SE_KLInet", aftWideString, 100},
        {u"SE_DOName", aftWideString, 100},     {u"SE_DODesc", aftWideString, 100},
        {u"SE_KLErstellt1", aftDate},           {u"SE_KLErstellt2", aftDate},
        {u"SE_KLHasDocs", aftInteger},          {u"SE_KLErstellt1Value", aftInteger},
        {u"SE_KLErstellt2Value", aftInteger},   {u"SE_SUKey1Value", aftInteger},
        {u"SE_SUKey2Value", aftInteger},        {u"SE_SUKey3Value", aftInteger}}},
  };
  return tables;
}

TEST_F(InstalledKnowledgeBase, TablesColumnKindsAndIndexes) {
  test::ProgramFolder folder;
  test::OpenKnowledgeBase kb(folder.KnowledgeBase());
  rtl::TStringList names;
  kb.Database.GetTablesList(names);
  std::vector<std::u16string> tables;
  for (int i = 0; i < names.Count(); ++i) tables.push_back(names.Strings(i));
  // The names are sorted so that the comparison does not depend on the order in which the engine
  // lists its tables.
  std::sort(tables.begin(), tables.end());
  // DBUpdate and Notiz are the program's own to make at its first start.
  EXPECT_EQ(tables, (std::vector<std::u16string>{u"Category", u"Documents", u"Forms", u"Knowledge", u"Options",
                                                 u"Searches", u"Suchbegriffe"}));

  // Each table's key, and the lookups the program runs by column.
  const std::map<std::u16string, std::vector<std::u16string>> indexed = {
      {u"Category", {u"CA_Parent1", u"CA_Parent2"}}, {u"Knowledge", {u"CA_KEY", u"KL_Name"}},
      {u"Documents", {u"KL_KEY"}},                   {u"Searches", {u"SE_Name"}}};
  // Options, Forms and Suchbegriffe have no entry in the indexed map, so for them only the primary
  // index is checked.
  for (const auto& [name, columns] : ExpectedTables()) {
    SCOPED_TRACE(rtl::WideToUtf8(name));
    adl::TADLTable table(nullptr);
    // The table is given its database by name, not through the kb object, which has to stay open
    // for the whole loop.
    table.SetDatabaseName("TESTKB");
    table.SetTableName(name);
    table.Open();
    // A differing count has to stop the test here, since the loop below reads definitions by the
    // positions of the expected columns.
    ASSERT_EQ(table.AdvFieldDefs().Count(), int(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
      const adl::TADLAdvFieldDef& def = *table.AdvFieldDefs().GetDef(int(i));
      EXPECT_EQ(def.Name, columns[i].Name);
      EXPECT_EQ(def.DataType, columns[i].Type) << rtl::WideToUtf8(def.Name);
      // A wider column passes and a narrower one fails: OP_Lang needs room for at least 2
      // characters, DO_Path for 260.
      EXPECT_GE(def.Size, columns[i].MinSize) << rtl::WideToUtf8(def.Name);
    }
    EXPECT_TRUE(table.AdvFieldDefs().GetDef(0)->Required);
    // The index definitions are refreshed from the open table before any of them is looked up.
    table.IndexDefs().Update();
    const rtl::TIndexDef* primary = table.IndexDefs().Find(u"IDX_PRIMARY");
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(primary->Options().Contains(rtl::ixPrimary));
    // The whole field list is compared with one name, so a primary index over several columns
    // would fail. For Category the list must be exactly CA_KEY.
    EXPECT_EQ(primary->Fields(), columns[0].Name);
    if (auto it = indexed.find(name); it != indexed.end()) {
      for (const std::u16string& column : it->second) {
        bool found = false;
        // An index counts only when the column is its whole field list; one that merely includes
        // the column is no match. For Knowledge, CA_KEY and KL_Name must thus each have an index
        // of their own.
        for (int i = 0; i < table.IndexDefs().Count(); ++i) found |= table.IndexDefs().Items(i)->Fields() == column;
        EXPECT_TRUE(found) << rtl::WideToUtf8(column);
      }
    }
    table.Close();
  }
}

// A second install leaves a changed knowledge base alone; a failing one
// leaves no file behind, so the next run can make the knowledge base.
TEST_F(InstalledKnowledgeBase, MadeOnlyWhenMissing) {
  // This folder already comes with a knowledge base. The extra table marks it as changed, and the
  // inner block closes it before the install step runs on the same file.
  test::ProgramFolder folder;
  {
    test::OpenKnowledgeBase kb(folder.KnowledgeBase());
    kb.Exec({u"CREATE TABLE Marker (M Integer)"});
  }
  EXPECT_FALSE(CreateInstalledKnowledgeBase(folder.Path()));
  {
    test::OpenKnowledgeBase kb(folder.KnowledgeBase());
    // The return value alone would not show a file that was replaced. The Marker table is not part
    // of the installed tables, so finding it proves that the old file is still in place.
    EXPECT_TRUE(kb.Database.TableExists(u"Marker"));
  }

  // With false the folder is laid out without a knowledge base, which leaves the creation to this
  // test.
  test::ProgramFolder broken(false);
  const std::u16string script = broken.Path() + u"/Data/TalvoWQ.sql";
  const std::string good = ReadFileBytes(script);
  // The script itself has made Options by the time the appended statement runs, so the error comes
  // at the very end, when the other tables already exist. That is the case in which the most would
  // be left behind.
  WriteFileBytes(script, good + "\nCREATE TABLE Options (X Integer);\n");
  EXPECT_EQ(adl::test::CodeOf([&] { CreateInstalledKnowledgeBase(broken.Path()); }), 30247);
  EXPECT_FALSE(rtl::FileExists(broken.KnowledgeBase()));
  // The name with .new appended is checked as well as the final one. A file left under the final
  // name would make the next run return false, as above, and keep a half-made knowledge base for
  // good.
  EXPECT_FALSE(rtl::FileExists(broken.KnowledgeBase() + u".new"));
  WriteFileBytes(script, good);
  // The same folder is used again with the good script, which shows that the failed run does not
  // block a later one.
  EXPECT_TRUE(CreateInstalledKnowledgeBase(broken.Path()));
  EXPECT_TRUE(rtl::FileExists(broken.KnowledgeBase()));
}

// Laying a folder out again adds what is missing and keeps what is there,
// but for the language files, which follow the release.
TEST_F(InstalledKnowledgeBase, LayingOutKeepsTheUsersFiles) {
  test::ProgramFolder folder(false);
  for (const char* sub : {"Lang", "Data", "Doc", "Templates", "Documents", "Print", "Update"})
    EXPECT_TRUE(std::filesystem::is_directory(rtl::WideToUtf8(folder.Path()) + "/" + sub)) << sub;
  const std::u16string layout = folder.Path() + u"/Data/Talvo_WQGrid.ini";
  ASSERT_TRUE(rtl::FileExists(layout));
  // Three files are brought into different states before the second layout: the grid layout is
  // changed, the script is missing and the language file is outdated.
  WriteFileBytes(layout, "[ndbgKL]\r\nColCount=0\r\n");
  std::filesystem::remove(rtl::WideToUtf8(folder.Path() + u"/Data/TalvoWQ.sql"));
  const std::u16string lang = folder.Path() + u"/Lang/TalvoWQ_EN.lng";
  // The shipped bytes are read before the file is overwritten, because they are what the second
  // layout has to restore.
  const std::string shipped = ReadFileBytes(lang);
  WriteFileBytes(lang, "[MESSAGES]\r\nMsgAppWQ=old release\r\n");
  LayOutProgramFolder(rtl::Utf8ToWide(ADL_DATA_DIR), folder.Path());
  EXPECT_EQ(ReadFileBytes(layout), "[ndbgKL]\r\nColCount=0\r\n");
  EXPECT_EQ(ReadFileBytes(lang), shipped);
  EXPECT_TRUE(rtl::FileExists(folder.Path() + u"/Data/TalvoWQ.sql"));
}

}  // namespace
}  // namespace app
