#include "ui/controls/timer.h"

#include <QTimer>

#include "ui/application/application.h"

namespace ui {

TTimer::TTimer(rtl::TComponent* owner) : rtl::TComponent(owner), FTimer(std::make_unique<QTimer>()) {
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] {
    if (OnTimer) Guarded([this] { OnTimer(this); });
  });
  Restart();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int interval) {
  FInterval = interval;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  FEnabled = enabled;
  Restart();
}

bool TTimer::Active() const { return FTimer->isActive(); }

void TTimer::Restart() {
  FTimer->stop();
  if (FEnabled && FInterval > 0) FTimer->start(FInterval);
}

}  // namespace ui
