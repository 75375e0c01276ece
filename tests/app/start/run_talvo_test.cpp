// The whole program in the test's process: the build's install step on an
// empty folder, then RunTalvoWQ shows the main window on the knowledge base
// it made, Ctrl+Q ends it with the engine stopped and its threads gone, and
// the program starts again on the same folder.
#include "app/start/run_talvo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/main/main_window.h"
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

namespace app {
namespace {

int RunInstallStep(const std::string& programFolder) {
  const std::string command =
      std::string("'") + ADL_INSTALL_TOOL + "' '" + ADL_DATA_DIR + "' '" + programFolder + "' > /dev/null";
  return std::system(command.c_str());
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
  {
    test::EngineScope engine;
    test::OpenKnowledgeBase kb(knowledgeBase);
    kb.Exec({u"CREATE TABLE Marker (M Integer)"});
  }
  ASSERT_EQ(RunInstallStep(folder), 0);
  test::EngineScope engine;
  test::OpenKnowledgeBase kb(knowledgeBase);
  EXPECT_TRUE(kb.Database.TableExists(u"Marker"));
}

}  // namespace
}  // namespace app
