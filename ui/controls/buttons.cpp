#include "ui/controls/buttons.h"

#include <QCheckBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "ui/base/qt_text.h"
#include "ui/forms/form.h"
#include "ui/menus/menu.h"

namespace ui {

TButtonControl::TButtonControl(rtl::TComponent* owner, QAbstractButton* button) : TControl(owner, button) {
  QObject::connect(button, &QAbstractButton::clicked, button, [this] {
    Click();
    if (FModalResult != mrNone) {
      if (TForm* form = OwningForm(this)) form->SetModalResult(FModalResult);
    }
  });
}

QAbstractButton* TButtonControl::Button() const { return static_cast<QAbstractButton*>(Widget()); }
bool TButtonControl::Checked() const { return Button()->isChecked(); }
void TButtonControl::SetChecked(bool checked) { Button()->setChecked(checked); }
void TButtonControl::SetIcon(const QIcon& icon) { Button()->setIcon(icon); }

void TButtonControl::SetCheckedFromAction(bool checked) {
  if (Button()->isCheckable()) Button()->setChecked(checked);
}

namespace {

QPushButton* MakePushButton() {
  auto* button = new QPushButton;
  // Enter belongs to the form's actions, not to a default button.
  button->setAutoDefault(false);
  return button;
}

QToolButton* MakeToolButton(bool flat) {
  auto* button = new QToolButton;
  button->setAutoRaise(flat);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return button;
}

}  // namespace

TsButton::TsButton(rtl::TComponent* owner) : TButtonControl(owner, MakePushButton()) {}
TsBitBtn::TsBitBtn(rtl::TComponent* owner) : TButtonControl(owner, MakePushButton()) {}

TsSpeedButton::TsSpeedButton(rtl::TComponent* owner) : TButtonControl(owner, MakeToolButton(true)) {
  static_cast<QToolButton*>(Widget())->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

TsSplitButton::TsSplitButton(rtl::TComponent* owner) : TButtonControl(owner, MakeToolButton(false)) {
  static_cast<QToolButton*>(Widget())->setPopupMode(QToolButton::MenuButtonPopup);
}

TsSplitButton::~TsSplitButton() { SetDropDownMenu(nullptr); }

void TsSplitButton::SetDropDownMenu(TPopupMenu* menu) {
  if (FMenu != nullptr) FMenu->RemoveFreeNotification(this);
  FMenu = menu;
  if (menu != nullptr) menu->FreeNotification(this);
  static_cast<QToolButton*>(Widget())->setMenu(menu != nullptr ? menu->Menu() : nullptr);
}

void TsSplitButton::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TButtonControl::Notification(component, operation);
  if (operation == rtl::opRemove && component == FMenu) {
    FMenu = nullptr;
    static_cast<QToolButton*>(Widget())->setMenu(nullptr);
  }
}

TsCheckBox::TsCheckBox(rtl::TComponent* owner) : TButtonControl(owner, new QCheckBox) {}
TsRadioButton::TsRadioButton(rtl::TComponent* owner) : TButtonControl(owner, new QRadioButton) {}

TsSlider::TsSlider(rtl::TComponent* owner) : TButtonControl(owner, new QCheckBox) {
  QObject::connect(Button(), &QAbstractButton::toggled, Widget(), [this] {
    ShowState();
    Fire(OnChange);
  });
  ShowState();
}

void TsSlider::SetCaption(const std::u16string& caption) {
  FCaption = caption;
  ShowState();
}

void TsSlider::SetStateCaptions(std::u16string captionOff, std::u16string captionOn) {
  FCaptionOff = std::move(captionOff);
  FCaptionOn = std::move(captionOn);
  ShowState();
}

void TsSlider::ShowState() {
  const std::u16string& state = Checked() ? FCaptionOn : FCaptionOff;
  Button()->setText(ToQString(FCaption.empty() ? state : FCaption + u": " + state));
}

TsColorSelect::TsColorSelect(rtl::TComponent* owner) : TButtonControl(owner, MakeToolButton(false)) {
  SetColorValue(0);
}

void TsColorSelect::SetColorValue(uint32_t color) {
  FColor = color & 0xFFFFFFu;
  QPixmap swatch(16, 16);
  swatch.fill(QColor::fromRgb(FColor));
  SetIcon(QIcon(swatch));
}

}  // namespace ui
