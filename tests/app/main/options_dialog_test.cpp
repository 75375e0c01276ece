// The options dialog opened by the main window's command: what OK, Cancel
// and a change of language do to the window's options and texts.
#include <QTest>
#include <filesystem>
#include <functional>

#include "app/options/download_form.h"
#include "app/options/options_form.h"
#include "app/sql/sql_values.h"
#include "app/support/common/system_info.h"
#include "list_window_fixture.h"
#include "app/support/language/language_file.h"
#include "support/recording_shell.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/lists.h"
#include "ui/controls/status_bar.h"
#include "ui/controls/title_bar.h"
#include "ui/menus/menu.h"
#include "ui/shell/shell_open.h"
#include "rtl/text/number_text.h"

namespace app::test {
namespace {

// Base for the tests that drive the options dialog. OpenOptions runs the real command, so each
// test works through the same route as a user, and StartWith sets the options a test begins from.
class OptionsDialogTest : public ListWindowTest {
protected:
  // Runs the options command; `whileOpen` drives the dialog once it is up
  // and must close it.
  void OpenOptions(const std::function<void(TfOptWQT&)>& whileOpen) {
    // Set by the callback: if the dialog never came up, the expectations inside `whileOpen` would
    // be skipped and the test would pass without them.
    bool ran = false;
    // Registered before the command runs, because Execute returns only once the dialog has been
    // closed.
    ui::test::WhenModal([&](QWidget*) {
      ran = true;
      auto& dialog = dynamic_cast<TfOptWQT&>(*ui::Application()->FindComponent(u"fOptWQT"));
      dialog.Window()->activateWindow();
      // qWaitFor keeps events running until the dialog has cleared bOptStart; steps taken earlier
      // would meet a dialog that is still starting.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.bOptStart; }));
      whileOpen(dialog);
      // A step that ended with OK or Cancel has hidden the dialog already; one that did not would
      // otherwise keep Execute from returning.
      if (dialog.Visible()) dialog.Close();
    });
    Action(u"actOptions").Execute();
    EXPECT_TRUE(ran);
    // The dialog is found by its name, so it must be gone before the next run looks for its own.
    EXPECT_EQ(ui::Application()->FindComponent(u"fOptWQT"), nullptr);
  }
  void StartWith(std::u16string eBook, int start, bool outlook) {
    Window->ChangeOptions().sEBK1 = std::move(eBook);
    Window->ChangeOptions().iStart = start;
    Window->ChangeOptions().bOLM = outlook;
    // The options are written past the dialog here, so the command's state has to be brought in
    // line by hand.
    Action(u"actEBK").SetEnabled(!Window->Options().sEBK1.empty());
  }
  std::u16string Message(const char16_t* id, const char* lang) {
    // The text comes straight from the file of `lang`, whatever language the window is in: "EN"
    // reads TalvoWQ_EN.lng in the language folder.
    return support::GetLangMessage(id, Window->Options().sPathLang + u"TalvoWQ_" + rtl::Utf8ToWide(lang) + u".lng", false);
  }
};

TEST_F(OptionsDialogTest, OkTakesOverOnlyTouchedSettings) {
  StartWith(u"/books/talvo.pdf", 2, true);
  OpenOptions([](TfOptWQT& d) {
    EXPECT_EQ(d.sedtPathEBook1->Text(), u"/books/talvo.pdf");
    EXPECT_EQ(d.srgProgStart->ItemIndex(), 2);
    EXPECT_TRUE(d.sckbOLM->Checked());
    EXPECT_FALSE(d.bOptChanged);
    d.actOptOK->Execute();
  });
  EXPECT_EQ(Window->Options().sEBK1, u"/books/talvo.pdf");
  EXPECT_EQ(Window->Options().iStart, 2);
  EXPECT_TRUE(Window->Options().bOLM);
  EXPECT_TRUE(Action(u"actEBK").Enabled());

  // A cleared path with OK: the eBook command goes off with it.
  OpenOptions([](TfOptWQT& d) {
    ui::test::Key(d, u"sckbOLM", Qt::Key_Space);
    // Three blanks are stored as typed, yet the eBook command goes off: a path of blanks alone
    // counts as none.
    d.sedtPathEBook1->SetText(u"   ");
    d.actOptOK->Execute();
  });
  EXPECT_EQ(Window->Options().sEBK1, u"   ");
  EXPECT_FALSE(Window->Options().bOLM);
  EXPECT_FALSE(Action(u"actEBK").Enabled());

  // Touched but cancelled: nothing is taken over.
  OpenOptions([](TfOptWQT& d) {
    d.sedtPathEBook1->SetText(u"/books/other.epub");
    ui::test::Key(d, u"sckbOLM", Qt::Key_Space);
    d.actOptCancel->Execute();
  });
  // These are the values left by the second run. Space had checked the box again in the dialog,
  // and Cancel dropped that.
  EXPECT_EQ(Window->Options().sEBK1, u"   ");
  EXPECT_FALSE(Window->Options().bOLM);
  EXPECT_FALSE(Action(u"actEBK").Enabled());
}

// Each change of an option is stored when it is made: a copy of the
// knowledge base taken while the window is still open, as a program ended by
// force leaves it, already holds the options dialog's settings, a language
// kept through Cancel, the chosen style and skin.
TEST_F(OptionsDialogTest, ChangedOptionsAreStoredWithoutWaitingForTheClose) {
  // Reads one field of the current user's options row from a fresh copy of the file, so only what
  // has reached the disk counts. The copy is replaced on every call.
  const auto stored = [&](std::u16string_view field) {
    const std::string copy = rtl::WideToUtf8(Folder->Path()) + "/Data/killed.adb";
    std::filesystem::copy_file(rtl::WideToUtf8(Folder->KnowledgeBase()), copy,
                               std::filesystem::copy_options::overwrite_existing);
    OpenKnowledgeBase kb(rtl::Utf8ToWide(copy));
    const std::vector<std::u16string> values =
        kb.Column({u"SELECT * FROM Options ", u"WHERE OP_Username = " + QuotedStr(support::cf_GetUserName())}, field);
    // Any count but one gives a text such as "rows: 0", which matches no expected value and shows
    // the count in the failure.
    return values.size() == 1 ? values[0] : u"rows: " + rtl::IntToStr(int(values.size()));
  };
  // A value other than the stored one, so that the check after OK cannot pass on the old setting:
  // "1" leads to "2", anything else to "1".
  const std::u16string startMode = stored(u"OP_Start") == u"1" ? u"2" : u"1";
  OpenOptions([&](TfOptWQT& d) {
    d.sedtPathEBook1->SetText(u"/books/kept.pdf");
    d.srgProgStart->SetItemIndex(rtl::StrToInt(startMode));
    d.actOptOK->Execute();
  });
  EXPECT_EQ(stored(u"OP_EBK"), u"/books/kept.pdf");
  EXPECT_EQ(stored(u"OP_Start"), startMode);

  // Again the language not in use. It is taken over when it is selected, which is why Cancel still
  // leaves it stored.
  const std::u16string other = Window->Options().sLang == u"DE" ? u"EN" : u"DE";
  OpenOptions([&](TfOptWQT& d) {
    d.scbSprache->SetItemIndex(Window->Options().slLang->IndexOfName(other));
    d.actOptCancel->Execute();
  });
  EXPECT_EQ(stored(u"OP_Lang"), other);

  // Style 1 is the menu and 2 the ribbon; the command for the one not in use is run, so the stored
  // value has to change. The skins 6 and 7 below work the same way.
  const bool menuStyle = stored(u"OP_iStyle") == u"1";
  Action(menuStyle ? u"actModeRibbon" : u"actModeMenu").Execute();
  EXPECT_EQ(stored(u"OP_iStyle"), menuStyle ? u"2" : u"1");
  const bool builtInSkin = stored(u"OP_iSkin") == u"6";
  Action(builtInSkin ? u"actModeAC2" : u"actModeAC1").Execute();
  EXPECT_EQ(stored(u"OP_iSkin"), builtInSkin ? u"7" : u"6");
}

TEST_F(OptionsDialogTest, LanguageChangeTranslatesBothWindowsAtOnceAndOutlivesCancel) {
  const bool german = Window->Options().sLang == u"DE";
  const char* other = german ? "EN" : "DE";
  // A sorted list shows its sort text, which the change must carry over.
  Window->ndbgKL->SortByColumn(0, ui::skAscending);
  Window->Lists().ndbgKLSortQuery(nullptr, 0, ui::skAscending);
  OpenOptions([&](TfOptWQT& d) {
    EXPECT_TRUE(d.sgbSprache->Visible());
    const int index = d.scbSprache->ItemIndex();
    // The combo box and slLang must share one order, since an index from either is used on the
    // other.
    EXPECT_TRUE(index >= 0 && Window->Options().slLang->Names(index) == Window->Options().sLang);
    // Selecting the item applies the language at once; the checks that follow run while the dialog
    // is still open.
    d.scbSprache->SetItemIndex(Window->Options().slLang->IndexOfName(rtl::Utf8ToWide(other)));
    EXPECT_EQ(Window->Options().sLang, rtl::Utf8ToWide(other));
    EXPECT_EQ(d.sgbSprache->Caption(), german ? u"Language" : u"Sprache");
    EXPECT_EQ(Action(u"actShowCatButtons").Caption(), Message(u"MsgCatButtonShow", other));
    EXPECT_EQ(Window->nxgCat->Cell(0, TMainWindowTree::kCatRowAll), Message(u"MsgCatAll", other));
    // A match at position 0 means the panel starts with the translated sort word; what follows it
    // is not compared.
    EXPECT_EQ(Window->sStatusBarKL->PanelText(3).rfind(Message(u"MsgKLSort", other) + u" ", 0), 0u);
    ui::test::Grab(d, "options_dialog.png");
    d.actOptCancel->Execute();
  });
  EXPECT_EQ(Window->Options().sLang, rtl::Utf8ToWide(other));
  EXPECT_EQ(Window->Options().sLangFile, Window->Options().sPathLang + u"TalvoWQ_" + rtl::Utf8ToWide(other) + u".lng");
  EXPECT_EQ(Window->LangText(u"MsgCatAll"), Message(u"MsgCatAll", other));
  const auto& menuItem = dynamic_cast<ui::TMenuItem&>(*Window->FindComponent(u"miShowHideCat1"));
  EXPECT_EQ(menuItem.Caption(), Message(u"MsgCatButtonShow", other));
}

// What the window shows of its language outside the translated texts: the
// style in status panel 3, the caption and the title bar's product name.
struct TLanguageMarks {
  std::u16string StylePanel;
  std::u16string Caption;
  std::u16string WindowTitle;
  std::u16string TitleBarName;
  // Compares all four texts, so one expectation covers the whole set.
  bool operator==(const TLanguageMarks&) const = default;
};
// GoogleTest finds this by its name and the argument's namespace, and prints the texts when a
// comparison fails.
void PrintTo(const TLanguageMarks& m, std::ostream* out) {
  *out << rtl::WideToUtf8(m.StylePanel) << " | " << rtl::WideToUtf8(m.Caption) << " | " << rtl::WideToUtf8(m.WindowTitle)
       << " | " << rtl::WideToUtf8(m.TitleBarName);
}

TEST_F(OptionsDialogTest, ASwitchedLanguageShowsWhatAStartInItShows) {
  // Captures `this` and reads Window at each call, so it also serves the second window made below.
  const auto marks = [this] {
    return TLanguageMarks{Window->sStatusBar1->PanelText(3), Window->Caption(),
                          Window->Window()->windowTitle().toStdU16String(), Window->sTitleBar1->Items(6).Caption()};
  };
  const auto switchTo = [&](const std::u16string& lang) {
    OpenOptions([&](TfOptWQT& d) {
      d.scbSprache->SetItemIndex(Window->Options().slLang->IndexOfName(lang));
      d.actOptOK->Execute();
    });
    // ASSERT_EQ needs a function returning void, as this lambda does; a failure leaves the lambda,
    // not the test.
    ASSERT_EQ(Window->Options().sLang, lang);
  };
  const std::u16string first = Window->Options().sLang;
  const std::u16string second = first == u"DE" ? u"EN" : u"DE";
  const TLanguageMarks startedInFirst = marks();
  switchTo(second);
  const TLanguageMarks switchedToSecond = marks();
  // The two languages must differ in a mark, or the comparisons below would prove nothing.
  EXPECT_NE(switchedToSecond.StylePanel, startedInFirst.StylePanel);

  // Closing keeps the language for the next start.
  Window->Close();
  QCoreApplication::processEvents();
  // Closing may have freed the window already; asking first keeps it from being deleted twice.
  if (ui::Application()->IsFormAlive(Window)) delete Window;
  // A second window on the same folder stands for the next start: it has to find the language in
  // the knowledge base.
  Window = ui::Application()->CreateForm<TfMainWQT>(Folder->Path());
  ui::test::ShowActive(*Window);
  ASSERT_EQ(Window->Options().sLang, second);
  EXPECT_EQ(switchedToSecond, marks());
  switchTo(first);
  EXPECT_EQ(marks(), startedInFirst);
}

TEST_F(OptionsDialogTest, WithoutLanguageListTheGroupIsHiddenAndNothingTranslated) {
  ui::test::RecordingShell shell;
  // English is set but the list is switched off: the first click must still open the German page,
  // which shows that bLang outranks sLang.
  Window->ChangeOptions().sLang = u"EN";
  Window->ChangeOptions().bLang = false;
  OpenOptions([](TfOptWQT& d) {
    EXPECT_FALSE(d.sgbSprache->Visible());
    // The untranslated caption keeps its leading underscore; a translated one reads "Language" or
    // "Sprache".
    EXPECT_EQ(d.sgbSprache->Caption(), u"_Sprache");
    EXPECT_EQ(d.scbSprache->Items().Count(), 0);
    d.slblOptEBooks2Click(nullptr);
    d.actOptCancel->Execute();
  });
  // The eBook page: German without a language list, else by the language.
  Window->ChangeOptions().bLang = true;
  OpenOptions([](TfOptWQT& d) {
    d.slblOptEBooks2Click(nullptr);
    d.actOptCancel->Execute();
  });
  // One address per run, in order: German while bLang was false, then English, as sLang is still
  // "EN".
  EXPECT_EQ(shell.Opened, (std::vector<std::string>{ui::ToQString(kEBookPageDE).toStdString(), ui::ToQString(kEBookPageEN).toStdString()}));
}

TEST_F(OptionsDialogTest, UpdateCommandChecksThisProgramsSectionInTheUsersLanguage) {
  bool ran = false;
  // The same pattern as OpenOptions, written out because this command opens another form under
  // another name.
  ui::test::WhenModal([&](QWidget*) {
    ran = true;
    auto& dialog = dynamic_cast<TfDownload&>(*ui::Application()->FindComponent(u"fDownload"));
    dialog.Window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.bStartDL; }));
    EXPECT_EQ(dialog.sProggi, u"TALVOWQ");
    EXPECT_EQ(dialog.sLangFile, Window->Options().sLangFile);
    EXPECT_EQ(dialog.sPath, Window->Options().sPath);
    EXPECT_EQ(dialog.sInfoURL, kUpdateInfoAddress);
    EXPECT_EQ(dialog.actDLCheck->Caption(),
              Window->Options().sLang == u"DE" ? u"Prüfe auf Updates" : u"Check for updates");
    // The dialog must be closed here, or the command below would not return.
    dialog.actDLClose->Execute();
  });
  Action(u"actCheckForUpdates").Execute();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ui::Application()->FindComponent(u"fDownload"), nullptr);
}

}  // namespace
}  // namespace app::test
