/*
 * Switches the visual style by name: SetStyle finds the look, hands it to SetVisualStyleLook and
 * only then records the name, so an unknown name returns before anything has changed.
 */
#include "ui/skins/style_manager.h"

#include "ui/skins/built_in_looks.h"
#include "ui/skins/look.h"

namespace ui {

std::vector<std::u16string> TStyleManager::StyleNames() const {
  std::vector<std::u16string> names{std::u16string(SystemStyleName)};
  names.insert(names.end(), VisualStyleNames().begin(), VisualStyleNames().end());
  return names;
}

bool TStyleManager::SetStyle(const std::u16string& name) {
  if (name == SystemStyleName) {
    SetVisualStyleLook(SystemLook());
  } else {
    const std::optional<TLook> look = VisualStyleLook(name);
    if (!look) return false;
    SetVisualStyleLook(*look);
  }
  FActive = name;
  return true;
}

}  // namespace ui
