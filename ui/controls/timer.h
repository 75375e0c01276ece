// TTimer: OnTimer every Interval milliseconds while Enabled (and while it has
// a handler). Setting Interval or Enabled starts the wait anew.
#pragma once

#include <memory>

#include "rtl/component/component.h"

class QTimer;

namespace ui {

class TTimer : public rtl::TComponent {
public:
  explicit TTimer(rtl::TComponent* owner);
  ~TTimer() override;
  const char* ClassName() const override { return "TTimer"; }
  int Interval() const { return FInterval; }
  void SetInterval(int interval);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool Active() const;
  rtl::TNotifyEvent OnTimer;

private:
  void Restart();
  std::unique_ptr<QTimer> FTimer;
  int FInterval = 1000;
  bool FEnabled = true;
};

}  // namespace ui
