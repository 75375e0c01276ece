// TfFTSSaved: the list of saved searches, by name, on the record-dialog
// frame with its tool and record parts hidden. The user takes one over into
// the search window (button, double click or Enter) or deletes one; the
// dialog hands back the chosen key in sTmpKeyFTSS: the key, "-1" after
// Cancel, empty when it was closed by the window's own button.
//
// User-interface thread only; opened modally by the search window.
#pragma once

#include <string>

#include "app/forms/modal_form.h"

namespace ui {
class TsBitBtn;
class TsListView;
class TsSpeedButton;
}  // namespace ui

namespace app {

class TfFTSSaved : public TModalFormVorlageWQT {
public:
  TfFTSSaved(rtl::TComponent* owner, const TrcOptions& options);
  const char* ClassName() const override { return "TfFTSSaved"; }

  // What Cancel hands back.
  static constexpr std::u16string_view kCancelled = u"-1";

  std::u16string sTmpKeyFTSS;

  ui::TsListView* slvOpen;
  ui::TAction* actTakeIt;
  ui::TAction* actDelete;
  ui::TsBitBtn* sbbtnTakeIt;
  ui::TsSpeedButton* sbbtnDelete;

  void FormCreate(rtl::TPersistent* sender) override;
  void FormActivate(rtl::TPersistent* sender) override;
  void actMFCancelExecute(rtl::TPersistent* sender) override;
  void actTakeItExecute(rtl::TPersistent* sender);
  void actDeleteExecute(rtl::TPersistent* sender);
  void slvOpenSelectItem(rtl::TPersistent* sender);

  void _GetSaved();
};

// Shows the list modally and returns its sTmpKeyFTSS.
std::u16string ChooseSavedSearch(const TrcOptions& options);

}  // namespace app
