// Static texts: TsLabel, and TsWebLabel whose click opens its address (only
// http, https and mailto addresses are handed to the shell, ShellOpen).
#pragma once

#include "ui/controls/control.h"

class QLabel;

namespace ui {

class TsLabel : public TControl {
public:
  explicit TsLabel(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsLabel"; }
  void SetAlignment(TAlignment alignment);
  void SetWordWrap(bool wrap);

protected:
  QLabel* Label() const;
};

class TsWebLabel : public TsLabel {
public:
  explicit TsWebLabel(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsWebLabel"; }
  const std::u16string& URL() const { return FURL; }
  void SetURL(std::u16string url) { FURL = std::move(url); }
  // Opens the address; false when it is none of the allowed kinds.
  bool OpenURL() const;

private:
  std::u16string FURL;
};

}  // namespace ui
