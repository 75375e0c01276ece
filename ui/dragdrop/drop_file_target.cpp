#include "ui/dragdrop/drop_file_target.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "ui/application/application.h"
#include "ui/base/qt_text.h"
#include "ui/controls/control.h"

namespace ui {

namespace {

// Hands the drag events of the watched widgets to the target.
class TDropWatcher : public QObject {
public:
  explicit TDropWatcher(TDropFileTarget& target) : FTarget(target) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: return FTarget.DragEvent(static_cast<QDropEvent&>(*event), false);
      case QEvent::Drop: return FTarget.DragEvent(static_cast<QDropEvent&>(*event), true);
      default: return QObject::eventFilter(watched, event);
    }
  }

private:
  TDropFileTarget& FTarget;
};

std::vector<std::u16string> LocalFiles(const QMimeData* data) {
  std::vector<std::u16string> files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(FromQString(url.toLocalFile()));
  return files;
}

// The answer to the drag source: the chosen effect when offered, else the
// other harmless one; never a move.
Qt::DropAction SourceAction(TDropEffect effect, Qt::DropActions offered) {
  if (effect == deNone) return Qt::IgnoreAction;
  const Qt::DropAction preferred = effect == deCopy ? Qt::CopyAction : Qt::LinkAction;
  const Qt::DropAction other = effect == deCopy ? Qt::LinkAction : Qt::CopyAction;
  if (offered.testFlag(preferred)) return preferred;
  if (offered.testFlag(other)) return other;
  return Qt::IgnoreAction;
}

}  // namespace

TDropFileTarget::TDropFileTarget(rtl::TComponent* owner)
    : rtl::TComponent(owner), FWatcher(std::make_unique<TDropWatcher>(*this)) {}

TDropFileTarget::~TDropFileTarget() { Unbind(); }

void TDropFileTarget::SetTarget(TControl* control) {
  if (control == FTarget) return;
  Unbind();
  if (control == nullptr) return;
  FTarget = control;
  FreeNotification(control);
  FWatched.emplace_back(control->Widget());
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control->Widget())) FWatched.emplace_back(area->viewport());
  for (QWidget* widget : FWatched) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(FWatcher.get());
  }
}

void TDropFileTarget::Unbind() {
  for (QWidget* widget : FWatched) {
    if (widget == nullptr) continue;
    widget->removeEventFilter(FWatcher.get());
    widget->setAcceptDrops(false);
  }
  FWatched.clear();
  if (FTarget != nullptr) RemoveFreeNotification(FTarget);
  FTarget = nullptr;
}

void TDropFileTarget::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  if (operation == rtl::opRemove && component == FTarget) Unbind();
}

TDropEffect TDropFileTarget::AskEffect(const QDropEvent& event) {
  TDropEffect effect = deCopy;
  if (OnDragOver) Guarded([&] { OnDragOver(this, event.modifiers(), effect); });
  return effect;
}

bool TDropFileTarget::DragEvent(QDropEvent& event, bool drop) {
  std::vector<std::u16string> files = LocalFiles(event.mimeData());
  const TDropEffect effect = files.empty() ? deNone : AskEffect(event);
  const Qt::DropAction action = SourceAction(effect, event.possibleActions());
  if (action == Qt::IgnoreAction) {
    event.ignore();
    return true;
  }
  event.setDropAction(action);
  event.accept();
  if (drop) {
    FFiles = std::move(files);
    if (OnDrop) Guarded([&] { OnDrop(this, FFiles, effect); });
  }
  return true;
}

}  // namespace ui
