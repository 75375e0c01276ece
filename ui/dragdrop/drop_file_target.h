// TDropFileTarget: takes files dropped on one control. The target is bound to
// at most one control at a time and can be re-bound while the program runs;
// unbound, it takes nothing.
//
// While files are dragged over the control, OnDragOver hears the keyboard
// modifiers (Ctrl meaning "import a copy") and sets the effect, proposed as
// copy; deNone refuses the drag. The drop runs OnDragOver once more with the
// modifiers at the release and then OnDrop with the local paths in the order
// the drag carries them. The target never accepts a move: it answers the
// drag source with a copy or a link (what the handler chose when the source
// offers it, else the other one), so a source never deletes the user's files
// after a drop; a source that offers only a move is refused.
// User-interface thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/component/component.h"

class QDropEvent;
class QObject;
class QWidget;

namespace ui {

class TControl;

enum TDropEffect { deNone, deCopy, deLink };

using TDropDragOverEvent =
    std::function<void(rtl::TPersistent* sender, Qt::KeyboardModifiers shift, TDropEffect& effect)>;
using TDropFilesEvent =
    std::function<void(rtl::TPersistent* sender, const std::vector<std::u16string>& files, TDropEffect effect)>;

class TDropFileTarget : public rtl::TComponent {
public:
  explicit TDropFileTarget(rtl::TComponent* owner);
  ~TDropFileTarget() override;
  const char* ClassName() const override { return "TDropFileTarget"; }

  TControl* Target() const { return FTarget; }
  // Binds the target to `control`, or unbinds it with nullptr.
  void SetTarget(TControl* control);

  // The paths of the last drop, in order.
  const std::vector<std::u16string>& Files() const { return FFiles; }

  TDropDragOverEvent OnDragOver;
  TDropFilesEvent OnDrop;

  // Called by the event watcher only: true when the event was handled.
  bool DragEvent(QDropEvent& event, bool drop);

protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
  void Unbind();
  TDropEffect AskEffect(const QDropEvent& event);

  TControl* FTarget = nullptr;
  std::vector<QPointer<QWidget>> FWatched;  // the control's widget and its viewport, if any
  std::unique_ptr<QObject> FWatcher;
  std::vector<std::u16string> FFiles;
};

}  // namespace ui
