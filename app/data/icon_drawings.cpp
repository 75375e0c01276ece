#include "app/data/icon_drawings.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>
#include <utility>

namespace app {
namespace {

const QColor kInk(0x37, 0x47, 0x4f);

using TDrawing = void (*)(QPainter&);

void Power(QPainter& p) {
  p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, 300 * 16);
  p.drawLine(QPointF(12, 3), QPointF(12, 12));
}

void Disk(QPainter& p) {
  p.drawRect(QRectF(4, 4, 16, 16));
  p.drawRect(QRectF(8, 4, 8, 5));
  p.drawRect(QRectF(7, 13, 10, 7));
}

void DiskCleared(QPainter& p) {
  Disk(p);
  p.drawLine(QPointF(15, 15), QPointF(22, 22));
  p.drawLine(QPointF(22, 15), QPointF(15, 22));
}

void Chevron(QPainter& p, double y, bool up) {
  const double tip = up ? y - 4 : y + 4;
  p.drawPolyline(QPolygonF({QPointF(6, y), QPointF(12, tip), QPointF(18, y)}));
}

void ChevronUp(QPainter& p) { Chevron(p, 14, true); }
void ChevronDown(QPainter& p) { Chevron(p, 10, false); }
void DoubleChevronDown(QPainter& p) {
  Chevron(p, 6, false);
  Chevron(p, 13, false);
}
void DoubleChevronUp(QPainter& p) {
  Chevron(p, 11, true);
  Chevron(p, 18, true);
}

void Triangle(QPainter& p, double x, bool right) {
  const double w = right ? 8 : -8;
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF({QPointF(x, 6), QPointF(x + w, 12), QPointF(x, 18)}));
  p.setBrush(Qt::NoBrush);
}

void First(QPainter& p) {
  p.drawLine(QPointF(6, 6), QPointF(6, 18));
  Triangle(p, 17, false);
}
void Prior(QPainter& p) { Triangle(p, 16, false); }
void Next(QPainter& p) { Triangle(p, 8, true); }
void Last(QPainter& p) {
  Triangle(p, 7, true);
  p.drawLine(QPointF(18, 6), QPointF(18, 18));
}

void Refresh(QPainter& p) {
  p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 280 * 16);
  p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(19, 6), QPointF(15, 10)}));
}

void Plus(QPainter& p) {
  p.drawLine(QPointF(12, 5), QPointF(12, 19));
  p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void Folder(QPainter& p) {
  p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(9, 7), QPointF(11, 9), QPointF(21, 9), QPointF(21, 19),
                           QPointF(3, 19)}));
}

void Trash(QPainter& p) {
  p.drawLine(QPointF(5, 7), QPointF(19, 7));
  p.drawRect(QRectF(10, 4, 4, 3));
  p.drawPolygon(QPolygonF({QPointF(7, 7), QPointF(8, 20), QPointF(16, 20), QPointF(17, 7)}));
  p.drawLine(QPointF(12, 10), QPointF(12, 17));
}

void Printer(QPainter& p) {
  p.drawRect(QRectF(7, 4, 10, 5));
  p.drawRect(QRectF(4, 9, 16, 8));
  p.drawRect(QRectF(7, 14, 10, 6));
}

void Gear(QPainter& p) {
  p.drawEllipse(QPointF(12, 12), 5, 5);
  p.drawEllipse(QPointF(12, 12), 2, 2);
  for (int i = 0; i < 8; ++i) {
    p.save();
    p.translate(12, 12);
    p.rotate(45 * i);
    p.drawLine(QPointF(0, -5), QPointF(0, -8));
    p.restore();
  }
}

void Copy(QPainter& p) {
  p.drawRect(QRectF(4, 4, 11, 13));
  p.drawRect(QRectF(9, 8, 11, 13));
}

void Paste(QPainter& p) {
  p.drawRect(QRectF(5, 5, 14, 16));
  p.drawRect(QRectF(9, 3, 6, 4));
  p.drawLine(QPointF(8, 12), QPointF(16, 12));
  p.drawLine(QPointF(8, 16), QPointF(14, 16));
}

void Magnifier(QPainter& p) {
  p.drawEllipse(QPointF(10, 10), 6, 6);
  p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
}

void Question(QPainter& p) {
  p.drawEllipse(QPointF(12, 12), 9, 9);
  p.drawArc(QRectF(9, 6, 6, 6), -90 * 16, 270 * 16);
  p.drawLine(QPointF(12, 12), QPointF(12, 14));
  p.drawPoint(QPointF(12, 17));
}

void Info(QPainter& p) {
  p.drawEllipse(QPointF(12, 12), 9, 9);
  p.drawPoint(QPointF(12, 7.5));
  p.drawLine(QPointF(12, 11), QPointF(12, 17));
}

void Envelope(QPainter& p) {
  p.drawRect(QRectF(3, 6, 18, 13));
  p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(12, 13), QPointF(21, 6)}));
}

void Tag(QPainter& p) {
  p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(12, 4), QPointF(20, 12), QPointF(12, 20), QPointF(4, 12)}));
  p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
}

void Note(QPainter& p) {
  p.drawPolygon(QPolygonF({QPointF(5, 4), QPointF(19, 4), QPointF(19, 15), QPointF(14, 20), QPointF(5, 20)}));
  p.drawLine(QPointF(8, 9), QPointF(16, 9));
  p.drawLine(QPointF(8, 13), QPointF(14, 13));
}

void Clear(QPainter& p) {
  p.drawLine(QPointF(6, 6), QPointF(18, 18));
  p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void Book(QPainter& p) {
  p.drawRect(QRectF(5, 4, 14, 16));
  p.drawLine(QPointF(8, 4), QPointF(8, 20));
  p.drawLine(QPointF(11, 9), QPointF(16, 9));
}

void List(QPainter& p) {
  for (double y : {7.0, 12.0, 17.0}) {
    p.drawPoint(QPointF(5, y));
    p.drawLine(QPointF(9, y), QPointF(20, y));
  }
}

constexpr std::array<std::pair<int, TDrawing>, 29> kDrawings = {{
    {0, Power},        {1, Disk},          {2, DiskCleared}, {7, ChevronUp},  {8, ChevronDown},
    {9, First},        {10, Prior},        {11, Next},       {12, Last},      {16, Refresh},
    {23, Plus},        {24, Folder},       {26, Trash},      {27, Printer},   {28, Gear},
    {29, Copy},        {31, Paste},        {36, Magnifier},  {37, Question},  {39, Info},
    {45, DoubleChevronDown}, {46, DoubleChevronUp}, {74, Envelope}, {94, Tag}, {98, Note},
    {150, Clear},      {179, Book},        {181, List},      {187, Power},
}};

}  // namespace

bool DrawIcon(int index, QPixmap& pixmap) {
  for (const auto& [drawn, drawing] : kDrawings) {
    if (drawn != index) continue;
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A light halo under the dark ink keeps the drawing visible on dark skins.
    painter.setPen(QPen(QColor(255, 255, 255, 170), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    drawing(painter);
    painter.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    drawing(painter);
    return true;
  }
  return false;
}

void DrawPlaceholderIcon(QPixmap& pixmap) {
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0xb0, 0xbe, 0xc5), 1.5));
  painter.drawRoundedRect(QRectF(5, 5, 14, 14), 3, 3);
}

void DrawDragCopyCursor(QPixmap& pixmap) {
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(Qt::black);
  painter.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(0, 16), QPointF(4, 12), QPointF(7, 18), QPointF(9, 17),
                                 QPointF(6, 11), QPointF(11, 11)}));
  painter.setBrush(Qt::white);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(QRectF(14, 14, 12, 12));
  painter.drawLine(QPointF(20, 16), QPointF(20, 24));
  painter.drawLine(QPointF(16, 20), QPointF(24, 20));
}

}  // namespace app
