// The document dialog offscreen over the fixture's knowledge base: it
// updates name and description and never inserts, refuses a blank name,
// asks before leaving changes, opens the copy or the original through the
// shell, and prints the texts as they stand, escaped.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/forms/document_form.h"
#include "app/print/browser_form.h"
#include "documents_fixture.h"
#include "rtl/db/field/field.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/print/embedded_wb.h"

namespace app {
namespace {

class DocumentDialog : public test::DocumentsTest {
protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    Copy = DocumentsFolder() + u"alpha.txt";
    WriteFileBytes(Copy, "copy");
    AddDocument({u"DO_A", u"KL_3", u"Alpha", Copy, Outside("alpha.txt"), true});
    AddDocument({u"DO_B", u"KL_3", u"Beta", u"", Outside("beta.txt"), true});
    AddDocument({u"DO_C", u"KL_3", u"Gamma", u"", Files.File("gone.txt"), false});
  }

  // The entry's documents as the documents page lists them, on `key`.
  void ListOn(const std::u16string& key) {
    OpenStatement(*Data->qryDO,
                  {u"SELECT * FROM Documents ", u"WHERE KL_KEY = 'KL_3' ", u"ORDER BY DO_Name"});
    Data->qryDO->Locate(u"DO_KEY", key, {});
  }

  // Opens the dialog on `key` modally, runs `whileOpen` and closes it.
  void Open(const std::u16string& key, const std::function<void(TfDOWQT&)>& whileOpen) {
    ListOn(key);
    auto* dialog = ui::Application()->CreateForm<TfDOWQT>(Window->Options());
    dialog->sTmpKey = key;
    dialog->dsTmp = Data->qryDO;
    dialog->OnRefreshList = [this, dialog] { ListOn(dialog->sTmpKey); };
    bool ran = false;
    test::WhenReady([&] { return dialog->Window()->isVisible() && !dialog->bTmpStart; },
                    [&] {
                      ran = true;
                      whileOpen(*dialog);
                      // Closing without asking.
                      dialog->bChanged = false;
                      dialog->Close();
                    });
    dialog->ShowModal();
    delete dialog;
    EXPECT_TRUE(ran);
  }

  std::u16string Stored(const std::u16string& key, std::u16string_view field) {
    const auto values = Column({u"SELECT * FROM Documents ", u"WHERE DO_KEY = " + QuotedStr(key)}, field);
    return values.empty() ? u"<none>" : values.front();
  }

  std::u16string Copy;
};

TEST_F(DocumentDialog, UpdatesNameAndDescriptionOnlyAndRefusesABlankName) {
  Open(u"DO_A", [&](TfDOWQT& d) {
    EXPECT_EQ(d.sedtDOName->Caption(), u"Alpha");
    EXPECT_TRUE(d.sckbDOImported->Checked());
    EXPECT_EQ(d.slblDOImport2->Caption(), Copy);
    EXPECT_FALSE(d.bChanged);
    // New stays off and says why; Ctrl+N does nothing.
    EXPECT_FALSE(d.actMFNew->Enabled());
    EXPECT_EQ(d.actMFNew->Hint(), Lang(u"MsgDONoNew"));
    EXPECT_FALSE(d.actMFNew->Execute());
    EXPECT_EQ(d.sTmpKey, u"DO_A");
    EXPECT_TRUE(d.actMFPrint->Visible() && d.actMFPrint->Enabled());

    d.sedtDOName->SetCaption(u"  ");
    d.actMFOK->Execute();
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_NE(Dialogs->Boxes[0].Text.find(Lang(u"MsgNameRequired")), std::u16string::npos);
    EXPECT_EQ(Stored(u"DO_A", u"DO_Name"), u"Alpha");
    EXPECT_TRUE(d.bChanged);

    // The name takes the one-line texts, the description every one.
    const std::vector<std::u16string> names = test::HostileNames();
    for (size_t i = 0; i < test::HostileTexts().size(); ++i) {
      const std::u16string& text = test::HostileTexts()[i];
      const std::u16string name = names[i % names.size()];
      SCOPED_TRACE(rtl::WideToUtf8(text.substr(0, 40)));
      d.sedtDOName->SetCaption(name);
      d.smemDODesc->SetCaption(text);
      d.actMFOK->Execute();
      EXPECT_FALSE(d.bChanged);
      EXPECT_EQ(Stored(u"DO_A", u"DO_Name"), name);
      EXPECT_EQ(Stored(u"DO_A", u"DO_Desc"), text);
    }
    EXPECT_EQ(Dialogs->Boxes.size(), 1u);
    // Without the refresh box the opener re-reads its list afterwards.
    EXPECT_TRUE(d.bRefreshQuery);
  });
  EXPECT_EQ(DocumentColumn(u"KL_3", u"DO_KEY").size(), 3u);
  EXPECT_EQ(Stored(u"DO_B", u"DO_Name"), u"Beta");
  EXPECT_EQ(Column({u"SELECT * FROM Documents"}, u"DO_KEY").size(), 5u);
}

TEST_F(DocumentDialog, AsksBeforeLeavingChangesAndShowsTheNextDocument) {
  Open(u"DO_A", [&](TfDOWQT& d) {
    EXPECT_EQ(d.slblMFRecordNo->Caption(), u"1");
    // No: the change is dropped, the next document shown.
    d.sedtDOName->SetCaption(u"verworfen");
    Dialogs->BoxAnswers = {ui::mrNo};
    d.actMFNext->Execute();
    ASSERT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgWQSaveChanges")});
    EXPECT_EQ(d.sTmpKey, u"DO_B");
    EXPECT_EQ(d.sedtDOName->Caption(), u"Beta");
    EXPECT_EQ(d.slblMFRecordNo->Caption(), u"2");
    EXPECT_FALSE(d.bChanged);
    EXPECT_EQ(Stored(u"DO_A", u"DO_Name"), u"Alpha");
    // Yes with the refresh box: saved, the list re-read on it, then moved.
    d.sckbRefreshAfterSave->SetChecked(true);
    d.smemDODesc->SetCaption(u"neu");
    Dialogs->BoxAnswers = {ui::mrYes};
    d.actMFLast->Execute();
    EXPECT_EQ(Stored(u"DO_B", u"DO_Desc"), u"neu");
    EXPECT_EQ(d.sTmpKey, u"DO_C");
    EXPECT_EQ(d.slblMFRecordNo->Caption(), u"3");
    EXPECT_FALSE(d.bRefreshQuery);
    // Unchanged: no question.
    Dialogs->Boxes.clear();
    d.actMFFirst->Execute();
    EXPECT_TRUE(Dialogs->Boxes.empty());
    EXPECT_EQ(d.sedtDOName->Caption(), u"Alpha");
    // Cancel with changes: Cancel stays, No closes.
    d.sedtDOName->SetCaption(u"x");
    Dialogs->BoxAnswers = {ui::mrCancel};
    d.actMFCancel->Execute();
    EXPECT_TRUE(d.Visible());
    Dialogs->BoxAnswers = {ui::mrNo};
    d.actMFCancel->Execute();
    EXPECT_FALSE(d.Visible());
  });
  EXPECT_EQ(Stored(u"DO_A", u"DO_Name"), u"Alpha");
}

TEST_F(DocumentDialog, OpensTheCopyElseTheOriginal) {
  const struct {
    const char16_t* Key;
    std::u16string Opened;  // empty: refused, the file being gone
  } cases[] = {
      {u"DO_A", Copy},
      {u"DO_B", Files.File("beta.txt")},  // the copy failed: the original
      {u"DO_C", u""},                      // a link whose file is gone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Key));
    Shell.Opened.clear();
    Dialogs->Boxes.clear();
    Open(c.Key, [&](TfDOWQT& d) {
      d.sedtDOName->SetCaption(u"ungespeichert");
      QTest::keyClick(d.Window(), Qt::Key_O, Qt::ControlModifier);
    });
    if (c.Opened.empty()) {
      EXPECT_TRUE(Shell.Opened.empty());
      ASSERT_EQ(Texts().size(), 1u);
      EXPECT_EQ(Texts()[0].rfind(Lang(u"MsgDocFileMissing") + u"\r\n", 0), 0u);
    } else {
      EXPECT_EQ(Shell.Opened, std::vector<std::string>{FileUrl(c.Opened)});
      EXPECT_TRUE(Dialogs->Boxes.empty());
    }
  }
  // A file the desktop has no application for: the box says so and names
  // the file.
  Shell.Succeeds = false;
  Dialogs->Boxes.clear();
  Open(u"DO_A", [&](TfDOWQT& d) { QTest::keyClick(d.Window(), Qt::Key_O, Qt::ControlModifier); });
  EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgDocNoApplication") + u"\r\n" + Copy});
  // Opening saves nothing.
  EXPECT_EQ(Stored(u"DO_A", u"DO_Name"), u"Alpha");
}

TEST_F(DocumentDialog, SheetPrintsTheTextsAsShownEscaped) {
  std::u16string page;
  std::string source;
  Open(u"DO_A", [&](TfDOWQT& d) {
    d.sedtDOName->SetCaption(u"<b>fett</b> & 'so'");
    d.smemDODesc->SetCaption(u"Zeile 1\r\nZeile 2");
    // The dialog is modal already: wait for the preview above it.
    test::WhenReady([] { return fBrowser != nullptr && fBrowser->Window()->isVisible(); },
                    [&] {
                      page = fBrowser->EmbeddedWB1->DocumentText();
                      source = ReadFileBytes(Window->Options().sPath + u"Print/Print.html");
                      fBrowser->Close();
                    });
    d.actMFPrint->Execute();
  });
  // Shown as typed, because it went into the page escaped.
  EXPECT_NE(page.find(u"<b>fett</b> & 'so'"), std::u16string::npos) << rtl::WideToUtf8(page);
  EXPECT_NE(source.find("&lt;b&gt;fett&lt;/b&gt; &amp; &#39;so&#39;"), std::string::npos) << source;
  EXPECT_NE(source.find("Zeile 1<br>Zeile 2"), std::string::npos);
  EXPECT_NE(page.find(Lang(u"MsgPrintPrintDO2")), std::u16string::npos);
  EXPECT_NE(page.find(Copy), std::u16string::npos);
  EXPECT_EQ(Stored(u"DO_A", u"DO_Name"), u"Alpha");
  EXPECT_TRUE(Dialogs->Boxes.empty());
}

}  // namespace
}  // namespace app
