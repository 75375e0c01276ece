// The build's document step: prints each HTML text of the source folder to a
// PDF of the same name in "<output>/Doc/", through the program's own print
// path, and draws the program icon and the logo the about box shows.
//   TalvoWQDocs <html folder> <output folder>
// The install step then copies the output folder into the program folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>
#include <cstdio>
#include <exception>

#include "rtl/base/exceptions.h"
#include "ui/print/html_paginator.h"

namespace {

constexpr QColor kBrand(0x1f, 0x5f, 0x8b);

bool PrintToPdf(const QString& htmlFile, const QString& pdfFile) {
  QFile source(htmlFile);
  if (!source.open(QIODevice::ReadOnly)) return false;
  QTextDocument document;
  document.setHtml(QString::fromUtf8(source.readAll()));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setOutputFileName(pdfFile);
  const QString title = document.metaInformation(QTextDocument::DocumentTitle);
  ui::PrintDocument(document, printer, {u"&w", u"&p / &P", ui::poPortrait}, title.toStdU16String(), u"");
  return QFileInfo(pdfFile).size() > 0;
}

// A rounded square with the initial: the program icon.
QImage Icon() {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(kBrand);
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  painter.setPen(Qt::white);
  QFont font;
  font.setPixelSize(40);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("W"));
  return image;
}

// The maker's name beside a bar in the brand colour: the logo.
QImage Logo() {
  QImage image(200, 100, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRectF(6, 20, 12, 60), kBrand);
  painter.setPen(kBrand);
  QFont font;
  font.setPixelSize(44);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRectF(28, 0, 172, 100), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Talvo"));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <html folder> <output folder>\n", argv[0]);
    return 2;
  }
  // Printing needs fonts, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QDir source(QString::fromLocal8Bit(argv[1]));
  const QDir output(QString::fromLocal8Bit(argv[2]));
  if (!output.mkpath(QStringLiteral("Doc"))) {
    std::fprintf(stderr, "cannot make %s/Doc\n", argv[2]);
    return 1;
  }
  try {
    for (const QFileInfo& html : source.entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
      const QString pdf = output.filePath(QStringLiteral("Doc/") + html.completeBaseName() + QStringLiteral(".pdf"));
      if (!PrintToPdf(html.filePath(), pdf)) {
        std::fprintf(stderr, "cannot print %s\n", qPrintable(html.filePath()));
        return 1;
      }
    }
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "printing failed: %s\n", e.what());
    return 1;
  }
  if (!Icon().save(output.filePath(QStringLiteral("TalvoWQ.ico")), "ICO") ||
      !Logo().save(output.filePath(QStringLiteral("Talvo_3_1.png")), "PNG")) {
    std::fprintf(stderr, "cannot write the icon or the logo\n");
    return 1;
  }
  return 0;
}
