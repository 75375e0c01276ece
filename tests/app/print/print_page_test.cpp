// A page printed from the template: the placeholder walk as a table of
// templates, then the whole print in a program folder (the page written to
// Print/Print.html, shown in the preview, printed to a PDF file from there
// and deleted when the preview closes) and its failures.
#include "app/print/print_page.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "app/print/browser_form.h"
#include "app/print/html_table.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/base/exceptions.h"
#include "rtl/collections/string_list.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format_settings.h"
#include "rtl/time/date_time.h"
#include "support/fake_now.h"
#include "support/form_driver.h"
#include "support/program_folder.h"
#include "support/scripted_dialogs.h"
#include "ui/application/application.h"
#include "ui/controls/status_bar.h"
#include "ui/print/embedded_wb.h"

namespace app {
namespace {

std::vector<std::u16string> FilledTemplate(const std::vector<std::u16string>& lines, const TPrintPlaceholders& texts) {
  rtl::TStringList list;
  for (const std::u16string& line : lines) list.Add(line);
  FillPrintTemplate(list, texts);
  std::vector<std::u16string> filled;
  for (int i = 0; i < list.Count(); ++i) filled.push_back(list.Strings(i));
  return filled;
}

TEST(PrintTemplate, PlaceholdersAreFilledInOrderOnePerLine) {
  const TPrintPlaceholders texts{u"Titel", u"Kopf", u"Datum", u"<table/>"};
  const struct {
    const char* Name;
    std::vector<std::u16string> Template;
    std::vector<std::u16string> Page;
  } cases[] = {
      {"four lines in order",
       {u"<title>###@@@title</title>", u"<h1>###@@@header</h1>", u"<p>###@@@date</p>", u"###@@@table", u"</body>"},
       {u"<title>Titel</title>", u"<h1>Kopf</h1>", u"<p>Datum</p>", u"<table/>", u"</body>"}},
      {"title and heading share a line",
       {u"###@@@title ###@@@header", u"###@@@date", u"###@@@table"},
       {u"Titel ###@@@header", u"###@@@date", u"###@@@table"}},
      {"no title placeholder",
       {u"###@@@header", u"###@@@date", u"###@@@table"},
       {u"###@@@header", u"###@@@date", u"###@@@table"}},
      {"a placeholder above the one before",
       {u"###@@@date", u"###@@@title", u"###@@@header", u"###@@@table"},
       {u"###@@@date", u"Titel", u"Kopf", u"###@@@table"}},
      {"lines between and a table amid a line",
       {u"<html>", u"###@@@title", u"", u"###@@@header", u"###@@@date", u"x", u"<div>###@@@table</div>"},
       {u"<html>", u"Titel", u"", u"Kopf", u"Datum", u"x", u"<div><table/></div>"}},
      // Found only as written; then the first place in any letter case.
      {"letter case",
       {u"###@@@TITLE", u"a ###@@@Title b ###@@@title", u"###@@@header", u"###@@@date", u"###@@@table"},
       {u"###@@@TITLE", u"a Titel b ###@@@title", u"Kopf", u"Datum", u"<table/>"}},
      {"a placeholder twice in a line",
       {u"###@@@title", u"###@@@header ###@@@header", u"###@@@date ###@@@table"},
       {u"Titel", u"Kopf ###@@@header", u"Datum ###@@@table"}},
      {"no line", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FilledTemplate(c.Template, texts), c.Page) << c.Name;
}

// Title, heading and date are text; the table is the page's own HTML, its
// lines going into the one line of the placeholder.
TEST(PrintTemplate, TextsAreEscapedAndTheTableIsNot) {
  THtmlTable table({u"Name"});
  table.AddRow({u"a"});
  const std::vector<std::u16string> page =
      FilledTemplate({u"###@@@title", u"###@@@header", u"###@@@date", u"  ###@@@table<!-- end -->"},
                     {u"<script>x</script>", u"Tom & \"Jerry\"", u"am 1.2.", table.Text()});
  ASSERT_EQ(page.size(), 4u);
  EXPECT_EQ(page[0], u"&lt;script&gt;x&lt;/script&gt;");
  EXPECT_EQ(page[1], u"Tom &amp; &quot;Jerry&quot;");
  EXPECT_EQ(page[3], u"  " + table.Text() + u"<!-- end -->");
}

int PdfPages(const std::u16string& path) {
  const QString pdf = QString::fromLatin1(QByteArray::fromStdString(ReadFileBytes(path)));
  return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

class PrintPageInAProgramFolder : public ::testing::Test {
protected:
  void SetUp() override {
    adl::SetEngineFormatSettings(rtl::FormatSettings::German());
    Options.sPath = Folder.Path() + u"/";
    Options.sLang = u"DE";
    Options.sLangFile = Folder.Path() + u"/Lang/TalvoWQ_DE.lng";
  }
  void TearDown() override { adl::SetEngineFormatSettings(rtl::FormatSettings::English()); }

  std::u16string Page() const { return Folder.Path() + u"/Print/Print.html"; }
  std::u16string Template() const { return Folder.Path() + u"/Templates/Template_Print.html"; }

  // A keyword list of `rows` rows.
  static std::u16string Keywords(int rows) {
    THtmlTable table({u"Schlagwort"});
    for (int i = 1; i <= rows; ++i)
      table.AddRow({u"Schlagwort Nummer " + rtl::Utf8ToWide(std::to_string(i)) + u" & <mehr>"});
    return table.Text();
  }

  test::ProgramFolder Folder{false};
  TrcOptions Options;
  ui::test::ScriptedDialogs Dialogs;
};

TEST_F(PrintPageInAProgramFolder, ThePageIsWrittenShownPrintedAndDeletedAtClose) {
  adl::test::TFakeNow now(rtl::EncodeDate(2026, 12, 16) + rtl::EncodeTime(1, 2, 3, 0));
  WriteFileBytes(Page(), "an old page");
  bool shown = false;
  ui::test::WhenModal([&](QWidget* modal) {
    shown = true;
    ASSERT_NE(fBrowser, nullptr);
    EXPECT_EQ(modal, fBrowser->Window());
    EXPECT_EQ(fBrowser->Caption(), u"Talvo Wayquill - Drucken");
    EXPECT_EQ(fBrowser->sTmp, Page());
    EXPECT_EQ(fBrowser->sStatusBar1->SimpleText(), Page());
    const std::string html = ReadFileBytes(Page());
    EXPECT_EQ(html.rfind("\xEF\xBB\xBF<!DOCTYPE html>\r\n", 0), 0u);
    for (const char* part :
         {"<title>Schlagwortliste &amp; Co</title>\r\n", "<h1>Schlagw\xC3\xB6rter &lt;alle&gt;</h1>\r\n",
          "<p class=\"date\">Gedruckt am 16.12.2026 01:02:03</p>\r\n", "\r\n<table border=\"0\">\r\n  <thead>\r\n",
          "<td>Schlagwort Nummer 60 &amp; &lt;mehr&gt;</td>\r\n    </tr>\r\n  </tbody></table>\r\n</body>"})
      EXPECT_NE(html.find(part), std::string::npos) << part;
    EXPECT_EQ(html.find("###@@@"), std::string::npos);
    const std::u16string text = fBrowser->EmbeddedWB1->DocumentText();
    EXPECT_NE(text.find(u"Schlagwörter <alle>"), std::u16string::npos);
    EXPECT_NE(text.find(u"Schlagwort Nummer 1 & <mehr>"), std::u16string::npos);

    // Printed from the preview to a PDF file: every page headed by the
    // window title and footed with its number of all.
    TempDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out.Path() + "/list.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    const ui::TPrintReport report = fBrowser->EmbeddedWB1->PrintTo(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    const int pages = int(report.Pages.size());
    EXPECT_GE(pages, 2);
    EXPECT_EQ(PdfPages(out.File("list.pdf")), pages);
    for (const ui::TPrintedPage& page : report.Pages) EXPECT_EQ(page.Header, u"Talvo Wayquill - Drucken");
    const std::u16string count = rtl::Utf8ToWide(std::to_string(pages));
    if (pages >= 2) {
      EXPECT_EQ(report.Pages[1].Footer, u"Seite 2 von " + count);
    }

    ui::test::Grab(*fBrowser, QStringLiteral("app_print_preview.png"));
    EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  int tables = 0;
  PrintPage(Options, u"_PrintViewSU",
            {u"Schlagwortliste & Co", u"Schlagwörter <alle>", PrintDateText(u"Gedruckt am"), {}}, [&] {
              ++tables;
              return Keywords(60);
            });
  EXPECT_TRUE(shown);
  EXPECT_EQ(tables, 1);
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(rtl::WideToUtf8(Page())));
  EXPECT_TRUE(std::filesystem::exists(rtl::WideToUtf8(Template())));
  EXPECT_EQ(fBrowser, nullptr);
  EXPECT_EQ(ui::Application()->ScreenCursor(), ui::crDefault);
}

// Each failure shows one box naming the routine and shows no preview.
TEST_F(PrintPageInAProgramFolder, FailuresAreReportedWithoutAPreview) {
  enum TSpoil { spNoTemplate, spEmptyTemplate, spFailingTable };
  const struct {
    TSpoil Spoil;
    std::u16string Text;
  } cases[] = {
      {spNoTemplate, u"Der Druck ist fehlgeschlagen."},
      {spEmptyTemplate, u"Die Druckvorlage fehlt."},
      {spFailingTable, u"Die Druckdaten konnten nicht gelesen werden. \r\nkaputt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Spoil));
    test::ProgramFolder folder{false};
    Options.sPath = folder.Path() + u"/";
    Options.sLangFile = folder.Path() + u"/Lang/TalvoWQ_DE.lng";
    const std::u16string page = folder.Path() + u"/Print/Print.html";
    const std::u16string templateFile = folder.Path() + u"/Templates/Template_Print.html";
    WriteFileBytes(page, "an old page");
    if (c.Spoil == spNoTemplate) std::filesystem::remove(rtl::WideToUtf8(templateFile));
    if (c.Spoil == spEmptyTemplate) WriteFileBytes(templateFile, "");
    Dialogs.Boxes.clear();
    int tables = 0;
    PrintPage(Options, u"_PrintViewKL", {u"T", u"H", u"D", {}}, [&]() -> std::u16string {
      ++tables;
      if (c.Spoil == spFailingTable) throw rtl::Exception(u"kaputt");
      return u"";
    });
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Kind, ui::mtError);
    EXPECT_EQ(Dialogs.Boxes[0].Text, u"Funktion: _PrintViewKL\r\n" + c.Text);
    EXPECT_EQ(tables, c.Spoil == spFailingTable ? 1 : 0);
    EXPECT_EQ(fBrowser, nullptr);
    EXPECT_EQ(ui::Application()->ScreenCursor(), ui::crDefault);
    // The old page is gone before anything can fail.
    EXPECT_NE(ReadFileBytes(page), "an old page");
  }
}

}  // namespace
}  // namespace app
