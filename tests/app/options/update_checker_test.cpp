/*
 * Drives the update dialog TfDownload through a whole check and download, without leaving the
 * machine. A test fills Served with an information file and archives, NewDialog points a fresh
 * dialog at the loopback HTTPS server, and Check runs the check until its timer has evaluated the
 * answer. The result is then read from the recorded boxes, the visible controls and the files in
 * the Update folder. NewDialog has to come before Check, and a download can follow only after a
 * check that offered one. Teardown verifies that no temporary file is left.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "app/options/download_form.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format_settings.h"
#include "support/environment_scope.h"
#include "support/form_driver.h"
#include "support/loopback_server.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/recording_shell.h"
#include "ui/actions/action.h"
#include "ui/application/application.h"
#include "ui/base/qt_text.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/controls/timer.h"
#include "ui/net/http_client.h"
#include "ui/shell/shell_open.h"

namespace {

using app::TfDownload;

// 22 bytes repeated 500 times, 11000 in all, which leaves enough for the broken download to stop
// after 3000. The length is passed explicitly, so the array does not depend on a terminating zero.
const QByteArray kArchive = QByteArray("PK\x03\x04 an update archive", 22).repeated(500);

QByteArray Sha256Hex(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Hidden and system files are listed too, so a leftover under a dot name is noticed. A folder that
// does not exist gives an empty list, and names come back sorted.
QStringList FilesIn(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

std::u16string LangFile(const char* code) {
  return rtl::Utf8ToWide(std::string(ADL_DATA_DIR) + "/Lang/TalvoWQ_" + code + ".lng");
}

// The checker against a loopback HTTPS server that trusts the fixture
// authority, with its temporary files in a folder of the test's own.
class UpdateCheckerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Listening());
    // Looks the path up in Served at the time of the request, so a test can change an answer after
    // SetUp. A path that is not in the map gets a 404.
    Server.Respond = [this](const ui::test::TRecordedRequest& request, QTcpSocket& socket) {
      if (request.Path == "/upd/cut.zip") {
        // Announces 100000 bytes but sends 3000 and closes, which the client sees as a transfer
        // that broke off.
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + kArchive.left(3000));
        socket.disconnectFromHost();
        return;
      }
      const auto served = Served.find(request.Path);
      if (served == Served.end()) return ui::test::Answer(socket, 404, "not here");
      ui::test::Answer(socket, 200, served->second);
    };
    Served["/upd/archive.zip"] = kArchive;
    // Differs from the zip by two bytes, so the two archives have different digests and cannot be
    // taken for each other.
    Served["/upd/archive.7z"] = kArchive + "7z";
  }
  void TearDown() override {
    // The dialog goes first, so that whatever it cleans up on destruction is done before the
    // folders are examined.
    delete Dialog;
    EXPECT_TRUE(FilesIn(Temp.Path()).isEmpty()) << "a temporary file stayed";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Program.Path() + "/updates.ini")));
  }

  // A fresh dialog for `version`, checking with the texts of `langFile`.
  TfDownload& NewDialog(const std::u16string& version = u"2.3.0.0", const std::u16string& langFile = u"") {
    // Lets one test use several dialogs in turn; deleting the null pointer of the first call does
    // nothing.
    delete Dialog;
    Dialog = ui::Application()->CreateForm<TfDownload>();
    Dialog->sProggi = u"TALVOWQ";
    Dialog->sLangFile = langFile;
    Dialog->sPath = rtl::Utf8ToWide(Program.Path()) + u"/";
    Dialog->sInfoURL = ui::FromQString(Server.Url("/upd/updates.ini"));
    Dialog->sFileVersion = version;
    Dialog->DateFormat = &rtl::FormatSettings::German();
    // Check and download use separate clients. Each must be given the fixture authority, or its
    // TLS connection to the loopback server would be refused.
    Dialog->IdHTTP1->AddCaCertificates(ui::test::FixtureAuthority());
    Dialog->IdHTTP2->AddCaCertificates(ui::test::FixtureAuthority());
    Dialog->TimerHTTP1->SetInterval(1);
    // The dialog is not shown here, so its activation handler is called by hand, after the fields
    // and certificates above have been set.
    Dialog->FormActivate(nullptr);
    return *Dialog;
  }

  // Serves `ini` as the information file and runs the check through its
  // timed evaluation.
  void Check(const QByteArray& ini) {
    Served["/upd/updates.ini"] = ini;
    // Only boxes of this check may count, as several tests expect exactly one.
    Dialogs.Boxes.clear();
    Dialog->actDLCheck->Execute();
    // Waiting processes events, which the timer needs in order to fire. The wait ends once the
    // timer is off, immediately if the check never started it, and fails after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Dialog->TimerHTTP1->Enabled(); }, 5000));
  }

  // Builds an information file that offers both archives with their digests. The section [OTHER]
  // with release 9.9 stands first: reading the wrong section would make almost any check look like
  // an update. Lines in extra end up in [TALVOWQ].
  QByteArray Section(const QByteArray& release, const QByteArray& extra = "") {
    const QByteArray base = Server.Url("/upd/").toUtf8();
    return "[OTHER]\r\nRelease=9.9\r\n[TALVOWQ]\r\nRelease=" + release + "\r\nDate2=46023\r\nUpdateDL=" + base +
           "archive.7z\r\nUpdateDLSHA256=" + Sha256Hex(kArchive + "7z") + "\r\nUpdateDLZip=" + base +
           "archive.zip\r\nUpdateDLZipSHA256=" + Sha256Hex(kArchive) + "\r\n" + extra;
  }

  // The note, the archive choice, the button and the label must be visible together; a half-shown
  // offer counts as none.
  bool DownloadOffered() const {
    return Dialog->slblDLNote2->Visible() && Dialog->srgDL1->Visible() && Dialog->actDLDownload->Visible() &&
           Dialog->slblDL2->Visible();
  }
  std::u16string LastBox() const { return Dialogs.Boxes.empty() ? u"" : Dialogs.Boxes.back().Text; }
  std::string UpdateFolder() const { return Program.Path() + "/Update"; }

  TempDir Program;
  TempDir Temp;
  // Declared after Temp because it needs the path, and therefore destroyed before it: the setting
  // ends while the folder still exists.
  adl::test::TEnvironmentScope TempScope{"TMPDIR", Temp.Path().c_str()};
  ui::test::TLoopbackServer Server{"server"};
  std::map<QByteArray, QByteArray> Served;
  ui::test::ScriptedDialogs Dialogs;
  ui::test::RecordingShell Shell;
  TfDownload* Dialog = nullptr;
};

TEST_F(UpdateCheckerTest, ReleaseIsComparedByMajorMinorAndThirdPartAsNumbers) {
  struct Case {
    QByteArray Release;
    std::u16string Installed;
    bool Newer;
  };
  const Case cases[] = {
      {"2.3", u"2.3.0.0", false},    {"2.3.0.0", u"2.3.0.0", false}, {"2.3.1", u"2.3.0.0", true},
      {"2.2.9", u"2.3.0.0", false},  {"3.0", u"2.9.9.0", true},      {"2.10", u"2.9.0.0", true},
      {"2.3.0.7", u"2.3.0.0", false}, {"2.4", u"2.3.9.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Release.toStdString() + " against " + rtl::WideToUtf8(c.Installed));
    NewDialog(c.Installed);
    Check(Section(c.Release));
    EXPECT_EQ(DownloadOffered(), c.Newer);
    if (c.Newer) {
      EXPECT_TRUE(Dialogs.Boxes.empty());
      EXPECT_NE(Dialog->slblDLNote2->Caption().find(u"Verfügbares Release: " + rtl::Utf8ToWide(c.Release.data())),
                std::u16string::npos);
    } else {
      // Position 0 makes this a test of how the box begins; the release date follows on the next
      // line.
      EXPECT_EQ(LastBox().rfind(u"Sie haben die aktuellste Version installiert!", 0), 0u) << rtl::WideToUtf8(LastBox());
    }
  }
}

// A release needs at least two numeric parts: "23", "2.x.1" and "2.-1" are unreadable, and so is
// an installed "2.a.0.0". An empty third part, as in "2.3.", is accepted. A page that is not an
// ini is treated like a file without the program's section.
TEST_F(UpdateCheckerTest, UnreadableReleaseOrMissingSectionEndsWithOneBox) {
  const std::u16string unreadable = u"Fehler: Ihre Version ist nicht lesbar. Bitte wenden Sie sich an support@example.com.";
  struct Case {
    QByteArray Ini;
    std::u16string Installed;
    std::u16string Box;
  };
  const Case cases[] = {
      {Section("23"), u"2.3.0.0", unreadable},
      {Section("2.x.1"), u"2.3.0.0", unreadable},
      {Section("2.-1"), u"2.3.0.0", unreadable},
      {Section("2.3."), u"2.3.0.0", u"Sie haben die aktuellste Version installiert!\r\nReleasedatum: 01.01.2026"},
      {Section("2.4"), u"2.a.0.0", unreadable},
      {"[OTHER]\r\nRelease=9.9\r\n",
       u"2.3.0.0",
       u"Fehler: Ihr Programm wurde in der Update-Tabelle nicht gefunden. Bitte wenden Sie sich an "
       u"support@example.com."},
      {"<html>not the information file</html>", u"2.3.0.0",
       u"Fehler: Ihr Programm wurde in der Update-Tabelle nicht gefunden. Bitte wenden Sie sich an "
       u"support@example.com."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ini.toStdString());
    NewDialog(c.Installed);
    Check(c.Ini);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(LastBox(), c.Box);
    EXPECT_FALSE(DownloadOffered());
  }
}

// Date2 counts days from 30.12.1899, so 46023 is 01.01.2026, and it wins over Date. Without it the
// text in Date is read. If that is missing or unreadable, day 1 is shown, 31.12.1899.
TEST_F(UpdateCheckerTest, ReleaseDateComesFromTheDayCountElseTheDateText) {
  const std::pair<QByteArray, std::u16string> cases[] = {
      {"Date2=46023\r\nDate=05.05.2020\r\n", u"01.01.2026"},
      {"Date=05.05.2020\r\n", u"05.05.2020"},
      {"Date=2020-05-05x\r\n", u"31.12.1899"},
      {"", u"31.12.1899"},
  };
  for (const auto& [keys, shown] : cases) {
    SCOPED_TRACE(keys.toStdString());
    NewDialog();
    // The release equals the installed one, so the box that reports the date appears.
    Check("[TALVOWQ]\r\nRelease=2.3\r\n" + keys);
    EXPECT_EQ(LastBox(), u"Sie haben die aktuellste Version installiert!\r\nReleasedatum: " + shown);
  }
}

// The language comes from the name of the language file, with German when none is set. CountDE=2
// announces the lines DE1 and DE2, which follow a heading and a blank line in the memo.
TEST_F(UpdateCheckerTest, NotesFollowTheLanguageFilesName) {
  const QByteArray notes = "CountDE=2\r\nDE1=Neu: Suche\r\nDE2=Behoben: Druck\r\nCountEN=1\r\nEN1=New: search\r\n";
  const std::vector<std::u16string> german{u"Versionshinweise:", u" ", u"Neu: Suche", u"Behoben: Druck"};
  const std::vector<std::u16string> english{u"Version Notes:", u" ", u"New: search"};
  const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
      {u"", german}, {LangFile("DE"), german}, {LangFile("EN"), english}};
  for (const auto& [langFile, lines] : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(langFile));
    NewDialog(u"2.3.0.0", langFile);
    Check(Section("2.4", notes));
    std::vector<std::u16string> shown;
    for (int i = 0; i < Dialog->smemDL->Lines().Count(); ++i) shown.push_back(Dialog->smemDL->Lines().Strings(i));
    EXPECT_EQ(shown, lines);
    EXPECT_TRUE(Dialog->smemDL->Visible());
    EXPECT_TRUE(DownloadOffered());
  }
  // English without English notes: no memo, the download still offered.
  NewDialog(u"2.3.0.0", LangFile("EN"));
  Check(Section("2.4", "CountDE=1\r\nDE1=Neu\r\n"));
  EXPECT_FALSE(Dialog->smemDL->Visible());
  EXPECT_TRUE(DownloadOffered());
}

// Covers two ways to fail: an answer of 404, and an address with http: instead of https:. Both end
// in one box and no evaluation.
TEST_F(UpdateCheckerTest, FailedOrPlainHttpCheckShowsTheErrorBoxAndEvaluatesNothing) {
  NewDialog();
  // The file served by Check lies under another path, so this address is answered with 404.
  Dialog->sInfoURL = ui::FromQString(Server.Url("/upd/missing.ini"));
  Check("");
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Kind, ui::mtError);
  EXPECT_EQ(LastBox(), u"DE: Beim Prüfen auf neue Updates ist ein Fehler aufgetreten:\r\n"
                       u"EN: On checking for updates an error occurred:");

  NewDialog();
  // Counted before the plain check; the same number afterwards shows that no request of it was
  // served.
  const size_t requests = Server.Requests.size();
  QString plain = Server.Url("/upd/updates.ini");
  plain.replace("https:", "http:");
  Dialog->sInfoURL = ui::FromQString(plain);
  Check(Section("2.4"));
  EXPECT_EQ(Server.Requests.size(), requests);
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_FALSE(DownloadOffered());
}

// The first choice stores the zip, item 1 the 7z. Both stay in the Update folder under their own
// names, byte for byte as served in the case of the zip, and neither is opened through the shell.
TEST_F(UpdateCheckerTest, ArchiveStoredInUpdateFolderOnlyWhenItsDigestMatches) {
  NewDialog(u"2.3.0.0", LangFile("DE"));
  Check(Section("2.4", "CountDE=1\r\nDE1=Neu: schnellere Suche\r\n"));
  ASSERT_TRUE(DownloadOffered());
  ui::test::ShowActive(*Dialog);
  ui::test::Grab(*Dialog, "update_dialog.png");

  Dialogs.Boxes.clear();
  Dialog->actDLDownload->Execute();
  // Comparing the whole list also rules out a partial or temporary file beside the archive.
  ASSERT_EQ(FilesIn(UpdateFolder()), QStringList{"archive.zip"});
  QFile zip(QString::fromStdString(UpdateFolder() + "/archive.zip"));
  ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
  EXPECT_EQ(zip.readAll(), kArchive);
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Kind, ui::mtInformation);
  EXPECT_NE(LastBox().find(u"Der Download ist abgeschlossen."), std::u16string::npos) << rtl::WideToUtf8(LastBox());
  EXPECT_TRUE(Shell.Opened.empty());

  Dialog->srgDL1->SetItemIndex(1);
  Dialog->actDLDownload->Execute();
  EXPECT_EQ(FilesIn(UpdateFolder()), (QStringList{"archive.7z", "archive.zip"}));
  EXPECT_TRUE(Shell.Opened.empty());
}

// The digest for cut.zip matches the 3000 bytes that do arrive, so only the incomplete transfer
// can be the reason for refusal. In the same way the plain address and the bad file names come
// with the archive's right digest, to show that a matching digest alone is not enough.
TEST_F(UpdateCheckerTest, RefusedOrBrokenDownloadLeavesNothingInTheUpdateFolder) {
  const QByteArray base = Server.Url("/upd/").toUtf8();
  QByteArray plainBase = base;
  plainBase.replace("https:", "http:");
  const QByteArray goodHash = Sha256Hex(kArchive);
  const std::pair<QByteArray, QByteArray> cases[] = {
      {base + "archive.zip", QByteArray(64, 'a')},    // digest of something else
      {base + "archive.zip", ""},                      // no digest given
      {base + "cut.zip", Sha256Hex(kArchive.left(3000))},
      {plainBase + "archive.zip", goodHash},
      {base + "..%2Fx.zip", goodHash},
      {base + "..%5Cx.zip", goodHash},
      {base + "%2E%2E", goodHash},
      {base, goodHash},
      {base + "gone.zip", goodHash},  // 404
  };
  for (const auto& [address, digest] : cases) {
    SCOPED_TRACE(address.toStdString());
    NewDialog();
    Check("[TALVOWQ]\r\nRelease=2.4\r\nUpdateDLZip=" + address + "\r\nUpdateDLZipSHA256=" + digest + "\r\n");
    // The check does not judge the address or the digest: the download is still offered, and the
    // refusal comes only when it is started.
    ASSERT_TRUE(DownloadOffered());
    Dialogs.Boxes.clear();
    Dialog->actDLDownload->Execute();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Kind, ui::mtError);
    EXPECT_TRUE(FilesIn(UpdateFolder()).isEmpty()) << FilesIn(UpdateFolder()).join(", ").toStdString();
    // A name such as ../x.zip would land here, one level above the Update folder, so this folder
    // is checked as well. Subfolders are not listed.
    EXPECT_EQ(FilesIn(Program.Path()), QStringList{});
  }
  EXPECT_TRUE(Shell.Opened.empty());
}

// Query and fragment are cut off before the last slash is sought; otherwise "archive.zip?v=1/2#x"
// would give "2#x". The part is then decoded, %20 becoming a space, and only the decoded name is
// judged: a slash, a backslash or a name of dots gives an empty result, which stands for refusal.
TEST(UpdateArchiveNameTest, LastPathPartOnlyWhenItIsASafeBaseName) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"https://h.example/upd/archive.zip", u"archive.zip"},
      {u"https://h.example/upd/archive.zip?v=1/2#x", u"archive.zip"},
      {u"https://h.example/upd/Talvo%20Update.7z", u"Talvo Update.7z"},
      {u"https://h.example/upd/..%2Fx.zip", u""},
      {u"https://h.example/upd/..%5Cx.zip", u""},
      {u"https://h.example/upd/..", u""},
      {u"https://h.example/upd/%2E", u""},
      {u"https://h.example/upd/", u""},
      {u"", u""},
  };
  for (const auto& [address, name] : cases) EXPECT_EQ(TfDownload::ArchiveFileName(address), name) << rtl::WideToUtf8(address);
}

}  // namespace
