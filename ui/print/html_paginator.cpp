/*
 * Lays a clone of the document out in screen pixels and paints it page by page through a scaled
 * painter. PrintDocument sets the orientation first, because the printable size it hands to
 * THtmlPaginator depends on it, then starts the painter and collects the header and footer each
 * page was given. The constructor fixes scale, bands and body height once, and DrawPage works from
 * these and the page index alone.
 */
#include "ui/print/html_paginator.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "rtl/base/exceptions.h"
#include "ui/base/qt_text.h"

namespace ui {

// Scans the template once, so text put in for a macro is not expanded again: a window title
// holding "&p" prints as it stands.
std::u16string ExpandPrintMacros(std::u16string_view text, const TPrintContext& context) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An "&" at the very end has no letter after it and is copied; the test also keeps text[i + 1]
    // in range.
    if (text[i] != u'&' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case u'w': out += context.WindowTitle; break;
      case u'u': out += context.Address; break;
      case u'p': out += FromQString(QString::number(context.Page)); break;
      case u'P': out += FromQString(QString::number(context.PageCount)); break;
      case u'&': out += u'&'; break;
      // The continue skips the extra ++i below, so the character after an unknown "&" is read in
      // its own right and "&x" prints as "&x".
      default: out += u'&'; continue;
    }
    ++i;
  }
  return out;
}

THtmlPaginator::THtmlPaginator(const QTextDocument& document, QSizeF pageSize, qreal deviceDpi, TPrintOptions options,
                               std::u16string windowTitle, std::u16string address)
    // The parent keeps resource loading (images, style sheets) with the view
    // that owns the original.
    : FCopy(document.clone(document.parent())),
      FOptions(std::move(options)),
      FTitle(std::move(windowTitle)),
      FAddress(std::move(address)) {
  // Layout units are screen pixels, so the page looks as on screen; the
  // painter scales them to the device's resolution.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // A 1200 dpi printer with a 96 dpi screen gives 12.5, so 9600 device pixels become 768 layout
  // pixels.
  FScale = deviceDpi / (screen != nullptr ? screen->logicalDotsPerInchY() : 96.0);
  FPage = pageSize / FScale;
  FBand = QFontMetricsF(FCopy->defaultFont()).lineSpacing() * 2;
  FBodyHeight = std::max(FPage.height() - 2 * FBand, FBand);  // a page too small for the bands still advances
  // Must stay equal to the step DrawPage uses to find a page in the continuous layout.
  FCopy->setPageSize(QSizeF(FPage.width(), FBodyHeight));
}

THtmlPaginator::~THtmlPaginator() = default;

int THtmlPaginator::PageCount() const { return FCopy->pageCount(); }

TPrintedPage THtmlPaginator::DrawPage(QPainter& painter, int index) const {
  const TPrintContext context{FTitle, FAddress, index + 1, PageCount()};
  TPrintedPage printed{ExpandPrintMacros(FOptions.Header, context), ExpandPrintMacros(FOptions.Footer, context)};
  painter.save();
  painter.scale(FScale, FScale);
  painter.setFont(FCopy->defaultFont());
  painter.setPen(Qt::black);
  painter.drawText(QRectF(0, 0, FPage.width(), FBand), Qt::AlignLeft | Qt::AlignVCenter, ToQString(printed.Header));
  painter.drawText(QRectF(0, FPage.height() - FBand, FPage.width(), FBand), Qt::AlignHCenter | Qt::AlignVCenter,
                   ToQString(printed.Footer));
  // In document coordinates: with a body of 920, index 2 covers 1840 to 2760, and the translation
  // below brings 1840 to just under the header band.
  const QRectF body(0, index * FBodyHeight, FPage.width(), FBodyHeight);
  painter.translate(0, FBand - body.top());
  // Set after the translation, since the rectangle is in document coordinates; it keeps
  // neighbouring pages' lines out of the bands.
  painter.setClipRect(body);
  QAbstractTextDocumentLayout::PaintContext paint;
  paint.clip = body;
  paint.palette.setColor(QPalette::Text, Qt::black);
  FCopy->documentLayout()->draw(&painter, paint);
  painter.restore();
  return printed;
}

TPrintReport PrintDocument(const QTextDocument& document, QPrinter& printer, const TPrintOptions& options,
                           const std::u16string& windowTitle, const std::u16string& address) {
  printer.setPageOrientation(options.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  const THtmlPaginator paginator(document, printer.pageRect(QPrinter::DevicePixel).size(), printer.resolution(),
                                 options, windowTitle, address);
  QPainter painter;
  if (!painter.begin(&printer)) throw rtl::Exception(u"The printer could not be started.");
  TPrintReport report;
  for (int index = 0; index < paginator.PageCount(); ++index) {
    // Beginning the painter already opens the first page, so a call before it would leave a blank
    // sheet.
    if (index > 0) printer.newPage();
    report.Pages.push_back(paginator.DrawPage(painter, index));
  }
  painter.end();
  return report;
}

}  // namespace ui
