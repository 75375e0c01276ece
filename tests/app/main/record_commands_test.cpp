// The main window's Delete on entries and keywords and the file drop on the
// entry list, offscreen over the list fixture's knowledge base and a real
// program folder: rows, imported copies and what must stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/data/data_module.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/table/table.h"
#include "list_window_fixture.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/text/code_page.h"
#include "support/temp_dir.h"
#include "ui/dragdrop/drop_file_target.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Scripted boxes that also run a step of the test whenever a box is shown.
class BoxHook : public ui::test::ScriptedDialogs {
public:
  std::function<void(const ui::TMessageBoxRequest&)> OnBox;
  ui::TModalResult MessageBox(const ui::TMessageBoxRequest& request) override {
    if (OnBox) OnBox(request);
    return ScriptedDialogs::MessageBox(request);
  }
};

// Another connection holding one table of the knowledge base exclusively.
class TableHolder {
public:
  explicit TableHolder(const std::u16string& knowledgeBase, const char16_t* table) {
    FDatabase.SetDatabaseName("HOLDREC");
    FDatabase.SetDatabaseFileName(knowledgeBase);
    FDatabase.Open();
    FTable.SetDatabaseName("HOLDREC");
    FTable.SetTableName(table);
    FTable.SetExclusive(true);
  }
  void Hold() { FTable.Open(); }
  void Release() { FTable.Close(); }

private:
  adl::TADLDatabase FDatabase{nullptr};
  adl::TADLTable FTable{nullptr};
};

class RecordCommandsTest : public test::ListWindowTest {
protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    // The fixture's service goes first: each restores what it replaced.
    Dialogs.reset();
    Hook = new BoxHook;
    Dialogs.reset(Hook);
    Data->adldbWQT->LockParams().SetRetryCount(2);
    Program = rtl::WideToUtf8(Window->Options().sPath);
  }
  std::u16string ProgramFile(const std::string& name) { return rtl::Utf8ToWide(Program + name); }
  std::u16string SourceFile(const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(Sources.Path() + "/" + name).parent_path());
    WriteFileBytes(Sources.File(name), bytes);
    return Sources.File(name);
  }
  // Puts the entry list's cursor on `key`.
  void SelectEntry(const std::u16string& key) {
    rtl::TDataSet& list = *Window->ndbgKL->DataSet();
    for (list.First(); !list.Eof(); list.Next())
      if (list.FieldByName(u"KL_KEY")->AsString() == key) return;
    FAIL() << "entry not listed: " << rtl::WideToUtf8(key);
  }
  std::vector<std::u16string> DocumentsOf(const std::u16string& entry, std::u16string_view field) {
    return Column({u"SELECT * FROM Documents WHERE KL_KEY = " + QuotedStr(entry) + u" ORDER BY DO_KEY"}, field);
  }
  // Drags `files` over the entry grid (with or without Ctrl) and drops them;
  // the drag effect answered.
  ui::TDropEffect Drop(const std::vector<std::u16string>& files, bool ctrl) {
    ui::TDropEffect effect = ui::deCopy;
    Window->DropFileTargetMainDragOver(nullptr, ctrl ? Qt::ControlModifier : Qt::NoModifier, effect);
    if (effect != ui::deNone) Window->DropFileTargetMainDrop(nullptr, files, effect);
    EXPECT_FALSE(Window->bImport);
    return effect;
  }
  // The key of the one entry a drop made.
  std::u16string DroppedEntry(const std::vector<std::u16string>& before) {
    std::vector<std::u16string> made;
    for (const std::u16string& key : Column({u"SELECT * FROM Knowledge"}, u"KL_KEY"))
      if (std::find(before.begin(), before.end(), key) == before.end()) made.push_back(key);
    EXPECT_EQ(made.size(), 1u);
    return made.empty() ? u"" : made[0];
  }
  std::vector<std::u16string> Entries() { return Column({u"SELECT * FROM Knowledge"}, u"KL_KEY"); }

  BoxHook* Hook = nullptr;
  std::string Program;
  TempDir Sources;
};

// ---- Deleting ---------------------------------------------------------------------

class DeleteEntryTest : public RecordCommandsTest {
protected:
  void SetUp() override {
    RecordCommandsTest::SetUp();
    fs::create_directories(Program + "Documents");
    for (const char* name : {"Documents/own.txt", "Documents/other.txt", "Documents/linked.txt", "outside.txt"})
      WriteFileBytes(ProgramFile(name), name);
    // KL_3 (no category, listed first) has an imported copy, a linked file,
    // and imported rows whose paths name what is not its copy.
    test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
    const struct {
      const char16_t* Key;
      const char16_t* Entry;
      std::u16string Path;
      bool Imported;
    } rows[] = {
        {u"DO_31", u"KL_3", ProgramFile("Documents/own.txt"), true},
        {u"DO_32", u"KL_3", ProgramFile("Documents/linked.txt"), false},
        {u"DO_33", u"KL_3", ProgramFile("outside.txt"), true},
        {u"DO_34", u"KL_3", ProgramFile("Documents/*"), true},
        {u"DO_35", u"KL_3", ProgramFile("Documents/../outside.txt"), true},
        {u"DO_36", u"KL_3", u"   ", true},
        {u"DO_41", u"KL_4", ProgramFile("Documents/other.txt"), true},
    };
    for (const auto& r : rows)
      kb.Exec({u"INSERT INTO Documents (DO_KEY, KL_KEY, DO_Name, DO_Path, DO_Imported, DO_Desc) VALUES (" +
               QuotedStr(r.Key) + u", " + QuotedStr(r.Entry) + u", 'd', " + QuotedStr(r.Path) + u", " +
               SqlBool(r.Imported) + u", '')"});
    Window->nxgCat->SetSelectedRow(TMainWindowTree::kCatRowNotCategorized);
    SelectEntry(u"KL_3");
  }
  std::vector<std::string> FilesLeft() {
    std::vector<std::string> names;
    for (const char* name : {"Documents/own.txt", "Documents/other.txt", "Documents/linked.txt", "outside.txt"})
      if (fs::exists(Program + name)) names.push_back(name);
    return names;
  }
};

// The entry's rows go, and after the commit only its own imported copy.
TEST_F(DeleteEntryTest, RowsAndOnlyTheImportedCopyGo) {
  Window->actDeleteExecute(nullptr);
  ASSERT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgWQDeleteRecord1") + u"\r\n" + Lang(u"MsgWQDeleteRecord2")});
  EXPECT_TRUE(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = 'KL_3'"}, u"KL_KEY").empty());
  EXPECT_TRUE(DocumentsOf(u"KL_3", u"DO_KEY").empty());
  EXPECT_EQ(DocumentsOf(u"KL_4", u"DO_KEY"), std::vector<std::u16string>{u"DO_41"});
  EXPECT_EQ(FilesLeft(), (std::vector<std::string>{"Documents/other.txt", "Documents/linked.txt", "outside.txt"}));
  EXPECT_FALSE(Data->adldbWQT->InTransaction());
  for (const std::u16string& key : ListedKeys()) EXPECT_NE(key, u"KL_3");
}

// Answering No deletes nothing.
TEST_F(DeleteEntryTest, NoKeepsEverything) {
  Dialogs->BoxAnswers = {ui::mrNo};
  Window->actDeleteExecute(nullptr);
  EXPECT_EQ(DocumentsOf(u"KL_3", u"DO_KEY").size(), 6u);
  EXPECT_EQ(FilesLeft().size(), 4u);
}

// The entry's own delete failing rolls the documents' delete back, keeps
// every file and says which step failed.
TEST_F(DeleteEntryTest, FailureAtTheEntryRollsBack) {
  TableHolder holder(Folder->KnowledgeBase(), u"Knowledge");
  Hook->OnBox = [&](const ui::TMessageBoxRequest& box) {
    if (box.Buttons & ui::mbYes) {
      // The entry list keeps the entries' table open until it is re-run.
      Data->qryKL->Close();
      holder.Hold();
    } else {
      holder.Release();
    }
  };
  Window->actDeleteExecute(nullptr);
  ASSERT_EQ(Texts().size(), 2u);
  const std::u16string text = Texts()[1];
  EXPECT_EQ(text.rfind(u"Funktion: _DeleteKL\r\n" + Lang(u"MsgErrorWQDel4") + u"\r\n", 0), 0u) << rtl::WideToUtf8(text);
  const std::u16string tail = u"\r\n\r\n" + Lang(u"MsgErrorWQDel3");
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(DocumentsOf(u"KL_3", u"DO_KEY").size(), 6u);
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = 'KL_3'"}, u"KL_KEY").size(), 1u);
  EXPECT_EQ(FilesLeft().size(), 4u);
  EXPECT_FALSE(Data->adldbWQT->InTransaction());
}

// A deleted keyword leaves the entries' keys to it in place.
TEST_F(RecordCommandsTest, DeletingAKeywordKeepsTheEntriesKeys) {
  Window->Lists().actViewSearchwordsExecute(nullptr);
  rtl::TDataSet& list = *Window->ndbgSU->DataSet();
  for (list.First(); !list.Eof() && list.FieldByName(u"SU_KEY")->AsString() != u"SU_2";) list.Next();
  Window->actDeleteExecute(nullptr);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgSUDel")});
  EXPECT_TRUE(Column({u"SELECT * FROM Suchbegriffe WHERE SU_KEY = 'SU_2'"}, u"SU_KEY").empty());
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE 'SU_2' IN (SU_KEY1, SU_KEY2, SU_KEY3) ORDER BY KL_KEY"},
                   u"KL_KEY"),
            (std::vector<std::u16string>{u"KL_1", u"KL_2", u"KL_6"}));
  EXPECT_EQ(list.RecordCount(), 3);
}

// ---- File drop ------------------------------------------------------------------

class FileDropTest : public RecordCommandsTest {
protected:
  void SetUp() override {
    RecordCommandsTest::SetUp();
    Window->nxgCat->SetSelectedRow(TMainWindowTree::kCatRowNotCategorized);
  }
};

// Without Ctrl the files are linked: one entry after the first file, one
// document per file named with its extension, the count right.
TEST_F(FileDropTest, LinkedFilesMakeOneEntry) {
  ASSERT_EQ(Window->DropFileTargetMain->Target(), static_cast<ui::TControl*>(Window->ndbgKL));
  const std::vector<std::u16string> files = {SourceFile("dir.txt/a.txt", "a"), SourceFile("b.md", "b"),
                                             SourceFile("README", "r")};
  const auto before = Entries();
  EXPECT_EQ(Drop(files, false), ui::deLink);
  const std::u16string entry = DroppedEntry(before);
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = " + QuotedStr(entry)}, u"KL_Name"),
            std::vector<std::u16string>{u"a.txt"});
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = " + QuotedStr(entry)}, u"KL_DocCount"),
            std::vector<std::u16string>{u"3"});
  EXPECT_EQ(DocumentsOf(entry, u"DO_Name"), (std::vector<std::u16string>{u"a.txt", u"b.md", u"README"}));
  EXPECT_EQ(DocumentsOf(entry, u"DO_PathOriginal"), files);
  EXPECT_EQ(DocumentsOf(entry, u"DO_Path"), (std::vector<std::u16string>{u"", u"", u""}));
  EXPECT_EQ(DocumentsOf(entry, u"DO_Imported"), (std::vector<std::u16string>{u"False", u"False", u"False"}));
  EXPECT_FALSE(fs::exists(Program + "Documents/a.txt"));
  EXPECT_TRUE(Texts().empty());
  // The new entry has no category: it is listed at once.
  const auto listed = ListedKeys();
  EXPECT_NE(std::find(listed.begin(), listed.end(), entry), listed.end());
}

// With Ctrl the files are copied under free names; nothing there is
// replaced, and a folder named like a file is no extension.
TEST_F(FileDropTest, CtrlImportsCopiesUnderFreeNames) {
  fs::create_directories(Program + "Documents");
  WriteFileBytes(ProgramFile("Documents/a.txt"), "someone else's");
  const std::u16string a = SourceFile("dir.txt/a.txt", "dropped a");
  const std::u16string readme = SourceFile("README", "dropped readme");
  const auto before = Entries();
  EXPECT_EQ(Drop({a, a, readme, readme}, true), ui::deCopy);
  const std::u16string entry = DroppedEntry(before);
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = " + QuotedStr(entry)}, u"KL_DocCount"),
            std::vector<std::u16string>{u"4"});
  EXPECT_EQ(DocumentsOf(entry, u"DO_Name"), (std::vector<std::u16string>{u"a", u"a", u"README", u"README"}));
  const std::vector<std::u16string> copies = {ProgramFile("Documents/a_1.txt"), ProgramFile("Documents/a_1_1.txt"),
                                              ProgramFile("Documents/README"), ProgramFile("Documents/README_1")};
  EXPECT_EQ(DocumentsOf(entry, u"DO_Path"), copies);
  EXPECT_EQ(DocumentsOf(entry, u"DO_Imported"), (std::vector<std::u16string>{u"True", u"True", u"True", u"True"}));
  EXPECT_EQ(ReadFileBytes(ProgramFile("Documents/a.txt")), "someone else's");
  EXPECT_EQ(ReadFileBytes(copies[1]), "dropped a");
  EXPECT_EQ(ReadFileBytes(copies[3]), "dropped readme");
  EXPECT_TRUE(Texts().empty());
}

// Another tree row unbinds the target and its drag is refused.
TEST_F(FileDropTest, OtherTreeRowsRefuseTheDrop) {
  const auto before = Entries();
  for (int row : {TMainWindowTree::kCatRowAll, TMainWindowTree::kCatFixedRows}) {
    Window->nxgCat->SetSelectedRow(row);
    EXPECT_EQ(Window->DropFileTargetMain->Target(), nullptr);
    EXPECT_EQ(Drop({SourceFile("a.txt", "a")}, true), ui::deNone);
  }
  EXPECT_EQ(Entries(), before);
}

// Documents that cannot be recorded leave the entry with a count of 0; a
// copy that fails is still recorded, imported without a path.
TEST_F(FileDropTest, FailuresAreCountedRight) {
  TableHolder holder(Folder->KnowledgeBase(), u"Documents");
  holder.Hold();
  auto before = Entries();
  Drop({SourceFile("a.txt", "a"), SourceFile("b.txt", "b")}, false);
  holder.Release();
  std::u16string entry = DroppedEntry(before);
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = " + QuotedStr(entry)}, u"KL_DocCount"),
            std::vector<std::u16string>{u"0"});
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[0].rfind(u"Funktion: DropFileTargetMainDrop\r\n" + Lang(u"MsgErrorSaveWQDO") + u"\r\n", 0), 0u);

  Dialogs->Boxes.clear();
  before = Entries();
  const std::u16string missing = Sources.File("gone.txt");
  Drop({missing, SourceFile("c.txt", "c")}, true);
  entry = DroppedEntry(before);
  EXPECT_EQ(DocumentsOf(entry, u"DO_Path"), (std::vector<std::u16string>{u"", ProgramFile("Documents/c.txt")}));
  EXPECT_EQ(DocumentsOf(entry, u"DO_Imported"), (std::vector<std::u16string>{u"True", u"True"}));
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = " + QuotedStr(entry)}, u"KL_DocCount"),
            std::vector<std::u16string>{u"2"});
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0], u"Funktion: DropFileTargetMainDrop\r\n" + Lang(u"MsgWQCopyFile1") + u" \r\n" + missing +
                            u"\r\n" + Lang(u"MsgWQCopyFile2") + u"\r\n" + ProgramFile("Documents/gone.txt") + u"\r\n" +
                            Lang(u"MsgWQCopyFile3"));
}

// File names reach the tables as values.
TEST_F(FileDropTest, HostileFileNamesAreStoredExactly) {
  const std::vector<std::string> names = {"o'Brien.txt", "x'); DELETE FROM Knowledge; --.txt", ":p ?.txt",
                                          "100 % _.txt", "\xC3\xA4\xE2\x82\xAC.txt"};
  std::vector<std::u16string> files;
  for (const std::string& name : names) files.push_back(SourceFile(name, name));
  const auto before = Entries();
  Drop(files, true);
  const std::u16string entry = DroppedEntry(before);
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = " + QuotedStr(entry)}, u"KL_Name"),
            std::vector<std::u16string>{u"o'Brien.txt"});
  std::vector<std::u16string> expected;
  for (const std::string& name : names) expected.push_back(rtl::Utf8ToWide(name.substr(0, name.size() - 4)));
  EXPECT_EQ(DocumentsOf(entry, u"DO_Name"), expected);
  EXPECT_EQ(DocumentsOf(entry, u"DO_PathOriginal"), files);
  for (const std::string& name : names) EXPECT_EQ(ReadFileBytes(ProgramFile("Documents/" + name)), name);
  EXPECT_EQ(Entries().size(), before.size() + 1);
}

}  // namespace
}  // namespace app
