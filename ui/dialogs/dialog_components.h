// The dialogs a form keeps as components: TsOpenDialog (an existing file,
// with the platform's filter and a 1-based filter index) and TsPathDialog (a
// folder). Execute runs the dialog service and keeps what was chosen.
#pragma once

#include <string>

#include "rtl/component/component.h"

namespace ui {

class TsOpenDialog : public rtl::TComponent {
public:
  explicit TsOpenDialog(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  const char* ClassName() const override { return "TsOpenDialog"; }
  std::u16string Title;
  std::u16string InitialDir;
  std::u16string FileName;
  std::u16string Filter;
  int FilterIndex = 1;
  // True when a file was chosen; FileName and FilterIndex then hold it.
  bool Execute();
};

class TsPathDialog : public rtl::TComponent {
public:
  explicit TsPathDialog(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  const char* ClassName() const override { return "TsPathDialog"; }
  std::u16string Caption;
  std::u16string Path;
  bool Execute();
};

}  // namespace ui
