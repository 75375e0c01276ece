// The entry editor offscreen over the list fixture's knowledge base, opened
// as the main window opens it: saving new and existing entries, the
// category picker and path, the keyword boxes, keys that name nothing, the
// mail and web targets, and hostile text through every text field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/forms/entry_documents_page.h"
#include "app/forms/entry_form.h"
#include "app/lists/category_tree_fill.h"
#include "app/support/common/record_keys.h"
#include "list_window_fixture.h"
#include "rtl/collections/string_list.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/field/field.h"
#include "rtl/text/trim.h"
#include "rtl/time/date_time.h"
#include "support/fake_now.h"
#include "support/hostile_texts.h"
#include "support/recording_shell.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/controls/lists.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/system_colors.h"
#include "ui/shell/shell_open.h"

namespace app {
namespace {

class EntryEditorTest : public test::ListWindowTest {
protected:
  // Opens the editor as the main window does (for the list's current row,
  // or for a new entry), runs `whileOpen` once it is active and closes it.
  void Edit(const std::function<void(TfWQT&)>& whileOpen, bool current = false) {
    EditBy(whileOpen, [&] { current ? Action(u"actOpen").Execute() : Action(u"actNew").Execute(); });
  }
  void EditBy(const std::function<void(TfWQT&)>& whileOpen, const std::function<void()>& open) {
    bool ran = false;
    ui::test::WhenModal([&](QWidget*) {
      ran = true;
      TfWQT& d = *fWQT;
      d.Window()->activateWindow();
      // The offscreen platform at times marks the dialog active without
      // telling it; the activation is then delivered by hand.
      if (!QTest::qWaitFor([&] { return !d.bTmpStart; }, 2000) && d.Window()->isActiveWindow()) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(d.Window(), &activate);
      }
      ASSERT_TRUE(QTest::qWaitFor([&] { return !d.bTmpStart; }));
      whileOpen(d);
      d.bChanged = false;
      d.Close();
    });
    open();
    EXPECT_TRUE(ran);
    EXPECT_EQ(fWQT, nullptr);
  }
  // Lists every entry with `key` as the current row.
  void ListAllAt(std::u16string_view key) {
    SelectTreeRow(Lang(u"MsgCatAll"));
    rtl::TDataSet& list = *Data->qryKL;
    for (list.First(); !list.Eof() && list.FieldByName(u"KL_KEY")->AsString() != key;) list.Next();
    ASSERT_FALSE(list.Eof()) << "no entry " << rtl::WideToUtf8(std::u16string(key));
  }
  void EditEntry(std::u16string_view key, const std::function<void(TfWQT&)>& whileOpen) {
    ListAllAt(key);
    Edit(whileOpen, true);
  }
  std::u16string Stored(const std::u16string& key, std::u16string_view field) {
    const std::vector<std::u16string> values = Column({u"SELECT * FROM Knowledge WHERE KL_KEY = " + QuotedStr(key)},
                                                      field);
    EXPECT_EQ(values.size(), 1u) << rtl::WideToUtf8(key);
    return values.empty() ? u"" : values[0];
  }
  void Exec(const std::u16string& statement) {
    test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
    kb.Exec({statement});
  }
  int Entries() { return int(Column({u"SELECT KL_KEY FROM Knowledge"}, u"KL_KEY").size()); }
};

const rtl::TDateTime kEditorCreated = rtl::EncodeDate(2191, 3, 4) + rtl::EncodeTime(5, 6, 7, 0);
const rtl::TDateTime kEditorChanged = rtl::EncodeDate(2191, 3, 5) + rtl::EncodeTime(8, 9, 10, 0);

TEST_F(EntryEditorTest, SavesANewEntryThenUpdatesIt) {
  adl::test::TFakeNow now(kEditorCreated);
  const int before = Entries();
  Edit([&](TfWQT& d) {
    EXPECT_EQ(d.sTmpKey, u"");
    EXPECT_FALSE(d.slblKLCreated2->Visible());
    EXPECT_TRUE(d.actMFPrint->Enabled());
    // A name of blanks only is refused, nothing is written.
    d.sedtKLName->SetCaption(u"   ");
    d.actMFOK->Execute();
    EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgNameRequired")});
    EXPECT_EQ(QApplication::focusWidget(), ui::test::FocusTarget(*d.sedtKLName));
    EXPECT_EQ(d.sTmpKey, u"");
    EXPECT_TRUE(d.bChanged);
    d.sedtKLName->SetCaption(u"  Neu  ");
    d.sedtKLQuelle->SetCaption(u"Buch");
    d.smemKLInhalt->SetCaption(u"Zeile 1\r\nZeile 2");
    d.sedtKLMail->SetCaption(u"a@example.com");
    d.actMFOK->Execute();
    ASSERT_NE(d.sTmpKey, u"");
    EXPECT_FALSE(d.bChanged);
    EXPECT_TRUE(d.slblKLCreated2->Visible());
    const std::u16string key = d.sTmpKey;
    // Surrounding blanks are part of the name.
    EXPECT_EQ(Stored(key, u"KL_Name"), u"  Neu  ");
    EXPECT_EQ(Stored(key, u"KL_DocCount"), u"0");
    EXPECT_EQ(Stored(key, u"KL_Erfasst"), d.slblKLCreated2->Caption());
    EXPECT_NE(d.slblKLCreated2->Caption(), u"");
    EXPECT_EQ(Stored(key, u"KL_Geaendert"), u"");
    EXPECT_EQ(Stored(key, u"KL_EMail"), u"a@example.com");
    // Saving again updates the same row and stamps the change.
    now.Set(kEditorChanged);
    d.sedtKLQuelle->SetCaption(u"Heft");
    d.actMFOK->Execute();
    EXPECT_EQ(d.sTmpKey, key);
    EXPECT_EQ(Stored(key, u"KL_Quelle"), u"Heft");
    EXPECT_EQ(Stored(key, u"KL_Geaendert"), d.slblKLLastChange2->Caption());
    EXPECT_NE(d.slblKLLastChange2->Caption(), d.slblKLCreated2->Caption());
    EXPECT_EQ(Stored(key, u"KL_Inhalt"), u"Zeile 1\r\nZeile 2");
  });
  EXPECT_EQ(Entries(), before + 1);
}

// The documents grid takes the colours the main window's grids have: the
// skin's while one is active, the system's otherwise.
TEST_F(EntryEditorTest, TheDocumentsGridTakesTheMainWindowsSkin) {
  ui::TsSkinManager& skins = *Window->sSkinManager1;
  ASSERT_TRUE(skins.SetSkinName(ui::TsSkinManager::InternalSkinName(1)));
  for (bool skinned : {true, false}) {
    SCOPED_TRACE(skinned ? "skin" : "no skin");
    skins.SetActive(skinned);
    Edit([&](TfWQT& d) {
      const ui::TNextDBGrid6& grid = *d.Documents().ndbgKLDO;
      EXPECT_EQ(grid.Style(), skinned ? ui::gsUserDefined : ui::gsModern);
      EXPECT_EQ(grid.Colors().Background, skinned ? skins.GlobalColor() : ui::SystemColor(ui::clWindow));
      EXPECT_EQ(grid.Colors().GridLines, skinned ? skins.GlobalFontColor() : ui::SystemColor(ui::clBtnFace));
      EXPECT_EQ(grid.Columns(0)->Colors.Header, skinned ? skins.GlobalColor() : ui::SystemColor(ui::clBtnFace));
    });
  }
}

TEST_F(EntryEditorTest, FailedInsertLeavesTheEntryNew) {
  // Later than any key made before (also in an earlier run of the test in
  // this process), so that the editor's key is the clock's.
  static int runs = 0;
  const rtl::TDateTime at = kEditorChanged + 10 * ++runs;
  adl::test::TFakeNow now(at);
  // The key the editor will take is in use already.
  const std::u16string taken = support::TRecordKeys().NewKey(u"KL");
  Exec(u"INSERT INTO Knowledge (KL_KEY, KL_Name) VALUES (" + QuotedStr(taken) + u", 'vorher')");
  Edit([&](TfWQT& d) {
    d.sedtKLName->SetCaption(u"Neu");
    d.actMFOK->Execute();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Dialogs->Boxes[0].Text.rfind(Lang(u"MsgErrorSaveWQ"), 0), 0u);
    EXPECT_EQ(d.sTmpKey, u"");
    EXPECT_TRUE(d.bChanged);
    EXPECT_EQ(Stored(taken, u"KL_Name"), u"vorher");
    // The next save inserts, under a key of its own.
    now.Set(at + 1);
    d.actMFOK->Execute();
    ASSERT_NE(d.sTmpKey, u"");
    EXPECT_NE(d.sTmpKey, taken);
    EXPECT_EQ(Stored(d.sTmpKey, u"KL_Name"), u"Neu");
  });
}


// The picker: its row of no category gives none; a category of level 3, 2
// or 1 shows the path of names from the top down.
TEST_F(EntryEditorTest, CategoryPickerAndPath) {
  const struct {
    const char* Case;
    int FixedRow;  // -1: pick the category `Key`
    std::u16string Key;
    std::u16string Path;
  } cases[] = {
      {"level 3", -1, u"CA_D1", u"Alpha --> \u00f6l --> b2"},
      {"level 2", -1, u"CA_S2", u"Alpha --> \u00f6l"},
      {"level 1", -1, u"CA_T1", u"beta"},
      {"not categorised", 0, u"", u""},
  };
  EditEntry(u"KL_6", [&](TfWQT& d) {
    EXPECT_EQ(d.sedtKLCat->Caption(), u"Alpha");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Case);
      d.actGetCat->Execute();
      ASSERT_TRUE(d.spnCat->Visible());
      // The tree opens on the entry's category, every level expanded.
      const int current = d.nxgCat2->SelectedRow();
      ASSERT_GE(current, 0);
      EXPECT_EQ(d.nxgCat2->Cell(kCategoryColKey, current), d.sCatKey);
      // Only the row of no category stands above the categories: the main
      // tree's list rows are no place for an entry.
      EXPECT_EQ(d.nxgCat2->RowCount(), 1 + int(test::ListFixtureTree().size()));
      EXPECT_EQ(d.nxgCat2->Cell(kCategoryColName, 0), Lang(u"MsgCatNotCategorized"));
      for (const char16_t* list : {u"MsgCatSearchResults", u"MsgCatAll"})
        for (int r = 0; r < d.nxgCat2->RowCount(); ++r) EXPECT_NE(d.nxgCat2->Cell(kCategoryColName, r), Lang(list));
      int row = c.FixedRow;
      for (int r = 0; r < d.nxgCat2->RowCount() && row < 0; ++r)
        if (d.nxgCat2->Cell(kCategoryColKey, r) == c.Key) row = r;
      d.nxgCat2->SetSelectedRow(row);
      d.actCatOK->Execute();
      EXPECT_FALSE(d.spnCat->Visible());
      EXPECT_EQ(d.sCatKey, c.Key);
      EXPECT_EQ(d.sedtKLCat->Caption(), c.Path);
      if (c.Key.empty()) {
        // Without a category the picker opens on the row of no category.
        d.actGetCat->Execute();
        EXPECT_EQ(d.nxgCat2->SelectedRow(), 0);
        d.actCatCancel->Execute();
      }
      // Start the next case from a category again.
      d.sCatKey = u"CA_T2";
    }
    // Esc while the picker is up only hides it.
    d.actGetCat->Execute();
    d.nxgCat2->SetSelectedRow(d.nxgCat2->RowCount() - 1);
    d.actMFCancel->Execute();
    EXPECT_FALSE(d.spnCat->Visible());
    EXPECT_TRUE(d.Visible());
    EXPECT_EQ(d.sCatKey, u"CA_T2");
    d.sCatKey = u"CA_D2";
    d.actMFOK->Execute();
  });
  EXPECT_EQ(Stored(u"KL_6", u"CA_KEY"), u"CA_D2");
}

// Keys that name no category or keyword show empty fields and are written
// back as they were; a typed keyword name sets its key, any other text none.
TEST_F(EntryEditorTest, KeysThatNameNothingAreKept) {
  Exec(u"UPDATE Knowledge SET SU_KEY2 = 'SU_GONE' WHERE KL_KEY = 'KL_4'");
  EditEntry(u"KL_4", [&](TfWQT& d) {
    EXPECT_EQ(d.sCatKey, u"CA_GONE");
    EXPECT_EQ(d.sedtKLCat->Caption(), u"");
    EXPECT_EQ(d.scbKLKey1->Caption(), u"Kirsche");
    EXPECT_EQ(d.sKeywordKey2, u"SU_GONE");
    EXPECT_EQ(d.scbKLKey2->ItemIndex(), -1);
    EXPECT_EQ(d.scbKLKey2->Caption(), u"");
    EXPECT_EQ(d.scbKLKey3->ItemIndex(), 0);
    EXPECT_FALSE(d.bChanged);
    // The picker has no row for the missing category; OK gives none.
    d.actGetCat->Execute();
    EXPECT_EQ(d.nxgCat2->SelectedRow(), -1);
    d.actCatCancel->Execute();
    d.scbKLKey3->SetCaption(u"birne");
    EXPECT_EQ(d.sKeywordKey3, u"SU_2");
    EXPECT_TRUE(d.bChanged);
    d.scbKLKey1->SetCaption(u"Kirschen");
    EXPECT_EQ(d.sKeywordKey1, u"");
    d.scbKLKey1->SetItemIndex(d.slKeywords2->IndexOf(u"SU_1"));
    EXPECT_EQ(d.sKeywordKey1, u"SU_1");
    EXPECT_EQ(d.scbKLKey1->Caption(), u"Apfel");
    d.actMFOK->Execute();
  });
  EXPECT_EQ(Stored(u"KL_4", u"CA_KEY"), u"CA_GONE");
  EXPECT_EQ(Stored(u"KL_4", u"SU_KEY1"), u"SU_1");
  EXPECT_EQ(Stored(u"KL_4", u"SU_KEY2"), u"SU_GONE");
  EXPECT_EQ(Stored(u"KL_4", u"SU_KEY3"), u"SU_2");
}

// A new keyword is stored as typed and goes into the first empty box,
// without a word; with every box taken it is stored, and the user is told.
// A blank one is not stored.
TEST_F(EntryEditorTest, NewKeywordIsStoredAndChosen) {
  const auto keywords = [this] { return Column({u"SELECT * FROM Suchbegriffe"}, u"SU_Name"); };
  const size_t before = keywords().size();
  EditEntry(u"KL_1", [&](TfWQT& d) {
    const std::vector<std::u16string> chosen = {d.sKeywordKey1, d.sKeywordKey2, d.sKeywordKey3};
    Dialogs->TextAnswers = {u"   "};
    d.actNewKeyword->Execute();
    EXPECT_EQ(keywords().size(), before);
    EXPECT_TRUE(Dialogs->Boxes.empty());
    Dialogs->TextAnswers = {u" Neu'es "};
    d.actNewKeyword->Execute();
    EXPECT_EQ(Dialogs->InputMaxLengths.back(), 80);
    EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgWQKeywordBoxesFull")});
    EXPECT_EQ(keywords().size(), before + 1);
    EXPECT_EQ(Column({u"SELECT * FROM Suchbegriffe WHERE SU_Name = ' Neu''es '"}, u"SU_Name").size(), 1u);
    EXPECT_EQ((std::vector<std::u16string>{d.sKeywordKey1, d.sKeywordKey2, d.sKeywordKey3}), chosen);
    EXPECT_EQ(d.scbKLKey1->Caption(), u"Apfel");
    EXPECT_EQ(d.scbKLKey3->Caption(), u"Kirsche");
    EXPECT_EQ(d.scbKLKey2->Items().Count(), int(before) + 2);
    EXPECT_FALSE(d.bChanged);
  });
  Dialogs->Boxes.clear();
  std::u16string made;
  EditEntry(u"KL_2", [&](TfWQT& d) {
    Dialogs->TextAnswers = {u"Frisch"};
    d.actNewKeyword->Execute();
    EXPECT_TRUE(Dialogs->Boxes.empty());
    EXPECT_EQ(d.scbKLKey1->Caption(), u"birne");
    EXPECT_EQ(d.scbKLKey2->Caption(), u"Frisch");
    made = d.sKeywordKey2;
    EXPECT_EQ(Column({u"SELECT * FROM Suchbegriffe WHERE SU_KEY = " + QuotedStr(made)}, u"SU_Name"),
              std::vector<std::u16string>{u"Frisch"});
    EXPECT_TRUE(d.bChanged);
    d.actMFOK->Execute();
  });
  EXPECT_EQ(Stored(u"KL_2", u"SU_KEY2"), made);
}

// Cancel and the navigation ask before changes are lost.
TEST_F(EntryEditorTest, ChangesAreNotLostUnasked) {
  EditEntry(u"KL_5", [&](TfWQT& d) {
    // Yes with a save that fails keeps the dialog open.
    d.sedtKLName->SetCaption(u" ");
    Dialogs->BoxAnswers = {ui::mrYes};
    d.actMFCancel->Execute();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{Lang(u"MsgWQSaveChanges"), Lang(u"MsgNameRequired")}));
    EXPECT_TRUE(d.Visible());
    Dialogs->BoxAnswers = {ui::mrCancel};
    d.actMFCancel->Execute();
    EXPECT_TRUE(d.Visible());
    // Moving on, No leaves the stored entry as it was and loads the next.
    Dialogs->Boxes.clear();
    Dialogs->BoxAnswers = {ui::mrNo};
    d.actMFNext->Execute();
    EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgWQSaveChanges")});
    EXPECT_NE(d.sTmpKey, u"KL_5");
    EXPECT_EQ(d.sedtKLName->Caption(), Stored(d.sTmpKey, u"KL_Name"));
    EXPECT_FALSE(d.bChanged);
    // Unchanged, nothing is asked.
    Dialogs->Boxes.clear();
    d.actMFPrior->Execute();
    EXPECT_EQ(d.sTmpKey, u"KL_5");
    EXPECT_TRUE(Dialogs->Boxes.empty());
  });
  EXPECT_EQ(Stored(u"KL_5", u"KL_Name"), u"o'Brien");
}

// The title band's counter tells where the entry shown stands in the list:
// a new one has no number, and after a save with the immediate refresh the
// list stands on the saved entry, not on its first row. A new entry files
// under the category chosen in the tree.
TEST_F(EntryEditorTest, TheCounterFollowsTheEntryShownAndANewEntryTakesTheTreesCategory) {
  SelectTreeRow(u"Alpha");
  const int listed = int(ListedKeys().size());
  ASSERT_EQ(listed, 3);
  std::u16string key;
  Edit([&](TfWQT& d) {
    EXPECT_EQ(d.slblMFRecordNo->Caption(), u"\u2013");
    EXPECT_EQ(d.slblMFRecordCount->Caption(), u"/ 3");
    EXPECT_EQ(d.sedtKLCat->Caption(), u"Alpha");
    // The picker opens on that category.
    d.actGetCat->Execute();
    ASSERT_GE(d.nxgCat2->SelectedRow(), 0);
    EXPECT_EQ(d.nxgCat2->Cell(kCategoryColName, d.nxgCat2->SelectedRow()), u"Alpha");
    d.actCatCancel->Execute();
    d.sckbRefreshAfterSave->SetChecked(true);
    d.sedtKLName->SetCaption(u"Zz zuletzt");
    d.actMFOK->Execute();
    key = d.sTmpKey;
    EXPECT_EQ(d.slblMFRecordCount->Caption(), u"/ 4");
    EXPECT_EQ(d.slblMFRecordNo->Caption(), u"4");
    EXPECT_EQ(Data->qryKL->FieldByName(u"KL_KEY")->AsString(), key);
    // Moving on goes from the entry shown.
    d.actMFPrior->Execute();
    EXPECT_EQ(d.slblMFRecordNo->Caption(), u"3");
    EXPECT_NE(d.sTmpKey, key);
  });
  EXPECT_EQ(Stored(key, u"CA_KEY"), u"CA_T2");
  // Without category, and from all entries, a new entry has none.
  for (const char16_t* row : {u"MsgCatNotCategorized", u"MsgCatAll"}) {
    SelectTreeRow(Lang(row));
    Edit([&](TfWQT& d) { EXPECT_EQ(d.sedtKLCat->Caption(), u""); });
  }
}

// Keys a field moves with stay in the field: typed into each text field of
// an entry in the middle of the list, Ctrl+End, Ctrl+Home, Ctrl+Left and
// Ctrl+Right neither leave the entry nor ask to save, and what is typed
// lands in that field alone; the stored entries are all as they were.
TEST_F(EntryEditorTest, KeysAFieldMovesWithStayInTheField) {
  const TSQLLines all = {u"SELECT * FROM Knowledge ORDER BY KL_KEY"};
  const auto snapshot = [&] {
    std::vector<std::u16string> rows;
    for (const char16_t* field : {u"KL_KEY", u"KL_Name", u"KL_Inhalt", u"KL_Quelle", u"KL_EMail", u"KL_Inet",
                                  u"KL_Adresse", u"CA_KEY"})
      for (const std::u16string& value : Column(all, field)) rows.push_back(value);
    return rows;
  };
  const std::vector<std::u16string> before = snapshot();
  EditEntry(u"KL_5", [&](TfWQT& d) {
    for (const char16_t* name : {u"sedtKLName", u"sedtKLQuelle", u"sedtKLMail", u"sedtKLInet", u"smemKLInhalt",
                                 u"smemKLAdr"}) {
      SCOPED_TRACE(rtl::WideToUtf8(name));
      ui::TControl& field = ui::test::Find(d, name);
      const std::u16string was = field.Caption();
      ui::test::Type(d, name, QStringLiteral("a"));
      // Through the window, as a display delivers keys (the window is
      // asked first, and hands the question on to its focus widget).
      for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Right, Qt::Key_Left, Qt::Key_End})
        QTest::keyClick(d.Window()->windowHandle(), key, Qt::ControlModifier);
      QTest::keyClicks(ui::test::FocusTarget(field), QStringLiteral(" z"));
      EXPECT_EQ(d.sTmpKey, u"KL_5");
      EXPECT_TRUE(Dialogs->Boxes.empty());
      const std::u16string now = field.Caption();
      EXPECT_EQ(now.size(), was.size() + 3);
      EXPECT_NE(now.find(u'a'), std::u16string::npos);
      EXPECT_NE(now.find(u" z"), std::u16string::npos);
    }
  });
  EXPECT_TRUE(Dialogs->Boxes.empty());
  EXPECT_EQ(snapshot(), before);
}

// The main window: a double click or Enter opens the current row; Open on
// an empty list only says so.
TEST_F(EntryEditorTest, TheListOpensItsCurrentRow) {
  ListAllAt(u"KL_7");
  EditBy([](TfWQT& d) { EXPECT_EQ(d.sTmpKey, u"KL_7"); }, [&] { Window->ndbgKL->OnDblClick(nullptr); });
  ListAllAt(u"KL_3");
  EditBy([](TfWQT& d) { EXPECT_EQ(d.sedtKLName->Caption(), u"Zebra"); },
         [&] {
           int key = Qt::Key_Return;
           Window->ndbgKL->OnKeyDown(nullptr, key, Qt::NoModifier);
         });
  Window->Tree().actAllExpandExecute(nullptr);
  SelectTreeRow(u"b2");
  ASSERT_TRUE(Data->qryKL->IsEmpty());
  Dialogs->Boxes.clear();
  Action(u"actOpen").Execute();
  EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgWQOpen")});
}

// The web target: http and https as given, no scheme after "http://",
// any other scheme refused (empty). The mail target is "mailto:" and the
// address, which can add no header fields of its own.
TEST(EntryEditorTargets, MailAndWebAddresses) {
  const struct {
    std::u16string Text;
    std::u16string Web;
  } cases[] = {
      {u"", u""},
      {u"   ", u""},
      {u"www.example.com", u"http://www.example.com"},
      {u" https://example.com/a?b=1 ", u"https://example.com/a?b=1"},
      {u"HTTP://example.com", u"HTTP://example.com"},
      {u"example.com:8080/x", u"http://example.com:8080/x"},
      {u"a@example.com?cc=b@example.com", u"http://a@example.com?cc=b@example.com"},
      {u"file:///etc/passwd", u""},
      {u"javascript:alert(1)", u""},
      {u"C:\\Windows\\notepad.exe", u""},
      {u"mailto:x@example.com", u""},
      {u"ftp://example.com", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Text));
    EXPECT_EQ(WebTarget(c.Text), c.Web);
    const std::u16string mail = MailTarget(c.Text);
    if (rtl::Trim(c.Text).empty()) {
      EXPECT_EQ(mail, u"");
    } else {
      EXPECT_EQ(mail.rfind(u"mailto:", 0), 0u);
      EXPECT_EQ(mail.find(u'?'), std::u16string::npos);
    }
  }
  EXPECT_EQ(MailTarget(u" a@example.com "), u"mailto:a@example.com");
}

TEST_F(EntryEditorTest, MailAndWebButtonsOpenOnlyWhatTheyMay) {
  ui::test::RecordingShell shell;
  Edit([&](TfWQT& d) {
    EXPECT_FALSE(d.actOpenMail->Enabled());
    EXPECT_FALSE(d.actOpenINet->Enabled());
    d.sedtKLMail->SetCaption(u"a@example.com");
    d.sedtKLInet->SetCaption(u"www.example.com");
    EXPECT_TRUE(d.actOpenMail->Enabled());
    EXPECT_TRUE(d.actOpenINet->Enabled());
    d.actOpenMail->Execute();
    d.actOpenINet->Execute();
    EXPECT_EQ(shell.Opened, (std::vector<std::string>{"mailto:a@example.com", "http://www.example.com"}));
    EXPECT_TRUE(Dialogs->Boxes.empty());
    d.sedtKLInet->SetCaption(u"/usr/bin/xterm");
    d.actOpenINet->Execute();
    d.sedtKLInet->SetCaption(u"file:///usr/bin/xterm");
    d.actOpenINet->Execute();
    EXPECT_EQ(shell.Opened.size(), 2u);
    EXPECT_EQ(Texts(), std::vector<std::u16string>(2, Lang(u"MsgErrorGeneral")));
    d.sedtKLInet->SetCaption(u" ");
    EXPECT_FALSE(d.actOpenINet->Enabled());
  });
}

// Every text field of the entry and a new keyword take each hostile text:
// saved, reopened, equal, and nothing else touched.
TEST_F(EntryEditorTest, HostileTextThroughEveryField) {
  const int before = Entries();
  std::vector<std::u16string> keys;
  Edit([&](TfWQT& d) {
    for (const std::u16string& text : test::HostileTexts()) {
      d.actMFNew->Execute();
      for (ui::TsEdit* e : {d.sedtKLName, d.sedtKLQuelle, d.sedtKLMail, d.sedtKLInet}) e->SetCaption(text);
      for (ui::TsMemo* m : {d.smemKLInhalt, d.smemKLAdr}) m->SetCaption(text);
      d.actMFOK->Execute();
      keys.push_back(d.sTmpKey);
      // The keyword column is as long as the name.
      if (text.size() <= 80) {
        Dialogs->TextAnswers = {text};
        d.actNewKeyword->Execute();
      }
    }
  });
  ASSERT_EQ(keys.size(), test::HostileTexts().size());
  EXPECT_EQ(Entries(), before + int(keys.size()));
  EXPECT_EQ(Stored(u"KL_5", u"KL_Name"), u"o'Brien");
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::u16string& text = test::HostileTexts()[i];
    SCOPED_TRACE(rtl::WideToUtf8(text.substr(0, 30)));
    for (const char16_t* memo : {u"KL_Inhalt", u"KL_Adresse"}) {
      EXPECT_EQ(Stored(keys[i], memo), text);
    }
    // The single-line fields keep what their edits hold (at most their
    // column's length).
    EditEntry(keys[i], [&](TfWQT& d) {
      for (auto [edit, field] : {std::pair{d.sedtKLName, u"KL_Name"}, {d.sedtKLQuelle, u"KL_Quelle"},
                                 {d.sedtKLMail, u"KL_EMail"}, {d.sedtKLInet, u"KL_Inet"}}) {
        EXPECT_EQ(edit->Caption(), Stored(keys[i], field));
        if (text.size() <= 80) {
          EXPECT_EQ(Stored(keys[i], field), text);
        }
      }
      EXPECT_EQ(d.smemKLInhalt->Caption(), text);
      EXPECT_EQ(d.smemKLAdr->Caption(), text);
    });
    if (text.size() <= 80) {
      EXPECT_EQ(Column({u"SELECT * FROM Suchbegriffe WHERE SU_Name = " + QuotedStr(text)}, u"SU_Name").size(), 1u);
    }
  }
}

TEST_F(EntryEditorTest, PrintedSheetAndLook) {
  Exec(u"UPDATE Knowledge SET KL_Quelle = '<b>Buch</b>', KL_EMail = 'a@example.com' WHERE KL_KEY = 'KL_1'");
  EditEntry(u"KL_1", [&](TfWQT& d) {
    const std::u16string table = d.EntrySheetTable();
    for (const char16_t* part :
         {u"Alpha", u"Apfel, birne, Kirsche", u"&lt;b&gt;Buch&lt;/b&gt;", u"Text of Reise nach Rom"})
      EXPECT_NE(table.find(part), std::u16string::npos) << rtl::WideToUtf8(std::u16string(part));
    EXPECT_EQ(table.find(u"1, 2, 3"), std::u16string::npos);
    EXPECT_NE(table.find(d.slblKLCreated->Caption()), std::u16string::npos);
#ifdef ADL_TEST_ARTIFACTS
    d.actGetCat->Execute();
    ui::test::Grab(d, QStringLiteral("entry_editor.png"));
    d.actCatCancel->Execute();
#endif
  });
}

}  // namespace
}  // namespace app
