// A shell service for tests: records every address the desktop was asked to
// open and reports each as opened. Install it with ui::TScopedShellService.
#pragma once

#include <QUrl>
#include <string>
#include <vector>

#include "ui/shell/shell_open.h"

namespace ui::test {

class RecordingShell : public ui::TShellService {
public:
  bool OpenUrl(const QUrl& url) override {
    Opened.push_back(url.toString().toStdString());
    return true;
  }
  std::vector<std::string> Opened;
};

}  // namespace ui::test
