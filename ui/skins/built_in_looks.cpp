/*
 * Turns short lists of colours into complete looks: MakePalette spreads a TScheme over the palette
 * roles, and Fusion joins the palette to the Qt style's key and an optional style sheet. Built-in
 * skins are reached by index, which BuiltInSkinIndex finds from a name, while visual styles are
 * looked up by name directly. The functions only return values; putting a look in force is left to
 * the caller.
 */
#include "ui/skins/built_in_looks.h"

#include <QColor>
#include <algorithm>

namespace ui {

namespace {

// The few colours a look is designed from; the shades follow from them.
struct TScheme {
  // The schemes below fill these fields by position, so inserting or swapping one shifts the
  // colours of every look without a compile error.
  QColor Window, WindowText, Base, AlternateBase, Text, Button, ButtonText, Highlight, HighlightedText,
      InactiveHighlight, Disabled;
};

QPalette MakePalette(const TScheme& s) {
  // Qt derives the remaining shades, such as the light and dark edges of controls, from these two
  // colours; the calls below then override single roles.
  QPalette palette(s.Button, s.Window);
  palette.setColor(QPalette::WindowText, s.WindowText);
  palette.setColor(QPalette::Base, s.Base);
  palette.setColor(QPalette::AlternateBase, s.AlternateBase);
  palette.setColor(QPalette::Text, s.Text);
  palette.setColor(QPalette::ButtonText, s.ButtonText);
  palette.setColor(QPalette::ToolTipBase, s.Base);
  palette.setColor(QPalette::ToolTipText, s.Text);
  palette.setColor(QPalette::Highlight, s.Highlight);
  palette.setColor(QPalette::HighlightedText, s.HighlightedText);
  // setColor without a group writes all groups, so the Inactive and Disabled entries have to come
  // after the general ones or they would be overwritten.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, s.InactiveHighlight);
  // The inactive selection is closer to the base colour, so it takes the normal text colour: in
  // the first skin, white would hardly show on its pale blue.
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, s.Text);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, s.Disabled);
  }
  return palette;
}

// Without a style sheet the look carries an empty one, which clears the previous look's sheet when
// it is applied.
TLook Fusion(const TScheme& scheme, QString styleSheet = QString()) {
  return TLook{QStringLiteral("Fusion"), MakePalette(scheme), std::move(styleSheet)};
}

}  // namespace

// Gives an empty name for an index other than 0 and 1. A further skin needs BuiltInSkinCount
// raised too, since BuiltInSkinIndex stops there.
std::u16string BuiltInSkinName(int index) {
  return index == 0 ? u"FM (internal)" : index == 1 ? u"Notes Plastic (internal)" : u"";
}

// The match is exact, including case and the "(internal)" suffix.
int BuiltInSkinIndex(std::u16string_view name) {
  for (int i = 0; i < BuiltInSkinCount; ++i) {
    if (BuiltInSkinName(i) == name) return i;
  }
  return -1;
}

// Every index other than 0 gives the second look, even the -1 of an unknown name, so check
// BuiltInSkinIndex's result before passing it on.
TLook BuiltInSkinLook(int index) {
  if (index == 0) {
    // Cool grey with a steel-blue accent and flat, square controls.
    return Fusion({QColor(0xe4, 0xe8, 0xee), QColor(0x1e, 0x25, 0x30), QColor(0xfb, 0xfc, 0xfd), QColor(0xee, 0xf1, 0xf5),
                   QColor(0x1e, 0x25, 0x30), QColor(0xd5, 0xdb, 0xe3), QColor(0x1e, 0x25, 0x30), QColor(0x3a, 0x6e, 0xa5),
                   Qt::white, QColor(0xb8, 0xc8, 0xda), QColor(0x8a, 0x93, 0x9f)},
                  QStringLiteral("QPushButton, QToolButton { border: 1px solid #8a9bb0; border-radius: 0px; padding: 3px 8px; }"
                                 "QPushButton:hover, QToolButton:hover { background: #c4d3e4; }"
                                 "QTabBar::tab:selected { background: #3a6ea5; color: white; }"));
  }
  // Warm cream with a green accent and rounded, glossy controls.
  return Fusion({QColor(0xf3, 0xef, 0xe2), QColor(0x2f, 0x2a, 0x1f), Qt::white, QColor(0xf7, 0xf4, 0xea),
                 QColor(0x2f, 0x2a, 0x1f), QColor(0xe6, 0xdf, 0xc8), QColor(0x2f, 0x2a, 0x1f), QColor(0x4c, 0x8a, 0x3f),
                 Qt::white, QColor(0xc9, 0xdc, 0xb8), QColor(0x9c, 0x95, 0x84)},
                QStringLiteral("QPushButton, QToolButton { border: 1px solid #b3a77f; border-radius: 6px; padding: 3px 8px;"
                               " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffdf5, stop:1 #e0d7bb); }"
                               "QPushButton:hover, QToolButton:hover { background: #efe6c9; }"
                               "QTabBar::tab:selected { background: #4c8a3f; color: white; }"));
}

// The order is tied to the case numbers in VisualStyleLook: a name moved here without its case
// gets another style's colours. The list is built on the first call and the reference stays valid
// afterwards.
const std::vector<std::u16string>& VisualStyleNames() {
  static const std::vector<std::u16string> names{u"Metropolis UI Dark", u"Metropolis UI Blue", u"Metropolis UI Green",
                                                 u"Metropolis UI Black"};
  return names;
}

std::optional<TLook> VisualStyleLook(std::u16string_view name) {
  const auto& names = VisualStyleNames();
  // "Metropolis UI Green" gives 2; an unknown name finds the end, gives 4 and falls to the
  // default, which returns nullopt.
  const auto index = std::find(names.begin(), names.end(), name) - names.begin();
  // Shared by all four styles for window, field and button text, since their backgrounds are all
  // dark.
  const QColor light(0xf2, 0xf2, 0xf2);
  switch (index) {
    case 0:
      return Fusion({QColor(0x2d, 0x2d, 0x30), light, QColor(0x1e, 0x1e, 0x1e), QColor(0x26, 0x26, 0x28), light,
                     QColor(0x3e, 0x3e, 0x42), light, QColor(0x00, 0x7a, 0xcc), Qt::white, QColor(0x3f, 0x3f, 0x46),
                     QColor(0x80, 0x80, 0x80)});
    case 1:
      return Fusion({QColor(0x1b, 0x3a, 0x5c), light, QColor(0x12, 0x2b, 0x47), QColor(0x17, 0x33, 0x52), light,
                     QColor(0x24, 0x4d, 0x7a), light, QColor(0x2e, 0x8b, 0xe6), Qt::white, QColor(0x2a, 0x4f, 0x78),
                     QColor(0x7f, 0x93, 0xa8)});
    case 2:
      return Fusion({QColor(0x1f, 0x4d, 0x2e), light, QColor(0x15, 0x3a, 0x22), QColor(0x1a, 0x44, 0x28), light,
                     QColor(0x2a, 0x66, 0x3d), light, QColor(0x3c, 0xb3, 0x5a), Qt::white, QColor(0x2b, 0x5c, 0x3a),
                     QColor(0x84, 0x9e, 0x8b)});
    case 3:
      return Fusion({QColor(0x11, 0x11, 0x11), light, Qt::black, QColor(0x0b, 0x0b, 0x0b), light, QColor(0x22, 0x22, 0x22),
                     light, QColor(0xe5, 0x14, 0x00), Qt::white, QColor(0x33, 0x33, 0x33), QColor(0x70, 0x70, 0x70)});
    default:
      return std::nullopt;
  }
}

}  // namespace ui
