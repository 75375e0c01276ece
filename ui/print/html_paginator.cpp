#include "ui/print/html_paginator.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>
#include <memory>

#include "rtl/base/exceptions.h"
#include "ui/base/qt_text.h"

namespace ui {

std::u16string ExpandPrintMacros(std::u16string_view text, const TPrintContext& context) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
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
      default: out += u'&'; continue;
    }
    ++i;
  }
  return out;
}

TPrintReport PrintDocument(const QTextDocument& document, QPrinter& printer, const TPrintOptions& options,
                           const std::u16string& windowTitle, const std::u16string& address) {
  printer.setPageOrientation(options.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // The parent keeps resource loading (images, style sheets) with the view
  // that owns the original.
  std::unique_ptr<QTextDocument> copy(document.clone(document.parent()));
  QPainter painter;
  if (!painter.begin(&printer)) throw rtl::Exception(u"The printer could not be started.");

  // Layout units are screen pixels, so the page looks as on screen; the
  // painter scales them to the printer's resolution.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal layoutDpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
  const qreal scale = printer.resolution() / layoutDpi;
  const QRectF area = printer.pageRect(QPrinter::DevicePixel);
  const QSizeF page(area.width() / scale, area.height() / scale);
  const QFont font = copy->defaultFont();
  const qreal band = QFontMetricsF(font).lineSpacing() * 2;
  const qreal bodyHeight = page.height() - 2 * band;
  copy->setPageSize(QSizeF(page.width(), bodyHeight));

  TPrintReport report;
  const int count = copy->pageCount();
  for (int index = 0; index < count; ++index) {
    if (index > 0) printer.newPage();
    const TPrintContext context{windowTitle, address, index + 1, count};
    TPrintedPage printed{ExpandPrintMacros(options.Header, context), ExpandPrintMacros(options.Footer, context)};
    painter.save();
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 0, page.width(), band), Qt::AlignLeft | Qt::AlignVCenter, ToQString(printed.Header));
    painter.drawText(QRectF(0, page.height() - band, page.width(), band), Qt::AlignHCenter | Qt::AlignVCenter,
                     ToQString(printed.Footer));
    const QRectF body(0, index * bodyHeight, page.width(), bodyHeight);
    painter.translate(0, band - body.top());
    painter.setClipRect(body);
    QAbstractTextDocumentLayout::PaintContext paint;
    paint.clip = body;
    paint.palette.setColor(QPalette::Text, Qt::black);
    copy->documentLayout()->draw(&painter, paint);
    painter.restore();
    report.Pages.push_back(std::move(printed));
  }
  painter.end();
  return report;
}

}  // namespace ui
