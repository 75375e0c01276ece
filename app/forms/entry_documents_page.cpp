#include "app/forms/entry_documents_page.h"

#include "app/data/data_module.h"
#include "app/lists/entry_statements.h"
#include "app/documents/document_files.h"
#include "app/forms/document_form.h"
#include "app/forms/modal_form.h"
#include "app/sql/column_lengths.h"
#include "app/sql/statement.h"
#include "app/support/common/record_keys.h"
#include "app/support/grids/grid_colors.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/field/field.h"
#include "rtl/text/number_text.h"
#include "rtl/text/trim.h"
#include "rtl/time/date_time.h"
#include "ui/actions/action.h"
#include "ui/application/application.h"
#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/dialogs/dialog_components.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/forms/form_rows.h"
#include "ui/grids/next_db_grid.h"
#include "ui/skins/skin_manager.h"

namespace app {
namespace {

// The folder part of a chosen file, without its final "/".
std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

}  // namespace

TEntryDocumentsPage::TEntryDocumentsPage(TModalFormVorlageWQT& form, ui::TControl& sheet, TrcOptions& options)
    : FForm(form), FOptions(options) {
  ndbgKLDO = ui::Place<ui::TNextDBGrid6>(form, &sheet, u"ndbgKLDO");
  ndbgKLDO->SetDataSource(dm_WQT->DSDO);
  ndbgKLDO->SetFormatSettings(adl::EngineFormatSettings());
  ndbgKLDO->SetGridLines(true);
  ndbgKLDO->SetRowHeight(20);
  ndbgKLDO->SetHeaderHeight(25);
  const struct {
    ui::TColumnKind Kind;
    const char16_t* Name;
    const char16_t* Field;
    const char16_t* Header;
    int Width;
  } columns[] = {
      {ui::ckText, u"NxDBTextColDOName", u"DO_Name", u"_Bezeichnung", 300},
      {ui::ckCheckBox, u"NxDBCheckColDOImported", u"DO_Imported", u"_Importiert", 80},
      {ui::ckDate, u"NxDBDateColDODate", u"DO_Date", u"_Hinzugef\u00fcgt", 100},
      {ui::ckText, u"NxDBTextColDOPath", u"DO_Path", u"_Pfad (importiert)", 300},
      {ui::ckText, u"NxDBTextColDOPathOriginal", u"DO_PathOriginal", u"_Pfad (Original)", 300},
      {ui::ckText, u"NxDBTextColDOKey", u"DO_KEY", u"", 80},
  };
  for (const auto& c : columns) ndbgKLDO->AddColumn(c.Kind, c.Field, c.Header, c.Width)->SetName(c.Name);
  // The list comes sorted by name, and its order cannot be changed.
  ndbgKLDO->Columns(0)->SetSorted(true);
  ndbgKLDO->SetHeaderSorting(false);
  ndbgKLDO->Columns(5)->SetVisible(false);

  sckbKLImport = ui::Place<ui::TsCheckBox>(form, &sheet, u"sckbKLImport");
  sckbKLImport->SetCaption(u"_Hinzugef\u00fcgte Dokumente werden importiert");
  sckbKLImport->SetHint(
      u"_Beim Import wird eine Kopie der Originaldatei im Programmordner abgelegt. Damit k\u00f6nnen Sie durch "
      u"Kopieren des Programmordners auf einen USB-Stick oder eine SD-Karte das Programm mit voller "
      u"Funktionalit\u00e4t auch unterwegs nutzen.");
  slblKLNote = ui::Place<ui::TsLabel>(form, &sheet, u"slblKLNote");
  slblKLNote->SetWordWrap(true);
  slblKLNote->SetCaption(
      u"_Hinweise: 1. Die Sortierung im obigen Datengitter kann nicht ge\u00e4ndert werden!\n"
      u"2. \u00c4nderungen an den Dokumenteigenschaften werden sofort gespeichert.");
  slblKLDOSaveFirst = ui::Place<ui::TsLabel>(form, &sheet, u"slblKLDOSaveFirst");

  // The list above; the import switch, the buttons and the notes below it.
  QBoxLayout* page = ui::Column(sheet);
  page->addWidget(ndbgKLDO->Widget(), 1);
  ui::AddBar(*page, {sckbKLImport, slblKLDOSaveFirst, nullptr});
  QBoxLayout* buttons = ui::AddBar(*page, {});
  ui::AddToBox(*page, {slblKLNote});
  const auto action = [&](std::u16string_view name, std::u16string caption, std::u16string_view key,
                          void (TEntryDocumentsPage::*handler)(rtl::TPersistent*)) {
    auto* a = rtl::TComponent::Create<ui::TAction>(&form);
    a->SetName(name);
    a->SetCategory(u"Documents");
    a->SetCaption(std::move(caption));
    a->SetShortCut(ui::TextToShortCut(key));
    a->SetActionList(form.ActionList1);
    a->OnExecute = [this, handler](rtl::TPersistent* sender) { (this->*handler)(sender); };
    auto* button = ui::Place<ui::TsButton>(form, &sheet, u"sbtn" + std::u16string(name.substr(3)));
    button->SetAction(a);
    ui::AddToBox(*buttons, {button});
    return a;
  };
  actDOAdd = action(u"actDOAdd", u"_Hinzuf\u00fcgen", u"", &TEntryDocumentsPage::actDOAddExecute);
  actDORemove = action(u"actDORemove", u"_Entfernen", u"", &TEntryDocumentsPage::actDORemoveExecute);
  actDOProps = action(u"actDOProps", u"_Eigenschaften bearbeiten", u"", &TEntryDocumentsPage::actDOPropsExecute);
  actDOOpen = action(u"actDOOpen", u"_OpenDoc", u"Ctrl+O", &TEntryDocumentsPage::actDOOpenExecute);
  buttons->addStretch();
  for (ui::TAction* a : {actDORemove, actDOProps, actDOOpen}) a->SetEnabled(false);

  ndbgKLDO->OnDblClick = [this](rtl::TPersistent*) { actDOProps->Execute(); };
  ndbgKLDO->OnKeyDown = [this](rtl::TPersistent*, int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    key = 0;
    actDOProps->Execute();
  };

  sOpenDialog1 = rtl::TComponent::Create<ui::TsOpenDialog>(&form);
  sOpenDialog1->SetName(u"sOpenDialog1");
  DropFileTarget1 = rtl::TComponent::Create<ui::TDropFileTarget>(&form);
  DropFileTarget1->SetName(u"DropFileTarget1");
  DropFileTarget1->SetTarget(ndbgKLDO);
  DropFileTarget1->OnDragOver = [this](rtl::TPersistent* sender, Qt::KeyboardModifiers shift,
                                       ui::TDropEffect& effect) { DropFileTarget1DragOver(sender, shift, effect); };
  DropFileTarget1->OnDrop = [this](rtl::TPersistent* sender, const std::vector<std::u16string>& files,
                                   ui::TDropEffect effect) { DropFileTarget1Drop(sender, files, effect); };
}

const std::u16string& TEntryDocumentsPage::EntryKey() const { return FForm.sTmpKey; }

std::u16string TEntryDocumentsPage::LangText(const std::u16string& id) const { return FForm.LangText(id); }

void TEntryDocumentsPage::SetOpenerDocument(const std::u16string& entryKey, const std::u16string& docKey) {
  FOpenerEntry = entryKey;
  FOpenerDocument = docKey;
}

void TEntryDocumentsPage::ShowEntry() {
  sckbKLImport->SetChecked(false);
  QueryDO(u"");
}

void TEntryDocumentsPage::ApplyGridColors(const ui::TsSkinManager* skinManager) {
  if (skinManager != nullptr && skinManager->Active()) {
    support::ApplySkinToDBGrid(*ndbgKLDO, *skinManager);
  } else {
    support::ResetDBGridColors(*ndbgKLDO);
  }
}

void TEntryDocumentsPage::QueryDO(const std::u16string& sTmpDOKey) {
  adl::TADLQuery& qryDO = *dm_WQT->qryDO;
  if (!FOpenerDocument.empty() && !EntryKey().empty() && EntryKey() == FOpenerEntry) {
    OpenStatement(qryDO, DocumentStatement(FOpenerDocument));
  } else {
    OpenStatement(qryDO, EntryDocumentsStatement(EntryKey()));
  }
  const bool rows = !qryDO.IsEmpty();
  for (ui::TAction* a : {actDORemove, actDOProps, actDOOpen}) a->SetEnabled(rows);
  // Documents hang on the entry's key: a new entry gets them once saved.
  const bool saved = !EntryKey().empty();
  actDOAdd->SetEnabled(saved);
  slblKLDOSaveFirst->SetCaption(saved ? u"" : LangText(u"MsgWQDocSaveFirst"));
  slblKLDOSaveFirst->SetVisible(!saved);
  if (rows && !(sTmpDOKey.empty() || qryDO.Locate(u"DO_KEY", sTmpDOKey, {}))) qryDO.First();
}

std::vector<std::u16string> TEntryDocumentsPage::SheetLines() {
  adl::TADLQuery& qryDO = *dm_WQT->qryDO;
  std::vector<std::u16string> lines;
  if (!qryDO.Active()) return lines;
  for (qryDO.First(); !qryDO.Eof(); qryDO.Next()) {
    std::u16string path = qryDO.FieldByName(u"DO_Path")->AsString();
    if (rtl::Trim(path).empty()) path = qryDO.FieldByName(u"DO_PathOriginal")->AsString();
    lines.push_back(qryDO.FieldByName(u"DO_Name")->AsString() + u": " + path);
  }
  return lines;
}

void TEntryDocumentsPage::UpdateDocCount() {
  adl::TADLQuery& qryTmp = *dm_WQT->qryTmp;
  OpenStatement(qryTmp, EntryDocumentCountStatement(EntryKey()));
  const int64_t count = qryTmp.FieldByName(u"DocCount")->AsLargeInt();
  ExecStatement(qryTmp, SetEntryDocCountStatement(EntryKey(), count));
  SetStatement(qryTmp, {});
}

std::u16string TEntryDocumentsPage::ImportCopy(const std::u16string& source, const std::u16string& functionName) {
  const TDocumentImport copy = ImportDocumentCopy(FOptions.sPath, source);
  if (copy.Copied) return copy.Target;
  support::MsgErrorFunc(functionName, LangText(u"MsgWQCopyFile1") + u" \r\n" + source + u"\r\n" +
                                          LangText(u"MsgWQCopyFile2") + u"\r\n" + copy.Target + u"\r\n" +
                                          LangText(u"MsgWQCopyFile3"),
                        0);
  return {};
}

std::u16string TEntryDocumentsPage::StoreDocument(const std::u16string& name, const std::u16string& copyPath,
                                                  const std::u16string& source, bool imported) {
  // The generator has shown its error when it gives no key.
  std::u16string key = support::cf_GetNewKey(u"DO");
  if (key.empty()) return key;
  ExecStatement(*dm_WQT->qryTmp2, InsertDocumentStatement({key, EntryKey(), name, copyPath, source, imported, rtl::Date()}));
  SetStatement(*dm_WQT->qryTmp2, {});
  return key;
}

void TEntryDocumentsPage::actDOAddExecute(rtl::TPersistent*) {
  if (EntryKey().empty()) return;
  if (!FOptions.sOpenDialogPath.empty()) sOpenDialog1->InitialDir = FOptions.sOpenDialogPath;
  if (!sOpenDialog1->Execute()) return;
  const std::u16string source = sOpenDialog1->FileName;
  FOptions.sOpenDialogPath = FolderOf(source);
  FOptions.Changed();
  const bool imported = sckbKLImport->Checked();
  const std::u16string copyPath = imported ? ImportCopy(source, u"actDOAddExecute") : u"";
  std::u16string name = DocumentFileName(source);
  if (!ui::InputQuery(LangText(u"MsgWQDocumentAdd1"), LangText(u"MsgWQDocumentAdd2"), name, kDocumentNameLength))
    name = DocumentFileName(source);
  try {
    StoreDocument(name, copyPath, source, imported);
    QueryDO(u"");
    UpdateDocCount();
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"actDOAddExecute", LangText(u"MsgErrorSaveWQDO") + u"\r\n" + e.Message(), 0);
  }
}

void TEntryDocumentsPage::DropFileTarget1DragOver(rtl::TPersistent*, Qt::KeyboardModifiers shift,
                                                  ui::TDropEffect& effect) {
  if (EntryKey().empty()) {
    effect = ui::deNone;
    return;
  }
  // Dropped files are never moved: an import copies, anything else links.
  bImport = (shift & Qt::ControlModifier) != 0;
  effect = bImport ? ui::deCopy : ui::deLink;
}

void TEntryDocumentsPage::DropFileTarget1Drop(rtl::TPersistent*, const std::vector<std::u16string>& files,
                                              ui::TDropEffect) {
  if (EntryKey().empty()) return;
  ui::TApplication& application = *ui::Application();
  application.SetScreenCursor(ui::crHourGlass);
  std::u16string lastKey;
  int stored = 0;
  for (const std::u16string& source : files) {
    const std::u16string copyPath = bImport ? ImportCopy(source, u"DropFileTarget1Drop") : u"";
    const std::u16string fileName = DocumentFileName(source);
    const std::u16string name = bImport ? DocumentBaseName(fileName) : fileName;
    try {
      lastKey = StoreDocument(name, copyPath, source, bImport);
      if (!lastKey.empty()) ++stored;
    } catch (const rtl::Exception& e) {
      lastKey.clear();
      application.SetScreenCursor(ui::crDefault);
      support::MsgErrorFunc(u"DropFileTarget1Drop", LangText(u"MsgErrorSaveWQDO") + u"\r\n" + e.Message(), 0);
    }
  }
  rtl::Finally(
      [&] {
        QueryDO(lastKey);
        if (stored > 0) UpdateDocCount();
      },
      [&] {
        application.SetScreenCursor(ui::crDefault);
        bImport = false;
      });
}

void TEntryDocumentsPage::actDORemoveExecute(rtl::TPersistent*) {
  if (support::MsgQuestion(LangText(u"MsgWQDocRemove"), false, 0) != ui::mrYes) return;
  adl::TADLQuery& qryDO = *dm_WQT->qryDO;
  const std::u16string key = qryDO.FieldByName(u"DO_KEY")->AsString();
  const bool imported = qryDO.FieldByName(u"DO_Imported")->AsBoolean();
  const std::u16string copyPath = qryDO.FieldByName(u"DO_Path")->AsString();
  try {
    ExecStatement(*dm_WQT->qryTmp2, DeleteDocumentStatement(key));
    SetStatement(*dm_WQT->qryTmp2, {});
    // Only once the row is gone, and only a copy inside the documents
    // folder; a link's file is the user's own.
    if (imported && !rtl::Trim(copyPath).empty()) DeleteDocumentCopy(FOptions.sPath, copyPath);
    QueryDO(u"");
    UpdateDocCount();
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"actDORemoveExecute", LangText(u"MsgErrorDelWQDO") + u"\r\n" + e.Message(), 0);
  }
}

void TEntryDocumentsPage::actDOOpenExecute(rtl::TPersistent*) {
  adl::TADLQuery& qryDO = *dm_WQT->qryDO;
  const std::u16string path =
      DocumentOpenPath(qryDO.FieldByName(u"DO_Imported")->AsBoolean(), qryDO.FieldByName(u"DO_Path")->AsString(),
                       qryDO.FieldByName(u"DO_PathOriginal")->AsString());
  OpenDocumentFile(path, [this](const std::u16string& id) { return LangText(id); });
}

void TEntryDocumentsPage::actDOPropsExecute(rtl::TPersistent*) {
  adl::TADLQuery& qryDO = *dm_WQT->qryDO;
  if (qryDO.IsEmpty()) return;
  auto* dialog = ui::Application()->CreateForm<TfDOWQT>(FOptions);
  bool refresh = false;
  rtl::Finally(
      [&] {
        dialog->sTmpKey = qryDO.FieldByName(u"DO_KEY")->AsString();
        dialog->slblMFRecordNo->SetCaption(rtl::IntToStr(qryDO.RecNo()));
        dialog->slblMFRecordCount->SetCaption(u"/ " + rtl::IntToStr(qryDO.RecordCount()));
        dialog->dsTmp = &qryDO;
        dialog->OnRefreshList = [this, dialog] { QueryDO(dialog->sTmpKey); };
        dialog->ShowModal();
        refresh = dialog->bRefreshQuery;
      },
      [&] { delete dialog; });
  // The dialog may have moved on to another document.
  if (refresh) QueryDO(qryDO.IsEmpty() ? u"" : qryDO.FieldByName(u"DO_KEY")->AsString());
}

}  // namespace app
