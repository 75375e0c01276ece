// TfWQT: the entry editor, the record dialog in which a row of Knowledge is
// made and changed. Its first page holds the entry's fields: name (required),
// source, content, the category (picked from a tree panel and shown as its
// path "A --> B --> C"), three keyword boxes completing over the keyword
// names, address, e-mail and web address with buttons that open them. The
// second page lists the entry's documents (entry_documents_page.h) and shows
// when the entry was made and last changed.
//
// Opening (see modal_form.h): sTmpKey is the entry's key or empty for a new
// one, dsTmp the entry list whose rows carry every Knowledge column. Save
// keeps the dialog open; a saved new entry is edited on under its new key.
//
// Keys read from the entry but no longer in Category or Suchbegriffe show
// as empty fields and are written back unchanged. The category commands of
// the picker run the opener's (OnCatNew, OnSubCatNew). Every text goes into
// SQL through the value writer. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/forms/entry_documents_page.h"
#include "app/forms/record_edit_form.h"

namespace rtl {
class TStringList;
}
namespace ui {
class TNextGrid6;
class TsComboBox;
class TsEdit;
class TsGroupBox;
class TsMemo;
class TsPageControl;
class TsSkinManager;
class TsTabSheet;
}  // namespace ui

namespace app {

class TfWQT : public TRecordEditForm {
public:
  // The documents page remembers the folder of the file last added in the
  // options.
  TfWQT(rtl::TComponent* owner, TrcOptions& options);
  ~TfWQT() override;
  const char* ClassName() const override { return "TfWQT"; }

  // The keyword names of the boxes and their keys, in the same order; entry
  // 0 of both is empty (no keyword).
  std::unique_ptr<rtl::TStringList> slKeywords;
  std::unique_ptr<rtl::TStringList> slKeywords2;
  // The entry's category and keyword keys; empty for none.
  std::u16string sCatKey;
  std::u16string sKeywordKey1;
  std::u16string sKeywordKey2;
  std::u16string sKeywordKey3;
  // The document the opener's row stands on; empty for none.
  std::u16string sDOKey;
  // The opener's new-category and new-subcategory commands; may be empty.
  std::function<void()> OnCatNew;
  std::function<void()> OnSubCatNew;
  // The skin manager whose skin the documents grid takes at activation, as
  // the opener's grids do; not owned, may be null.
  const ui::TsSkinManager* SkinManager = nullptr;

  // ---- Components (owned by the dialog)
  ui::TAction* actGetCat;
  ui::TAction* actNewKeyword;
  ui::TAction* actOpenMail;
  ui::TAction* actOpenINet;
  ui::TAction* actCatCancel;
  ui::TAction* actCatOK;
  ui::TAction* actCatNew;
  ui::TAction* actSubCatNew;
  ui::TsLabel* slblVTS;
  ui::TsPageControl* spcWQT;
  ui::TsTabSheet* stbsKLGeneral;
  ui::TsTabSheet* stbsKLDoc;
  ui::TsGroupBox* sgbKLGeneral;
  ui::TsLabel* slblKLName;
  ui::TsEdit* sedtKLName;
  ui::TsLabel* slblKLQuelle;
  ui::TsEdit* sedtKLQuelle;
  ui::TsLabel* slblKLInhalt;
  ui::TsMemo* smemKLInhalt;
  ui::TsGroupBox* sgbKLAssign;
  ui::TsLabel* slblKLCat;
  ui::TsEdit* sedtKLCat;
  ui::TsSpeedButton* sspdbtnKLSelectCat;
  ui::TsLabel* slblKeywords;
  ui::TsComboBox* scbKLKey1;
  ui::TsComboBox* scbKLKey2;
  ui::TsComboBox* scbKLKey3;
  ui::TsSpeedButton* sspdbtnKLKeywordNew;
  ui::TsGroupBox* sgbKLAdr;
  ui::TsLabel* slblKLAdr;
  ui::TsMemo* smemKLAdr;
  ui::TsLabel* slblKLMail;
  ui::TsEdit* sedtKLMail;
  ui::TsSpeedButton* sspdbtnKLOpenMail;
  ui::TsLabel* slblKLInet;
  ui::TsEdit* sedtKLInet;
  ui::TsSpeedButton* sspdbtnKLOpenInet;
  ui::TsGroupBox* sgbKLInfo;
  ui::TsLabel* slblKLCreated;
  ui::TsLabel* slblKLCreated2;
  ui::TsLabel* slblKLLastChange;
  ui::TsLabel* slblKLLastChange2;
  // The category picker, hidden until actGetCat.
  ui::TsPanel* spnCat;
  ui::TNextGrid6* nxgCat2;

  void FormCreate(rtl::TPersistent* sender) override;
  void FormActivate(rtl::TPersistent* sender) override;
  void actMFCancelExecute(rtl::TPersistent* sender) override;
  void actMFPrintExecute(rtl::TPersistent* sender) override;
  void actMFCopyExecute(rtl::TPersistent* sender) override;
  void actMFPasteExecute(rtl::TPersistent* sender) override;
  void actMFNewExecute(rtl::TPersistent* sender) override;
  void actGetCatExecute(rtl::TPersistent* sender);
  void actNewKeywordExecute(rtl::TPersistent* sender);
  void actOpenMailExecute(rtl::TPersistent* sender);
  void actOpenINetExecute(rtl::TPersistent* sender);
  void actCatCancelExecute(rtl::TPersistent* sender);
  void actCatOKExecute(rtl::TPersistent* sender);
  void actCatNewExecute(rtl::TPersistent* sender);
  void actSubCatNewExecute(rtl::TPersistent* sender);

  // The page "_Dokumente && Info": the entry's documents.
  TEntryDocumentsPage& Documents() { return *FDocuments; }
  // Re-reads the entry's documents, standing on `sTmpDOKey`.
  void QueryDO(const std::u16string& sTmpDOKey) { FDocuments->QueryDO(sTmpDOKey); }

  // Copies the current row of dsTmp into the fields.
  void LoadCurrentRecord() override;
  // Stores the entry; false (with the error shown) when it was not stored.
  bool _Save() override;
  // The HTML table of the printed entry sheet.
  std::u16string EntrySheetTable() const;

private:
  void CreateGeneralPage();
  void CreateInfoPage();
  void CreateCategoryPicker();
  void BindFieldEvents();
  void _ReadKeywords();
  // Puts a keyword just made into the first empty keyword box.
  void ChooseNewKeyword(const std::u16string& key);
  void _ReadCat();
  void _DoCat();
  // The keyword box's change: its key follows the item its text names.
  void KeywordChanged(ui::TsComboBox& box, std::u16string& key);
  void ShowTimeStamps(bool visible);

  std::unique_ptr<TEntryDocumentsPage> FDocuments;
  // The keyword boxes are being filled: their change events leave the keys.
  bool FFillingKeywords = false;
};

// The dialog while it is open; nullptr otherwise.
extern TfWQT* fWQT;

// What the mail and web buttons open for the field's text: "mailto:" and
// the address; a web address with an http or https scheme as it is, one
// without a scheme after "http://". Empty for a blank text and for any other
// scheme, which the buttons refuse.
std::u16string MailTarget(const std::u16string& address);
std::u16string WebTarget(const std::u16string& address);

}  // namespace app
