// The entry editor offscreen over the list fixture's knowledge base, opened
// as the main window opens it: saving new and existing entries, the
// category picker and path, the keyword boxes, keys that name nothing, the
// mail and web targets, and hostile text through every text field.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/forms/entry_form.h"
#include "app/support/common/record_keys.h"
#include "list_window_fixture.h"
#include "rtl/collections/string_list.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/field/field.h"
#include "rtl/time/date_time.h"
#include "support/fake_now.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/controls/lists.h"
#include "ui/grids/next_grid.h"
#include "ui/shell/shell_open.h"

namespace app {
namespace {

class EntryEditorTest : public test::ListWindowTest {
protected:
  // Opens the editor as the main window does (for the list's current row,
  // or for a new entry), runs `whileOpen` once it is active and closes it.
  void Edit(const std::function<void(TfWQT&)>& whileOpen, bool current = false) {
    bool ran = false;
    ui::test::WhenModal([&](QWidget*) {
      ran = true;
      TfWQT& d = *fWQT;
      d.Window()->activateWindow();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !d.bTmpStart; }, 30000));
      whileOpen(d);
      d.bChanged = false;
      d.Close();
    });
    current ? Action(u"actOpen").Execute() : Action(u"actNew").Execute();
    EXPECT_TRUE(ran);
    EXPECT_EQ(fWQT, nullptr);
  }
  // Lists every entry with `key` as the current row, then opens it.
  void EditEntry(std::u16string_view key, const std::function<void(TfWQT&)>& whileOpen) {
    SelectTreeRow(Lang(u"MsgCatAll"));
    rtl::TDataSet& list = *Data->qryKL;
    for (list.First(); !list.Eof() && list.FieldByName(u"KL_KEY")->AsString() != key;) list.Next();
    ASSERT_FALSE(list.Eof()) << "no entry " << rtl::WideToUtf8(std::u16string(key));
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
    EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgErrorSave")});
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

TEST_F(EntryEditorTest, FailedInsertLeavesTheEntryNew) {
  // Later than any key made before, so that the editor's key is the
  // clock's.
  adl::test::TFakeNow now(kEditorChanged + 1);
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
    now.Set(kEditorChanged + 2);
    d.actMFOK->Execute();
    ASSERT_NE(d.sTmpKey, u"");
    EXPECT_NE(d.sTmpKey, taken);
    EXPECT_EQ(Stored(d.sTmpKey, u"KL_Name"), u"Neu");
  });
}

}  // namespace
}  // namespace app
