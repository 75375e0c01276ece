#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include "support/form_driver.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/gauge.h"
#include "ui/controls/labels.h"
#include "ui/controls/status_bar.h"
#include "ui/controls/title_bar.h"
#include "ui/menus/menu.h"

namespace {

using rtl::TComponent;

template <typename T>
T* Place(ui::TForm& form, ui::TControl* parent, const std::u16string& text, int left, int top, int width, int height) {
  T* control = TComponent::Create<T>(&form);
  if (parent != nullptr) {
    control->SetParent(parent);
  } else {
    control->SetParent(&form);
  }
  control->SetBounds(left, top, width, height);
  control->SetCaption(text);
  return control;
}

// A record dialog laid out in code, grabbed to a picture: the controls must
// paint (with the mapped font) at their bounds and edges.
TEST(FormPicture, ARecordDialogPaintsItsControls) {
  ui::TForm form(nullptr);
  form.SetCaption(u"Talvo Wayquill");
  form.SetFontScale(u"Tahoma", 1.0);
  form.SetClientSize(520, 330);
  auto* menu = TComponent::Create<ui::TMainMenu>(&form);
  for (const char16_t* caption : {u"&Datei", u"&Ansicht", u"&Hilfe"}) {
    auto* item = TComponent::Create<ui::TMenuItem>(&form);
    item->SetCaption(caption);
    menu->Items()->Add(item);
  }
  form.SetMenu(menu);
  auto* title = TComponent::Create<ui::TsTitleBar>(&form);
  title->SetParent(&form);
  for (const char16_t* caption : {u"Neu", u"Öffnen", u"Talvo"}) title->AddItem().SetCaption(caption);
  title->Items(2).SetAlignment(ui::taCenter);
  auto* status = TComponent::Create<ui::TsStatusBar>(&form);
  status->SetParent(&form);
  status->AddPanel(u"Freeware", 150);
  status->AddPanel(u"www.example.org", 200, ui::taCenter);
  auto* bottom = Place<ui::TsPanel>(form, nullptr, u"", 0, 0, 520, 44);
  bottom->SetAlign(ui::alBottom);
  Place<ui::TsLabel>(form, nullptr, u"Eintrag bearbeiten", 12, 40, 300, 22)->SetFontScale(u"Tahoma", 1.35);
  auto* name = Place<ui::TsEdit>(form, nullptr, u"Ein Stichwort", 12, 90, 240, 24);
  name->SetBoundLabelCaption(u"Stichwort *");
  auto* memo = Place<ui::TsMemo>(form, nullptr, u"Erste Zeile\r\nZweite Zeile mit Umlauten: äöüß", 12, 140, 240, 90);
  memo->SetBoundLabelCaption(u"Notiz");
  auto* group = Place<ui::TsRadioGroup>(form, nullptr, u"Stil", 280, 84, 220, 100);
  for (const char16_t* item : {u"Traditionell", u"Modern", u"Platzsparend"}) group->Items().Add(item);
  group->SetItemIndex(1);
  Place<ui::TsGauge>(form, nullptr, u"", 280, 195, 220, 22)->SetProgress(42);
  Place<ui::TsCheckBox>(form, bottom, u"Grid nach dem Speichern aktualisieren", 8, 12, 280, 22)->SetChecked(true);
  Place<ui::TsButton>(form, bottom, u"Speichern", 320, 8, 90, 28);
  Place<ui::TsButton>(form, bottom, u"Abbrechen", 420, 8, 90, 28);
  ui::test::ShowActive(form);

  const QString path = ui::test::Grab(form, QStringLiteral("record_dialog.png"));
  const QImage picture(path);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), form.Window()->size() * picture.devicePixelRatio());
  // Something other than the background was painted in the edit's area.
  const QColor background = picture.pixelColor(2, picture.height() / 2);
  bool painted = false;
  for (int x = 14; x < 250 && !painted; ++x) painted = picture.pixelColor(x, name->Widget()->mapTo(form.Window(), QPoint(0, 12)).y()) != background;
  EXPECT_TRUE(painted);
  EXPECT_EQ(status->Widget()->mapTo(form.Window(), QPoint(0, status->Height())).y(), form.Window()->height());
}

}  // namespace
