// TfDOWQT: the properties of one document of an entry. The user changes
// the document's name and description, opens the file and prints a sheet
// of it; where the file lies and whether it was imported are shown only.
// The dialog updates existing rows and never makes one: New stays disabled.
//
// Opened from the entry editor's documents page with sTmpKey the document's
// key and dsTmp the page's documents query; the navigation walks that list.
// With the refresh box checked, Save re-reads the list through
// OnRefreshList, which the page points at its own re-read.
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "app/forms/record_edit_form.h"

namespace ui {
class TsEdit;
class TsMemo;
class TsSpeedButton;
}  // namespace ui

namespace app {

class TfDOWQT : public TRecordEditForm {
public:
  TfDOWQT(rtl::TComponent* owner, const TrcOptions& options);
  ~TfDOWQT() override;
  const char* ClassName() const override { return "TfDOWQT"; }


  ui::TAction* actDOOpenDoc;
  ui::TsSpeedButton* sbbtnOpenDocument;
  ui::TsLabel* slblDOName;
  ui::TsEdit* sedtDOName;
  ui::TsLabel* slblDODesc;
  ui::TsMemo* smemDODesc;
  ui::TsLabel* slblDOOrigPath;
  ui::TsLabel* slblDOOriginal2;
  ui::TsCheckBox* sckbDOImported;
  ui::TsLabel* slblDOImport;
  ui::TsLabel* slblDOImport2;
  ui::TsLabel* slblDODate1;
  ui::TsLabel* slblDODate2;

  void FormCreate(rtl::TPersistent* sender) override;
  void FormActivate(rtl::TPersistent* sender) override;
  void actMFPrintExecute(rtl::TPersistent* sender) override;
  void actMFCopyExecute(rtl::TPersistent* sender) override;
  void actMFPasteExecute(rtl::TPersistent* sender) override;
  void actDOOpenDocExecute(rtl::TPersistent* sender);

private:
  // Stores name and description; false (after an error box) when the name
  // is blank or the update fails.
  bool _Save() override;
  // The current row of dsTmp into the fields, its key into sTmpKey.
  void LoadCurrentRecord() override;
  void ShowRow(bool withKey);
  void ClearFields();
};

// The dialog while it is open; nullptr otherwise.
extern TfDOWQT* fDOWQT;

// The file a document opens: its imported copy when it has one, else the
// file it was added from (also when the copy failed).
std::u16string DocumentOpenPath(bool imported, const std::u16string& copyPath, const std::u16string& original);

// Opens a document's file with the desktop's application for its type.
// When that fails, the error box says why and names the file: the file is
// not there, or no application opens files of its type. `langText` gives
// the language file's messages.
void OpenDocumentFile(const std::u16string& path,
                      const std::function<std::u16string(const std::u16string&)>& langText);

}  // namespace app
