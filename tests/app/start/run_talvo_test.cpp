// The whole program in the test's process: the build's install step on an
// empty folder, then RunTalvoWQ shows the main window on the knowledge base
// it made, Ctrl+Q ends it with the engine stopped and its threads gone, and
// the program starts again on the same folder; and one session that files
// an entry and two dropped documents the way a user does.
#include "app/start/run_talvo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/forms/entry_form.h"
#include "app/lists/category_tree_fill.h"
#include "app/main/main_window.h"
#include "app/main/tree/main_window_tree.h"
#include "app/search/search_window.h"
#include "app/sql/sql_values.h"
#include "app/support/common/system_info.h"
#include "support/program_folder.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/file/file_system.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "support/environment_scope.h"
#include "support/form_driver.h"
#include "support/scripted_dialogs.h"
#include "support/update_dialog_driver.h"
#include "support/temp_dir.h"
#include "ui/application/application.h"
#include "ui/controls/lists.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/field/field.h"

namespace app {
namespace {

int RunInstallStep(const std::string& programFolder) {
  const std::string command =
      std::string("'") + ADL_INSTALL_TOOL + "' '" + ADL_DATA_DIR + "' '" + programFolder + "' > /dev/null";
  return std::system(command.c_str());
}

// Changes the knowledge base while the program is not running, with the
// engine started for just these statements.
void ExecOnKnowledgeBase(const std::u16string& knowledgeBase, std::initializer_list<const char16_t*> statements) {
  test::EngineScope engine;
  test::OpenKnowledgeBase kb(knowledgeBase);
  for (const char16_t* statement : statements) kb.Exec({statement});
}

// The threads of the process except those of Qt's thread pool, which Qt
// keeps for a while after their work. A thread the engine starts carries
// the program's name.
int ThreadCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "Thread (pooled)") ++count;
  }
  return count;
}

// What the running program looked like when the test's timer found it.
struct TSeen {
  bool Shown = false;
  bool Connected = false;
  bool Started = false;
  int Threads = 0;
  bool DragCursor = false;
};

// Waits (from inside the program's event loop) until the main window is up,
// started and active, and then runs `act` on it once.
void WhenStarted(std::function<void(TfMainWQT& window)> act) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    TfMainWQT* window = fMainWQT;
    if (window == nullptr || !window->Visible() || window->bStart) return;
    window->Window()->activateWindow();
    if (QApplication::activeWindow() != window->Window()) return;
    poll->stop();
    poll->deleteLater();
    act(*window);
  });
  poll->start(10);
}

// Notes what the started program looks like and quits with Ctrl+Q.
void QuitWithCtrlQ(TSeen& seen) {
  WhenStarted([&seen](TfMainWQT& started) {
    TfMainWQT* window = &started;
    seen.Shown = true;
    seen.Connected = dm_WQT != nullptr && dm_WQT->adldbWQT->Connected();
    seen.Started = adl::EngineStarted();
    seen.Threads = ThreadCount();
    seen.DragCursor = ui::Application()->CursorRegistered(crCatDragCopy);
    QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window->Window();
    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
  });
}

TEST(ProgramRun, InstallStepThenRunAndQuitTwice) {
  TempDir dir;
  const std::string folder = dir.Path() + "/TalvoWQ";
  ASSERT_EQ(RunInstallStep(folder), 0);
  ASSERT_TRUE(rtl::FileExists(rtl::Utf8ToWide(folder + "/Data/TalvoWQ.adb")));
  ui::TApplication* application = ui::Application();
  const int threads = ThreadCount();
  test::UpdateDialogDriver upgrade;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    TSeen seen;
    QuitWithCtrlQ(seen);
    EXPECT_EQ(RunTalvoWQ(rtl::Utf8ToWide(folder)), 0);
    EXPECT_TRUE(seen.Shown);
    EXPECT_TRUE(seen.Connected);
    EXPECT_TRUE(seen.Started);
    EXPECT_GT(seen.Threads, threads);
    EXPECT_TRUE(seen.DragCursor);
    // Everything the start made is gone again, the engine with its threads;
    // the application object was the test's and stays.
    EXPECT_EQ(fMainWQT, nullptr);
    EXPECT_EQ(dm_WQT, nullptr);
    EXPECT_EQ(dmImg24Icons, nullptr);
    EXPECT_FALSE(adl::EngineStarted());
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_EQ(ui::Application(), application);
    EXPECT_FALSE(application->CursorRegistered(crCatDragCopy));
  }
  // The first run brought the schema to its release in the upgrade dialog
  // and made the user's row; the second found both and added nothing.
  EXPECT_EQ(upgrade.Runs.size(), 1u);
  test::EngineScope engine;
  test::OpenKnowledgeBase kb(rtl::Utf8ToWide(folder + "/Data/TalvoWQ.adb"));
  EXPECT_EQ(kb.Column({u"SELECT * FROM DBUpdate ORDER BY DU_Release"}, u"DU_Success"),
            (std::vector<std::u16string>{u"True", u"True"}));
  EXPECT_TRUE(kb.Database.TableExists(u"Notiz"));
  EXPECT_EQ(kb.Column({u"SELECT * FROM Options WHERE OP_KEY <> '1'"}, u"OP_Username"),
            std::vector<std::u16string>{support::cf_GetUserName()});
  EXPECT_EQ(kb.Column({u"SELECT * FROM Options WHERE OP_KEY <> '1'"}, u"OP_OutlookMail"),
            std::vector<std::u16string>{u"False"});
}

// A user's first session on a fresh installation: the upgrade dialog runs
// and closes by itself, a note is typed into the notes pane (F2, text, F2),
// the window is placed, and Ctrl+Q ends the program. The knowledge base then
// holds the upgrade's log, the user's row with the placement, and the note.
TEST(ProgramRun, FirstSessionKeepsTheNoteAndThePlacement) {
  TempDir dir;
  const std::string folder = dir.Path() + "/TalvoWQ";
  ASSERT_EQ(RunInstallStep(folder), 0);
  ui::test::ScriptedDialogs dialogs;
  test::UpdateDialogDriver upgrade;
  // The dates' format follows the user's language, whatever was set before.
  adl::test::TEnvironmentScope locale("LC_ALL", "en_US.UTF-8");
  adl::SetEngineFormatSettings(rtl::FormatSettings::German());
  bool done = false;
  WhenStarted([&done](TfMainWQT& started) {
    TfMainWQT* window = &started;
    window->SetWindowState(ui::wsNormal);
    window->SetBounds(20, 30, 950, 640);
    QTest::keyClick(window->Window(), Qt::Key_F2);
    QWidget* memo = ui::test::FocusTarget(*window->smemNotiz);
    QTest::keyClicks(memo, QStringLiteral("O'Brien's list"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("second line"));
    QTest::keyClick(memo, Qt::Key_F2);
    done = !window->spnNotiz->Visible();
    QTest::keyClick(window->Window(), Qt::Key_Q, Qt::ControlModifier);
  });
  EXPECT_EQ(RunTalvoWQ(rtl::Utf8ToWide(folder)), 0);
  EXPECT_TRUE(done);
  ASSERT_EQ(upgrade.Runs.size(), 1u);
  EXPECT_TRUE(upgrade.Runs[0].ClosedByItself);
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_EQ(adl::EngineFormatSettings().ShortDateFormat, rtl::FormatSettings::English().ShortDateFormat);

  test::EngineScope engine;
  test::OpenKnowledgeBase kb(rtl::Utf8ToWide(folder + "/Data/TalvoWQ.adb"));
  EXPECT_EQ(kb.Column({u"SELECT * FROM DBUpdate ORDER BY DU_Release"}, u"DU_Release"),
            (std::vector<std::u16string>{u"200", u"202"}));
  EXPECT_EQ(kb.Column({u"SELECT * FROM DBUpdate ORDER BY DU_Release"}, u"DU_Success"),
            (std::vector<std::u16string>{u"True", u"True"}));
  EXPECT_EQ(kb.Column({u"SELECT * FROM Options ORDER BY OP_KEY"}, u"OP_OutlookMail"),
            (std::vector<std::u16string>{u"False", u"False"}));
  const TSQLLines user{u"SELECT * FROM Options WHERE OP_Username = " + QuotedStr(support::cf_GetUserName())};
  for (auto [field, value] : {std::pair{u"OP_WinMax", u"False"}, {u"OP_WinLeft", u"20"}, {u"OP_WinTop", u"30"},
                              {u"OP_WinWidth", u"950"}, {u"OP_WinHeight", u"640"}})
    EXPECT_EQ(kb.Column(user, field), std::vector<std::u16string>{value}) << rtl::WideToUtf8(field);
  EXPECT_EQ(kb.Column({u"SELECT * FROM Notiz"}, u"NT_Memo"),
            std::vector<std::u16string>{u"O'Brien's list\r\nsecond line"});
}

// ---- A user's working session ---------------------------------------------

// Activates a form a key of the main window opened and waits until its
// activation handler ran (`ready`); the offscreen platform at times marks the
// window active without telling it, and the event is then delivered by hand.
bool Activated(ui::TForm& form, const std::function<bool()>& ready) {
  form.Window()->activateWindow();
  if (!QTest::qWaitFor(ready, 2000) && form.Window()->isActiveWindow()) {
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.Window(), &activate);
  }
  return QTest::qWaitFor(ready);
}

// Where a key typed into the main window goes. Offscreen, a closed dialog
// hands the activation back to no one: the window takes it again first.
QWidget* KeyTarget(TfMainWQT& window) {
  window.Window()->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window.Window()));
  return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.Window();
}

// What the session made, as the program showed it.
struct TSession {
  std::u16string TopKey, SubKey, NewKeywordKey, EntryKey;
  std::u16string PickedPath;
  std::vector<std::u16string> Boxes;
  std::vector<std::u16string> Found;
  // The names the entry list shows without category once the drop is done.
  std::vector<std::u16string> Uncategorized;
  bool EditorClosed = false;
};

// Makes "Garten" and below it "Obst" with the tree's keys, then files a new
// entry under "Obst" with two stored keywords and one made in the editor.
void MakeCategoriesAndEntry(TfMainWQT& window, ui::test::ScriptedDialogs& dialogs, TSession& made) {
  ui::TNextGrid6& tree = *window.nxgCat;
  dialogs.TextAnswers = {u"Garten"};
  QTest::keyClick(KeyTarget(window), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_GE(tree.SelectedRow(), 3);
  ASSERT_EQ(tree.Cell(0, tree.SelectedRow()), u"Garten");
  made.TopKey = tree.Cell(kCategoryColKey, tree.SelectedRow());
  dialogs.TextAnswers = {u"Obst"};
  QTest::keyClick(KeyTarget(window), Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_EQ(tree.Cell(0, tree.SelectedRow()), u"Obst");
  EXPECT_EQ(tree.Level(tree.SelectedRow()), 1);
  made.SubKey = tree.Cell(kCategoryColKey, tree.SelectedRow());
  // From "all entries" the new entry has no category until one is picked.
  tree.SetSelectedRow(TMainWindowTree::kCatRowAll);

  ui::test::WhenModal([&](QWidget*) {
    TfWQT* editor = fWQT;
    if (editor == nullptr || !Activated(*editor, [editor] { return !editor->bTmpStart; })) return;
    TfWQT& d = *editor;
    [&] {
      ui::test::Type(d, u"sedtKLName", QStringLiteral("O'Hara's Obstgarten"));
      EXPECT_EQ(d.sedtKLCat->Caption(), u"");
      ui::test::Click(d, u"sspdbtnKLSelectCat");
      ASSERT_TRUE(d.spnCat->Visible());
      int row = -1;
      for (int r = 0; r < d.nxgCat2->RowCount() && row < 0; ++r)
        if (d.nxgCat2->Cell(kCategoryColKey, r) == made.SubKey) row = r;
      ASSERT_GE(row, 0);
      d.nxgCat2->SetSelectedRow(row);
      ui::test::Click(d, u"sbtnCatOK");
      EXPECT_FALSE(d.spnCat->Visible());
      made.PickedPath = d.sedtKLCat->Caption();
      ui::test::Type(d, u"scbKLKey1", QStringLiteral("Apfel"));
      ui::test::Type(d, u"scbKLKey2", QStringLiteral("Birne"));
      dialogs.TextAnswers = {u"Quitte"};
      ui::test::Click(d, u"sspdbtnKLKeywordNew");
      const int added = d.slKeywords->IndexOf(u"Quitte");
      ASSERT_GT(added, 0);
      made.NewKeywordKey = d.slKeywords2->Strings(added);
      // The new keyword is put into the free third box at once.
      made.Boxes = {d.scbKLKey1->Caption(), d.scbKLKey2->Caption(), d.scbKLKey3->Caption()};
#ifdef ADL_TEST_ARTIFACTS
      ui::test::Grab(d, QStringLiteral("end_to_end_entry_editor.png"));
#endif
      ui::test::Key(d, u"sedtKLName", Qt::Key_S, Qt::ControlModifier);
      made.EntryKey = d.sTmpKey;
      EXPECT_FALSE(d.bChanged);
    }();
    // Esc closes the saved entry without a question; a failed step leaves
    // changes behind, which are dropped so that the session goes on.
    d.bChanged = false;
    ui::test::Key(d, u"sedtKLName", Qt::Key_Escape);
  });
  QTest::keyClick(KeyTarget(window), Qt::Key_N, Qt::ControlModifier);
  made.EditorClosed = fWQT == nullptr;
}

// Ctrl+F, part of the name in other case, the search button: the keys the
// entry list then shows.
void SearchByName(TfMainWQT& window, TSession& made) {
  QTest::keyClick(KeyTarget(window), Qt::Key_F, Qt::ControlModifier);
  ASSERT_NE(fFTS, nullptr);
  ASSERT_TRUE(Activated(*fFTS, [] { return !fFTS->bStart; }));
  ui::test::Type(*fFTS, u"sedtKLName", QStringLiteral("hara's obst"));
  ui::test::Click(*fFTS, u"sbbtnFTSStart");
  rtl::TDataSet& list = *window.ndbgKL->DataSet();
  for (list.First(); !list.Eof(); list.Next()) made.Found.push_back(list.FieldByName(u"KL_KEY")->AsString());
}

TEST(ProgramRun, SessionFilesAnEntryAndDroppedDocuments) {
  TempDir dir;
  TempDir sources;
  const std::string folder = dir.Path() + "/TalvoWQ";
  ASSERT_EQ(RunInstallStep(folder), 0);
  const std::u16string knowledgeBase = rtl::Utf8ToWide(folder + "/Data/TalvoWQ.adb");
  // Keywords the user made in an earlier session.
  ExecOnKnowledgeBase(knowledgeBase, {u"INSERT INTO Suchbegriffe (SU_KEY, SU_Name) VALUES ('SU_A', 'Apfel')",
                                      u"INSERT INTO Suchbegriffe (SU_KEY, SU_Name) VALUES ('SU_B', 'Birne')"});
  // Bytes no text conversion may keep as they are.
  const std::string report = std::string("Ernte\r\n\0\xff\xfe", 10);
  const std::string photo = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(70000, '\x5a');
  const std::vector<std::u16string> dropped = {sources.File("ernte bericht.txt"), sources.File("foto.png")};
  WriteFileBytes(dropped[0], report);
  WriteFileBytes(dropped[1], photo);

  ui::test::ScriptedDialogs dialogs;
  test::UpdateDialogDriver upgrade;
  TSession made;
  ui::TDropEffect effect = ui::deNone;
  WhenStarted([&](TfMainWQT& window) {
    [&] {
      MakeCategoriesAndEntry(window, dialogs, made);
      ASSERT_TRUE(made.EditorClosed);
      window.nxgCat->SetSelectedRow(TMainWindowTree::kCatRowNotCategorized);
      effect = ui::deCopy;
      window.DropFileTargetMainDragOver(nullptr, Qt::ControlModifier, effect);
      if (effect != ui::deNone) window.DropFileTargetMainDrop(nullptr, dropped, effect);
      window.nxgCat->SetSelectedRow(TMainWindowTree::kCatRowAll);
      window.nxgCat->SetSelectedRow(TMainWindowTree::kCatRowNotCategorized);
      rtl::TDataSet& list = *window.ndbgKL->DataSet();
      for (list.First(); !list.Eof(); list.Next()) made.Uncategorized.push_back(list.FieldByName(u"KL_Name")->AsString());
#ifdef ADL_TEST_ARTIFACTS
      ui::test::Grab(window, QStringLiteral("end_to_end_main_window.png"));
#endif
      SearchByName(window, made);
    }();
    if (fFTS != nullptr) {
      fFTS->Close();
      EXPECT_TRUE(QTest::qWaitFor([] { return fFTS == nullptr; }));
    }
    QTest::keyClick(KeyTarget(window), Qt::Key_Q, Qt::ControlModifier);
  });
  EXPECT_EQ(RunTalvoWQ(rtl::Utf8ToWide(folder)), 0);
  EXPECT_EQ(fMainWQT, nullptr);
  ASSERT_NE(made.EntryKey, u"");
  EXPECT_EQ(made.PickedPath, u"Garten --> Obst");
  EXPECT_EQ(made.Boxes, (std::vector<std::u16string>{u"Apfel", u"Birne", u"Quitte"}));
  EXPECT_EQ(made.Found, std::vector<std::u16string>{made.EntryKey});
  EXPECT_EQ(made.Uncategorized, std::vector<std::u16string>{u"ernte bericht.txt"});
  EXPECT_EQ(effect, ui::deCopy);
  // Nothing needed the user's attention: no box at all.
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_TRUE(dialogs.TextAnswers.empty());

  test::EngineScope engine;
  test::OpenKnowledgeBase kb(knowledgeBase);
  const auto category = [&](const std::u16string& key, std::u16string_view field) {
    return kb.Column({u"SELECT * FROM Category WHERE CA_KEY = " + QuotedStr(key)}, field);
  };
  EXPECT_EQ(category(made.TopKey, u"CA_Name"), std::vector<std::u16string>{u"Garten"});
  EXPECT_EQ(category(made.TopKey, u"CA_Parent1"), std::vector<std::u16string>{u""});
  EXPECT_EQ(category(made.SubKey, u"CA_Name"), std::vector<std::u16string>{u"Obst"});
  EXPECT_EQ(category(made.SubKey, u"CA_Parent1"), std::vector<std::u16string>{made.TopKey});
  EXPECT_EQ(category(made.SubKey, u"CA_Parent2"), std::vector<std::u16string>{u""});
  EXPECT_EQ(kb.Column({u"SELECT * FROM Suchbegriffe WHERE SU_KEY = " + QuotedStr(made.NewKeywordKey)}, u"SU_Name"),
            std::vector<std::u16string>{u"Quitte"});

  const TSQLLines entry{u"SELECT * FROM Knowledge WHERE KL_KEY = " + QuotedStr(made.EntryKey)};
  for (auto [field, value] : {std::pair{u"KL_Name", u"O'Hara's Obstgarten"}, {u"CA_KEY", made.SubKey.c_str()},
                              {u"SU_KEY1", u"SU_A"}, {u"SU_KEY2", u"SU_B"},
                              {u"SU_KEY3", made.NewKeywordKey.c_str()}, {u"KL_DocCount", u"0"}})
    EXPECT_EQ(kb.Column(entry, field), std::vector<std::u16string>{value}) << rtl::WideToUtf8(field);

  // The drop made one more entry, without category, holding both copies.
  const TSQLLines others{u"SELECT * FROM Knowledge WHERE KL_KEY <> " + QuotedStr(made.EntryKey)};
  const std::vector<std::u16string> droppedEntry = kb.Column(others, u"KL_KEY");
  ASSERT_EQ(droppedEntry.size(), 1u);
  EXPECT_EQ(kb.Column(others, u"KL_Name"), std::vector<std::u16string>{u"ernte bericht.txt"});
  EXPECT_EQ(kb.Column(others, u"CA_KEY"), std::vector<std::u16string>{u""});
  EXPECT_EQ(kb.Column(others, u"KL_DocCount"), std::vector<std::u16string>{u"2"});
  const TSQLLines documents{u"SELECT * FROM Documents WHERE KL_KEY = " + QuotedStr(droppedEntry[0]) +
                            u" ORDER BY DO_KEY"};
  EXPECT_EQ(kb.Column(documents, u"DO_Imported"), (std::vector<std::u16string>{u"True", u"True"}));
  EXPECT_EQ(kb.Column(documents, u"DO_PathOriginal"), dropped);
  const std::vector<std::u16string> copies = kb.Column(documents, u"DO_Path");
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies, (std::vector<std::u16string>{rtl::Utf8ToWide(folder + "/Documents/ernte bericht.txt"),
                                                 rtl::Utf8ToWide(folder + "/Documents/foto.png")}));
  EXPECT_EQ(ReadFileBytes(copies[0]), report);
  EXPECT_EQ(ReadFileBytes(copies[1]), photo);
  EXPECT_EQ(kb.Column({u"SELECT * FROM Documents WHERE KL_KEY = " + QuotedStr(made.EntryKey)}, u"DO_KEY").size(), 0u);
}

// Without a knowledge base the program shows one error box and ends.
TEST(ProgramRun, MissingKnowledgeBaseEndsTheProgram) {
  TempDir dir;
  LayOutProgramFolder(rtl::Utf8ToWide(ADL_DATA_DIR), rtl::Utf8ToWide(dir.Path()));
  ui::test::ScriptedDialogs dialogs;
  EXPECT_EQ(RunTalvoWQ(rtl::Utf8ToWide(dir.Path())), 0);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_NE(dialogs.Boxes[0].Text.find(u"_OpenDB"), std::u16string::npos);
  EXPECT_FALSE(adl::EngineStarted());
  EXPECT_EQ(fMainWQT, nullptr);
}

TEST(ProgramRun, InstallStepTwiceKeepsAChangedKnowledgeBase) {
  TempDir dir;
  const std::string folder = dir.Path() + "/TalvoWQ";
  ASSERT_EQ(RunInstallStep(folder), 0);
  const std::u16string knowledgeBase = rtl::Utf8ToWide(folder + "/Data/TalvoWQ.adb");
  ExecOnKnowledgeBase(knowledgeBase, {u"CREATE TABLE Marker (M Integer)"});
  ASSERT_EQ(RunInstallStep(folder), 0);
  test::EngineScope engine;
  test::OpenKnowledgeBase kb(knowledgeBase);
  EXPECT_TRUE(kb.Database.TableExists(u"Marker"));
}

}  // namespace
}  // namespace app
