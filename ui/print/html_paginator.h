// Prints a text document page by page onto a printer (a real one or a PDF
// file): the document is laid out at screen resolution in the printable
// area less a header band and a footer band, and every page gets the header
// line at the top (left-aligned) and the footer line at the bottom (centred).
//
// Header and footer are templates with macros: "&w" the window title, "&u"
// the page's address, "&p" the page number, "&P" the page count, "&&" an
// ampersand; any other "&" stays as it is.
#pragma once

#include <QSizeF>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;
class QTextDocument;

namespace ui {

enum TPrintOrientation { poPortrait, poLandscape };

struct TPrintOptions {
  std::u16string Header;
  std::u16string Footer;
  TPrintOrientation Orientation = poPortrait;
};

// What the macros stand for on one page.
struct TPrintContext {
  std::u16string WindowTitle;
  std::u16string Address;
  int Page = 1;
  int PageCount = 1;
};

std::u16string ExpandPrintMacros(std::u16string_view text, const TPrintContext& context);

// The header and footer drawn on each page, in page order.
struct TPrintedPage {
  std::u16string Header;
  std::u16string Footer;
};

struct TPrintReport {
  std::vector<TPrintedPage> Pages;
};

// Splits a copy of a document into pages of a given size in device pixels
// and draws them one at a time; the original is left unchanged.
class THtmlPaginator {
public:
  THtmlPaginator(const QTextDocument& document, QSizeF pageSize, qreal deviceDpi, TPrintOptions options,
                 std::u16string windowTitle, std::u16string address);
  ~THtmlPaginator();
  int PageCount() const;
  // Draws page `index` (from 0) with the painter's origin at the page's
  // top left; returns its header and footer.
  TPrintedPage DrawPage(QPainter& painter, int index) const;

private:
  std::unique_ptr<QTextDocument> FCopy;
  TPrintOptions FOptions;
  std::u16string FTitle, FAddress;
  qreal FScale;      // device pixels per layout pixel
  QSizeF FPage;      // in layout pixels
  qreal FBand;       // height of the header and of the footer band
  qreal FBodyHeight;
};

// Prints `document` (left unchanged) with the options' header, footer and
// orientation; the printer is begun and ended here. Raises rtl::Exception
// when the printer cannot be started.
TPrintReport PrintDocument(const QTextDocument& document, QPrinter& printer, const TPrintOptions& options,
                           const std::u16string& windowTitle, const std::u16string& address);

}  // namespace ui
