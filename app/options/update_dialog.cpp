#include "app/options/update_dialog.h"

#include "ui/controls/containers.h"
#include "ui/controls/gauge.h"
#include "ui/controls/labels.h"
#include "ui/controls/timer.h"
#include "ui/forms/form_rows.h"

namespace app {

TfUpdate::TfUpdate(rtl::TComponent* owner) : ui::TForm(owner) {
  SetName(u"fUpdate");
  SetCaption(u"DB-Update");
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poScreenCenter);
  SetClientSize(520, 236);
  Timer1 = Create<ui::TTimer>(this);
  Timer1->SetName(u"Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(500);
  // The title band above; below it the note, then each gauge under its
  // caption.
  spnTitle = ui::Place<ui::TsPanel>(*this, nullptr, u"spnTitle");
  spnTitle->SetBounds(0, 0, 520, 44);
  spnTitle->SetAlign(ui::alTop);
  spnTitle->SetCaption(u"");
  slblTitleMFWQT = ui::Place<ui::TsLabel>(*this, spnTitle, u"slblTitleMFWQT");
  // The title a fifth larger than the dialog's text, as designed.
  slblTitleMFWQT->SetFontScale(u"Tahoma", 1.2);
  ui::AddToBox(*ui::Bar(*spnTitle), {slblTitleMFWQT});
  spnUpdate = ui::Place<ui::TsPanel>(*this, nullptr, u"spnUpdate");
  spnUpdate->SetAlign(ui::alClient);
  slblNote = ui::Place<ui::TsLabel>(*this, spnUpdate, u"slblNote");
  slblNote->SetAlignment(ui::taCenter);
  slblNote->SetWordWrap(true);
  slblNote->SetCaption(
      u"_Bitte brechen Sie das Programm nicht ab und schalten Sie Ihren PC nicht aus!\r\n"
      u"Ansonsten kann ein unwiederbringlicher Datenverlust eintreten.");
  slblAktuell = ui::Place<ui::TsLabel>(*this, spnUpdate, u"slblAktuell");
  slblAktuell->SetCaption(u"_Aktuell:");
  slblLoop = ui::Place<ui::TsLabel>(*this, spnUpdate, u"slblLoop");
  slblLoop->SetAlignment(ui::taRightJustify);
  slblLoop->SetCaption(u"0");
  slblCount = ui::Place<ui::TsLabel>(*this, spnUpdate, u"slblCount");
  slblCount->SetCaption(u"/ 0");
  slblTablename = ui::Place<ui::TsLabel>(*this, spnUpdate, u"slblTablename");
  slblTablename->SetCaption(u"_Table-Name");
  sggTable = ui::Place<ui::TsGauge>(*this, spnUpdate, u"sggTable");
  slblGesamt = ui::Place<ui::TsLabel>(*this, spnUpdate, u"slblGesamt");
  slblGesamt->SetCaption(u"_Gesamt:");
  sggAll = ui::Place<ui::TsGauge>(*this, spnUpdate, u"sggAll");
  QBoxLayout* column = ui::Column(*spnUpdate);
  ui::AddToBox(*column, {slblNote});
  ui::AddBar(*column, {slblAktuell, slblLoop, slblCount, slblTablename})->setStretchFactor(slblTablename->Widget(), 1);
  ui::AddToBox(*column, {sggTable, slblGesamt, sggAll, nullptr});
  OnCreate = [this](rtl::TPersistent* sender) { FormCreate(sender); };
  OnActivate = [this](rtl::TPersistent* sender) { FormActivate(sender); };
  Timer1->OnTimer = [this](rtl::TPersistent* sender) { Timer1Timer(sender); };
}

void TfUpdate::FormCreate(rtl::TPersistent*) { bStart = true; }

// Only the first activation starts the work; a box shown by the work
// activates the dialog again when it closes.
void TfUpdate::FormActivate(rtl::TPersistent*) {
  if (!bStart) return;
  bStart = false;
  iStep = 1;
  Timer1->SetEnabled(true);
}

void TfUpdate::Timer1Timer(rtl::TPersistent*) {
  Timer1->SetEnabled(false);
  if (iStep == 1) {
    DoUpdate();
  } else {
    DoCloseUpd();
  }
}

void TfUpdate::DoCloseUpd() {
  Timer1->SetEnabled(false);
  Close();
}

}  // namespace app
