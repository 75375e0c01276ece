#include "app/forms/record_edit_form.h"

#include "app/support/messages/message_boxes.h"
#include "rtl/db/dataset/data_set.h"
#include "ui/dialogs/dialog_service.h"

namespace app {

void TRecordEditForm::actMFOKExecute(rtl::TPersistent* sender) {
  if (_Save()) TModalFormVorlageWQT::actMFOKExecute(sender);
}

void TRecordEditForm::actMFCancelExecute(rtl::TPersistent* sender) {
  if (bChanged) {
    const int answer = support::MsgQuestion(LangText(u"MsgWQSaveChanges"), true, 0);
    if (answer == ui::mrYes ? !_Save() : answer != ui::mrNo) return;
  }
  TModalFormVorlageWQT::actMFCancelExecute(sender);
}

void TRecordEditForm::MoveAfterAsking(const std::function<void()>& step) {
  if (bChanged && support::MsgQuestion(LangText(u"MsgWQSaveChanges"), false, 0) == ui::mrYes)
    actMFOKExecute(nullptr);
  step();
  if (dsTmp != nullptr && !dsTmp->IsEmpty()) LoadCurrentRecord();
}

// The base steps are called by name: through a member pointer they would
// reach these overrides again.
void TRecordEditForm::actMFFirstExecute(rtl::TPersistent* sender) {
  MoveAfterAsking([&] { TModalFormVorlageWQT::actMFFirstExecute(sender); });
}

void TRecordEditForm::actMFPriorExecute(rtl::TPersistent* sender) {
  MoveAfterAsking([&] { TModalFormVorlageWQT::actMFPriorExecute(sender); });
}

void TRecordEditForm::actMFNextExecute(rtl::TPersistent* sender) {
  MoveAfterAsking([&] { TModalFormVorlageWQT::actMFNextExecute(sender); });
}

void TRecordEditForm::actMFLastExecute(rtl::TPersistent* sender) {
  MoveAfterAsking([&] { TModalFormVorlageWQT::actMFLastExecute(sender); });
}

}  // namespace app
