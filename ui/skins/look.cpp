#include "ui/skins/look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

#include "ui/skins/indicator_style.h"

namespace ui {

namespace {

// The factory key of the style in force, a look's own style seen through
// the indicators it is wrapped in.
QString StyleInForce() {
  const QStyle* style = QApplication::style();
  if (const auto* wrapped = dynamic_cast<const TIndicatorStyle*>(style)) return wrapped->BaseName();
  return style->name();
}

// Marks a font set here, not by the program.
constexpr char kInheritedFont[] = "adlInheritedFont";

// A change of the application's style sheet leaves every widget below a
// window at the application's font rather than the font its window was
// given (under a style sheet Qt hands a parent's font down only as widgets
// are polished). Each widget whose font the program did not set takes its
// parent's again, from the window down.
void RestoreInheritedFonts(QWidget& parent) {
  for (QObject* child : parent.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isWindow()) continue;
    if (!widget->testAttribute(Qt::WA_SetFont) || widget->property(kInheritedFont).toBool()) {
      widget->setFont(parent.font());
      widget->setProperty(kInheritedFont, true);
    }
    RestoreInheritedFonts(*widget);
  }
}

struct TLookState {
  QString StartStyle;  // empty until first asked
  std::optional<TLook> VisualStyle;
  std::optional<TLook> Skin;
};

TLookState& State() {
  static TLookState state;
  if (state.StartStyle.isEmpty()) state.StartStyle = StyleInForce();
  return state;
}

void Apply(const TLook& look) {
  const QString style = look.QtStyle.isEmpty() ? State().StartStyle : look.QtStyle;
  // Making a style anew re-polishes every widget: only on a real change.
  if (StyleInForce().compare(style, Qt::CaseInsensitive) != 0 ||
      dynamic_cast<const TIndicatorStyle*>(QApplication::style()) == nullptr) {
    QApplication::setStyle(new TIndicatorStyle(QStyleFactory::create(style)));
  }
  QApplication::setPalette(look.Palette);
  qApp->setStyleSheet(look.StyleSheet);
  for (QWidget* window : QApplication::topLevelWidgets()) RestoreInheritedFonts(*window);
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
  QStyle* style = StyleInForce().compare(name, Qt::CaseInsensitive) == 0 ? nullptr : QStyleFactory::create(name);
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
