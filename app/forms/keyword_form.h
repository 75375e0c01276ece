// TfSU: the keyword editor, a record dialog with one field, the keyword's
// name. It creates keywords and renames them; entries refer to a keyword by
// its key, so a rename shows in every entry that uses it. Saving keeps the
// dialog open on the saved keyword: a second save renames it.
//
// Opened by the main window's keyword commands through the record-dialog
// protocol (sTmpKey, dsTmp the keyword list, bRefreshQuery read after).
// User-interface thread only.
#pragma once

#include <string>

#include "app/forms/record_edit_form.h"

namespace ui {
class TsEdit;
class TsLabel;
}  // namespace ui

namespace app {

class TfSU : public TRecordEditForm {
public:
  TfSU(rtl::TComponent* owner, const TrcOptions& options);
  ~TfSU() override;
  const char* ClassName() const override { return "TfSU"; }

  ui::TsLabel* slblSUName;
  ui::TsEdit* sedtSUName;

  void FormCreate(rtl::TPersistent* sender) override;
  void FormActivate(rtl::TPersistent* sender) override;
  void actMFCopyExecute(rtl::TPersistent* sender) override;
  void actMFPasteExecute(rtl::TPersistent* sender) override;
  void actMFNewExecute(rtl::TPersistent* sender) override;

private:
  // Writes the name: an insert under a new key, or the rename of sTmpKey.
  // False, with the error shown, when nothing was written.
  bool _Save() override;
  void LoadCurrentRecord() override;
};

// The dialog while it exists; nullptr otherwise.
extern TfSU* fSU;

}  // namespace app
