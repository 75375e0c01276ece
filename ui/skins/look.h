// The application's look: a Qt style, a palette and a style sheet. Two
// parties set one: the visual style (TStyleManager) and the skin manager
// (TsSkinManager). While a skin is in force it wins; when it is withdrawn the
// visual style's look comes back. User-interface thread only.
#pragma once

#include <QPalette>
#include <QString>
#include <optional>

namespace ui {

struct TLook {
  QString QtStyle;  // a QStyleFactory key; empty for the style the program started with
  QPalette Palette;
  QString StyleSheet;
};

// The look the program started with: its Qt style and that style's palette.
TLook SystemLook();

void SetVisualStyleLook(const TLook& look);
// nullopt withdraws the skin.
void SetSkinLook(const std::optional<TLook>& look);

}  // namespace ui
