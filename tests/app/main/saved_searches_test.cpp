// Saved searches offscreen over the list fixture: the search window saves
// its conditions under a name (new, update, refused, cut), never changes a
// search it no longer shows, opens them again as they were, and the list
// dialog hands back, cancels and deletes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/search/saved_searches_form.h"
#include "app/search/search_window.h"
#include "list_window_fixture.h"
#include "rtl/text/number_text.h"
#include "rtl/time/date_time.h"
#include "support/fake_now.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/controls/list_view.h"
#include "ui/controls/lists.h"

namespace app::saved_searches_test {
namespace {

class SavedSearchesTest : public test::ListWindowTest {
protected:
  void TearDown() override {
    if (fFTS != nullptr) {
      fFTS->Close();
      EXPECT_TRUE(QTest::qWaitFor([] { return fFTS == nullptr; }));
    }
    ListWindowTest::TearDown();
  }
  TfFTS& OpenSearchWindow() {
    Action(u"actFTS").Execute();
    EXPECT_TRUE(QTest::qWaitFor([] { return fFTS != nullptr && !fFTS->bStart; }));
    return *fFTS;
  }
  // Saves under `name` as typed into the input box.
  void Save(TfFTS& fts, const std::u16string& name) {
    Dialogs->TextAnswers = {name};
    fts.actFTSSaveExecute(nullptr);
  }
  // The column of every saved search, by name.
  std::vector<std::u16string> Saved(std::u16string_view field) {
    return Column({u"SELECT * FROM Searches ", u"ORDER BY SE_Name"}, field);
  }
  std::vector<std::u16string> OfKey(const std::u16string& key, std::u16string_view field) {
    return Column({u"SELECT * FROM Searches ", u"WHERE SE_KEY = " + QuotedStr(key)}, field);
  }
  std::vector<std::u16string> Found(TfFTS& fts) {
    fts.actFTSStart->Execute();
    std::vector<std::u16string> keys = ListedKeys();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // Opens the list dialog from the search window and runs `inDialog` in it.
  void OpenList(TfFTS& fts, const std::function<void(TfFTSSaved&)>& inDialog) {
    bool ran = false;
    ui::test::WhenModal([&](QWidget*) {
      auto* dialog = dynamic_cast<TfFTSSaved*>(ui::Application()->FindComponent(u"fFTSSaved"));
      ASSERT_NE(dialog, nullptr);
      dialog->Window()->activateWindow();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->bTmpStart; }));
      ran = true;
      inDialog(*dialog);
      if (dialog->Visible()) dialog->Close();
    });
    fts.actFTSOpenExecute(nullptr);
    EXPECT_TRUE(ran);
  }
  static int Row(TfFTSSaved& dialog, std::u16string_view name) {
    for (int i = 0; i < dialog.slvOpen->ItemCount(); ++i)
      if (dialog.slvOpen->Caption(i) == name) return i;
    return -1;
  }
};

TEST_F(SavedSearchesTest, SameNameUpdatesOtherNameInsertsTakenNameIsRefused) {
  adl::test::TFakeNow now(rtl::EncodeDate(2024, 3, 1) + 0.5);
  TfFTS& fts = OpenSearchWindow();
  fts.sedtKLName->SetCaption(u"erst");
  Save(fts, u"Suche A");
  ASSERT_EQ(Saved(u"SE_Name"), std::vector<std::u16string>{u"Suche A"});
  const std::u16string keyA = fts.sTmpKey;
  EXPECT_EQ(Saved(u"SE_KEY"), std::vector<std::u16string>{keyA});
  EXPECT_EQ(fts.slblFTSSaveName->Caption(), u"Suche A");
  EXPECT_TRUE(fts.slblFTSSaveName->Visible());
  EXPECT_TRUE(fts.slblFTSSaveLabel->Visible());
  EXPECT_FALSE(fts.actFTSSave->Enabled());
  const std::vector<std::u16string> created = OfKey(keyA, u"SE_Created");

  // The name in use, a day later: the row is updated, its first date kept.
  now.Set(rtl::EncodeDate(2024, 3, 2) + 0.5);
  fts.sedtKLName->SetCaption(u"zweit");
  Save(fts, u"Suche A");
  EXPECT_EQ(Saved(u"SE_KEY"), std::vector<std::u16string>{keyA});
  EXPECT_EQ(OfKey(keyA, u"SE_KLName"), std::vector<std::u16string>{u"zweit"});
  EXPECT_EQ(OfKey(keyA, u"SE_Created"), created);
  EXPECT_NE(OfKey(keyA, u"SE_LastSaved"), created);

  // Another name: a second row; the first stays as it was.
  fts.sedtKLName->SetCaption(u"dritt");
  Save(fts, u"Suche B");
  const std::u16string keyB = fts.sTmpKey;
  EXPECT_NE(keyB, keyA);
  EXPECT_EQ(Saved(u"SE_Name"), (std::vector<std::u16string>{u"Suche A", u"Suche B"}));
  EXPECT_EQ(OfKey(keyA, u"SE_KLName"), std::vector<std::u16string>{u"zweit"});

  // A name another search has is refused, and the search in use stays the
  // one shown: the next save under its name updates it, not the other.
  Dialogs->Boxes.clear();
  fts.sedtKLName->SetCaption(u"viert");
  Save(fts, u"Suche A");
  EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgErrorSaveSearchNameExists")});
  EXPECT_EQ(fts.slblFTSSaveName->Caption(), u"Suche B");
  EXPECT_EQ(fts.sTmpKey, keyB);
  Save(fts, u"Suche B");
  EXPECT_EQ(OfKey(keyB, u"SE_KLName"), std::vector<std::u16string>{u"viert"});
  EXPECT_EQ(OfKey(keyA, u"SE_KLName"), std::vector<std::u16string>{u"zweit"});
  EXPECT_EQ(Saved(u"SE_KEY").size(), 2u);
}

TEST_F(SavedSearchesTest, NamesAreCutToSixtyBlankNamesAndCancelWriteNothing) {
  TfFTS& fts = OpenSearchWindow();
  fts.sedtKLName->SetCaption(u"x");
  // Cancelled: nothing written, nothing asked.
  Dialogs->TextAnswers.clear();
  fts.actFTSSaveExecute(nullptr);
  EXPECT_TRUE(Saved(u"SE_KEY").empty());
  EXPECT_TRUE(fts.actFTSSave->Enabled());
  for (const std::u16string blank : {u"", u"   "}) {
    Dialogs->Boxes.clear();
    Save(fts, blank);
    EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgErrorSaveSearchFillInName")});
    EXPECT_TRUE(Saved(u"SE_KEY").empty());
    EXPECT_FALSE(fts.slblFTSSaveName->Visible());
  }
  Dialogs->Boxes.clear();
  const std::u16string name = std::u16string(59, u'n') + u"0123456789";
  Save(fts, name);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgInfoSaveSearchCut")});
  EXPECT_EQ(Saved(u"SE_Name"), std::vector<std::u16string>{name.substr(0, 60)});
  EXPECT_EQ(fts.slblFTSSaveName->Caption(), name.substr(0, 60));
  // Saved again under the cut name shown: the same row.
  Save(fts, fts.slblFTSSaveName->Caption());
  EXPECT_EQ(Saved(u"SE_KEY"), std::vector<std::u16string>{fts.sTmpKey});
}

TEST_F(SavedSearchesTest, NewOrDeletedSearchIsNeverUpdatedInPlace) {
  TfFTS& fts = OpenSearchWindow();
  fts.sedtKLName->SetCaption(u"alt");
  Save(fts, u"Alt");
  const std::u16string oldKey = fts.sTmpKey;
  // After New the window holds no saved search: saving under an empty
  // name is refused, under the old name refused as taken, and under a new
  // one it is a new row.
  fts.actFTSNewExecute(nullptr);
  EXPECT_EQ(fts.sTmpKey, u"");
  fts.sedtKLName->SetCaption(u"neu");
  Save(fts, u"");
  Save(fts, u"Alt");
  EXPECT_EQ(OfKey(oldKey, u"SE_KLName"), std::vector<std::u16string>{u"alt"});
  Save(fts, u"Neu");
  EXPECT_EQ(Saved(u"SE_Name"), (std::vector<std::u16string>{u"Alt", u"Neu"}));
  EXPECT_EQ(OfKey(oldKey, u"SE_KLName"), std::vector<std::u16string>{u"alt"});

  // The search in use deleted behind the window: saving it writes it anew.
  {
    test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
    kb.Exec({u"DELETE FROM Searches WHERE SE_KEY = " + QuotedStr(fts.sTmpKey)});
  }
  Dialogs->Boxes.clear();
  fts.sedtKLName->SetCaption(u"wieder");
  Save(fts, u"Neu");
  EXPECT_TRUE(Dialogs->Boxes.empty());
  EXPECT_EQ(Saved(u"SE_Name"), (std::vector<std::u16string>{u"Alt", u"Neu"}));
  EXPECT_EQ(OfKey(fts.sTmpKey, u"SE_KLName"), std::vector<std::u16string>{u"wieder"});
}

// Every condition saved, cleared and opened again through the list: the
// window shows and searches what it did before.
TEST_F(SavedSearchesTest, OpenedSearchShowsAndFindsWhatWasSaved) {
  {
    test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
    kb.Exec({u"UPDATE Knowledge SET KL_Erfasst = " + SqlDate(rtl::EncodeDate(2010, 6, 1))});
  }
  TfFTS& fts = OpenSearchWindow();
  fts.sedtKLName->SetCaption(u"rez");
  fts.sedtFTSDesc->SetCaption(u"Text");
  fts.scbKLKey2->SetItemIndex(fts.scbKLKey2->Items().IndexOf(u"birne"));
  fts.sCatKey = u"CA_S2";
  fts._DoCat();
  fts.scbFTSCreated1->SetItemIndex(4);
  fts.sdedtFTSCreated1->SetDate(rtl::EncodeDate(2000, 1, 1));
  fts.scbFTSCreated2->SetItemIndex(2);
  fts.sdedtFTSCreated2->SetDate(rtl::EncodeDate(2099, 12, 31));
  const std::vector<std::u16string> before = Found(fts);
  ASSERT_EQ(before, std::vector<std::u16string>{u"KL_2"});
  const TSavedSearch saved = fts.SavedSearch(u"Voll");
  Save(fts, u"Voll");
  const std::u16string key = fts.sTmpKey;
  fts.actFTSNewExecute(nullptr);
  ASSERT_EQ(fts.sedtKLCat->Caption(), u"");

  OpenList(fts, [&](TfFTSSaved& dialog) {
    const int row = Row(dialog, u"Voll");
    ASSERT_GE(row, 0);
    EXPECT_FALSE(dialog.actTakeIt->Enabled());
    dialog.slvOpen->SetSelected(row, true);
    EXPECT_TRUE(dialog.actTakeIt->Enabled());
    EXPECT_TRUE(dialog.actDelete->Enabled());
    dialog.actTakeIt->Execute();
  });
  EXPECT_EQ(fts.sTmpKey, key);
  EXPECT_EQ(fts.slblFTSSaveName->Caption(), u"Voll");
  EXPECT_TRUE(fts.slblFTSSaveName->Visible());
  EXPECT_EQ(fts.sedtKLCat->Caption(), u"Alpha --> \u00f6l");
  EXPECT_TRUE(fts.sdedtFTSCreated2->Enabled());
  EXPECT_FALSE(fts.bChanged);
  EXPECT_FALSE(fts.actFTSSave->Enabled());
  EXPECT_TRUE(fts.actFTSStart->Enabled());
  EXPECT_TRUE(fts.SavedSearch(u"Voll") == saved);
  EXPECT_EQ(Found(fts), before);

  // A key that has no row is reported and changes nothing.
  Dialogs->Boxes.clear();
  fts._OpenSearch(u"SE_0");
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0].find(Lang(u"MsgErrorFTSNoRecord") + u" SE_0"), std::u16string::npos);
  EXPECT_EQ(fts.sTmpKey, key);
}

TEST_F(SavedSearchesTest, ListDialogCancelsDeletesAndReportsAClosedWindow) {
  TfFTS& fts = OpenSearchWindow();
  for (const char16_t* name : {u"Zwei", u"Eins", u"Drei"}) {
    fts.sedtKLName->SetCaption(name);
    Save(fts, name);
  }
  fts.actFTSNewExecute(nullptr);
  Dialogs->Boxes.clear();

  // Cancel hands back "-1": nothing reported, nothing loaded.
  OpenList(fts, [&](TfFTSSaved& dialog) {
    std::vector<std::u16string> names;
    for (int i = 0; i < dialog.slvOpen->ItemCount(); ++i) names.push_back(dialog.slvOpen->Caption(i));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Drei", u"Eins", u"Zwei"}));
    EXPECT_FALSE(dialog.actMFOK->Visible());
    EXPECT_FALSE(dialog.sckbRefreshAfterSave->Visible());
    dialog.slvOpen->SetSelected(1, true);
    ui::test::Grab(dialog, QStringLiteral("saved_searches.png"));
    dialog.actMFCancel->Execute();
    EXPECT_EQ(dialog.sTmpKeyFTSS, u"-1");
  });
  EXPECT_TRUE(Dialogs->Boxes.empty());
  EXPECT_EQ(fts.sedtKLName->Caption(), u"");

  // Take over without a selection asks for one; No keeps the search; Yes
  // deletes it from list and table; the window's own button closes without
  // a key, which the search window reports.
  OpenList(fts, [&](TfFTSSaved& dialog) {
    dialog.actTakeItExecute(nullptr);
    EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgFTSSCloseNoKey")});
    EXPECT_TRUE(dialog.Visible());
    dialog.slvOpen->SetSelected(Row(dialog, u"Eins"), true);
    Dialogs->BoxAnswers = {ui::mrNo};
    dialog.actDelete->Execute();
    EXPECT_EQ(dialog.slvOpen->ItemCount(), 3);
    dialog.actDelete->Execute();
    EXPECT_EQ(dialog.slvOpen->ItemCount(), 2);
    EXPECT_EQ(Row(dialog, u"Eins"), -1);
    EXPECT_FALSE(dialog.actTakeIt->Enabled());
    Dialogs->Boxes.clear();
    dialog.Close();
  });
  EXPECT_EQ(Saved(u"SE_Name"), (std::vector<std::u16string>{u"Drei", u"Zwei"}));
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0].find(Lang(u"MsgErrorNoKey")), std::u16string::npos);
  EXPECT_EQ(fts.sedtKLName->Caption(), u"");
}

}  // namespace
}  // namespace app::saved_searches_test
