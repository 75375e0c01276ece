// Drives the program's schema-upgrade dialog in a test: from inside the
// dialog's modal loop it stands in for the dialog's timer, so no test waits
// the half and the two seconds the dialog paces itself with. Each time it
// finds the dialog's timer armed it notes the interval and delivers the
// timer's event at once, and it notes what the dialog showed.
#pragma once

#include <QApplication>
#include <QTimer>
#include <string>
#include <vector>

#include "app/options/schema_update_dialog.h"
#include "ui/controls/gauge.h"
#include "ui/controls/labels.h"
#include "ui/controls/timer.h"

namespace app::test {

class UpdateDialogDriver {
public:
  // What the dialogs looked like; one entry per dialog run.
  struct TRun {
    std::vector<int> Intervals;  // the timer's interval at each event
    std::u16string Caption;
    std::vector<std::u16string> Labels;  // every label's caption before the work
    std::u16string AllPercent;           // the whole's gauge after the work
    bool ClosedByItself = false;         // gone after the second event
  };

  UpdateDialogDriver() : FPoll(new QTimer(qApp)) {
    QObject::connect(FPoll, &QTimer::timeout, FPoll, [this] { Poll(); });
    FPoll->start(2);
  }
  ~UpdateDialogDriver() { delete FPoll; }
  UpdateDialogDriver(const UpdateDialogDriver&) = delete;
  UpdateDialogDriver& operator=(const UpdateDialogDriver&) = delete;

  std::vector<TRun> Runs;

private:
  void Poll() {
    TfUpdateWQT* dialog = fUpdateWQT;
    if (dialog == nullptr || !dialog->Visible() || !dialog->Timer1->Enabled()) return;
    const int step = dialog->iStep;
    if (step == 1) {
      TRun run;
      run.Caption = dialog->Caption();
      for (int i = 0; i < dialog->ComponentCount(); ++i)
        if (auto* label = dynamic_cast<ui::TsLabel*>(dialog->Components(i))) run.Labels.push_back(label->Caption());
      Runs.push_back(run);
    }
    if (Runs.empty()) return;
    Runs.back().Intervals.push_back(dialog->Timer1->Interval());
    dialog->Timer1->OnTimer(dialog->Timer1);
    if (step == 1) Runs.back().AllPercent = dialog->sggAll->PercentText();
    else Runs.back().ClosedByItself = !dialog->Visible();
  }

  QTimer* FPoll;
};

}  // namespace app::test
