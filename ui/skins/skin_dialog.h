// The skin-selection dialog, behind an interface that tests replace: the user
// picks a skins folder and one of the skins offered there (built-in skins
// included). The in-force dialog is Qt's unless a test has replaced it.
#pragma once

#include <string>

namespace ui {

struct TSkinDialogRequest {
  std::u16string Folder;    // in: the current folder; out: the chosen one
  std::u16string SkinName;  // in: the current skin; out: the chosen one
};

class TSkinDialog {
public:
  virtual ~TSkinDialog() = default;
  // True when the user confirmed a skin.
  virtual bool Execute(TSkinDialogRequest& request) = 0;
};

TSkinDialog& SkinDialog();

// Replaces the dialog for its lifetime (tests).
class TScopedSkinDialog {
public:
  explicit TScopedSkinDialog(TSkinDialog& dialog);
  ~TScopedSkinDialog();
  TScopedSkinDialog(const TScopedSkinDialog&) = delete;
  TScopedSkinDialog& operator=(const TScopedSkinDialog&) = delete;

private:
  TSkinDialog* FPrevious;
};

}  // namespace ui
