#include "ui/shell/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "ui/base/qt_text.h"

namespace ui {

namespace {

class TDesktopShell : public TShellService {
public:
  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

TShellService*& CurrentShellService() {
  static TShellService* current = nullptr;
  return current;
}

// The address `target` opens as; an empty QUrl when it is refused. Files are
// named by absolute paths only, so that no program is looked up by name, and
// a file that may be run is not opened, since some desktops run it.
QUrl AllowedTarget(const std::u16string& target) {
  const QString text = ToQString(target).trimmed();
  if (text.startsWith(u'/')) {
    const QFileInfo info(text);
    if (!info.isFile() || info.isExecutable()) return {};
    return QUrl::fromLocalFile(info.absoluteFilePath());
  }
  const QUrl url(text);
  if (!url.isValid()) return {};
  const QString scheme = url.scheme().toLower();
  if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) return url;
  if (scheme == u"mailto") return url;
  return {};
}

}  // namespace

TShellService& Shell() {
  if (CurrentShellService() == nullptr) {
    static TDesktopShell desktop;
    return desktop;
  }
  return *CurrentShellService();
}

TScopedShellService::TScopedShellService(TShellService& service) : FPrevious(CurrentShellService()) { CurrentShellService() = &service; }

TScopedShellService::~TScopedShellService() { CurrentShellService() = FPrevious; }

bool ShellOpen(const std::u16string& target) {
  const QUrl url = AllowedTarget(target);
  return !url.isEmpty() && Shell().OpenUrl(url);
}

}  // namespace ui
