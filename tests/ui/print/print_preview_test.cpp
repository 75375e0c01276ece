/*
 * Tests an HTML preview from loading to paper: the fixture writes a page to a file, Go loads it
 * into a text browser, and the document is then printed to a PDF or drawn page by page through a
 * paginator. Printed output is checked from three sides: the report that PrintTo returns, the page
 * objects in the PDF, and the text caught by a recording paint device. Other tests hold the page
 * to its own folder, without scripts or network, and cover the print dialog, the context menu and
 * the keyboard.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <filesystem>
#include <QImage>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTextBrowser>

#include "support/form_driver.h"
#include "support/temp_dir.h"
#include "ui/print/embedded_wb.h"

namespace {

using rtl::TComponent;

// Counts the page objects in the raw PDF. The lookahead skips /Type /Pages, the node that groups
// them. Latin-1 maps each byte to one character, so binary streams in between do no harm.
int PdfPageCount(const std::u16string& path) {
  const QString pdf = QString::fromLatin1(QByteArray::fromStdString(ReadFileBytes(path)));
  return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

// A paint device that keeps the text drawn on it and nothing else.
class TextRecorder : public QPaintDevice {
public:
  // Declared before FEngine, which keeps a reference to it and adds to it while a painter is at
  // work.
  QStringList Texts;

  QPaintEngine* paintEngine() const override { return &FEngine; }

protected:
  // 794 by 1123 dots at 96 per inch is A4: 210 mm / 25.4 * 96 gives 793.7, and 297 mm gives
  // 1122.5. It matches the page size handed to the paginator below, so layout and drawing agree.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return 794;
      case PdmHeight: return 1123;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

private:
  class Engine : public QPaintEngine {
  public:
    // Claims every feature, so QPainter has no reason to emulate one and hand over text as
    // something other than text items.
    explicit Engine(QStringList& texts) : QPaintEngine(AllFeatures), FTexts(texts) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // One entry for each text item, in drawing order. A line of the document may come in several
    // items, which is why the tests look for body text in the joined list.
    void drawTextItem(const QPointF&, const QTextItem& item) override { FTexts << item.text(); }
    Type type() const override { return User; }

  private:
    QStringList& FTexts;
  };
  // Mutable because paintEngine() is const but has to return a pointer through which the engine
  // can be changed.
  mutable Engine FEngine{Texts};
};

// A preview window as the program makes it: the view fills a form whose
// title is the header's "&w".
class Preview : public ::testing::Test {
protected:
  // Declared before the form, so the folder and the page in it outlive the view.
  TempDir FFolder;
  ui::TForm FForm{nullptr};
  ui::TEmbeddedWB* FView = TComponent::Create<ui::TEmbeddedWB>(&FForm);

  void SetUp() override {
    FForm.SetCaption(u"Talvo Wayquill - Drucken");
    FForm.SetClientSize(600, 400);
    FView->SetParent(&FForm);
    FView->SetAlign(ui::alClient);
    FView->PrintOptions.Header = u"&w";
    FView->PrintOptions.Footer = u"Seite &p von &P";
  }

  // Only writes the file and returns its path; the caller passes that to Go. The head text goes
  // inside the head element, after the title.
  std::u16string Page(const std::string& name, const std::string& body, const std::string& head = "") const {
    const std::u16string path = FFolder.File(name);
    WriteFileBytes(path, "<html><head><title>Druck</title>" + head + "</head><body>" + body + "</body></html>");
    return path;
  }

  // PDF output needs no installed printer. The printer ends with this method, so the file is
  // finished when a caller counts its pages. The orientation check shows that PrintTo leaves the
  // page upright.
  ui::TPrintReport PrintToPdf(const std::u16string& pdf) const {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ui::ToQString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    auto report = FView->PrintTo(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    return report;
  }

  // The cast is unchecked and relies on the view's widget being a QTextBrowser.
  QTextBrowser* Browser() const { return static_cast<QTextBrowser*>(FView->Widget()); }
};

TEST(PrintMacros, ExpandTitleAddressAndPageNumbers) {
  // Page 3 of 12. The codes are case-sensitive, &p giving 3 and &P giving 12. A doubled & gives
  // one, while an unknown code such as &x and a lone & at the end stay as written.
  const ui::TPrintContext context{u"Talvo Wayquill - Print", u"/p/Print.html", 3, 12};
  const struct {
    const char16_t* Text;
    const char16_t* Expanded;
  } cases[] = {
      {u"&w", u"Talvo Wayquill - Print"},
      {u"Seite &p von &P", u"Seite 3 von 12"},
      {u"&u", u"/p/Print.html"},
      {u"A && B", u"A & B"},
      {u"A & B &x", u"A & B &x"},
      {u"trailing &", u"trailing &"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::ExpandPrintMacros(c.Text, context), c.Expanded) << ui::ToQString(c.Text).toStdString();
}

TEST_F(Preview, GoShowsTheFileAndReportsItsPath) {
  std::vector<std::u16string> reported;
  FView->OnNavigateComplete = [&](rtl::TPersistent* sender, const std::u16string& address) {
    EXPECT_EQ(sender, FView);
    reported.push_back(address);
  };
  // A missing file and a folder are both refused by the return value alone, without an event.
  EXPECT_FALSE(FView->Go(FFolder.File("missing.html")));
  EXPECT_FALSE(FView->Go(rtl::Utf8ToWide(FFolder.Path())));
  EXPECT_TRUE(reported.empty());

  const std::u16string path = Page("Print.html", "<h1>Stichworte</h1><p>Erste Zeile</p>");
  ASSERT_TRUE(FView->Go(path));
  EXPECT_EQ(reported, std::vector<std::u16string>{path});
  // The address is the plain path as given to Go, not a file URL.
  EXPECT_EQ(FView->LocationURL(), path);
  EXPECT_NE(FView->DocumentText().find(u"Erste Zeile"), std::u16string::npos);

  ui::test::ShowActive(FForm);
  const QImage picture(ui::test::Grab(FForm, QStringLiteral("print_preview.png")));
  EXPECT_FALSE(picture.isNull());

  FView->Close();
  EXPECT_EQ(FView->LocationURL(), u"");
  EXPECT_EQ(FView->DocumentText(), u"");
}

// Two pages printed to a PDF file: the file has two pages, each with the
// window title above and its page number below.
TEST_F(Preview, TwoPagesPrintToAPdfWithHeaderAndFooter) {
  // The forced break makes two pages whatever fonts the machine has.
  ASSERT_TRUE(FView->Go(Page("Print.html", "<p>Seite eins</p><p style=\"page-break-before: always\">Seite zwei</p>")));
  const std::u16string pdf = FFolder.File("out.pdf");
  const ui::TPrintReport report = PrintToPdf(pdf);
  EXPECT_EQ(PdfPageCount(pdf), 2);
  ASSERT_EQ(report.Pages.size(), 2u);
  EXPECT_EQ(report.Pages[0].Header, u"Talvo Wayquill - Drucken");
  EXPECT_EQ(report.Pages[1].Header, u"Talvo Wayquill - Drucken");
  // The total already stands on the first page, so the pages must be counted before the first
  // footer is made.
  EXPECT_EQ(report.Pages[0].Footer, u"Seite 1 von 2");
  EXPECT_EQ(report.Pages[1].Footer, u"Seite 2 von 2");
  EXPECT_NE(FView->DocumentText().find(u"Seite zwei"), std::u16string::npos) << "printing leaves the view's page";
}

// What the paginator draws on each page: the header, that page's part of
// the document and the footer.
TEST_F(Preview, EachPageCarriesHeaderItsOwnTextAndFooter) {
  ASSERT_TRUE(FView->Go(Page("Print.html", "<p>Seite eins</p><p style=\"page-break-before: always\">Seite zwei</p>")));
  QTextBrowser* browser = Browser();
  const ui::THtmlPaginator paginator(*browser->document(), QSizeF(794, 1123), 96, FView->PrintOptions,
                                     u"Talvo Wayquill - Drucken", FView->LocationURL());
  ASSERT_EQ(paginator.PageCount(), 2);
  const char* const bodies[] = {"Seite eins", "Seite zwei"};
  for (int page = 0; page < 2; ++page) {
    // A new recorder for each page, so text from page 0 cannot be taken for text of page 1.
    TextRecorder recorder;
    QPainter painter(&recorder);
    paginator.DrawPage(painter, page);
    painter.end();
    const QString drawn = recorder.Texts.join(u'|');
    SCOPED_TRACE(drawn.toStdString());
    // The header must be the first thing drawn and arrive as one item, since this compares the
    // whole first entry. The footer is matched as a whole entry too and may occur just once.
    EXPECT_TRUE(recorder.Texts.startsWith(QStringLiteral("Talvo Wayquill - Drucken")));
    EXPECT_EQ(recorder.Texts.count(QStringLiteral("Seite %1 von 2").arg(page + 1)), 1);
    EXPECT_TRUE(drawn.contains(QLatin1String(bodies[page])));
    EXPECT_FALSE(drawn.contains(QLatin1String(bodies[1 - page])));
  }
  // A picture of the first page, to look at.
  QImage picture(794, 1123, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  paginator.DrawPage(painter, 0);
  painter.end();
  QDir().mkpath(QStringLiteral(ADL_TEST_ARTIFACTS));
  EXPECT_TRUE(picture.save(QStringLiteral(ADL_TEST_ARTIFACTS "/printed_page.png")));
}

// A long list flows over as many pages as it needs, every one counted.
TEST_F(Preview, ALongTableFlowsOverPages) {
  std::string rows;
  for (int i = 1; i <= 150; ++i) rows += "<tr><td>Eintrag " + std::to_string(i) + "</td><td>Inhalt</td></tr>";
  ASSERT_TRUE(FView->Go(Page("Print.html", "<table border=\"0\"><tbody>" + rows + "</tbody></table>")));
  const std::u16string pdf = FFolder.File("long.pdf");
  const ui::TPrintReport report = PrintToPdf(pdf);
  const int pages = int(report.Pages.size());
  // How many pages 150 rows take depends on the fonts, so the report is compared with the PDF and
  // not with a fixed number.
  EXPECT_GT(pages, 2);
  EXPECT_EQ(PdfPageCount(pdf), pages);
  EXPECT_EQ(report.Pages.back().Footer, u"Seite " + ui::FromQString(QString::number(pages)) + u" von " +
                                            ui::FromQString(QString::number(pages)));
}

// The page runs no script and reaches no server, whatever its markup asks.
TEST_F(Preview, ScriptsRunNotAndRemoteResourcesAreNeverFetched) {
  // Listens without ever accepting, so an attempt to fetch the picture, the background or the
  // style sheet would stay pending and be seen at the end.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  const std::string base = "http://127.0.0.1:" + std::to_string(server.serverPort());
  const std::u16string path =
      Page("Print.html", "<p>Vorher</p><script>document.write('EINGESCHLEUST');</script>"
                         "<img src=\"" + base + "/bild.png\" width=\"20\" height=\"20\">"
                         "<p style=\"background-image: url(" + base + "/hintergrund.png)\">Nachher</p>",
           "<link rel=\"stylesheet\" href=\"" + base + "/s.css\">");
  ASSERT_TRUE(FView->Go(path));
  // Showing, grabbing and printing each give the document a reason to load its resources. Events
  // are then processed so that a queued request could still go out.
  ui::test::ShowActive(FForm);
  FForm.Window()->grab();
  PrintToPdf(FFolder.File("out.pdf"));
  QApplication::processEvents();
  EXPECT_FALSE(server.waitForNewConnection(0));
  EXPECT_FALSE(server.hasPendingConnections());
  const std::u16string text = FView->DocumentText();
  // Nachher stands after the script, so the text was read past it, and neither the script's output
  // nor its source shows up as text.
  EXPECT_NE(text.find(u"Nachher"), std::u16string::npos);
  EXPECT_EQ(text.find(u"EINGESCHLEUST"), std::u16string::npos);
  EXPECT_EQ(text.find(u"document.write"), std::u16string::npos);
}

// Images and style sheets load from the page's folder and below, never
// from elsewhere on the disk.
TEST_F(Preview, ResourcesComeOnlyFromThePagesFolder) {
  TempDir outside;
  // A real picture, written to each place below, so a refusal comes from where the file lies and
  // not from a missing or broken file.
  const std::string png = [] {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
  }();
  std::filesystem::create_directory(FFolder.Path() + "/page");
  std::filesystem::create_directory(FFolder.Path() + "/page/img");
  WriteFileBytes(FFolder.File("page/img/inside.png"), png);
  WriteFileBytes(FFolder.File("beside.png"), png);
  WriteFileBytes(outside.File("far.png"), png);
  // The link lies inside the page's folder but its target does not, so comparing the path as
  // written would not be enough.
  std::filesystem::create_symlink(outside.Path() + "/far.png", FFolder.Path() + "/page/link.png");
  // Must come before the lookups, since the page's location decides which folder is allowed.
  ASSERT_TRUE(FView->Go(Page("page/Print.html", "<p>Bilder</p>")));

  // img/../../beside.png begins inside the folder and climbs out of it: from page/img two steps up
  // lead to the folder that holds beside.png.
  const struct {
    std::string Url;
    bool Loads;
  } cases[] = {
      {"img/inside.png", true},
      {"file://" + FFolder.Path() + "/page/img/inside.png", true},
      {"../beside.png", false},
      {"img/../../beside.png", false},
      {outside.Path() + "/far.png", false},
      {"file://" + outside.Path() + "/far.png", false},
      {"link.png", false},
      {"http://127.0.0.1:1/x.png", false},
  };
  for (const auto& c : cases) {
    const QVariant resource = Browser()->document()->resource(QTextDocument::ImageResource,
                                                                QUrl(QString::fromStdString(c.Url)));
    // The document turns the bytes of an image into a picture.
    const bool loaded = resource.typeId() == QMetaType::QByteArray ? !resource.toByteArray().isEmpty()
                        : resource.typeId() == QMetaType::QImage   ? !resource.value<QImage>().isNull()
                                                                   : !resource.value<QPixmap>().isNull();
    EXPECT_EQ(loaded, c.Loads) << c.Url;
  }
}

TEST_F(Preview, PrintAsksForAPrinterAndACancelPrintsNothing) {
  EXPECT_FALSE(FView->Print()) << "nothing shown, nothing to print";
  ASSERT_TRUE(FView->Go(Page("Print.html", "<p>Text</p>")));
  ui::test::ShowActive(FForm);
  QString asked;
  // Set up before Print, which does not return while its dialog is open. If no dialog came, asked
  // would stay empty and the last check would fail.
  ui::test::WhenModal([&](QWidget* dialog) {
    asked = QString::fromLatin1(dialog->metaObject()->className());
    dialog->close();
  });
  EXPECT_FALSE(FView->Print());
  EXPECT_TRUE(asked.contains(QLatin1String("PrintDialog"))) << asked.toStdString();
}

TEST_F(Preview, TheContextMenuIsReducedAndCtrlNDoesNothing) {
  ASSERT_TRUE(FView->Go(Page("Print.html", "<p><a href=\"http://example.invalid/\">Verweis</a> und Text</p>")));
  ui::test::ShowActive(FForm);
  // The caller owns the menu that CreateContextMenu returns.
  std::unique_ptr<QMenu> menu(FView->CreateContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  EXPECT_EQ(texts, QStringList({QStringLiteral("Copy"), QStringLiteral("Select All")}));
  EXPECT_FALSE(menu->actions().at(0)->isEnabled()) << "nothing selected to copy";
  menu->actions().at(1)->trigger();
  // The menu is made again because Copy is enabled or not according to the selection at the time
  // the menu is created.
  menu.reset(FView->CreateContextMenu());
  EXPECT_TRUE(menu->actions().at(0)->isEnabled());

  // The menu is itself a top-level widget. It is alive at both counts, so it does not disturb the
  // comparison.
  const int windows = int(QApplication::topLevelWidgets().size());
  const std::u16string before = FView->DocumentText();
  FView->SetFocus();
  QTest::keyClick(Browser(), Qt::Key_N, Qt::ControlModifier);
  // A plain N as well, which must not type into the page.
  QTest::keyClick(Browser(), Qt::Key_N);
  QApplication::processEvents();
  EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
  EXPECT_EQ(FView->DocumentText(), before);
  EXPECT_EQ(FView->LocationURL(), FFolder.File("Print.html"));
}

}  // namespace
