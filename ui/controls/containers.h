// Controls that hold other controls: TsPanel (with a centred caption),
// TsGroupBox, TFrame, TsRollOutPanel (a titled panel that folds to its title),
// TsRadioGroup (its items as radio buttons, ItemIndex -1 for none) and the
// separator TsBevel.
#pragma once

#include <memory>

#include "rtl/collections/string_list.h"
#include "ui/controls/control.h"

class QButtonGroup;
class QGroupBox;

namespace ui {

class TsPanel : public TControl {
public:
  explicit TsPanel(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsPanel"; }

  // After every change of the panel's size, so that its children can be
  // arranged in it.
  rtl::TNotifyEvent OnResize;

protected:
  void WidgetResized() override { Fire(OnResize); }
};

class TsGroupBox : public TControl {
public:
  explicit TsGroupBox(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsGroupBox"; }
};

class TFrame : public TControl {
public:
  explicit TFrame(rtl::TComponent* owner);
  const char* ClassName() const override { return "TFrame"; }
};

class TsRollOutPanel : public TControl {
public:
  explicit TsRollOutPanel(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsRollOutPanel"; }
  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool collapsed);

private:
  bool FCollapsed = false;
  int FExpandedHeight = 0;
};

class TsBevel : public TControl {
public:
  explicit TsBevel(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsBevel"; }
};

class TsRadioGroup : public TControl {
public:
  explicit TsRadioGroup(rtl::TComponent* owner);
  ~TsRadioGroup() override;
  const char* ClassName() const override { return "TsRadioGroup"; }
  rtl::TStrings& Items() { return *FItems; }
  int ItemIndex() const;
  void SetItemIndex(int index);
  rtl::TNotifyEvent OnClick;

private:
  void Rebuild(const QStringList& items);
  QStringList Texts() const;

  QButtonGroup* FButtons;  // owned by the widget
  std::unique_ptr<rtl::TStrings> FItems;
};

}  // namespace ui
