/*
 * Holds a skin name and its look in each manager, and puts the look in force through SetSkinLook
 * while that manager is active; nullopt withdraws it. Managers and providers enter themselves in
 * two lists on construction and leave on destruction, which is how a provider finds its manager
 * and a manager finds the forms to repaint. The lists do not own their items and have no locks.
 */
#include "ui/skins/skin_manager.h"

#include <QWidget>
#include <algorithm>

#include "ui/forms/form.h"
#include "ui/skins/built_in_looks.h"
#include "ui/skins/skin_dialog.h"
#include "ui/skins/skin_file.h"

namespace ui {

namespace {

std::vector<TsSkinManager*>& Managers() {
  static std::vector<TsSkinManager*> managers;
  return managers;
}

std::vector<TsSkinProvider*>& Providers() {
  static std::vector<TsSkinProvider*> providers;
  return providers;
}

// Keeps the order of the remaining items, so when the first manager goes, the next oldest becomes
// the default.
template <typename T>
void Forget(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

constexpr int DesignSkin = 1;

}  // namespace

TsSkinManager::TsSkinManager(rtl::TComponent* owner)
    : rtl::TComponent(owner), FSkinName(BuiltInSkinName(DesignSkin)), FLook(BuiltInSkinLook(DesignSkin)) {
  Managers().push_back(this);
}

TsSkinManager::~TsSkinManager() {
  // An inactive manager must not clear the look, since another manager may have put its own in
  // force.
  if (FActive) SetSkinLook(std::nullopt);
  Forget(Managers(), this);
}

TsSkinManager* DefaultSkinManager() { return Managers().empty() ? nullptr : Managers().front(); }

void TsSkinManager::SetActive(bool active) {
  if (active == FActive) return;
  // Set before Changed, so an OnAfterChange handler already sees the manager as active. Switching
  // off raises no event.
  FActive = active;
  if (active) {
    Changed();
  } else {
    SetSkinLook(std::nullopt);
  }
}

bool TsSkinManager::SetSkinName(const std::u16string& name) {
  FSkinError.clear();
  if (name == FSkinName) return true;
  const int builtIn = BuiltInSkinIndex(name);
  // Built-in names win: a skin file of the same name is not read.
  if (builtIn >= 0) {
    FLook = BuiltInSkinLook(builtIn);
  } else {
    try {
      // FLook is assigned only once the file has loaded, and FSkinName only after that, so a
      // refusal leaves both as they were.
      FLook = LoadSkinFile(FSkinDirectory, name);
    } catch (const ESkinError& e) {
      FSkinError = e.Message();
      return false;
    }
  }
  FSkinName = name;
  if (FActive) Changed();
  return true;
}

void TsSkinManager::Changed() {
  // The look goes in force before the event, so handlers see the new colours.
  SetSkinLook(FLook);
  if (OnAfterChange) OnAfterChange(this);
}

std::vector<std::u16string> TsSkinManager::SkinNames() const {
  std::vector<std::u16string> names;
  for (int i = 0; i < BuiltInSkinCount; ++i) names.push_back(BuiltInSkinName(i));
  for (auto& name : SkinFilesIn(FSkinDirectory)) names.push_back(std::move(name));
  return names;
}

std::u16string TsSkinManager::InternalSkinName(int index) { return BuiltInSkinName(index); }

std::u16string TsSkinManager::Version() { return u"1.0"; }

bool TsSkinManager::SelectSkin() {
  FSkinError.clear();
  TSkinDialogRequest request{FSkinDirectory, FSkinName};
  if (!SkinDialog().Execute(request)) return false;
  const std::u16string previousFolder = FSkinDirectory;
  // SetSkinName loads from FSkinDirectory, so the chosen folder must be in place first; it is put
  // back if the skin is refused, while SkinError keeps the reason.
  FSkinDirectory = request.Folder;
  if (SetSkinName(request.SkinName)) return true;
  FSkinDirectory = previousFolder;
  return false;
}

int TsSkinManager::RepaintForms() const {
  int count = 0;
  for (TsSkinProvider* provider : Providers()) {
    // Providers resolve to the default manager, so any other manager repaints nothing and returns
    // 0.
    if (provider->SkinManager() != this) continue;
    provider->Repaint();
    ++count;
  }
  return count;
}

QColor TsSkinManager::HighlightColor() const { return FLook.Palette.color(QPalette::Active, QPalette::Highlight); }
QColor TsSkinManager::HighlightFontColor() const { return FLook.Palette.color(QPalette::Active, QPalette::HighlightedText); }
QColor TsSkinManager::ActiveEditColor() const { return FLook.Palette.color(QPalette::Inactive, QPalette::Highlight); }
QColor TsSkinManager::GlobalColor() const { return FLook.Palette.color(QPalette::Active, QPalette::Window); }
QColor TsSkinManager::GlobalFontColor() const { return FLook.Palette.color(QPalette::Active, QPalette::WindowText); }

TsSkinProvider::TsSkinProvider(rtl::TComponent* owner) : rtl::TComponent(owner) { Providers().push_back(this); }

TsSkinProvider::~TsSkinProvider() { Forget(Providers(), this); }

std::u16string TsSkinProvider::AddedTitle() const {
  const TForm* form = OwningForm(Owner());
  return form != nullptr ? form->Caption() : std::u16string();
}

void TsSkinProvider::SetAddedTitle(const std::u16string& title) {
  if (TForm* form = OwningForm(Owner())) form->SetCaption(title);
}

void TsSkinProvider::Repaint() const {
  const TForm* form = OwningForm(Owner());
  if (form == nullptr) return;
  form->Window()->update();
  // findChildren descends through the whole widget tree, and update only schedules a paint, so
  // nothing is drawn during this call.
  for (QWidget* widget : form->Window()->findChildren<QWidget*>()) widget->update();
}

}  // namespace ui
