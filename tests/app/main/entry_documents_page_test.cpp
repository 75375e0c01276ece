// The entry editor's documents page offscreen over the fixture's knowledge
// base and real files: Add and drop link or import (copies under free names
// in Documents/, never over a file), Remove deletes the row and then only
// the entry's own copy, Open and Properties, KL_DocCount after each change,
// no documents for an unsaved entry, and the opener's document key held for
// its entry only.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/forms/document_form.h"
#include "app/forms/entry_form.h"
#include "app/print/browser_form.h"
#include "documents_fixture.h"
#include "rtl/db/field/field.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/controls/page_control.h"
#include "ui/grids/next_db_grid.h"
#include "ui/print/embedded_wb.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Drives the documents page through its actions and drop handlers, then checks the rows, the files
// on disk and the calls that the dialog and shell doubles recorded. Each test prepares files and
// rows first, then calls Edit, which shows the editor modally and runs the test's steps from
// inside its event loop. The page and the tests share the Data->qryDO cursor: a test moves it with
// Locate, and Remove or Properties then acts on that row. Answers for dialogs must be queued
// before the action that asks, because Execute returns only after the dialog is done.
class EntryDocumentsPage : public test::DocumentsTest {
protected:
  // Opens the editor on entry `key` (empty: a new entry) with the opener's
  // document key, runs `whileOpen` once it is active and closes it.
  void Edit(const std::u16string& key, const std::function<void(TfWQT&, TEntryDocumentsPage&)>& whileOpen,
            const std::u16string& docKey = u"") {
    // The order by key matters to tests that step with Next and Prior: KL_1 is followed by KL_2.
    OpenStatement(*Data->qryKL, {u"SELECT * FROM Knowledge ", u"ORDER BY KL_KEY"});
    if (!key.empty()) {
      // ASSERT leaves only Edit here, not the calling test, so the test's later checks still run,
      // without an editor having been shown.
      ASSERT_TRUE(Data->qryKL->Locate(u"KL_KEY", key, {}));
    }
    auto* editor = ui::Application()->CreateForm<TfWQT>(Window->ChangeOptions());
    // Key, document key and dataset are handed over before ShowModal, so they are in place when
    // the form starts up and loads.
    editor->sTmpKey = key;
    editor->sDOKey = docKey;
    editor->dsTmp = Data->qryKL;
    bool ran = false;
    // Armed before ShowModal, which blocks until the editor closes; the poll then fires from the
    // modal loop. Capturing locals by reference works because they outlive that loop.
    test::WhenReady([&] { return editor->Window()->isVisible() && !editor->bTmpStart; },
                    [&] {
                      ran = true;
                      editor->spcWQT->SetActivePageIndex(1);
                      // A failed ASSERT in whileOpen returns from that lambda only, so the lines
                      // below still close the editor and let ShowModal end.
                      whileOpen(*editor, editor->Documents());
                      // Clears the change mark so that Close does not stop at the question about
                      // unsaved changes.
                      editor->bChanged = false;
                      editor->Close();
                    });
    editor->ShowModal();
    delete editor;
    // Without this check a test whose steps never ran would pass, since its expectations sit
    // inside the callback.
    EXPECT_TRUE(ran);
  }
  // The names the page lists, in its order.
  std::vector<std::u16string> Listed(TEntryDocumentsPage& page) {
    std::vector<std::u16string> names;
    for (int row = 0; row < page.ndbgKLDO->RowCount(); ++row) names.push_back(page.ndbgKLDO->CellText(0, row));
    return names;
  }
  // Drags `files` over the grid, with Ctrl for an import, and drops them.
  ui::TDropEffect Drop(TEntryDocumentsPage& page, const std::vector<std::u16string>& files, bool ctrl) {
    // The handler changes this by reference. Starting from deCopy, a deLink or deNone in the
    // result can only have come from the handler.
    ui::TDropEffect effect = ui::deCopy;
    page.DropFileTarget1DragOver(nullptr, ctrl ? Qt::ControlModifier : Qt::NoModifier, effect);
    // A refused drag never reaches the drop handler, as with a real one.
    if (effect != ui::deNone) page.DropFileTarget1Drop(nullptr, files, effect);
    // The import choice made with Ctrl must not outlast the drag, or the next one would inherit
    // it.
    EXPECT_FALSE(page.bImport);
    return effect;
  }
  std::string Bytes(const std::u16string& path) { return ReadFileBytes(path); }
  // symlink_status looks at the link itself, so a link counts as present even when its target is
  // gone.
  bool Exists(const std::u16string& path) { return fs::exists(fs::symlink_status(rtl::WideToUtf8(path))); }
};

// Builds five documents, one link and four imports, and then one link for each hostile name, all
// on KL_3, which starts without documents.
TEST_F(EntryDocumentsPage, AddLinksOrImportsAndKeepsTheCount) {
  const std::u16string a = Outside("in/a.txt", "original a");
  const std::u16string readme = Outside("in/README", "readme");
  Edit(u"KL_3", [&](TfWQT&, TEntryDocumentsPage& page) {
    EXPECT_TRUE(page.actDOAdd->Enabled());
    EXPECT_FALSE(page.slblKLDOSaveFirst->Visible());
    for (ui::TAction* action : {page.actDORemove, page.actDOProps, page.actDOOpen}) EXPECT_FALSE(action->Enabled());
    // A link under the name typed at the prompt; the dialog's folder is kept.
    Dialogs->TextAnswers = {a, u"Mein 'Plan'"};
    // The queued answers are used in order: the first is the file picked, the second the name
    // typed at the prompt.
    page.actDOAdd->Execute();
    EXPECT_EQ(Window->Options().sOpenDialogPath, Files.File("in"));
    EXPECT_EQ(Listed(page), std::vector<std::u16string>{u"Mein 'Plan'"});
    EXPECT_TRUE(page.actDORemove->Enabled());
    // Imports: the prompt cancelled keeps the file's name; a taken copy
    // name gets "_1" before the extension, or at the end without one.
    page.sckbKLImport->SetChecked(true);
    // Only the file is answered, so the name prompt finds nothing queued and counts as cancelled.
    // The copies become a.txt, a_1.txt, README and README_1.
    for (const std::u16string& source : {a, a, readme, readme}) {
      Dialogs->TextAnswers = {source};
      page.actDOAdd->Execute();
    }
    EXPECT_EQ(Dialogs->OpenRequests.back().InitialDir, Files.File("in"));
    // Hostile names typed at the prompt.
    page.sckbKLImport->SetChecked(false);
    for (const std::u16string& name : test::HostileNames()) {
      Dialogs->TextAnswers = {readme, name};
      page.actDOAdd->Execute();
    }
  });
  EXPECT_TRUE(Dialogs->Boxes.empty());
  const std::u16string docs = DocumentsFolder();
  for (auto [copy, bytes] : {std::pair{u"a.txt", "original a"}, {u"a_1.txt", "original a"}, {u"README", "readme"},
                             {u"README_1", "readme"}})
    EXPECT_EQ(Bytes(docs + copy), bytes) << rtl::WideToUtf8(copy);
  const std::vector<std::u16string> names = DocumentColumn(u"KL_3", u"DO_Name");
  ASSERT_EQ(names.size(), 5 + test::HostileNames().size());
  // Searched by value, because the place of each name depends on how the database sorts its
  // characters.
  for (const std::u16string& name : test::HostileNames())
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << rtl::WideToUtf8(name);
  // The database's own order applies, not that of character codes: a_1.txt comes before a.txt
  // although '.' (0x2E) is lower than '_' (0x5F), and README follows both.
  EXPECT_EQ(Column({u"SELECT * FROM Documents WHERE DO_Imported = True ORDER BY DO_Path"}, u"DO_Path"),
            (std::vector<std::u16string>{docs + u"a_1.txt", docs + u"a.txt", docs + u"README", docs + u"README_1"}));
  // Inside the SQL literal each doubled quote stands for one, so this looks for Mein 'Plan'.
  EXPECT_EQ(Column({u"SELECT * FROM Documents WHERE DO_Name = 'Mein ''Plan'''"}, u"DO_PathOriginal"),
            std::vector<std::u16string>{a});
  EXPECT_EQ(DocCount(u"KL_3"), rtl::IntToStr(int(names.size())));
}

// A failed copy is reported but does not stop the insert: the row keeps its import flag with an
// empty DO_Path, and Open then falls back to DO_PathOriginal.
TEST_F(EntryDocumentsPage, AFailedCopyIsStoredAsImportAndOpensItsOriginal) {
  const std::u16string a = Outside("a.txt");
  // The documents folder cannot be made: a file holds its name.
  fs::remove_all(rtl::WideToUtf8(DocumentsFolder()));
  // With a plain file of that name in place, creating the directory fails on any platform and
  // without changing permissions.
  WriteFileBytes(Folder->Path() + u"/Documents", "in the way");
  Edit(u"KL_3", [&](TfWQT&, TEntryDocumentsPage& page) {
    page.sckbKLImport->SetChecked(true);
    Dialogs->TextAnswers = {a};
    page.actDOAdd->Execute();
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_NE(Dialogs->Boxes[0].Text.find(Lang(u"MsgWQCopyFile1")), std::u16string::npos);
    EXPECT_NE(Dialogs->Boxes[0].Text.find(a), std::u16string::npos);
    // Needs no Locate, since the page stands on the document just added.
    page.actDOOpen->Execute();
  });
  EXPECT_EQ(Shell.Opened, std::vector<std::string>{FileUrl(a)});
  EXPECT_EQ(DocumentColumn(u"KL_3", u"DO_Imported"), std::vector<std::u16string>{u"True"});
  EXPECT_EQ(DocumentColumn(u"KL_3", u"DO_Path"), std::vector<std::u16string>{u""});
  EXPECT_EQ(DocCount(u"KL_3"), u"1");
}

// A document row needs the entry's key, which a new entry gets only when OK saves it. The test
// goes from no key to a saved key and back to none.
TEST_F(EntryDocumentsPage, ANewEntryTakesDocumentsOnlyOnceSaved) {
  const std::u16string a = Outside("a.txt");
  std::u16string saved;
  Edit(u"", [&](TfWQT& editor, TEntryDocumentsPage& page) {
    EXPECT_FALSE(page.actDOAdd->Enabled());
    EXPECT_TRUE(page.slblKLDOSaveFirst->Visible());
    EXPECT_EQ(page.slblKLDOSaveFirst->Caption(), Lang(u"MsgWQDocSaveFirst"));
    // The drag is already refused, so Drop does not call the drop handler here.
    EXPECT_EQ(Drop(page, {a}, false), ui::deNone);
    // Calls the drop handler directly, past the refused drag, to show that it also checks for the
    // key itself.
    page.DropFileTarget1Drop(nullptr, {a}, ui::deLink);
    // A row with an empty KL_KEY would belong to no entry.
    EXPECT_EQ(Column({u"SELECT * FROM Documents WHERE KL_KEY = ''"}, u"DO_KEY").size(), 0u);
    editor.sedtKLName->SetCaption(u"Neu");
    editor.actMFOK->Execute();
    // Kept for the checks after the editor closes, because New clears sTmpKey.
    saved = editor.sTmpKey;
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(page.actDOAdd->Enabled());
    EXPECT_FALSE(page.slblKLDOSaveFirst->Visible());
    EXPECT_EQ(Drop(page, {a}, false), ui::deLink);
    // New again: no key, no documents.
    editor.actMFNew->Execute();
    EXPECT_FALSE(page.actDOAdd->Enabled());
    EXPECT_TRUE(Listed(page).empty());
  });
  EXPECT_EQ(DocumentColumn(saved, u"DO_Name"), std::vector<std::u16string>{u"a.txt"});
  EXPECT_EQ(DocCount(saved), u"1");
  // The fixture's two documents plus the one dropped; neither refused drop left a row.
  EXPECT_EQ(Column({u"SELECT * FROM Documents"}, u"DO_KEY").size(), 3u);
}

// Drops through the handlers and once through real Qt events. Sources must survive, and an
// existing file in Documents/ must keep its bytes.
TEST_F(EntryDocumentsPage, DropLinksOrImportsAndNeverMovesAFile) {
  // The folder's name has an extension too, so the document's name must be taken from the last
  // path part only.
  const std::u16string a = Outside("dir.txt/a.txt", "dropped a");
  // A quote, brackets and a percent sign are special in SQL text, patterns and URLs; the name has
  // to come through all three unchanged.
  const std::u16string quote = Outside("O'Brien [1] %.pdf", "q");
  const std::u16string readme = Outside("README", "r");
  // A different file of the copy's name stays as it is.
  WriteFileBytes(DocumentsFolder() + u"a.txt", "already here");
  Edit(u"KL_3", [&](TfWQT&, TEntryDocumentsPage& page) {
    EXPECT_EQ(Drop(page, {a, quote}, false), ui::deLink);
    // a.txt is taken in Documents/, so this copy becomes a_1.txt; the second README becomes
    // README_1.
    EXPECT_EQ(Drop(page, {a, readme, readme}, true), ui::deCopy);
    // The drop stands on the last document made.
    EXPECT_EQ(Data->qryDO->FieldByName(u"DO_Name")->AsString(), u"README");
    EXPECT_EQ(Data->qryDO->FieldByName(u"DO_Path")->AsString(), DocumentsFolder() + u"README_1");
    // A real drop on the grid with Ctrl: a copy, never a move.
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(QString::fromStdU16String(quote))});
    // Qt delivers drag events for a scroll area to its viewport, not to the view itself.
    QWidget* viewport = page.ndbgKLDO->View()->viewport();
    const QPoint at(10, 10);
    // Move is offered on purpose, so that the page has to decline it. The enter event goes before
    // the drop, as in a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                          Qt::ControlModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                    Qt::ControlModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drag's source reads this action; on a move it may delete its own file.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  });
  EXPECT_TRUE(Dialogs->Boxes.empty());
  // Six rows: two links, three imports and the event drop. Links keep the extension in the name
  // (a.txt), imports lose it (a).
  EXPECT_EQ(DocumentColumn(u"KL_3", u"DO_Name"),
            (std::vector<std::u16string>{u"a", u"a.txt", u"O'Brien [1] %", u"O'Brien [1] %.pdf", u"README",
                                         u"README"}));
  EXPECT_EQ(Bytes(DocumentsFolder() + u"a.txt"), "already here");
  EXPECT_EQ(Bytes(DocumentsFolder() + u"a_1.txt"), "dropped a");
  EXPECT_EQ(Bytes(DocumentsFolder() + u"README_1"), "r");
  // This file was only linked by the first drop, so its copy must come from the drop sent as an
  // event.
  EXPECT_EQ(Bytes(DocumentsFolder() + u"O'Brien [1] %.pdf"), "q");
  for (const std::u16string& source : {a, quote, readme}) EXPECT_TRUE(Exists(source));
  EXPECT_EQ(DocCount(u"KL_3"), u"6");
}

// The row goes in every case, but a file is deleted only when the row is an import and its path
// names a regular file directly in Documents/. Only DO_R1 meets this.
TEST_F(EntryDocumentsPage, RemoveDeletesTheRowThenOnlyTheEntrysOwnCopy) {
  const std::u16string docs = DocumentsFolder();
  const std::u16string outside = Outside("outside.txt");
  for (const char16_t* name : {u"own.txt", u"linked.txt", u"star.txt"}) WriteFileBytes(docs + name, "x");
  // A link inside the folder to a file outside it: neither the link nor its target may go.
  fs::create_symlink(rtl::WideToUtf8(outside), rtl::WideToUtf8(docs + u"link.txt"));
  // In order: an own copy, a link into the folder, an import stored elsewhere, a wildcard that
  // must not match star.txt, a path that starts like the folder but leads out through "..", and
  // the symbolic link.
  const struct {
    const char16_t* Key;
    std::u16string Path;
    bool Imported;
    std::u16string Gone;  // the file the remove deletes; empty for none
  } cases[] = {
      {u"DO_R1", docs + u"own.txt", true, docs + u"own.txt"},
      {u"DO_R2", docs + u"linked.txt", false, u""},
      {u"DO_R3", outside, true, u""},
      {u"DO_R4", docs + u"*", true, u""},
      {u"DO_R5", docs + u"../Documents/../" + u"outside.txt", true, u""},
      {u"DO_R6", docs + u"link.txt", true, u""},
  };
  // DO_Path is filled for imports only; a linked row has its path in DO_PathOriginal alone.
  for (const auto& c : cases) AddDocument({c.Key, u"KL_3", c.Key, c.Imported ? c.Path : u"", c.Path, c.Imported});
  Edit(u"KL_3", [&](TfWQT&, TEntryDocumentsPage& page) {
    size_t left = std::size(cases);
    for (const auto& c : cases) {
      SCOPED_TRACE(rtl::WideToUtf8(c.Key));
      ASSERT_TRUE(Data->qryDO->Locate(u"DO_KEY", std::u16string(c.Key), {}));
      // No: nothing happens.
      Dialogs->BoxAnswers = {ui::mrNo};
      page.actDORemove->Execute();
      // Compares first, then lowers the count: 6 rows after the first No, 5 in the next round,
      // matching the one row removed in each.
      EXPECT_EQ(DocumentColumn(u"KL_3", u"DO_KEY").size(), left--);
      // Stands on the row again before the second run. The single No is used up by then, so this
      // Remove goes through.
      ASSERT_TRUE(Data->qryDO->Locate(u"DO_KEY", std::u16string(c.Key), {}));
      page.actDORemove->Execute();
      const auto keys = DocumentColumn(u"KL_3", u"DO_KEY");
      EXPECT_EQ(std::find(keys.begin(), keys.end(), c.Key), keys.end());
      EXPECT_EQ(DocCount(u"KL_3"), rtl::IntToStr(int(keys.size())));
      if (!c.Gone.empty()) {
        EXPECT_FALSE(Exists(c.Gone));
      }
    }
    EXPECT_FALSE(page.actDORemove->Enabled());
  });
  for (const char16_t* name : {u"linked.txt", u"star.txt", u"link.txt"}) EXPECT_TRUE(Exists(docs + name));
  EXPECT_TRUE(Exists(outside));
  // The default bytes from Outside: the target was neither deleted nor emptied through the link.
  EXPECT_EQ(Bytes(outside), "data");
}

// Renaming moves the row from second to first place, so the page has to find it again by key, not
// by position.
TEST_F(EntryDocumentsPage, PropertiesRenameAndTheListFollows) {
  AddDocument({u"DO_P1", u"KL_3", u"Alpha", u"", Outside("a.txt"), false});
  AddDocument({u"DO_P2", u"KL_3", u"Beta", u"", Outside("b.txt"), false});
  Edit(u"KL_3", [&](TfWQT&, TEntryDocumentsPage& page) {
    ASSERT_TRUE(Data->qryDO->Locate(u"DO_KEY", std::u16string(u"DO_P2"), {}));
    // The dialog is shown above the editor: answer it once it is up.
    bool answered = false;
    // Armed before Properties runs, because Execute does not return while the dialog is open.
    test::WhenReady([] { return fDOWQT != nullptr && fDOWQT->Window()->isVisible() && !fDOWQT->bTmpStart; },
                    [&] {
                      answered = true;
                      EXPECT_EQ(fDOWQT->sedtDOName->Caption(), u"Beta");
                      EXPECT_EQ(fDOWQT->slblMFRecordNo->Caption(), u"2");
                      EXPECT_EQ(fDOWQT->slblMFRecordCount->Caption(), u"/ 2");
                      // Renamed so that it sorts first; saved without the refresh box.
                      fDOWQT->sedtDOName->SetCaption(u"0 Erster");
                      fDOWQT->actMFOK->Execute();
                      fDOWQT->Close();
                    });
    page.actDOProps->Execute();
    EXPECT_TRUE(answered);
    // Re-read after the dialog, standing on the renamed document.
    EXPECT_EQ(Listed(page), (std::vector<std::u16string>{u"0 Erster", u"Alpha"}));
    // Still DO_P2, though it now stands in row 1 instead of row 2.
    EXPECT_EQ(Data->qryDO->FieldByName(u"DO_KEY")->AsString(), u"DO_P2");
  });
}

// Opened with DO_1, the page lists that document alone while on KL_1. The narrowing affects the
// list, not the stored count, and is back when the editor returns to the entry.
TEST_F(EntryDocumentsPage, TheOpenersDocumentKeyHoldsForItsEntryOnly) {
  AddDocument({u"DO_X", u"KL_1", u"Zweites", u"", Outside("x.txt"), false});
  const std::u16string added = Outside("added.txt");
  Edit(
      u"KL_1",
      [&](TfWQT& editor, TEntryDocumentsPage& page) {
        EXPECT_EQ(Listed(page), std::vector<std::u16string>{u"Plan.pdf"});
        // Adding while narrowed: still the entry's whole count.
        Dialogs->TextAnswers = {added, u"Drittes"};
        page.actDOAdd->Execute();
        // Plan.pdf, Zweites and Drittes, though the page was narrowed to the first.
        EXPECT_EQ(DocCount(u"KL_1"), u"3");
        // To the next entry and back, as the navigation loads them.
        editor.dsTmp->Next();
        // Next moves only the dataset; the editor and its documents page follow with this call.
        editor.LoadCurrentRecord();
        EXPECT_EQ(editor.sTmpKey, u"KL_2");
        EXPECT_TRUE(Listed(page).empty());
        editor.dsTmp->Prior();
        editor.LoadCurrentRecord();
        EXPECT_EQ(Listed(page), std::vector<std::u16string>{u"Plan.pdf"});
      },
      u"DO_1");
}

// The sheet prints the stored copy's path for an import and the original's path for a link, so
// each of the two rows covers one case.
TEST_F(EntryDocumentsPage, TheEntrySheetListsTheDocuments) {
  const std::u16string copy = DocumentsFolder() + u"Angebot <1>.pdf";
  AddDocument({u"DO_S1", u"KL_3", u"Angebot", copy, Files.File("Angebot.pdf"), true});
  AddDocument({u"DO_S2", u"KL_3", u"Plan & Co", u"", Files.File("Plan.pdf"), false});
  std::u16string page;
  Edit(u"KL_3", [&](TfWQT& editor, TEntryDocumentsPage&) {
    // Armed before Print, since the text has to be read while the preview is open.
    test::WhenReady([] { return fBrowser != nullptr && fBrowser->Window()->isVisible(); },
                    [&] {
                      page = fBrowser->EmbeddedWB1->DocumentText();
                      fBrowser->Close();
                    });
    editor.actMFPrint->Execute();
  });
  // This is the text as displayed, so <1> and & appear literally. Angebot comes right after the
  // heading, as the list is sorted by name.
  EXPECT_NE(page.find(Lang(u"MsgPrintDocs") + u"\nAngebot"), std::u16string::npos) << rtl::WideToUtf8(page);
  EXPECT_NE(page.find(u"Angebot: " + copy), std::u16string::npos);
  EXPECT_NE(page.find(u"Plan & Co: " + Files.File("Plan.pdf")), std::u16string::npos);
}

TEST_F(EntryDocumentsPage, AHeaderClickKeepsTheListsOrder) {
  // Inserted as b, c, a, so the expected order cannot come from insertion.
  for (const char16_t* name : {u"b", u"c", u"a"})
    AddDocument({std::u16string(u"DO_") + name, u"KL_3", name, u"", Files.File("x.pdf"), false});
  Edit(u"KL_3", [&](TfWQT&, TEntryDocumentsPage& page) {
    QHeaderView& header = *page.ndbgKLDO->View()->horizontalHeader();
    // The repeated click on column 0 would reverse a sortable list; column 2 would sort by another
    // field.
    for (int column : {0, 0, 2}) {
      // The middle of the section, away from the edges where a press would start resizing the
      // column.
      const int x = header.sectionViewportPosition(column) + header.sectionSize(column) / 2;
      QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(x, header.height() / 2));
      EXPECT_EQ(Listed(page), (std::vector<std::u16string>{u"a", u"b", u"c"})) << column;
    }
    EXPECT_EQ(page.ndbgKLDO->SortedColumn(), page.ndbgKLDO->Columns(0));
  });
}

TEST_F(EntryDocumentsPage, Screenshot) {
  Outside("Plan.pdf");
  WriteFileBytes(DocumentsFolder() + u"Angebot.pdf", "x");
  AddDocument({u"DO_S1", u"KL_3", u"Angebot", DocumentsFolder() + u"Angebot.pdf", Files.File("Angebot.pdf"), true});
  AddDocument({u"DO_S2", u"KL_3", u"Plan.pdf", u"", Files.File("Plan.pdf"), false});
  Edit(u"KL_3", [&](TfWQT& editor, TEntryDocumentsPage& page) {
    EXPECT_EQ(Listed(page).size(), 2u);
    // Lets pending layout and paint events finish before the window is captured.
    QApplication::processEvents();
    const QString path = ui::test::Grab(editor, QStringLiteral("entry_documents.png"));
    EXPECT_TRUE(QFile::exists(path));
  });
}

}  // namespace
}  // namespace app
