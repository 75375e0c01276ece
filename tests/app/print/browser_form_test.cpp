// The print preview window: its title by language, its translated actions
// and print options, and which page its closing deletes.
#include "app/print/browser_form.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "rtl/text/code_page.h"
#include "support/form_driver.h"
#include "support/program_folder.h"
#include "ui/actions/action.h"
#include "ui/application/application.h"
#include "ui/controls/buttons.h"
#include "ui/print/embedded_wb.h"

namespace app {
namespace {

class PrintPreviewWindow : public ::testing::Test {
protected:
  void SetUp() override { Options.sPath = Folder.Path() + u"/"; }

  // The page shown in the preview until `close` closes it.
  void Preview(const std::u16string& page, const std::function<void(QWidget*)>& close) {
    bool shown = false;
    ui::test::WhenModal([&](QWidget* modal) {
      shown = true;
      EXPECT_EQ(fBrowser->sTmp, page);
      close(modal);
    });
    ShowPrintPreview(page, Options);
    EXPECT_TRUE(shown);
    EXPECT_EQ(fBrowser, nullptr);
  }

  test::ProgramFolder Folder{false};
  TrcOptions Options;
};

TEST_F(PrintPreviewWindow, TitleByLanguageTranslatedActionsAndPrintOptions) {
  const struct {
    std::u16string Lang;
    std::u16string LangFile;
    std::u16string Title;
    std::u16string PrintCaption;
    std::u16string Footer;  // in the language file's language, else as designed
  } cases[] = {
      {u"DE", u"Lang/TalvoWQ_DE.lng", u"Talvo Wayquill - Drucken", u"Drucken", u"Seite &p von &P"},
      {u"FR", u"Lang/TalvoWQ_EN.lng", u"Talvo Wayquill - Imprimer", u"Print", u"Page &p of &P"},
      {u"EN", u"Lang/TalvoWQ_EN.lng", u"Talvo Wayquill - Print", u"Print", u"Page &p of &P"},
      {u"IT", u"Lang/missing.lng", u"Talvo Wayquill - Print", u"_Drucken", u"Seite &p von &P"},
      {u"", u"", u"Talvo Wayquill - Print", u"_Drucken", u"Seite &p von &P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Lang));
    Options.sLang = c.Lang;
    Options.sLangFile = c.LangFile.empty() ? u"" : Options.sPath + c.LangFile;
    auto* preview = ui::Application()->CreateForm<TfBrowser>(Options);
    EXPECT_EQ(fBrowser, preview);
    EXPECT_EQ(preview->Caption(), c.Title);
    EXPECT_EQ(preview->actBrowserPrint->Caption(), c.PrintCaption);
    EXPECT_EQ(preview->sBitBtn1->Action(), preview->actBrowserPrint);
    EXPECT_EQ(preview->actBrowserCancel->ShortCut(), ui::TextToShortCut(u"Esc"));
    ASSERT_NE(preview->EmbeddedWB1, nullptr);
    EXPECT_EQ(preview->EmbeddedWB1->PrintOptions.Header, u"&w");
    EXPECT_EQ(preview->EmbeddedWB1->PrintOptions.Footer, c.Footer);
    EXPECT_EQ(preview->EmbeddedWB1->PrintOptions.Orientation, ui::poPortrait);
    delete preview;
    EXPECT_EQ(fBrowser, nullptr);
  }
}

// Closing deletes the page it shows only when that is a file of the Print
// folder itself; any other page, and whatever a link there points to, stay.
TEST_F(PrintPreviewWindow, ClosingDeletesOnlyAPageOfThePrintFolder) {
  namespace fs = std::filesystem;
  TempDir outside;
  WriteFileBytes(outside.File("far.html"), "<p>far</p>");
  fs::create_directory(rtl::WideToUtf8(Folder.Path() + u"/Print/sub"));
  fs::create_symlink(outside.Path() + "/far.html", rtl::WideToUtf8(Folder.Path() + u"/Print/link.html"));
  const struct {
    std::u16string Page;
    bool Deleted;
  } cases[] = {
      {Folder.Path() + u"/Print/Print.html", true},
      {Folder.Path() + u"/Print/Liste.html", true},
      {Folder.Path() + u"/Print/sub/Print.html", false},
      {Folder.Path() + u"/Templates/Print.html", false},
      {outside.File("page.html"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Page));
    WriteFileBytes(c.Page, "<p>Seite</p>");
    // Escape pressed in the page itself, which the closing frees.
    Preview(c.Page, [](QWidget* modal) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
      fBrowser->EmbeddedWB1->SetFocus();
      QTest::keyClick(ui::test::FocusTarget(*fBrowser->EmbeddedWB1), Qt::Key_Escape);
    });
    EXPECT_EQ(fs::exists(rtl::WideToUtf8(c.Page)), !c.Deleted);
  }
  // Closed by the window's close button: a link there stays, and so does its
  // target.
  Preview(Folder.Path() + u"/Print/link.html", [](QWidget* modal) { modal->close(); });
  EXPECT_TRUE(fs::is_symlink(rtl::WideToUtf8(Folder.Path() + u"/Print/link.html")));
  EXPECT_TRUE(fs::exists(outside.Path() + "/far.html"));
}

}  // namespace
}  // namespace app
