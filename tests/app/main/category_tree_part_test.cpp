// The category-tree part on a bare form with a host of the test's: it
// reaches the window only through its host interface, and leaves the tree's
// events unbound when it goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/lists/category_tree_fill.h"
#include "app/main/tree/main_window_tree.h"
#include "app/options/options_record.h"
#include "support/scripted_dialogs.h"
#include "ui/actions/action.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/forms/form.h"
#include "ui/grids/next_grid.h"

namespace app {
namespace {

// Records what the part asks; its language texts are the message ids.
class RecordingTreeHost : public TTreeHost {
public:
  ui::TAction& NamedAction(std::u16string_view) const override { return *Action; }
  std::u16string LangText(const std::u16string& id) const override { return id; }
  bool Starting() const override { return false; }
  const TrcOptions& Options() const override { return FOptions; }
  void SetFullTextState(bool held, bool hintShown) override {
    FOptions.bVTS = held;
    FOptions.iVTSMsg = hintShown ? 1 : 0;
  }
  void CategoryChosen(const std::u16string& filterKey) override { Chosen.push_back(filterKey); }
  void RefreshActivePage() override { ++Refreshes; }

  ui::TAction* Action = nullptr;
  std::vector<std::u16string> Chosen;
  int Refreshes = 0;

private:
  TrcOptions FOptions;
};

class CategoryTreePartTest : public ::testing::Test {
protected:
  void SetUp() override {
    Action = rtl::TComponent::Create<ui::TAction>(&Form);
    Host.Action = Action;
    Panel = rtl::TComponent::Create<ui::TsPanel>(&Form);
    Panel->SetParent(&Form);
    Toggle = rtl::TComponent::Create<ui::TsSpeedButton>(&Form);
    Toggle->SetParent(Panel);
    Toggle->SetBounds(2, 2, 30, 30);
    Panel->SetBounds(0, 0, 300, 34);
    for (ui::TsGroupBox*& group : Groups) {
      group = rtl::TComponent::Create<ui::TsGroupBox>(&Form);
      group->SetParent(Panel);
    }
    Tree = rtl::TComponent::Create<ui::TNextGrid6>(&Form);
    Tree->SetParent(&Form);
    AddCategoryColumns(*Tree);
    // The three fixed rows, then a category with a sub-category.
    for (const char16_t* name : {u"results", u"without", u"all", u"Alpha"}) Tree->SetCell(0, Tree->AddRow(), name);
    Tree->SetCell(TMainWindowTree::kCatColKey, 3, u"CA_1");
    const int sub = Tree->AddChildRow(3);
    Tree->SetCell(0, sub, u"Beta");
    Tree->SetCell(TMainWindowTree::kCatColKey, sub, u"CA_2");
    Tree->ExpandAll();
    Part = std::make_unique<TMainWindowTree>(Host, TTreeControls{*Tree, *Panel, *Toggle, *Groups[0], *Groups[1]});
  }

  ui::TForm Form{nullptr};
  ui::test::ScriptedDialogs Dialogs;
  RecordingTreeHost Host;
  ui::TAction* Action = nullptr;
  ui::TsPanel* Panel = nullptr;
  ui::TsSpeedButton* Toggle = nullptr;
  ui::TsGroupBox* Groups[2] = {};
  ui::TNextGrid6* Tree = nullptr;
  std::unique_ptr<TMainWindowTree> Part;
};

// Each row hands the host its filter; the results row only while the
// full-text search holds it, the hint shown at every other refusal.
TEST_F(CategoryTreePartTest, ChosenRowsReachTheHostAsFilters) {
  for (int row : {2, 4, 1, 3}) Tree->SetSelectedRow(row);
  EXPECT_EQ(Host.Chosen, (std::vector<std::u16string>{u"ALL", u"CA_2", u"", u"CA_1"}));
  Host.Chosen.clear();
  for (int i = 0; i < 3; ++i) Tree->SetSelectedRow(TMainWindowTree::kCatRowSearchResults);
  EXPECT_EQ(Tree->SelectedRow(), 3);
  EXPECT_TRUE(Host.Chosen.empty());
  ASSERT_EQ(Dialogs.Boxes.size(), 2u);
  EXPECT_EQ(Dialogs.Boxes[0].Text, u"MsgCatOnlyFTS");
  Host.SetFullTextState(true, false);
  Part->HoldForSearch(true);
  EXPECT_EQ(Tree->SelectedRow(), TMainWindowTree::kCatRowSearchResults);
  EXPECT_FALSE(Tree->Enabled());
  EXPECT_EQ(Host.Chosen, (std::vector<std::u16string>{u"SEARCH"}));
  // Giving the tree back leaves the results and ends the full-text state.
  Part->HoldForSearch(false);
  EXPECT_TRUE(Tree->Enabled());
  EXPECT_EQ(Tree->SelectedRow(), TMainWindowTree::kCatRowNotCategorized);
  EXPECT_FALSE(Host.Options().bVTS);
  EXPECT_EQ(Host.Chosen.back(), u"");
}

// The focus mark the print command reads, and the tree's events unbound
// once the part is gone while its controls live on.
TEST_F(CategoryTreePartTest, FocusMarkAndEventsEndWithThePart) {
  Part->nxgCatEnter(nullptr);
  EXPECT_TRUE(Part->HadFocusLast());
  Part->ListFocused();
  EXPECT_FALSE(Part->HadFocusLast());
  Part.reset();
  Tree->SetSelectedRow(2);
  EXPECT_EQ(Tree->SelectedRow(), 2);
  EXPECT_TRUE(Host.Chosen.empty());
}

}  // namespace
}  // namespace app
