// TAction and TActionList: commands with their caption, hint, key, image,
// state and handler, shared by the controls and menu items bound to them.
// A bound client mirrors the action at binding and after every change; an
// action going away unbinds its clients. Checking an action of a group
// (GroupIndex > 0) unchecks the others of its list in that group. Changing a
// key re-registers the form's keys (see key_dispatch.h).
#pragma once

#include <string>
#include <vector>

#include "rtl/component/component.h"
#include "ui/base/shortcut.h"

class QIcon;

namespace ui {

class TAction;
class TActionList;
class TImageList;

// What a control or menu item does to follow its action.
class TActionClient {
public:
  virtual void ActionChanged(const TAction& action) = 0;
  virtual void ActionFreed() = 0;

protected:
  ~TActionClient() = default;
};

class TAction : public rtl::TComponent {
public:
  explicit TAction(rtl::TComponent* owner);
  ~TAction() override;
  const char* ClassName() const override { return "TAction"; }

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(std::u16string caption);
  const std::u16string& Hint() const { return FHint; }
  void SetHint(std::u16string hint);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut shortCut);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  bool Checked() const { return FChecked; }
  void SetChecked(bool checked);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int index) { FGroupIndex = index; }
  const std::u16string& Category() const { return FCategory; }
  void SetCategory(std::u16string category) { FCategory = std::move(category); }

  TActionList* ActionList() const { return FActionList; }
  void SetActionList(TActionList* list);
  // The image of ImageIndex in the list's images; a null icon for none.
  QIcon Icon() const;

  // Runs OnExecute (guarded) when the action is enabled; true when it ran.
  bool Execute();
  rtl::TNotifyEvent OnExecute;

  void AddClient(TActionClient* client);
  void RemoveClient(TActionClient* client);

private:
  friend class TActionList;
  void Changed();
  void ShortCutsChanged();

  std::u16string FCaption;
  std::u16string FHint;
  TShortCut FShortCut = 0;
  int FImageIndex = -1;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  int FGroupIndex = 0;
  std::u16string FCategory;
  TActionList* FActionList = nullptr;
  std::vector<TActionClient*> FClients;  // not owned
};

class TActionList : public rtl::TComponent {
public:
  explicit TActionList(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  ~TActionList() override;
  const char* ClassName() const override { return "TActionList"; }

  int ActionCount() const { return int(FActions.size()); }
  TAction* Actions(int index) const { return FActions.at(size_t(index)); }
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);

private:
  friend class TAction;
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

  std::vector<TAction*> FActions;  // not owned; in list order
  TImageList* FImages = nullptr;
};

// Keeps a client bound to at most one action.
class TActionLink {
public:
  explicit TActionLink(TActionClient& client) : FClient(client) {}
  ~TActionLink() { Set(nullptr); }
  TActionLink(const TActionLink&) = delete;
  TActionLink& operator=(const TActionLink&) = delete;

  TAction* Action() const { return FAction; }
  // Binds (mirroring the action at once) or unbinds with nullptr.
  void Set(TAction* action);
  // The action went away.
  void Forget() { FAction = nullptr; }

private:
  TActionClient& FClient;
  TAction* FAction = nullptr;
};

}  // namespace ui
