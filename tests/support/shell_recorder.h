// A shell service for tests: records every address it is asked to open
// (as text) instead of opening it, and reports success, while it lives.
#pragma once

#include <QUrl>
#include <string>
#include <vector>

#include "ui/shell/shell_open.h"

namespace ui::test {

class ShellRecorder : public ui::TShellService {
public:
  ShellRecorder() : FScope(*this) {}
  bool OpenUrl(const QUrl& url) override {
    Opened.push_back(url.toString().toStdString());
    return true;
  }
  std::vector<std::string> Opened;

private:
  ui::TScopedShellService FScope;
};

}  // namespace ui::test
