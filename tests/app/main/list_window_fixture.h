// The main window offscreen on the list fixture's knowledge base, started
// as the program starts it, with the boxes and input queries scripted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "app/main/tree/main_window_tree.h"
#include "support/form_driver.h"
#include "support/list_fixture.h"
#include "support/program_folder.h"
#include "support/scripted_dialogs.h"
#include "support/update_dialog_driver.h"
#include "ui/actions/action.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"

namespace app::test {

class ListWindowTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Engine = new EngineScope; }
  static void TearDownTestSuite() {
    delete Engine;
    Engine = nullptr;
  }

  void SetUp() override {
    Folder = std::make_unique<ProgramFolder>();
    FillListFixture(Folder->KnowledgeBase());
    Icons = std::make_unique<TdmImg24Icons>(nullptr);
    Data = std::make_unique<Tdm_WQT>(nullptr);
    Window = ui::Application()->CreateForm<TfMainWQT>(Folder->Path());
    Dialogs = std::make_unique<ui::test::ScriptedDialogs>();
    ui::test::ShowActive(*Window);
    Dialogs->Boxes.clear();
  }
  void TearDown() override {
    if (Window != nullptr && ui::Application()->IsFormAlive(Window)) delete Window;
    Dialogs.reset();
    Data.reset();
    Icons.reset();
    Folder.reset();
  }

  ui::TAction& Action(std::u16string_view name) { return *Window->ActionByName(name); }
  std::u16string Lang(const char16_t* id) { return Window->LangText(id); }
  // The tree row whose name cell is `name`; -1 when none.
  int TreeRow(std::u16string_view name) {
    for (int row = 0; row < Window->nxgCat->RowCount(); ++row)
      if (Window->nxgCat->Cell(0, row) == name) return row;
    return -1;
  }
  void SelectTreeRow(std::u16string_view name) { Window->nxgCat->SetSelectedRow(TreeRow(name)); }
  // The entry grid's column of keys (hidden column 6), in display order.
  std::vector<std::u16string> ListedKeys() {
    std::vector<std::u16string> keys;
    for (int row = 0; row < Window->ndbgKL->RowCount(); ++row) keys.push_back(Window->ndbgKL->CellText(6, row));
    return keys;
  }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    for (const ui::TMessageBoxRequest& box : Dialogs->Boxes) texts.push_back(box.Text);
    return texts;
  }
  std::vector<std::u16string> Column(const TSQLLines& lines, std::u16string_view field) {
    OpenKnowledgeBase kb(Folder->KnowledgeBase());
    return kb.Column(lines, field);
  }

  static EngineScope* Engine;
  std::unique_ptr<ProgramFolder> Folder;
  std::unique_ptr<TdmImg24Icons> Icons;
  std::unique_ptr<Tdm_WQT> Data;
  std::unique_ptr<ui::test::ScriptedDialogs> Dialogs;
  // The installed base is upgraded on the window's first activation; the
  // driver runs the upgrade dialog without its pauses.
  UpdateDialogDriver UpdateDriver;
  TfMainWQT* Window = nullptr;
};

inline EngineScope* ListWindowTest::Engine = nullptr;

}  // namespace app::test
