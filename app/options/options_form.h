// TfOptWQT: the modal settings dialog over the main window's options record:
// the interface language, the window at start, the mail route and the eBook
// path. A language chosen takes effect at once (this dialog and, through
// the opener's callback, the main window are translated again) and stays
// even when the dialog is cancelled; the other three settings are taken over
// by OK only, and only when one of them was touched. The dialog writes
// nothing to disk: its opener stores the options once it has closed.
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "app/options/options_record.h"
#include "ui/forms/form.h"

namespace ui {
class TAction;
class TActionList;
class TsBitBtn;
class TsButton;
class TsCheckBox;
class TsComboBox;
class TsEdit;
class TsGroupBox;
class TsLabel;
class TsOpenDialog;
class TsPanel;
class TsRadioGroup;
class TsWebLabel;
}  // namespace ui

namespace app {

// The maker's eBook pages the dialog's link opens.
inline constexpr std::u16string_view kEBookPageDE = u"https://www.example.com/de/ebook/";
inline constexpr std::u16string_view kEBookPageEN = u"https://www.example.com/en/ebook/";

class TfOptWQT : public ui::TForm {
public:
  // `options` and `actEBK` (the main window's eBook command) outlive the
  // dialog; `mainLanguageChanged` translates the main window into the
  // language now in `options`.
  TfOptWQT(rtl::TComponent* owner, TrcOptions& options, ui::TAction& actEBK,
           std::function<void()> mainLanguageChanged);
  const char* ClassName() const override { return "TfOptWQT"; }

  bool bOptStart = true;
  bool bOptChanged = false;

  ui::TActionList* ActionList1;
  ui::TAction* actOptOK;
  ui::TAction* actOptCancel;
  ui::TAction* actOptEBook1;
  ui::TsGroupBox* sgbSprache;
  ui::TsComboBox* scbSprache;
  ui::TsGroupBox* sgbSonst;
  ui::TsLabel* slblTipp2;
  ui::TsRadioGroup* srgProgStart;
  ui::TsGroupBox* sgbMail;
  ui::TsCheckBox* sckbOLM;
  ui::TsGroupBox* sgbEBK;
  ui::TsLabel* slblOptEBooks;
  ui::TsWebLabel* slblOptEBooks2;
  ui::TsEdit* sedtPathEBook1;
  ui::TsBitBtn* sbbtnPathEBook1;
  ui::TsPanel* spnOptBottom;
  ui::TsPanel* spnOptClient;
  ui::TsButton* sbtnOptOK;
  ui::TsButton* sbtnOptCancel;
  ui::TsOpenDialog* sOpenDialog1;

  void FormCreate(rtl::TPersistent* sender);
  void FormActivate(rtl::TPersistent* sender);
  void actOptOKExecute(rtl::TPersistent* sender);
  void actOptCancelExecute(rtl::TPersistent* sender);
  void actOptEBook1Execute(rtl::TPersistent* sender);
  void slblOptEBooks2Click(rtl::TPersistent* sender);
  void scbSpracheChange(rtl::TPersistent* sender);

private:
  void SetDialogTitle();

  TrcOptions& rcOpt;
  ui::TAction& FactEBK;
  std::function<void()> FMainLanguageChanged;
};

}  // namespace app
