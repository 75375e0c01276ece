#include "app/options/update_dialog.h"

#include "ui/controls/containers.h"
#include "ui/controls/gauge.h"
#include "ui/controls/labels.h"
#include "ui/controls/timer.h"
#include "ui/forms/place.h"

namespace app {

TfUpdate::TfUpdate(rtl::TComponent* owner) : ui::TForm(owner) {
  SetName(u"fUpdate");
  SetCaption(u"DB-Update");
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poScreenCenter);
  SetFont(u"Tahoma", 10);
  SetClientSize(520, 236);
  Timer1 = Create<ui::TTimer>(this);
  Timer1->SetName(u"Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(500);
  spnTitle = ui::PlaceAt<ui::TsPanel>(*this, nullptr, u"spnTitle", 0, 0, 520, 44);
  spnTitle->SetAlign(ui::alTop);
  spnTitle->SetCaption(u"");
  slblTitleMFWQT = ui::PlaceAt<ui::TsLabel>(*this, spnTitle, u"slblTitleMFWQT", 12, 10, 496, 24);
  slblTitleMFWQT->SetFont(u"Tahoma", 12);
  slblNote = ui::PlaceAt<ui::TsLabel>(*this, nullptr, u"slblNote", 12, 54, 496, 44);
  slblNote->SetAlignment(ui::taCenter);
  slblNote->SetWordWrap(true);
  slblNote->SetCaption(
      u"_Bitte brechen Sie das Programm nicht ab und schalten Sie Ihren PC nicht aus!\r\n"
      u"Ansonsten kann ein unwiederbringlicher Datenverlust eintreten.");
  slblAktuell = ui::PlaceAt<ui::TsLabel>(*this, nullptr, u"slblAktuell", 12, 108, 90, 20);
  slblAktuell->SetCaption(u"_Aktuell:");
  slblLoop = ui::PlaceAt<ui::TsLabel>(*this, nullptr, u"slblLoop", 104, 108, 30, 20);
  slblLoop->SetAlignment(ui::taRightJustify);
  slblLoop->SetCaption(u"0");
  slblCount = ui::PlaceAt<ui::TsLabel>(*this, nullptr, u"slblCount", 138, 108, 50, 20);
  slblCount->SetCaption(u"/ 0");
  slblTablename = ui::PlaceAt<ui::TsLabel>(*this, nullptr, u"slblTablename", 200, 108, 308, 20);
  slblTablename->SetCaption(u"_Table-Name");
  sggTable = ui::PlaceAt<ui::TsGauge>(*this, nullptr, u"sggTable", 12, 130, 496, 24);
  slblGesamt = ui::PlaceAt<ui::TsLabel>(*this, nullptr, u"slblGesamt", 12, 166, 200, 20);
  slblGesamt->SetCaption(u"_Gesamt:");
  sggAll = ui::PlaceAt<ui::TsGauge>(*this, nullptr, u"sggAll", 12, 188, 496, 24);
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
