// The entry editor's documents page: the files attached to the entry shown,
// as rows of Documents with the entry's key. A document is linked (the row
// names the file where it lies) or imported (a copy is made in the program's
// "Documents/" folder and the row names both). Files come in through the
// file dialog or by a drop on the grid (Ctrl: imported); they are removed
// (an imported copy deleted after its row), opened with the desktop, and
// renamed and described in the document dialog. Every change is stored at
// once, apart from the entry's own Save, and KL_DocCount is set to the
// number of the entry's documents after each one.
//
// A new entry has no key yet: adding and dropping stay off, with a note,
// until it has been saved. A document key given by the opener (an entry
// opened from a full-text hit in a document) narrows the list to that
// document while the entry it came with is shown, and to no other.
//
// The page's controls are owned by the dialog, so that its translation and
// the clipboard walk find them by name. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "app/options/options_record.h"
#include "ui/dragdrop/drop_file_target.h"

namespace ui {
class TAction;
class TControl;
class TNextDBGrid6;
class TsButton;
class TsCheckBox;
class TsLabel;
class TsOpenDialog;
class TsSkinManager;
}  // namespace ui

namespace app {

class TModalFormVorlageWQT;

class TEntryDocumentsPage {
public:
  // Builds the page's controls on `sheet`. The entry's key is the dialog's
  // sTmpKey; the options (whose document folder is remembered by Add) must
  // outlive the page.
  TEntryDocumentsPage(TModalFormVorlageWQT& form, ui::TControl& sheet, TrcOptions& options);

  // The files being dropped are to be imported (Ctrl held).
  bool bImport = false;

  ui::TNextDBGrid6* ndbgKLDO;
  ui::TsCheckBox* sckbKLImport;
  ui::TsLabel* slblKLNote;
  ui::TsLabel* slblKLDOSaveFirst;
  ui::TAction* actDOAdd;
  ui::TAction* actDORemove;
  ui::TAction* actDOProps;
  ui::TAction* actDOOpen;
  ui::TsOpenDialog* sOpenDialog1;
  ui::TDropFileTarget* DropFileTarget1;

  // Re-reads the list and stands on `sTmpDOKey` (empty, or not listed: the
  // first row). Statement errors are raised to the caller.
  void QueryDO(const std::u16string& sTmpDOKey);
  // The opener's document key for the entry `entryKey`; empty for none.
  void SetOpenerDocument(const std::u16string& entryKey, const std::u16string& docKey);
  // The grid in the colours of the skin while `skinManager` (may be null)
  // is active, else in the system's.
  void ApplyGridColors(const ui::TsSkinManager* skinManager);
  // Another entry (or a new one) is shown: the import box is cleared and
  // the list re-read.
  void ShowEntry();

  // The entry sheet's lines of the listed documents, in list order: the
  // name, ": " and the copy's path, or the original's when there is no copy.
  // Leaves the list past its end.
  std::vector<std::u16string> SheetLines();

  void actDOAddExecute(rtl::TPersistent* sender);
  void actDORemoveExecute(rtl::TPersistent* sender);
  void actDOPropsExecute(rtl::TPersistent* sender);
  void actDOOpenExecute(rtl::TPersistent* sender);
  void DropFileTarget1DragOver(rtl::TPersistent* sender, Qt::KeyboardModifiers shift, ui::TDropEffect& effect);
  void DropFileTarget1Drop(rtl::TPersistent* sender, const std::vector<std::u16string>& files, ui::TDropEffect effect);

private:
  const std::u16string& EntryKey() const;
  std::u16string LangText(const std::u16string& id) const;
  // Writes the number of the entry's documents into its KL_DocCount.
  void UpdateDocCount();
  // The import copy of `source`; empty (after an error box naming
  // `functionName`) when it failed.
  std::u16string ImportCopy(const std::u16string& source, const std::u16string& functionName);
  // Stores one document of the entry under a new key, which it returns.
  // Raises on a failed statement; the empty key when none could be made.
  std::u16string StoreDocument(const std::u16string& name, const std::u16string& copyPath,
                               const std::u16string& source, bool imported);

  TModalFormVorlageWQT& FForm;
  TrcOptions& FOptions;
  std::u16string FOpenerEntry;
  std::u16string FOpenerDocument;
};

}  // namespace app
