// A shell service for tests: while it lives it stands in for the desktop,
// records every address it is asked to open (fully encoded text) instead of
// opening it, and reports `Succeeds`.
#pragma once

#include <QUrl>
#include <string>
#include <vector>

#include "ui/shell/shell_open.h"

namespace ui::test {

class RecordingShell : public ui::TShellService {
public:
  RecordingShell() : FScope(*this) {}
  bool OpenUrl(const QUrl& url) override {
    Opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    return Succeeds;
  }
  std::vector<std::string> Opened;
  bool Succeeds = true;

private:
  ui::TScopedShellService FScope;
};

}  // namespace ui::test
