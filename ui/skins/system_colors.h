// The platform's system colours, answered from the roles of the palette in
// force (the visual style's or the skin's), so that "system colours" follow
// the look the way they do under a styled desktop.
#pragma once

#include <QColor>

namespace ui {

enum TSystemColor {
  clWindow,         // Base: the background of lists, grids and edits
  clWindowText,     // Text
  clBtnFace,        // Button
  clBtnText,        // ButtonText
  clBtnShadow,      // Mid
  clBtnHighlight,   // Light
  clHighlight,      // Highlight
  clHighlightText,  // HighlightedText
  clMenu,           // Window
  clMenuText,       // WindowText
  clGrayText,       // Text of the disabled group
  clInfoBk,         // ToolTipBase
  clInfoText,       // ToolTipText
};

QColor SystemColor(TSystemColor color);

}  // namespace ui
