// Opening documents and addresses with the desktop's handler, behind one
// service that tests replace to record what would have been opened.
//
// ShellOpen takes text as the user or a stored record gives it and opens
// only an existing regular file named by an absolute path that is not
// executable, or an http, https or mailto address; anything else (relative
// paths and program names, folders, executables, other schemes) is refused
// with false, and callers show their error box.
#pragma once

#include <QUrl>
#include <memory>
#include <string>

namespace ui {

class TShellService {
public:
  virtual ~TShellService() = default;
  // Hands an address that ShellOpen allowed to the desktop; false when the
  // desktop could not open it.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The service in force: the desktop's unless a test has replaced it.
TShellService& Shell();

// Replaces the service for its lifetime (tests).
class TScopedShellService {
public:
  explicit TScopedShellService(TShellService& service);
  ~TScopedShellService();
  TScopedShellService(const TScopedShellService&) = delete;
  TScopedShellService& operator=(const TScopedShellService&) = delete;

private:
  TShellService* FPrevious;
};

// Opens `target` as described above; true when it was handed on and opened.
bool ShellOpen(const std::u16string& target);

}  // namespace ui
