/*
 * Translates system colour names into palette roles, reading the application's palette anew on
 * every call, so a change of look shows at the next query without any cache to refresh.
 */
#include "ui/skins/system_colors.h"

#include <QApplication>
#include <QPalette>

namespace ui {

QColor SystemColor(TSystemColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case clWindow: return palette.color(QPalette::Base);
    case clWindowText: return palette.color(QPalette::Text);
    case clBtnFace: return palette.color(QPalette::Button);
    case clBtnText: return palette.color(QPalette::ButtonText);
    case clBtnShadow: return palette.color(QPalette::Mid);
    case clBtnHighlight: return palette.color(QPalette::Light);
    case clHighlight: return palette.color(QPalette::Highlight);
    case clHighlightText: return palette.color(QPalette::HighlightedText);
    case clMenu: return palette.color(QPalette::Window);
    case clMenuText: return palette.color(QPalette::WindowText);
    // The one case that names a group; the others read the palette's current group.
    case clGrayText: return palette.color(QPalette::Disabled, QPalette::Text);
    case clInfoBk: return palette.color(QPalette::ToolTipBase);
    case clInfoText: return palette.color(QPalette::ToolTipText);
  }
  // Reached only for a value outside the enumerators; the result is an invalid QColor.
  return {};
}

}  // namespace ui
