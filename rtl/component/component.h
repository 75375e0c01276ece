// TComponent: named objects in an ownership tree.
//
// A component created with an owner is owned by it: the owner frees its
// components when it is freed, the last created first. Freeing a component
// (delete) takes it out of its owner. Create<T>(owner, ...) makes an owned
// component and announces it to the owner (opInsert) once it is complete, so
// that the owner sees its class; a component constructed directly is owned
// but not announced. Names are identifiers (letters, digits
// and "_", not starting with a digit) or empty, and unique among the
// components of one owner regardless of case; a bad or taken name raises
// EComponentError.
//
// Notifications: when a component is inserted into or removed from an owner,
// the owner's Notification runs with opInsert or opRemove, and the owner
// passes it on to each of its components. FreeNotification asks to hear of a
// component's destruction across owners. A component being freed notifies
// those who asked, then frees its own components, then leaves its owner; by
// then it is only a TComponent, so receivers compare pointers.
//
// Loading: between BeginLoading and EndLoading the component and every
// component it owns (directly or further down, also those created meanwhile)
// is in the csLoading state; EndLoading then calls Loaded on each of them,
// this one first, then in ownership order. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/component/persistent.h"
#include "rtl/base/exceptions.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(EComponentError, Exception)

enum TOperation { opInsert, opRemove };
enum TComponentStateItem { csLoading, csDestroying };

class TComponentState {
public:
  bool Contains(TComponentStateItem item) const { return (FBits >> item) & 1u; }
  void Include(TComponentStateItem item) { FBits |= 1u << item; }
  void Exclude(TComponentStateItem item) { FBits &= ~(1u << item); }

private:
  unsigned FBits = 0;
};

class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  template <typename T, typename... Args>
  static T* Create(TComponent* owner, Args&&... args) {
    T* component = new T(owner, std::forward<Args>(args)...);
    if (owner != nullptr) owner->Notification(component, opInsert);
    return component;
  }

  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string_view name);
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t tag) { FTag = tag; }
  TComponentState ComponentState() const { return FState; }
  const char* ClassName() const override { return "TComponent"; }

  // The owned components in creation order.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;
  int ComponentIndex() const;
  // By name, ignoring case; nullptr for none or an empty name.
  TComponent* FindComponent(std::u16string_view name) const;

  // Takes over a component (from its previous owner, if any) / gives it up
  // without freeing it.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees every owned component, the last first.
  void DestroyComponents();

  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  void BeginLoading();
  void EndLoading();

protected:
  // Overrides call the base first; it forgets a removed component's free
  // notification and passes the call on to the owned components.
  virtual void Notification(TComponent* component, TOperation operation);
  // Overrides call the base first; it ends the csLoading state.
  virtual void Loaded();

private:
  // Raises when one of the owned components has that name.
  void CheckNameFree(std::u16string_view name) const;
  void SetLoadingTree();
  void CallLoaded();

  TComponent* FOwner = nullptr;
  std::u16string FName;
  intptr_t FTag = 0;
  TComponentState FState;
  std::vector<TComponent*> FComponents;    // owned
  std::vector<TComponent*> FFreeNotifies;  // not owned
};

// True for a valid component name: a letter or "_" followed by letters,
// digits and "_" (ASCII).
bool IsValidIdent(std::u16string_view name);

}  // namespace rtl
