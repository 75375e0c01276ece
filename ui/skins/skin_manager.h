// TsSkinManager: the program-wide skin. While active, its skin is the
// application's look (Fusion with the skin's palette, and for the built-in
// skins a style sheet); inactive, the visual style of TStyleManager shows.
// The skin is one of the built-in skins 0 "FM (internal)" and
// 1 "Notes Plastic (internal)" (the design skin, in force from creation) or
// a skin file "<name>.skin" in the skin folder (skin_file.h).
//
// OnAfterChange runs once after every change of the look the manager puts in
// force: its activation, and a new skin while active. A skin name that is
// neither built in nor a loadable file in the folder is refused: the setter
// answers false and the previous skin stays.
//
// The colour queries answer the roles of the current skin's palette, also
// while inactive. TsSkinProvider is a form's link to the manager: the form's
// title goes through it, and RepaintForms repaints the forms that have one.
// The first skin manager made is the default one that providers use.
// User-interface thread only.
#pragma once

#include <QColor>
#include <string>
#include <vector>

#include "rtl/component/component.h"
#include "ui/skins/look.h"

namespace ui {

class TsSkinManager : public rtl::TComponent {
public:
  explicit TsSkinManager(rtl::TComponent* owner);
  ~TsSkinManager() override;
  const char* ClassName() const override { return "TsSkinManager"; }

  bool Active() const { return FActive; }
  void SetActive(bool active);
  const std::u16string& SkinDirectory() const { return FSkinDirectory; }
  void SetSkinDirectory(std::u16string folder) { FSkinDirectory = std::move(folder); }
  const std::u16string& SkinName() const { return FSkinName; }
  // False, and nothing changes, for an unknown or unloadable skin; the
  // reason is then in SkinError.
  bool SetSkinName(const std::u16string& name);
  // Why the last SetSkinName or SelectSkin refused a skin file; empty when
  // it did not.
  const std::u16string& SkinError() const { return FSkinError; }
  // The built-in skins first, then the files of the skin folder.
  std::vector<std::u16string> SkinNames() const;
  static std::u16string InternalSkinName(int index);
  // The version of the skin engine, as shown when offering more skins.
  static std::u16string Version();

  // Shows the skin-selection dialog; true when a skin was chosen and taken
  // (folder and name), false when cancelled or refused (nothing changes).
  bool SelectSkin();
  // Repaints every form that has a skin provider; returns how many.
  int RepaintForms() const;

  QColor HighlightColor() const;      // Highlight
  QColor HighlightFontColor() const;  // HighlightedText
  QColor ActiveEditColor() const;     // Highlight of the inactive group: a focused edit's tint
  QColor GlobalColor() const;         // Window
  QColor GlobalFontColor() const;     // WindowText

  rtl::TNotifyEvent OnAfterChange;

private:
  void Changed();

  bool FActive = false;
  std::u16string FSkinDirectory;
  std::u16string FSkinName;
  std::u16string FSkinError;
  TLook FLook;
};

// The first skin manager that still lives; nullptr for none.
TsSkinManager* DefaultSkinManager();

class TsSkinProvider : public rtl::TComponent {
public:
  // The owner is the form the provider skins.
  explicit TsSkinProvider(rtl::TComponent* owner);
  ~TsSkinProvider() override;
  const char* ClassName() const override { return "TsSkinProvider"; }

  TsSkinManager* SkinManager() const { return DefaultSkinManager(); }
  bool Skinned() const { return SkinManager() != nullptr && SkinManager()->Active(); }
  // The title shown above the skinned form: the form's caption.
  std::u16string AddedTitle() const;
  void SetAddedTitle(const std::u16string& title);

  // Repaints the form and every widget on it.
  void Repaint() const;
};

}  // namespace ui
