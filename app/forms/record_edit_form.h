// TRecordEditForm: the record dialog that edits a stored record (the entry,
// keyword and document dialogs). It keeps the change flag and asks before
// changes are lost: Save stores the record and runs the OK path only when
// that worked; Cancel with changes asks "MsgWQSaveChanges" with Yes, No and
// Cancel (a failed save keeps the dialog open); a move with changes asks
// with Yes and No, saves on Yes, and then moves and loads the row reached
// whatever the answer and whether the save worked.
#pragma once

#include <functional>

#include "app/forms/modal_form.h"

namespace app {

class TRecordEditForm : public TModalFormVorlageWQT {
public:
  using TModalFormVorlageWQT::TModalFormVorlageWQT;

  // The fields differ from the stored record: set by every editable
  // field's change, reset by loading a record and by a successful save.
  bool bChanged = false;

  void actMFOKExecute(rtl::TPersistent* sender) override;
  void actMFCancelExecute(rtl::TPersistent* sender) override;
  void actMFFirstExecute(rtl::TPersistent* sender) override;
  void actMFPriorExecute(rtl::TPersistent* sender) override;
  void actMFNextExecute(rtl::TPersistent* sender) override;
  void actMFLastExecute(rtl::TPersistent* sender) override;

protected:
  // Stores the fields; false, with the error shown, when nothing was stored.
  virtual bool _Save() = 0;
  // Copies the current row of dsTmp into the fields and its key into sTmpKey.
  virtual void LoadCurrentRecord() = 0;

private:
  void MoveAfterAsking(const std::function<void()>& step);
};

}  // namespace app
