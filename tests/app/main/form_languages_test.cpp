// Every form the program shows, in German and in English, at the normal and
// at a larger font: each text a user sees (captions, titles, hints, tabs,
// status panels, column headers, prompts, the print footer) comes from the
// language file of the chosen language; none is a design text left
// untranslated, none is the other language's, no one-line caption or column
// header is narrower than its text, and no header or table row is lower
// than a line of its font. Pictures of the forms are kept under
// test-artifacts/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/forms/document_form.h"
#include "app/forms/entry_form.h"
#include "app/forms/new_cat_form.h"
#include "app/forms/record_edit_form.h"
#include "app/options/schema_update_dialog.h"
#include "app/options/schema_upgrade.h"
#include "app/search/saved_searches_form.h"
#include "app/sql/statement.h"
#include "app/main/main_window.h"
#include "app/print/browser_form.h"
#include "app/search/search_window.h"
#include "app/sql/sql_values.h"
#include "app/support/common/system_info.h"
#include "support/environment_scope.h"
#include "support/form_driver.h"
#include "support/program_folder.h"
#include "support/scripted_dialogs.h"
#include "support/update_dialog_driver.h"
#include "ui/actions/action.h"
#include "ui/application/application.h"
#include "ui/base/fonts.h"
#include "ui/print/embedded_wb.h"

namespace app {
namespace {

// A text as the language files and the screen may spell it: without the
// accelerator marks, blanks, and a closing colon or ellipsis.
QString Normal(QString text) {
  text.remove(u'&');
  text = text.trimmed();
  while (text.endsWith(u':') || text.endsWith(u'.') || text.endsWith(u'*')) text.chop(1);
  return text.trimmed();
}

// Every text of a language file (the values of all keys but the numbers).
std::set<QString> FileTexts(const QString& lang) {
  QFile file(QStringLiteral(ADL_DATA_DIR "/Lang/TalvoWQ_") + lang + QStringLiteral(".lng"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  std::set<QString> texts;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
    const qsizetype at = line.indexOf(u'=');
    if (line.startsWith(u'[') || at < 0) continue;
    const QString text = Normal(line.mid(at + 1));
    bool number = false;
    text.toInt(&number);
    if (!number && text.size() >= 3) texts.insert(text);
  }
  return texts;
}

// What the other language says and this one never does.
struct TLanguageCheck {
  std::set<QString> Foreign;

  TLanguageCheck(const QString& own, const QString& other) {
    const std::set<QString> mine = FileTexts(own);
    for (const QString& text : FileTexts(other))
      if (mine.count(text) == 0) Foreign.insert(text);
  }

  void Expect(const QString& where, const QString& shown) const {
    const QString text = Normal(shown);
    if (text.isEmpty()) return;
    EXPECT_FALSE(text.startsWith(u'_')) << where.toStdString() << ": design text " << text.toStdString();
    EXPECT_EQ(Foreign.count(text), 0u) << where.toStdString() << ": other language " << text.toStdString();
  }

  // A one-line caption needs at least its text's width.
  static void ExpectUnclipped(const QString& where, const QWidget& widget, QString caption) {
    caption.remove(u'&');
    if (caption.isEmpty() || caption.contains(u'\n') || Qt::mightBeRichText(caption)) return;
    EXPECT_GE(widget.width(), widget.fontMetrics().horizontalAdvance(caption))
        << where.toStdString() << ": clipped caption " << caption.toStdString();
  }

  // A header's captions fit their sections, and the header and a table's
  // rows are at least as high as a line of their font.
  static void ExpectHeaderUnclipped(const QString& where, const QHeaderView& header) {
    const QFontMetrics metrics = header.fontMetrics();
    if (header.orientation() == Qt::Horizontal) {
      EXPECT_GE(header.height(), metrics.height()) << where.toStdString() << ": header lower than its text";
    }
    for (int i = 0; i < header.count(); ++i) {
      if (header.isSectionHidden(i) || header.orientation() != Qt::Horizontal) continue;
      const QString caption = header.model()->headerData(i, header.orientation()).toString();
      EXPECT_GE(header.sectionSize(i), metrics.horizontalAdvance(caption))
          << where.toStdString() << ": clipped column header " << caption.toStdString();
    }
    if (auto* table = qobject_cast<const QTableView*>(header.parentWidget())) {
      EXPECT_GE(table->verticalHeader()->defaultSectionSize(), table->fontMetrics().height())
          << where.toStdString() << ": rows lower than their text";
    }
  }

  // Every text the widgets of the window show.
  void ExpectWindow(QWidget& window) const {
    const QString form = window.objectName() + u'/';
    // A title joins the product's name and the window's own with " - ".
    for (const QString& part : window.windowTitle().split(QStringLiteral(" - ")))
      Expect(form + QStringLiteral("title"), part);
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (!w->isVisibleTo(&window)) continue;
      const QString at = form + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                           : w->objectName());
      Expect(at, w->toolTip());
      if (auto* label = qobject_cast<QLabel*>(w)) {
        Expect(at, label->text());
        if (!label->wordWrap() && label->textFormat() != Qt::RichText) ExpectUnclipped(at, *label, label->text());
      }
      if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        Expect(at, button->text());
        auto* tool = qobject_cast<QToolButton*>(button);
        if (tool == nullptr || tool->toolButtonStyle() != Qt::ToolButtonIconOnly) ExpectUnclipped(at, *button, button->text());
      }
      if (auto* group = qobject_cast<QGroupBox*>(w)) {
        Expect(at, group->title());
        ExpectUnclipped(at, *group, group->title());
      }
      if (auto* edit = qobject_cast<QLineEdit*>(w)) Expect(at, edit->placeholderText());
      if (auto* tabs = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i) Expect(at, tabs->tabText(i));
      if (auto* header = qobject_cast<QHeaderView*>(w); header != nullptr && header->model() != nullptr) {
        for (int i = 0; i < header->count(); ++i)
          if (!header->isSectionHidden(i))
            Expect(at, header->model()->headerData(i, header->orientation()).toString());
        ExpectHeaderUnclipped(at, *header);
      }
    }
  }
};

// Records the texts of the input queries it cancels.
class TPromptRecorder : public ui::test::ScriptedDialogs {
public:
  std::vector<std::u16string> Prompts;
  bool InputQuery(const std::u16string& caption, const std::u16string& prompt, std::u16string& value,
                  int maxLength) override {
    Prompts.push_back(caption);
    Prompts.push_back(prompt);
    return ScriptedDialogs::InputQuery(caption, prompt, value, maxLength);
  }
};

ui::TForm* FormOf(QWidget* window) {
  for (int i = 0; i < ui::Application()->FormCount(); ++i)
    if (ui::Application()->Forms(i)->Window() == window) return ui::Application()->Forms(i);
  return nullptr;
}

class FormLanguages : public test::EngineSuite {
protected:
  void WalkEveryForm(const QString& lang, const QString& suffix);
};

// Opens every form of the program in `lang`, looks at each and closes it;
// `suffix` names its pictures.
void FormLanguages::WalkEveryForm(const QString& lang, const QString& suffix) {
  const TLanguageCheck check(lang, lang == u"DE" ? QStringLiteral("EN") : QStringLiteral("DE"));
  TPromptRecorder dialogs;
  std::optional<test::UpdateDialogDriver> driver(std::in_place);
  test::ProgramFolder folder;
  {
    test::OpenKnowledgeBase kb(folder.KnowledgeBase());
    kb.Exec({u"INSERT INTO Options (OP_KEY, OP_Username, OP_Lang, OP_Start, OP_WinMax, OP_iSkin, OP_iStyle) ",
             u"VALUES ('OP_1', " + QuotedStr(support::cf_GetUserName()) + u", '" + lang.toStdU16String() +
                 u"', 1, False, 1, 2)"});
    // An entry with a document, for the document dialog.
    kb.Exec({u"INSERT INTO Knowledge (KL_KEY, KL_Name, CA_KEY) VALUES ('KL_1', 'Eintrag', '')"});
    kb.Exec({u"INSERT INTO Documents (DO_KEY, KL_KEY, DO_Name, DO_Desc) VALUES ('DO_1', 'KL_1', 'Plan', 'Karte')"});
  }
  TdmImg24Icons icons(nullptr);
  Tdm_WQT data(nullptr);
  auto* window = ui::Application()->CreateForm<TfMainWQT>(folder.Path());
  ui::test::ShowActive(*window);
  // The category buttons shown, so that their captions are looked at too.
  window->ActionByName(u"actShowCatButtons")->Execute();
  QApplication::processEvents();
  check.ExpectWindow(*window->Window());
  ui::test::Grab(*window, QStringLiteral("languages_main_%1.png").arg(suffix));

  // A modal dialog that `open` shows, looked at and closed; `alsoInside`
  // runs before it closes.
  const auto modal = [&](const std::function<void()>& open, const QString& picture,
                         const std::function<void(ui::TForm&)>& alsoInside = {}) {
    SCOPED_TRACE(picture.toStdString());
    bool seen = false;
    QWidget* outer = QApplication::activeModalWidget();
    ui::test::WhenModal([&](QWidget* shown) {
      ASSERT_NE(shown, outer);
      ui::TForm* form = FormOf(shown);
      ASSERT_NE(form, nullptr);
      QTest::qWait(50);
      check.ExpectWindow(*shown);
      ui::test::Grab(*form, QStringLiteral("languages_%1_%2.png").arg(picture, suffix));
      if (alsoInside) alsoInside(*form);
      seen = true;
      if (auto* record = dynamic_cast<TRecordEditForm*>(form)) record->bChanged = false;
      form->Close();
    });
    open();
    EXPECT_TRUE(seen);
  };
  const auto command = [&](const char16_t* action) { return [=] { window->ActionByName(action)->Execute(); }; };
  modal(command(u"actNew"), QStringLiteral("entry_editor"), [&](ui::TForm& form) {
    auto& editor = dynamic_cast<TfWQT&>(form);
    editor.actNewKeyword->Execute();
    // The category picker, shown over the page.
    editor.actGetCat->Execute();
    QTest::qWait(20);
    check.ExpectWindow(*editor.Window());
    ui::test::Grab(editor, QStringLiteral("languages_entry_category_%1.png").arg(suffix));
    editor.actCatCancel->Execute();
    editor.spcWQT->SetActivePageIndex(1);
    QTest::qWait(20);
    check.ExpectWindow(*editor.Window());
    ui::test::Grab(editor, QStringLiteral("languages_entry_documents_%1.png").arg(suffix));
  });
  modal(
      [&] {
        OpenStatement(*data.qryDO, {u"SELECT * FROM Documents ", u"WHERE KL_KEY = 'KL_1'"});
        auto* dialog = ui::Application()->CreateForm<TfDOWQT>(window->Options());
        dialog->sTmpKey = u"DO_1";
        dialog->dsTmp = data.qryDO;
        dialog->ShowModal();
        delete dialog;
      },
      QStringLiteral("document"));
  modal(
      [&] {
        const std::u16string chosen = AskReplacementCategory(window->Options(), u"CA_GONE");
        EXPECT_EQ(chosen, u"");
      },
      QStringLiteral("replacement_category"));
  modal(command(u"actOptions"), QStringLiteral("settings"));
  modal(command(u"actAbout"), QStringLiteral("about"));
  modal(command(u"actCheckForUpdates"), QStringLiteral("download"));
  // The schema update, held before it starts its work.
  driver.reset();
  modal(
      [&] {
        TSchemaUpgrade upgrade(*data.adldbWQT, *data.qryTmp);
        auto* dialog = ui::Application()->CreateForm<TfUpdateWQT>(upgrade, window->Options().sLangFile,
                                                                  lang.toStdU16String());
        dialog->ShowModal();
        delete dialog;
      },
      QStringLiteral("schema_update"));
  window->ActionByName(u"actViewSearchwords")->Execute();
  modal(command(u"actNew"), QStringLiteral("keyword_editor"));
  window->ActionByName(u"actViewWQT")->Execute();

  // The prompts of a new category and of a new keyword.
  window->ActionByName(u"actCatNew")->Execute();
  ASSERT_EQ(dialogs.Prompts.size(), 4u);
  for (const std::u16string& prompt : dialogs.Prompts) check.Expect(QStringLiteral("prompt"), QString::fromStdU16String(prompt));

  // The full-text search window, modeless, with its category picker and the
  // saved searches.
  window->ActionByName(u"actFTS")->Execute();
  ASSERT_NE(fFTS, nullptr);
  QTest::qWait(50);
  check.ExpectWindow(*fFTS->Window());
  ui::test::Grab(*fFTS, QStringLiteral("languages_full_text_%1.png").arg(suffix));
  fFTS->sspdbtnKLSelectCatClick(nullptr);
  QTest::qWait(20);
  check.ExpectWindow(*fFTS->Window());
  fFTS->sbbtnCatCancelClick(nullptr);
  modal(
      [&] {
        auto* saved = ui::Application()->CreateForm<TfFTSSaved>(window->Options());
        saved->ShowModal();
        delete saved;
      },
      QStringLiteral("saved_searches"));
  fFTS->Close();
  QCoreApplication::processEvents();

  // The print preview's footer.
  {
    TfBrowser browser(nullptr, window->Options());
    browser.FormCreate(nullptr);
    check.Expect(QStringLiteral("footer"), QString::fromStdU16String(browser.EmbeddedWB1->PrintOptions.Footer));
    EXPECT_TRUE(QString::fromStdU16String(browser.EmbeddedWB1->PrintOptions.Footer).contains(u"&p"));
  }
  window->Close();
  QCoreApplication::processEvents();
  if (ui::Application()->IsFormAlive(window)) delete window;
}

TEST_F(FormLanguages, EveryFormShowsOnlyTheChosenLanguage) {
  const QFont normalFont = QApplication::font();
  for (const double points : {10.0, 14.0}) {
    QApplication::setFont(ui::MakeFont(u"Tahoma", points));
    for (const QString& lang : {QStringLiteral("DE"), QStringLiteral("EN")}) {
      SCOPED_TRACE(lang.toStdString() + " at " + std::to_string(int(points)) + " points");
      WalkEveryForm(lang, QStringLiteral("%1_%2pt").arg(lang).arg(int(points)));
    }
  }
  QApplication::setFont(normalFont);
}

}  // namespace
}  // namespace app
