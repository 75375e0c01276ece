/*
 * Checks which texts ui::ShellOpen passes on as an address and which it refuses, and that
 * ui::MailTo and the web label end in the same shell. SetUp fills a temporary folder with a text
 * file, a script, a subfolder and a symlink. The tests then compare the returned bool with
 * Recorder.Opened, the addresses that reached the recording shell.
 */
#include "ui/shell/shell_open.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/recording_shell.h"
#include "support/temp_dir.h"
#include "ui/base/qt_text.h"
#include "ui/controls/labels.h"
#include "ui/shell/mail_to.h"

namespace {

class ShellOpenTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileBytes(Folder.File("note.txt"), "text");
    WriteFileBytes(Folder.File("run.sh"), "#!/bin/sh\n");
    // Adds the owner's execute bit to the existing permissions, so the refused run.sh row stands
    // for a file that exists but can be run, unlike note.txt.
    std::filesystem::permissions(Folder.Path() + "/run.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::create_directory(Folder.Path() + "/sub");
    std::filesystem::create_symlink(Folder.Path() + "/note.txt", Folder.Path() + "/link.txt");
  }
  std::u16string Path(const char* name) const { return Folder.File(name); }

  TempDir Folder;
  ui::test::RecordingShell Recorder;
};

TEST_F(ShellOpenTest, OpensOnlyFilesAndWebAndMailAddresses) {
  // Fully encoded, because the temporary folder's path may hold characters that a URL has to
  // escape.
  const QString note = QUrl::fromLocalFile(ui::ToQString(Path("note.txt"))).toString(QUrl::FullyEncoded);
  const struct {
    std::u16string Target;
    QString Opens;  // empty: refused
  } cases[] = {
      {Path("note.txt"), note},
      {u"  " + Path("note.txt") + u"\r\n", note},
      {Path("link.txt"), QUrl::fromLocalFile(ui::ToQString(Path("link.txt"))).toString(QUrl::FullyEncoded)},
      {u"https://example.com/a?b=c", "https://example.com/a?b=c"},
      {u"HTTP://Example.com/", "http://example.com/"},
      {u"mailto:support@example.com", "mailto:support@example.com"},
      {Path("missing.txt"), {}},
      {Path("sub"), {}},
      {Path("run.sh"), {}},
      {u"/bin/sh", {}},
      {u"note.txt", {}},
      {u"./note.txt", {}},
      {u"../etc/passwd", {}},
      {u"sh", {}},
      {u"notepad.exe", {}},
      {u"xdg-open https://example.com", {}},
      {u"C:\\Windows\\notepad.exe", {}},
      {u"javascript:alert(1)", {}},
      {u"file:///etc/hostname", {}},
      {u"ftp://example.com/x", {}},
      {u"data:text/html,<script>alert(1)</script>", {}},
      {u"http://", {}},
      {u"www.example.com", {}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ui::ToQString(c.Target).toStdString());
    // One recorder serves all rows, so an address left from the row before would fail the
    // comparison below.
    Recorder.Opened.clear();
    EXPECT_EQ(ui::ShellOpen(c.Target), !c.Opens.isEmpty());
    EXPECT_EQ(Recorder.Opened, c.Opens.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{c.Opens.toStdString()});
  }
}

TEST_F(ShellOpenTest, ADesktopThatCannotOpenGivesFalse) {
  // The single recorded entry shows that the request did reach the shell, so the false comes from
  // there and not from a refusal of the path.
  Recorder.Succeeds = false;
  EXPECT_FALSE(ui::ShellOpen(Path("note.txt")));
  EXPECT_EQ(Recorder.Opened.size(), 1u);
}

TEST_F(ShellOpenTest, MailToEncodesEveryPartAndGoesThroughTheShell) {
  // The name after "=" and the blanks around a recipient are dropped, and the empty recipient is
  // skipped. "?" and "&" inside an address become %3F and %26, so they cannot start header fields.
  // In the body a lone \n and a \r\n both become one %0D%0A, and Ä becomes its UTF-8 bytes %C3%84.
  const std::u16string expected =
      u"mailto:anna@example.com,bob@example.com,eve@example.com%3Fcc%26bcc"
      u"?subject=Hi%20%26%20bye%3F&body=Zeile%201%0D%0A%C3%84%3Dx%26cc%3Devil%40example.com%0D%0Aend";
  const std::vector<std::u16string> recipients = {u"anna@example.com=Anna A.", u" bob@example.com ", u"",
                                                  u"eve@example.com?cc&bcc"};
  EXPECT_EQ(ui::MailToAddress(recipients, u"Hi & bye?", u"Zeile 1\nÄ=x&cc=evil@example.com\r\nend"), expected);
  // Without subject and body there is no "?" part at all.
  EXPECT_EQ(ui::MailToAddress({u"support@example.com"}, u"", u""), u"mailto:support@example.com");

  EXPECT_TRUE(ui::MailTo(recipients, u"Hi & bye?", u"Zeile 1\nÄ=x&cc=evil@example.com\r\nend"));
  EXPECT_EQ(Recorder.Opened, std::vector<std::string>{ui::ToQString(expected).toStdString()});
}

TEST_F(ShellOpenTest, AWebLabelOpensAddressesButNoFiles) {
  ui::TsWebLabel label(nullptr);
  label.SetURL(u"https://example.com/");
  EXPECT_TRUE(label.OpenURL());
  // ShellOpen accepts this same path, so the refusal is the label's own rule.
  label.SetURL(Path("note.txt"));
  EXPECT_FALSE(label.OpenURL());
  EXPECT_EQ(Recorder.Opened, std::vector<std::string>{"https://example.com/"});
}

}  // namespace
