/*
 * Presents a QProgressBar as a control; the bar itself holds the range, value and text, so there
 * is no second copy to keep in step.
 */
#include "ui/controls/gauge.h"

#include <QProgressBar>

#include "ui/base/qt_text.h"

namespace ui {

TsGauge::TsGauge(rtl::TComponent* owner) : TControl(owner, new QProgressBar) {
  auto* bar = static_cast<QProgressBar*>(Widget());
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setFormat(QStringLiteral("%p%"));
  bar->setAlignment(Qt::AlignCenter);
}

int TsGauge::Progress() const { return static_cast<QProgressBar*>(Widget())->value(); }
// The bar ignores a value outside its range, so set the range first.
void TsGauge::SetProgress(int progress) { static_cast<QProgressBar*>(Widget())->setValue(progress); }
void TsGauge::SetRange(int minValue, int maxValue) { static_cast<QProgressBar*>(Widget())->setRange(minValue, maxValue); }
std::u16string TsGauge::PercentText() const { return FromQString(static_cast<QProgressBar*>(Widget())->text()); }

}  // namespace ui
