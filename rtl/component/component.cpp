/*
 * Keeps a tree of owned, named objects consistent while they are created, moved, loaded and
 * destroyed. A component's owner pointer and its owner's vector are changed together. Free
 * notifications are links held on both sides, so whichever component dies first can remove itself
 * from the other. Notification carries insertions and removals down the tree, and loading marks a
 * whole subtree before Loaded runs from the top down.
 */
#include "rtl/component/component.h"

#include <algorithm>

#include "rtl/text/format.h"
#include "rtl/collections/lists.h"
#include "rtl/text/text_case.h"

namespace rtl {
namespace {

bool IsIdentStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

}  // namespace

bool IsValidIdent(std::u16string_view name) {
  if (name.empty() || !IsIdentStart(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [](char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); });
}

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (owner == nullptr) return;
  owner->FComponents.push_back(this);
  if (owner->FState.Contains(csLoading)) FState.Include(csLoading);
}

TComponent::~TComponent() {
  FState.Include(csDestroying);
  // Takes the last entry afresh on each round and cuts the link on both sides before the call, so
  // the listener may change this list while it handles the notification.
  while (!FFreeNotifies.empty()) {
    TComponent* listener = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    std::erase(listener->FFreeNotifies, this);
    listener->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::SetName(std::u16string_view name) {
  if (FName == name) return;
  if (!name.empty() && !IsValidIdent(name)) {
    throw EComponentError(Format(u"'%s' is not a valid component name", {name}));
  }
  // A change of case only, such as edit1 to Edit1, skips the check, which would find this very
  // component and raise.
  if (FOwner != nullptr && !SameText(FName, name)) FOwner->CheckNameFree(name);
  FName = name;
}

void TComponent::CheckNameFree(std::u16string_view name) const {
  if (FindComponent(name) != nullptr) {
    throw EComponentError(Format(u"A component named %s already exists", {name}));
  }
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) RaiseListIndexError(index);
  return FComponents[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (FOwner == nullptr) return -1;
  auto it = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
  return static_cast<int>(it - FOwner->FComponents.begin());
}

TComponent* TComponent::FindComponent(std::u16string_view name) const {
  // Unnamed components are never found, so any number of them can share an owner and pass
  // CheckNameFree.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents) {
    if (SameText(c->FName, name)) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->FOwner == this) return;
  // Checked before the component leaves its old owner, so a name clash leaves it where it was.
  CheckNameFree(component->FName);
  if (component->FOwner != nullptr) component->FOwner->RemoveComponent(component);
  FComponents.push_back(component);
  component->FOwner = this;
  if (FState.Contains(csLoading)) component->SetLoadingTree();
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component->FOwner != this) return;
  // Runs while the component is still in the list, so it hears of its own removal as well.
  Notification(component, opRemove);
  std::erase(FComponents, component);
  component->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    // Out of the list first, so its destructor does not come back here.
    FComponents.pop_back();
    last->FOwner = nullptr;
    Notification(last, opRemove);
    delete last;
  }
}

void TComponent::FreeNotification(TComponent* component) {
  // Components of one owner hear of each other through the owner anyway.
  if (FOwner != nullptr && component->FOwner == FOwner) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) != FFreeNotifies.end())
    return;
  FFreeNotifies.push_back(component);
  // Registers the opposite direction too. The call comes back here once more and ends at the
  // search above, which is why the entry must be added first.
  component->FreeNotification(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  std::erase(FFreeNotifies, component);
  std::erase(component->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr) RemoveFreeNotification(component);
  // By index from the end: a notification may free components of this owner.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    // If there are five components and the call at 4 frees three, 3 and 2 are skipped and 1 comes
    // next.
    if (i >= ComponentCount()) continue;
    FComponents[static_cast<std::size_t>(i)]->Notification(component, operation);
  }
}

void TComponent::BeginLoading() { SetLoadingTree(); }

void TComponent::SetLoadingTree() {
  FState.Include(csLoading);
  for (TComponent* c : FComponents) c->SetLoadingTree();
}

void TComponent::EndLoading() { CallLoaded(); }

void TComponent::CallLoaded() {
  // Loaded clears the state, so a component that has already left it is not called again, though
  // its own components are still visited.
  if (FState.Contains(csLoading)) Loaded();
  // By index: Loaded may create or free components.
  for (std::size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->CallLoaded();
}

void TComponent::Loaded() { FState.Exclude(csLoading); }

}  // namespace rtl
