#include "ui/actions/key_dispatch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>
#include <set>

#include "ui/actions/action.h"
#include "ui/forms/form.h"

namespace ui {

namespace {

// The form's actions in the order keys look for them.
std::vector<TAction*> ActionsInKeyOrder(const TForm& form) {
  std::vector<TAction*> ordered;
  std::vector<TAction*> loose;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    rtl::TComponent* component = form.Components(i);
    if (auto* list = dynamic_cast<TActionList*>(component)) {
      for (int j = 0; j < list->ActionCount(); ++j) ordered.push_back(list->Actions(j));
    } else if (auto* action = dynamic_cast<TAction*>(component); action != nullptr && action->ActionList() == nullptr) {
      loose.push_back(action);
    }
  }
  ordered.insert(ordered.end(), loose.begin(), loose.end());
  return ordered;
}

enum class TEntryKind { None, SingleLine, Spin, MultiLine };

TEntryKind EntryKindOf(const QWidget* focus) {
  if (focus == nullptr) return TEntryKind::None;
  if (auto* edit = qobject_cast<const QLineEdit*>(focus)) {
    return edit->isReadOnly() ? TEntryKind::None : TEntryKind::SingleLine;
  }
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(focus)) {
    return spin->isReadOnly() ? TEntryKind::None : TEntryKind::Spin;
  }
  if (auto* combo = qobject_cast<const QComboBox*>(focus)) {
    return combo->isEditable() ? TEntryKind::SingleLine : TEntryKind::None;
  }
  if (auto* text = qobject_cast<const QPlainTextEdit*>(focus)) {
    return text->isReadOnly() ? TEntryKind::None : TEntryKind::MultiLine;
  }
  if (auto* text = qobject_cast<const QTextEdit*>(focus)) {
    return text->isReadOnly() ? TEntryKind::None : TEntryKind::MultiLine;
  }
  return TEntryKind::None;
}

// Decides, before Qt looks for a shortcut, whether the focused widget keeps
// a key (accepting the override) or the form's actions get it first.
class TKeyDispatchFilter : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
    // On a real display the override is first sent to the window, which
    // hands it on to its focus widget: decided there, not here.
    if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool producesText = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (TextEntryKeepsKey(qobject_cast<QWidget*>(watched), key->keyCombination(), producesText)) {
      key->accept();
    } else {
      key->ignore();
    }
    return true;
  }
};

}  // namespace

TFormShortcuts::TFormShortcuts(TForm& form) : FForm(form) {}

TFormShortcuts::~TFormShortcuts() {
  for (auto& [key, shortcut] : FShortcuts) delete shortcut;
}

void TFormShortcuts::Refresh() {
  FTargets.clear();
  for (TAction* action : ActionsInKeyOrder(FForm)) {
    if (action->ShortCut() != 0) FTargets.emplace(action->ShortCut(), action);
  }
  for (auto it = FShortcuts.begin(); it != FShortcuts.end();) {
    if (FTargets.count(it->first) == 0) {
      delete it->second;
      it = FShortcuts.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [key, action] : FTargets) {
    if (FShortcuts.count(key) != 0) continue;
    auto* shortcut = new QShortcut(QKeySequence(QKeyCombination::fromCombined(int(key))), FForm.Window());
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(true);
    const TShortCut sequence = key;
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [this, sequence] {
      if (TAction* target = ActionFor(sequence)) target->Execute();
    });
    FShortcuts.emplace(key, shortcut);
  }
}

TAction* TFormShortcuts::ActionFor(TShortCut key) const {
  const auto it = FTargets.find(key);
  return it == FTargets.end() ? nullptr : it->second;
}

bool TextEntryKeepsKey(const QWidget* focus, QKeyCombination key, bool producesText) {
  const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) return false;
  const TEntryKind kind = EntryKindOf(focus);
  if (kind == TEntryKind::None) return false;
  const bool control = modifiers == Qt::ControlModifier;
  // Ctrl with a character is a command (Ctrl+C, Ctrl+S), never text.
  if (producesText) return !control;
  switch (key.key()) {
    // Ctrl with these moves or deletes by word, line or document: still
    // editing, so a navigation action carrying Ctrl+Home or Ctrl+End never
    // takes them from a field the user is typing in.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      // Ctrl+Shift with them deletes nothing in a field: a command.
      return !(control && key.keyboardModifiers().testFlag(Qt::ShiftModifier));
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return kind == TEntryKind::MultiLine || (kind == TEntryKind::Spin && !control);
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kind == TEntryKind::MultiLine && !control;
    default:
      return false;
  }
}

void InstallKeyDispatch() {
  // Owned by Qt's application object, so a new one gets its own.
  static QPointer<QObject> filter;
  if (filter) return;
  filter = new TKeyDispatchFilter;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace ui
