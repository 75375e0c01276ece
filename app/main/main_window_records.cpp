// The main window's record commands: New, Open and Delete on the visible
// list, and files dropped on the entry list becoming one new entry.
#include <memory>
#include <string>
#include <vector>

#include "app/data/data_module.h"
#include "app/lists/keyword_statements.h"
#include "app/lists/entry_statements.h"
#include "app/documents/document_files.h"
#include "app/forms/keyword_form.h"
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "app/sql/statement.h"
#include "app/support/common/record_keys.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/database/database.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/trim.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/field/field.h"
#include "rtl/text/number_text.h"
#include "rtl/time/date_time.h"
#include "ui/controls/labels.h"
#include "ui/dialogs/dialog_service.h"

namespace app {
namespace {

const std::u16string kCRLF = u"\r\n";

}  // namespace

void TfMainWQT::actNewExecute(rtl::TPersistent*) {
  switch (FListsPart->VisiblePage()) {
    case TMainWindowLists::kPageEntries:
      NewKL();
      break;
    case TMainWindowLists::kPageKeywords:
      NewSU();
      break;
    default:
      break;
  }
}

void TfMainWQT::actOpenExecute(rtl::TPersistent*) {
  switch (FListsPart->VisiblePage()) {
    case TMainWindowLists::kPageEntries:
      OpenKL();
      break;
    case TMainWindowLists::kPageKeywords:
      OpenSU();
      break;
    default:
      break;
  }
}

void TfMainWQT::actDeleteExecute(rtl::TPersistent*) {
  switch (FListsPart->VisiblePage()) {
    case TMainWindowLists::kPageEntries:
      _DeleteKL();
      break;
    case TMainWindowLists::kPageKeywords:
      _DeleteSU();
      break;
    default:
      break;
  }
}

// ---- The keyword editor ---------------------------------------------------------

namespace {

// Shows the keyword editor on `key` (empty: a new keyword) over the keyword
// list; true when the list wants refreshing afterwards.
bool ShowKeywordEditor(TfMainWQT& window, const std::u16string& key) {
  constexpr int kPage = TMainWindowLists::kPageKeywords;
  const TMainWindowLists& lists = window.Lists();
  std::unique_ptr<TfSU> dialog(ui::Application()->CreateForm<TfSU>(window.Options()));
  dialog->sTmpKey = key;
  if (key.empty()) {
    dialog->slblMFRecordNo->SetCaption(lists.RecordNumberText(kPage));
    dialog->slblMFRecordCount->SetCaption(u"/ " + lists.RecordCountText(kPage));
  }
  dialog->dsTmp = lists.ListData(kPage);
  dialog->OnRefreshList = [&window] { window.RefreshActivePage(); };
  dialog->ShowModal();
  return dialog->bRefreshQuery;
}

}  // namespace

void TfMainWQT::NewSU() {
  if (ShowKeywordEditor(*this, u"")) RefreshActivePage();
}

void TfMainWQT::OpenSU() {
  rtl::TDataSet* list = FListsPart->CurrentRow(TMainWindowLists::kPageKeywords);
  if (list == nullptr) {
    support::MsgInfo(LangText(u"MsgWQOpen"), 0);
    return;
  }
  if (ShowKeywordEditor(*this, list->FieldByName(u"SU_KEY")->AsString())) RefreshActivePage();
}

// ---- Deleting -------------------------------------------------------------------

void TfMainWQT::_DeleteKL() {
  rtl::TDataSet* list = FListsPart->CurrentRow(TMainWindowLists::kPageEntries);
  // An empty key would take the documents of no entry with it.
  if (list == nullptr) return;
  const std::u16string key = list->FieldByName(u"KL_KEY")->AsString();
  if (support::MsgQuestion(LangText(u"MsgWQDeleteRecord1") + kCRLF + LangText(u"MsgWQDeleteRecord2"), false, 0) !=
      ui::mrYes)
    return;
  std::vector<std::u16string> copies;
  adl::TADLQuery& qryTmp = *dm_WQT->qryTmp;
  adl::TADLDatabase& database = *dm_WQT->adldbWQT;
  database.StartTransaction();
  // Each step names its failure; the copies go only once the rows are gone
  // for good.
  const char16_t* failure = u"MsgErrorWQDel1";
  const char16_t* tail = u"MsgWQDeleteUndo";
  try {
    OpenStatement(qryTmp, ImportedDocumentPathsStatement(key));
    for (qryTmp.First(); !qryTmp.Eof(); qryTmp.Next()) {
      const std::u16string path = qryTmp.FieldByName(u"DO_Path")->AsString();
      if (!rtl::Trim(path).empty()) copies.push_back(path);
    }
    failure = u"MsgErrorWQDel2";
    tail = u"MsgErrorWQDel3";
    ExecStatement(qryTmp, DeleteEntryDocumentsStatement(key));
    failure = u"MsgErrorWQDel4";
    ExecStatement(qryTmp, DeleteEntryStatement(key));
    database.Commit(false);
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_DeleteKL",
                          LangText(failure) + kCRLF + e.Message() + kCRLF + kCRLF + LangText(tail), 0);
    database.Rollback();
    copies.clear();
  }
  // Only copies inside the documents folder go; a linked file or any other
  // path stays where it is.
  for (const std::u16string& path : copies) DeleteDocumentCopy(FOptions.sPath, path);
  SetStatement(qryTmp, {});
  FListsPart->SearchKL(nullptr, u"");
}

void TfMainWQT::_DeleteSU() {
  rtl::TDataSet* list = FListsPart->CurrentRow(TMainWindowLists::kPageKeywords);
  if (list == nullptr) return;
  if (support::MsgQuestion(LangText(u"MsgSUDel"), false, 0) != ui::mrYes) return;
  adl::TADLQuery& qryTmp = *dm_WQT->qryTmp;
  try {
    ExecStatement(qryTmp, DeleteKeywordStatement(list->FieldByName(u"SU_KEY")->AsString()));
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_DeleteSU", LangText(u"MsgErrorWQDelSU") + kCRLF + e.Message(), 0);
  }
  SetStatement(qryTmp, {});
  FListsPart->SearchSU();
}

// ---- File drop ------------------------------------------------------------------

void TfMainWQT::DropFileTargetMainDragOver(rtl::TPersistent*, Qt::KeyboardModifiers shift, ui::TDropEffect& effect) {
  if (!FListsPart->ShowsEntriesWithoutCategory()) {
    effect = ui::deNone;
    return;
  }
  bImport = (shift & Qt::ControlModifier) != 0;
  // A link leaves the file where it lies; only an import makes a copy.
  effect = bImport ? ui::deCopy : ui::deLink;
}

void TfMainWQT::DropFileTargetMainDrop(rtl::TPersistent*, const std::vector<std::u16string>& files, ui::TDropEffect) {
  rtl::Finally([&] { DropFiles(files); }, [this] { bImport = false; });
}

void TfMainWQT::DropFiles(const std::vector<std::u16string>& files) {
  if (files.empty()) return;
  const ui::TCursor saved = ui::Application()->ScreenCursor();
  const auto restoreCursor = [saved] { ui::Application()->SetScreenCursor(saved); };
  ui::Application()->SetScreenCursor(ui::crHourGlass);
  adl::TADLQuery& qryTmp = *dm_WQT->qryTmp;
  adl::TADLQuery& qryTmp2 = *dm_WQT->qryTmp2;

  const std::u16string entryKey = support::cf_GetNewKey(u"KL");
  if (entryKey.empty()) {
    restoreCursor();
    return;
  }
  try {
    // The count starts at 0, so that an entry all of whose files fail
    // still counts right.
    ExecStatement(qryTmp, InsertNamedEntryStatement(entryKey, DocumentFileName(files.front()), rtl::Now()));
  } catch (const rtl::Exception& e) {
    restoreCursor();
    support::MsgErrorFunc(u"DropFileTargetMainDrop", LangText(u"MsgErrorSaveWQ") + kCRLF + e.Message() + kCRLF +
                                                         kCRLF + qryTmp.SQL().Text(),
                          0);
    SetStatement(qryTmp, {});
    return;
  }
  SetStatement(qryTmp, {});

  int recorded = 0;
  for (const std::u16string& file : files) {
    const std::u16string name = DocumentFileName(file);
    std::u16string target;
    if (bImport) {
      const TDocumentImport copy = ImportDocumentCopy(FOptions.sPath, file);
      if (copy.Copied) {
        target = copy.Target;
      } else {
        restoreCursor();
        support::MsgErrorFunc(u"DropFileTargetMainDrop", LangText(u"MsgWQCopyFile1") + u" " + kCRLF + file + kCRLF +
                                                             LangText(u"MsgWQCopyFile2") + kCRLF + copy.Target +
                                                             kCRLF + LangText(u"MsgWQCopyFile3"),
                              0);
      }
    }
    // An imported document is named without its extension, a linked one with.
    const std::u16string documentName = bImport ? DocumentBaseName(name) : name;
    try {
      ExecStatement(qryTmp2, InsertDocumentStatement({support::cf_GetNewKey(u"DO"), entryKey, documentName, target,
                                                      file, bImport, rtl::Date()}));
      ++recorded;
    } catch (const rtl::Exception& e) {
      restoreCursor();
      support::MsgErrorFunc(u"DropFileTargetMainDrop", LangText(u"MsgErrorSaveWQDO") + kCRLF + e.Message(), 0);
    }
  }
  SetStatement(qryTmp2, {});

  if (recorded > 0) {
    try {
      ExecStatement(qryTmp, SetEntryDocCountStatement(entryKey, recorded));
    } catch (const rtl::Exception& e) {
      support::MsgErrorFunc(u"DropFileTargetMainDrop2", LangText(u"MsgErrorSaveWQ") + kCRLF + e.Message() + kCRLF +
                                                            kCRLF + qryTmp.SQL().Text(),
                            0);
    }
    SetStatement(qryTmp, {});
  }
  restoreCursor();
  FListsPart->SearchKL(nullptr, u"");
}

}  // namespace app
