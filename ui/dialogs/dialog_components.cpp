#include "ui/dialogs/dialog_components.h"

#include "ui/dialogs/dialog_service.h"

namespace ui {

bool TsOpenDialog::Execute() {
  TOpenFileRequest request{Title, InitialDir, FileName, Filter, FilterIndex};
  if (!RunDialog([&] { return Dialogs().OpenFile(request); })) return false;
  FileName = request.FileName;
  FilterIndex = request.FilterIndex;
  return true;
}

bool TsPathDialog::Execute() {
  std::u16string folder = Path;
  if (!RunDialog([&] { return Dialogs().SelectFolder(Caption, folder); })) return false;
  Path = folder;
  return true;
}

}  // namespace ui
