/*
 * Implements how an action tells its bound clients about changes and how it joins and leaves a
 * list. The setters store a value and call Changed(), which goes through FClients; changes of key
 * or list also refresh the owning form's shortcuts. Action and list point to each other without
 * owning, so each destructor clears the other side's pointer.
 */
#include "ui/actions/action.h"

#include <QIcon>
#include <algorithm>

#include "ui/actions/key_dispatch.h"
#include "ui/application/application.h"
#include "ui/controls/image_list.h"
#include "ui/forms/form.h"

namespace ui {

TAction::TAction(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TAction::~TAction() {
  // Done while the action is still whole, because leaving a list refreshes the form's keys and
  // notifies the clients once more.
  SetActionList(nullptr);
  // Each client unbinds itself in ActionFreed.
  while (!FClients.empty()) {
    // Popped before the call, so the loop ends even if ActionFreed does not call RemoveClient.
    TActionClient* client = FClients.back();
    FClients.pop_back();
    client->ActionFreed();
  }
}

void TAction::Changed() {
  // Works on a copy, as a client may bind or unbind during the call and so change FClients.
  const std::vector<TActionClient*> clients = FClients;
  for (TActionClient* client : clients) client->ActionChanged(*this);
}

void TAction::ShortCutsChanged() {
  if (TForm* form = OwningForm(this)) form->Shortcuts().Refresh();
}

void TAction::SetCaption(std::u16string caption) {
  FCaption = std::move(caption);
  Changed();
}

void TAction::SetHint(std::u16string hint) {
  FHint = std::move(hint);
  Changed();
}

void TAction::SetShortCut(TShortCut shortCut) {
  FShortCut = shortCut;
  ShortCutsChanged();
  Changed();
}

void TAction::SetImageIndex(int index) {
  FImageIndex = index;
  Changed();
}

void TAction::SetEnabled(bool enabled) {
  FEnabled = enabled;
  Changed();
}

void TAction::SetVisible(bool visible) {
  FVisible = visible;
  Changed();
}

void TAction::SetChecked(bool checked) {
  // Also ends the recursion below, since the others are set to false and skip the group loop.
  if (FChecked == checked) return;
  FChecked = checked;
  if (checked && FGroupIndex > 0 && FActionList != nullptr) {
    for (TAction* other : FActionList->FActions) {
      if (other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
    }
  }
  Changed();
}

void TAction::SetActionList(TActionList* list) {
  if (FActionList == list) return;
  // Leaving and joining puts the action at the end of the new list. That order matters when two
  // actions share a key, because Refresh() keeps the first one found.
  if (FActionList != nullptr) std::erase(FActionList->FActions, this);
  FActionList = list;
  if (list != nullptr) list->FActions.push_back(this);
  ShortCutsChanged();
  Changed();
}

QIcon TAction::Icon() const {
  if (FActionList == nullptr || FActionList->Images() == nullptr) return {};
  return FActionList->Images()->Icon(FImageIndex);
}

bool TAction::Execute() {
  if (!FEnabled || !OnExecute) return false;
  Guarded([&] { OnExecute(this); });
  return true;
}

void TAction::AddClient(TActionClient* client) {
  if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.push_back(client);
}

void TAction::RemoveClient(TActionClient* client) { std::erase(FClients, client); }

TActionList::~TActionList() {
  // Clears the pointers directly; SetActionList(nullptr) would erase from the vector being walked.
  for (TAction* action : FActions) action->FActionList = nullptr;
}

void TActionList::SetImages(TImageList* images) {
  if (FImages != nullptr) FImages->RemoveFreeNotification(this);
  FImages = images;
  if (images != nullptr) images->FreeNotification(this);
  // Each action's Icon() comes from these images, so its clients have to fetch it again.
  for (TAction* action : FActions) action->Changed();
}

void TActionList::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  if (operation == rtl::opRemove && component == FImages) FImages = nullptr;
}

void TActionLink::Set(TAction* action) {
  // Rebinding the same action does nothing, so the client is not told a second time.
  if (FAction == action) return;
  if (FAction != nullptr) FAction->RemoveClient(&FClient);
  FAction = action;
  if (action != nullptr) {
    action->AddClient(&FClient);
    FClient.ActionChanged(*action);
  }
}

}  // namespace ui
