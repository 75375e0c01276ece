#include "app/about/about_form.h"

#include <utility>

#include "app/install/program_folder.h"
#include "app/support/language/language_file.h"
#include "app/support/messages/message_boxes.h"
#include "ui/actions/action.h"
#include "ui/application/application.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/image_view.h"
#include "ui/controls/labels.h"
#include "ui/controls/list_view.h"
#include "ui/forms/place.h"
#include "ui/shell/shell_open.h"

namespace app {
namespace {

// The hand over a text that opens something, the arrow again off it.
void PointsWhenHovered(ui::TControl& control) {
  control.OnMouseEnter = [](rtl::TPersistent*) { ui::Application()->SetScreenCursor(ui::crHandPoint); };
  control.OnMouseLeave = [](rtl::TPersistent*) { ui::Application()->SetScreenCursor(ui::crArrow); };
}

}  // namespace

TfAbout::TfAbout(rtl::TComponent* owner, std::u16string programFolder)
    : ui::TForm(owner), FProgramFolder(std::move(programFolder)) {
  SetName(u"fAbout");
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poMainFormCenter);
  SetClientSize(839, 429);
  SetFont(u"Tahoma", 10.5);
  SetShowHint(true);
  ActionList1 = Create<ui::TActionList>(this);
  ActionList1->SetName(u"ActionList1");
  actAboutClose = ui::PlaceAction(*this, *ActionList1, u"actAboutClose", u"OK", u"Esc",
                              [this](rtl::TPersistent* sender) { actAboutCloseExecute(sender); });

  spnLeft = ui::PlaceAt<ui::TsPanel>(*this, nullptr, u"spnLeft", 0, 0, 300, 429);
  slblVersionLizenz = ui::PlaceAt<ui::TsLabel>(*this, spnLeft, u"slblVersionLizenz", 12, 8, 276, 84);
  slblVersionLizenz->SetWordWrap(true);
  slblURL = ui::PlaceAt<ui::TsLabel>(*this, spnLeft, u"slblURL", 12, 96, 276, 20);
  slblURL->SetCaption(u"https://www.example.com/");
  slblURL->OnClick = [this](rtl::TPersistent* sender) { slblURLClick(sender); };
  swlblTrans = ui::PlaceAt<ui::TsWebLabel>(*this, spnLeft, u"swlblTrans", 12, 120, 276, 20);
  swlblTrans->OnClick = [this](rtl::TPersistent* sender) { swlblTransClick(sender); };
  ievAbout = ui::PlaceAt<ui::TImageView>(*this, spnLeft, u"ievAbout", 97, 148, 105, 105);
  sbbtnHistory = ui::PlaceAt<ui::TsBitBtn>(*this, spnLeft, u"sbbtnHistory", 12, 264, 276, 32);
  sbbtnHistory->SetCaption(u"_Komplette Programm-Historie anzeigen");
  sbbtnHistory->OnClick = [this](rtl::TPersistent* sender) { sbbtnHistoryClick(sender); };
  ievAbout2 = ui::PlaceAt<ui::TImageView>(*this, spnLeft, u"ievAbout2", 100, 310, 100, 50);

  spnRight = ui::PlaceAt<ui::TsPanel>(*this, nullptr, u"spnRight", 300, 0, 539, 429);
  sgbName = ui::PlaceAt<ui::TsGroupBox>(*this, spnRight, u"sgbName", 8, 8, 523, 136);
  sgbName->SetCaption(u"Programm");
  slblProgname = ui::PlaceAt<ui::TsLabel>(*this, sgbName, u"slblProgname", 10, 22, 503, 106);
  slblProgname->SetWordWrap(true);
  sgbThanks = ui::PlaceAt<ui::TsGroupBox>(*this, spnRight, u"sgbThanks", 8, 150, 523, 222);
  slvCompo = ui::PlaceAt<ui::TsListView>(*this, sgbThanks, u"slvCompo", 10, 22, 503, 190);
  slvCompo->SetHint(u"bei Doppelklick auf eine Zeile mit einer URL wird diese ge\u00f6ffnet");
  for (const char16_t* column : {u"Name", u"Autor", u"FW/OS"}) slvCompo->AddColumn(column, 150);
  slvCompo->OnDblClick = [this](rtl::TPersistent* sender) { slvCompoDblClick(sender); };
  slblHint = ui::PlaceAt<ui::TsLabel>(*this, spnRight, u"slblHint", 8, 380, 260, 20);
  slblHint->SetCaption(u"FW/OS = Freeware / Open Source");
  slblHint2 = ui::PlaceAt<ui::TsLabel>(*this, spnRight, u"slblHint2", 8, 400, 260, 20);
  slblHint2->SetCaption(u"; * only for Freeware");
  sbtnOK = ui::PlaceAt<ui::TsButton>(*this, spnRight, u"sbtnOK", 431, 384, 100, 32);
  sbtnOK->SetAction(actAboutClose);

  // Over the whole box while shown.
  spnTrans = ui::PlaceAt<ui::TsPanel>(*this, nullptr, u"spnTrans", 0, 0, 839, 429);
  auto* top = ui::PlaceAt<ui::TsPanel>(*this, spnTrans, u"spnTransTop", 0, 0, 839, 28);
  slblESC = ui::PlaceAt<ui::TsLabel>(*this, top, u"slblESC", 805, 4, 30, 20);
  slblESC->SetCaption(u"X ");
  slblESC->OnClick = [this](rtl::TPersistent* sender) { slblESCClick(sender); };
  smemTranslations = ui::PlaceAt<ui::TsMemo>(*this, spnTrans, u"smemTranslations", 0, 28, 839, 401);
  smemTranslations->SetReadOnly(true);
  spnTrans->SetVisible(false);
  for (ui::TControl* link : {static_cast<ui::TControl*>(slblURL), static_cast<ui::TControl*>(swlblTrans),
                             static_cast<ui::TControl*>(slblESC)})
    PointsWhenHovered(*link);

  OnCreate = [this](rtl::TPersistent* sender) { FormCreate(sender); };
  OnShow = [this](rtl::TPersistent* sender) { FormShow(sender); };
}

void TfAbout::FormCreate(rtl::TPersistent*) {
  slblVersionLizenz->SetCaption(u"");
  slblProgname->SetCaption(u"");
  sDBPath = WithTrailingSlash(FProgramFolder);
}

void TfAbout::FormShow(rtl::TPersistent*) { sbtnOK->SetFocus(); }

void TfAbout::actAboutCloseExecute(rtl::TPersistent*) {
  if (spnTrans->Visible()) {
    spnTrans->SetVisible(false);
  } else {
    Close();
  }
}

void TfAbout::slvCompoDblClick(rtl::TPersistent*) {
  const int row = slvCompo->ItemIndex();
  if (row < 0) return;
  const std::u16string address = slvCompo->SubItem(row, 0);
  // A failed opening of an address is not reported.
  if (!address.empty()) ui::ShellOpen(address);
}

void TfAbout::slblURLClick(rtl::TPersistent*) { ui::ShellOpen(slblURL->Caption()); }

void TfAbout::sbbtnHistoryClick(rtl::TPersistent*) {
  if (!ui::ShellOpen(sHistory))
    support::MsgError(support::GetLangMessage(u"MsgErrorHistory", sLangFile, false) + u"\r\n" + sHistory, 0);
}

void TfAbout::swlblTransClick(rtl::TPersistent*) {
  spnTrans->SetVisible(!spnTrans->Visible());
  if (spnTrans->Visible()) spnTrans->Widget()->raise();
}

void TfAbout::slblESCClick(rtl::TPersistent*) { spnTrans->SetVisible(false); }

}  // namespace app
