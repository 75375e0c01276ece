// TfBrowser: the print preview. It shows a page written by a print
// (print_page.h) and prints it on request, every printed page headed by the
// window title and footed "Seite x von y", in portrait.
//
// Opening: create the window, Go to the page file, show it modally, free it
// (ShowPrintPreview does all four). The page is temporary: closing the
// window deletes it, though only when it lies in the program's Print folder,
// so that the preview never removes a file of anyone else's.
//
// User-interface thread only.
#pragma once

#include <string>

#include "app/options/options_record.h"
#include "ui/forms/form.h"

namespace ui {
class TAction;
class TActionList;
class TEmbeddedWB;
class TsBitBtn;
class TsPanel;
class TsStatusBar;
}  // namespace ui

namespace app {

class TfBrowser : public ui::TForm {
public:
  // The options give the language of the window and the program folder.
  TfBrowser(rtl::TComponent* owner, const TrcOptions& options);
  ~TfBrowser() override;
  const char* ClassName() const override { return "TfBrowser"; }

  // The address of the page shown, as the view reports it.
  std::u16string sTmp;

  // ---- Components (owned by the window)
  ui::TsPanel* spnBrowserTop;
  ui::TsBitBtn* sBitBtn1;
  ui::TsStatusBar* sStatusBar1;
  ui::TActionList* ActionList1;
  ui::TAction* actBrowserPrint;
  ui::TAction* actBrowserCancel;
  // Made by FormCreate; freed when the window closes.
  ui::TEmbeddedWB* EmbeddedWB1 = nullptr;

  void FormCreate(rtl::TPersistent* sender);
  void FormClose(rtl::TPersistent* sender, ui::TCloseAction& action);
  void EmbeddedWB1NavigateComplete2(rtl::TPersistent* sender, const std::u16string& address);
  void actBrowserPrintExecute(rtl::TPersistent* sender);
  void actBrowserCancelExecute(rtl::TPersistent* sender);

private:
  std::u16string FLang;
  std::u16string FLangFile;
  std::u16string FPrintFolder;  // the only folder a page is deleted from
};

// The window while it is open; nullptr otherwise.
extern TfBrowser* fBrowser;

// Shows the page in a modal preview and frees the window after it closed.
void ShowPrintPreview(const std::u16string& page, const TrcOptions& options);

}  // namespace app
