// Buttons: TsButton, TsBitBtn, TsSpeedButton (flat), TsSplitButton (with a
// drop-down menu), TsCheckBox, TsRadioButton, TsSlider (an on/off switch with
// the captions of both states) and TsColorSelect. A click runs the bound
// action or OnClick; a button with a ModalResult then sets it on its form.
#pragma once

#include <cstdint>

#include "ui/controls/control.h"
#include "ui/dialogs/dialog_service.h"

class QAbstractButton;

namespace ui {

class TPopupMenu;

class TButtonControl : public TControl {
public:
  bool Checked() const;
  void SetChecked(bool checked);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult result) { FModalResult = result; }
  // The image shown, from an image list or the bound action.
  void SetIcon(const QIcon& icon);

protected:
  TButtonControl(rtl::TComponent* owner, QAbstractButton* button);
  QAbstractButton* Button() const;
  void SetCheckedFromAction(bool checked) override;
  void SetIconFromAction(const QIcon& icon) override { SetIcon(icon); }

private:
  TModalResult FModalResult = mrNone;
};

class TsButton : public TButtonControl {
public:
  explicit TsButton(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsButton"; }
};

class TsBitBtn : public TButtonControl {
public:
  explicit TsBitBtn(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsBitBtn"; }
};

class TsSpeedButton : public TButtonControl {
public:
  explicit TsSpeedButton(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsSpeedButton"; }
};

class TsSplitButton : public TButtonControl {
public:
  explicit TsSplitButton(rtl::TComponent* owner);
  ~TsSplitButton() override;
  const char* ClassName() const override { return "TsSplitButton"; }
  TPopupMenu* DropDownMenu() const { return FMenu; }
  void SetDropDownMenu(TPopupMenu* menu);

private:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  TPopupMenu* FMenu = nullptr;
};

class TsCheckBox : public TButtonControl {
public:
  explicit TsCheckBox(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsCheckBox"; }
};

class TsRadioButton : public TButtonControl {
public:
  explicit TsRadioButton(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsRadioButton"; }
};

class TsSlider : public TButtonControl {
public:
  explicit TsSlider(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsSlider"; }
  std::u16string Caption() const override { return FCaption; }
  void SetCaption(const std::u16string& caption) override;
  bool SliderOn() const { return Checked(); }
  void SetSliderOn(bool on) { SetChecked(on); }
  const std::u16string& CaptionOn() const { return FCaptionOn; }
  const std::u16string& CaptionOff() const { return FCaptionOff; }
  void SetStateCaptions(std::u16string captionOff, std::u16string captionOn);
  rtl::TNotifyEvent OnChange;

private:
  void ShowState();
  std::u16string FCaption;
  std::u16string FCaptionOff = u"Off";
  std::u16string FCaptionOn = u"On";
};

class TsColorSelect : public TButtonControl {
public:
  explicit TsColorSelect(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsColorSelect"; }
  // 0xRRGGBB.
  uint32_t ColorValue() const { return FColor; }
  void SetColorValue(uint32_t color);

private:
  uint32_t FColor = 0;
};

}  // namespace ui
