#include "ui/skins/look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace ui {

namespace {

struct TLookState {
  QString StartStyle;  // empty until first asked
  std::optional<TLook> VisualStyle;
  std::optional<TLook> Skin;
};

TLookState& State() {
  static TLookState state;
  if (state.StartStyle.isEmpty()) state.StartStyle = QApplication::style()->name();
  return state;
}

void Apply(const TLook& look) {
  const QString style = look.QtStyle.isEmpty() ? State().StartStyle : look.QtStyle;
  // Making a style anew re-polishes every widget: only on a real change.
  if (QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(QStyleFactory::create(style));
  }
  QApplication::setPalette(look.Palette);
  qApp->setStyleSheet(look.StyleSheet);
}

void ApplyInForce() {
  TLookState& state = State();
  if (state.Skin) {
    Apply(*state.Skin);
  } else {
    Apply(state.VisualStyle ? *state.VisualStyle : SystemLook());
  }
}

}  // namespace

TLook SystemLook() {
  const QString name = State().StartStyle;
  QStyle* style = QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0 ? nullptr : QStyleFactory::create(name);
  TLook look{QString(), (style != nullptr ? style : QApplication::style())->standardPalette(), QString()};
  delete style;
  return look;
}

void SetVisualStyleLook(const TLook& look) {
  State().VisualStyle = look;
  ApplyInForce();
}

void SetSkinLook(const std::optional<TLook>& look) {
  State().Skin = look;
  ApplyInForce();
}

}  // namespace ui
