// TsGauge: progress between MinValue and MaxValue, shown with its percent
// ("42%").
#pragma once

#include "ui/controls/control.h"

namespace ui {

class TsGauge : public TControl {
public:
  explicit TsGauge(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsGauge"; }
  int Progress() const;
  void SetProgress(int progress);
  void SetRange(int minValue, int maxValue);
  // The text shown, such as "42%".
  std::u16string PercentText() const;
};

}  // namespace ui
