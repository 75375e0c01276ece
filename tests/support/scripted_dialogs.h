// A dialog service for tests: answers boxes and dialogs from a script and
// records every box shown. An unscripted box answers its first button's
// result (Yes, else OK, else No, else Cancel); an unscripted dialog is
// cancelled. Installed for the object's lifetime.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/dialogs/dialog_service.h"

namespace ui::test {

class ScriptedDialogs : public ui::TDialogService {
public:
  ScriptedDialogs() : FScope(*this) {}

  std::vector<ui::TMessageBoxRequest> Boxes;
  std::vector<ui::TOpenFileRequest> OpenRequests;
  std::deque<ui::TModalResult> BoxAnswers;
  // Input queries and file dialogs: each answer confirms with that text;
  // an empty deque cancels.
  std::deque<std::u16string> TextAnswers;
  std::vector<int> InputMaxLengths;

  ui::TModalResult MessageBox(const ui::TMessageBoxRequest& request) override {
    Boxes.push_back(request);
    if (!BoxAnswers.empty()) {
      const ui::TModalResult answer = BoxAnswers.front();
      BoxAnswers.pop_front();
      return answer;
    }
    if (request.Buttons & ui::mbYes) return ui::mrYes;
    if (request.Buttons & ui::mbOK || request.Buttons == 0) return ui::mrOk;
    if (request.Buttons & ui::mbNo) return ui::mrNo;
    return ui::mrCancel;
  }

  // The answer is cut to `maxLength` as the dialog's field would take it;
  // each query's limit is kept in InputMaxLengths.
  bool InputQuery(const std::u16string&, const std::u16string&, std::u16string& value, int maxLength) override {
    InputMaxLengths.push_back(maxLength);
    if (!Answer(value)) return false;
    if (maxLength > 0 && value.size() > size_t(maxLength)) value.resize(size_t(maxLength));
    return true;
  }

  bool OpenFile(ui::TOpenFileRequest& request) override {
    OpenRequests.push_back(request);
    return Answer(request.FileName);
  }

  bool SelectFolder(const std::u16string&, std::u16string& folder) override { return Answer(folder); }

private:
  bool Answer(std::u16string& value) {
    if (TextAnswers.empty()) return false;
    value = TextAnswers.front();
    TextAnswers.pop_front();
    return true;
  }

  ui::TScopedDialogService FScope;
};

}  // namespace ui::test
