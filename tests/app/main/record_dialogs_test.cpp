// The record-dialog frame and the replacement-category dialog, offscreen
// over the list fixture's knowledge base: placement kept in Forms, record
// labels and navigation, the OK path, Copy and Paste on the marked field,
// and the category the replacement dialog returns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "app/forms/modal_form.h"
#include "app/forms/new_cat_form.h"
#include "list_window_fixture.h"
#include "rtl/db/dataset/data_set.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/controls/lists.h"
#include "ui/forms/place.h"
#include "ui/grids/next_grid.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"

namespace app {
namespace {

using RecordDialogTest = test::ListWindowTest;

// A record dialog with an edit, a memo and a combo box whose Copy and Paste
// act on the marked field when its class is an edit's.
class TRecordDialogProbe : public TModalFormVorlageWQT {
public:
  TRecordDialogProbe(rtl::TComponent* owner, const TrcOptions& options) : TModalFormVorlageWQT(owner, options) {
    SetName(u"fProbe");
    Edit = ui::Place<ui::TsEdit>(*this, spnMFClient, u"sedtProbe");
    Memo = ui::Place<ui::TsMemo>(*this, spnMFClient, u"smemProbe");
    Combo = ui::Place<ui::TsComboBox>(*this, spnMFClient, u"scbProbe");
  }
  void FormActivate(rtl::TPersistent* sender) override {
    if (!bTmpStart) return;
    sFormName = u"fProbe";
    TModalFormVorlageWQT::FormActivate(sender);
    bTmpStart = false;
  }
  void actMFCopyExecute(rtl::TPersistent*) override { ClipboardOnMarkedField(false, {"TsEdit"}); }
  void actMFPasteExecute(rtl::TPersistent*) override { ClipboardOnMarkedField(true, {"TsEdit"}); }
  void Mark(rtl::TComponent* field) {
    ResetTags();
    field->SetTag(kClipboardFieldTag);
  }
  ui::TsEdit* Edit;
  ui::TsMemo* Memo;
  ui::TsComboBox* Combo;
};

// Gives the modal dialog the keyboard and waits for its first activation.
void ActivateFirst(TModalFormVorlageWQT& dialog) {
  dialog.Window()->activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.bTmpStart; }));
}

class RecordDialogFrame : public RecordDialogTest {
protected:
  // Opens the probe modally, runs `whileOpen` in it and closes it; the
  // dialog is freed afterwards.
  void Open(const std::function<void(TRecordDialogProbe&)>& whileOpen, rtl::TDataSet* list = nullptr) {
    auto* dialog = ui::Application()->CreateForm<TRecordDialogProbe>(Window->Options());
    dialog->dsTmp = list;
    bool ran = false;
    ui::test::WhenModal([&](QWidget*) {
      ran = true;
      ActivateFirst(*dialog);
      whileOpen(*dialog);
      dialog->Close();
    });
    dialog->ShowModal();
    delete dialog;
    EXPECT_TRUE(ran);
  }
  std::vector<std::u16string> FormsRow(std::u16string_view field) {
    return Column({u"SELECT * FROM Forms WHERE FM_Name = 'fProbe'"}, field);
  }
};

TEST_F(RecordDialogFrame, PlacementIsKeptInFormsAndNeverShrinksTheDialog) {
  int designWidth = 0;
  int designHeight = 0;
  Open([&](TRecordDialogProbe& d) {
    EXPECT_FALSE(d.bFormSaved);
    EXPECT_FALSE(d.sckbRefreshAfterSave->Checked());
    designWidth = d.Width();
    designHeight = d.Height();
    d.SetBounds(40, 50, designWidth + 30, designHeight + 20);
    d.sckbRefreshAfterSave->SetChecked(true);
  });
  ASSERT_EQ(FormsRow(u"FM_Width"), std::vector<std::u16string>{rtl::IntToStr(designWidth + 30)});
  EXPECT_EQ(FormsRow(u"FM_Max"), std::vector<std::u16string>{u"False"});
  Open([&](TRecordDialogProbe& d) {
    EXPECT_TRUE(d.bFormSaved);
    EXPECT_EQ(d.Width(), designWidth + 30);
    EXPECT_EQ(d.Height(), designHeight + 20);
    EXPECT_TRUE(d.sckbRefreshAfterSave->Checked());
    // Closing again updates the one row.
    d.SetBounds(40, 50, designWidth - 50, designHeight - 40);
    d.sckbRefreshAfterSave->SetChecked(false);
  });
  EXPECT_EQ(FormsRow(u"FM_Name").size(), 1u);
  EXPECT_EQ(FormsRow(u"FM_RefreshAfterSave"), std::vector<std::u16string>{u"False"});
  // A stored size below the design is not applied.
  Open([&](TRecordDialogProbe& d) {
    EXPECT_GE(d.Width(), designWidth);
    EXPECT_GE(d.Height(), designHeight);
    d.SetWindowState(ui::wsMaximized);
  });
  EXPECT_EQ(FormsRow(u"FM_Max"), std::vector<std::u16string>{u"True"});
  Open([&](TRecordDialogProbe& d) { EXPECT_EQ(d.WindowState(), ui::wsMaximized); });
}

// The tool band's buttons show their action's image, the caption only as
// its hint, so that no caption is cut by the narrow buttons.
TEST_F(RecordDialogFrame, ToolButtonsShowImagesNotClippedCaptions) {
  Open([](TRecordDialogProbe& d) {
    for (const char16_t* name : {u"sbtnMFNew", u"sbtnMFCopy", u"sbtnMFPaste", u"sbtnMFFirst", u"sbtnMFPrior",
                                 u"sbtnMFNext", u"sbtnMFLast"}) {
      SCOPED_TRACE(rtl::WideToUtf8(name));
      auto* button = qobject_cast<QToolButton*>(ui::test::Find(d, name).Widget());
      ASSERT_NE(button, nullptr);
      EXPECT_FALSE(button->icon().isNull());
      EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
      EXPECT_FALSE(button->toolTip().isEmpty());
      EXPECT_LE(button->sizeHint().width(), button->width());
    }
    ui::test::Grab(d, QStringLiteral("record_dialog_tool_band.png"));
  });
}

TEST_F(RecordDialogFrame, RecordLabelsAndNavigation) {
  // No list: navigation off, labels as designed.
  Open([](TRecordDialogProbe& d) {
    EXPECT_FALSE(d.actMFFirst->Enabled());
    EXPECT_EQ(d.slblMFRecordNo->Caption(), u"0");
    EXPECT_EQ(d.slblMFRecordCount->Caption(), u"/ 0");
    d.actMFNextExecute(nullptr);
  });
  // The entry list of the fixture's "all" row: moves with the buttons.
  Window->Tree().actAllExpandExecute(nullptr);
  SelectTreeRow(Lang(u"MsgCatAll"));
  rtl::TDataSet& list = *Data->qryKL;
  const int count = list.RecordCount();
  ASSERT_GT(count, 2);
  Open(
      [&](TRecordDialogProbe& d) {
        for (ui::TAction* a : {d.actMFFirst, d.actMFPrior, d.actMFNext, d.actMFLast}) EXPECT_TRUE(a->Enabled());
        EXPECT_EQ(d.slblMFRecordNo->Caption(), u"1");
        EXPECT_EQ(d.slblMFRecordCount->Caption(), u"/ " + rtl::IntToStr(count));
        d.actMFLast->Execute();
        EXPECT_EQ(d.slblMFRecordNo->Caption(), rtl::IntToStr(count));
        d.actMFPrior->Execute();
        EXPECT_EQ(d.slblMFRecordNo->Caption(), rtl::IntToStr(count - 1));
        d.actMFFirst->Execute();
        d.actMFNext->Execute();
        EXPECT_EQ(d.slblMFRecordNo->Caption(), u"2");
      },
      &list);
  // One entry: navigation off; none: on, and the number reads 0.
  SelectTreeRow(u"\u00f6l");
  ASSERT_EQ(list.RecordCount(), 1);
  Open([](TRecordDialogProbe& d) { EXPECT_FALSE(d.actMFNext->Enabled()); }, &list);
  SelectTreeRow(u"b2");
  ASSERT_EQ(list.RecordCount(), 0);
  Open(
      [](TRecordDialogProbe& d) {
        EXPECT_TRUE(d.actMFNext->Enabled());
        EXPECT_EQ(d.slblMFRecordNo->Caption(), u"0");
        EXPECT_EQ(d.slblMFRecordCount->Caption(), u"/ 0");
      },
      &list);
}

TEST_F(RecordDialogFrame, OkRefreshesNowOrLeavesItToTheOpener) {
  int refreshed = 0;
  Open([&](TRecordDialogProbe& d) {
    d.OnRefreshList = [&] { ++refreshed; };
    d.actMFOK->Execute();
    EXPECT_TRUE(d.bRefreshQuery);
    EXPECT_EQ(refreshed, 0);
    d.bRefreshQuery = false;
    d.sckbRefreshAfterSave->SetChecked(true);
    d.actMFOK->Execute();
    EXPECT_FALSE(d.bRefreshQuery);
    EXPECT_EQ(refreshed, 1);
    // Save keeps the dialog open; New forgets the key.
    EXPECT_TRUE(d.Visible());
    d.sTmpKey = u"KL_1";
    d.actMFNew->Execute();
    EXPECT_EQ(d.sTmpKey, u"");
  });
}

TEST_F(RecordDialogFrame, CopyAndPasteReachOnlyTheMarkedEdit) {
  Open([&](TRecordDialogProbe& d) {
    // Nothing marked: nothing happens.
    d.actMFCopy->Execute();
    EXPECT_TRUE(Dialogs->Boxes.empty());
    d.Edit->SetCaption(u"it's <b>");
    d.Edit->SelectAll();
    d.Mark(d.Edit);
    d.actMFCopy->Execute();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("it's <b>"));
    QApplication::clipboard()->setText(QStringLiteral("x"));
    d.Mark(d.Memo);
    d.actMFPaste->Execute();
    d.Mark(d.Combo);
    d.actMFCopy->Execute();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{Lang(u"MsgModalWQ2"), Lang(u"MsgModalWQ1")}));
    EXPECT_EQ(d.Memo->Caption(), u"");
    EXPECT_EQ(d.Combo->Caption(), u"");
  });
}

// The replacement dialog: what each way out of it returns.
TEST_F(RecordDialogTest, ReplacementCategoryReturnsTheChoice) {
  const struct {
    const char* Case;
    std::function<void(TfNewCat&)> Answer;
    std::u16string Key;
  } cases[] = {
      {"not categorised", [](TfNewCat& d) { d.actMFOK->Execute(); }, u""},
      {"other, nothing picked",
       [](TfNewCat& d) {
         d.srgNewCat->SetItemIndex(1);
         d.srgNewCatClick(nullptr);
         // Not categorised is the one row that is no stored category.
         EXPECT_EQ(d.nxgCat2->SelectedRow(), 0);
         EXPECT_EQ(d.nxgCat2->Cell(0, 0), d.LangText(u"MsgCatNotCategorized"));
         for (int r = 0; r < d.nxgCat2->RowCount(); ++r) {
           EXPECT_NE(d.nxgCat2->Cell(0, r), d.LangText(u"MsgCatSearchResults"));
           EXPECT_NE(d.nxgCat2->Cell(0, r), d.LangText(u"MsgCatAll"));
           EXPECT_EQ(d.nxgCat2->Cell(1, r).empty(), r == 0);
         }
         d.actMFOK->Execute();
       },
       u""},
      {"a category",
       [](TfNewCat& d) {
         d.srgNewCat->SetItemIndex(1);
         d.srgNewCatClick(nullptr);
         // Every row with children is open, and all levels are there.
         // All but the category being deleted (a category with
         // subcategories is never deleted).
         EXPECT_EQ(d.nxgCat2->RowCount(), 1 + int(test::ListFixtureTree().size()) - 1);
         int row = -1;
         for (int r = 0; r < d.nxgCat2->RowCount(); ++r) {
           EXPECT_TRUE(!d.nxgCat2->HasChildren(r) || d.nxgCat2->Expanded(r));
           EXPECT_NE(d.nxgCat2->Cell(1, r), u"CA_D2");
           if (d.nxgCat2->Cell(1, r) == u"CA_T5") row = r;
         }
         d.nxgCat2->SetSelectedRow(row);
#ifdef ADL_TEST_ARTIFACTS
         ui::test::Grab(d, QStringLiteral("replacement_category.png"));
#endif
         d.actMFOK->Execute();
       },
       u"CA_T5"},
      {"picked, then back to none",
       [](TfNewCat& d) {
         d.srgNewCat->SetItemIndex(1);
         d.srgNewCatClick(nullptr);
         d.nxgCat2->SetSelectedRow(4);
         d.srgNewCat->SetItemIndex(0);
         d.srgNewCatClick(nullptr);
         EXPECT_FALSE(d.nxgCat2->Enabled());
         d.actMFOK->Execute();
       },
       u""},
      {"the close button", [](TfNewCat& d) { d.Close(); }, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    bool asked = false;
    ui::test::WhenModal([&](QWidget*) {
      asked = true;
      TfNewCat& d = *fNewCat;
      ActivateFirst(d);
      EXPECT_FALSE(d.spnTopMFPBE2->Visible());
      EXPECT_FALSE(d.sckbRefreshAfterSave->Visible());
      EXPECT_FALSE(d.actMFCancel->Enabled());
      EXPECT_EQ(d.slblTitleMFWQT->Caption(), Lang(u"MsgNewCatAssign"));
      EXPECT_EQ(d.srgNewCat->ItemIndex(), 0);
      c.Answer(d);
    });
    EXPECT_EQ(AskReplacementCategory(Window->Options(), u"CA_D2"), c.Key);
    EXPECT_TRUE(asked);
    EXPECT_EQ(fNewCat, nullptr);
  }
  EXPECT_EQ(Column({u"SELECT * FROM Forms WHERE FM_Name = 'fNewCat'"}, u"FM_Name").size(), 1u);
}

// The main window's delete asks through the dialog, which offers every
// category but the one going, and moves the entries to the one picked.
TEST_F(RecordDialogTest, CategoryDeleteAsksTheReplacementDialog) {
  Window->Tree().actAllExpandExecute(nullptr);
  for (const char16_t* child : {u"B10", u"b2"}) {
    SelectTreeRow(child);
    Window->Tree().actSubCatRemoveExecute(nullptr);
  }
  bool asked = false;
  ui::test::WhenModal([&](QWidget*) {
    asked = true;
    TfNewCat& d = *fNewCat;
    d.srgNewCat->SetItemIndex(1);
    d.srgNewCatClick(nullptr);
    for (int r = 0; r < d.nxgCat2->RowCount(); ++r) {
      EXPECT_NE(d.nxgCat2->Cell(1, r), u"CA_S2");
      if (d.nxgCat2->Cell(1, r) == u"CA_T1") d.nxgCat2->SetSelectedRow(r);
    }
    d.actMFOK->Execute();
  });
  SelectTreeRow(u"\u00f6l");
  Window->Tree().actSubCatRemoveExecute(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(TreeRow(u"\u00f6l"), -1);
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = 'KL_2'"}, u"CA_KEY"),
            std::vector<std::u16string>{u"CA_T1"});
}

}  // namespace
}  // namespace app
