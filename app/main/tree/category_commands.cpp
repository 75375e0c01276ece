// The category tree's commands: new, rename and delete, for top-level
// categories and for sub-categories. Deleting a category with
// entries asks for the category that takes them; the move and the delete
// are one transaction.
#include "app/data/data_module.h"
#include "app/lists/category_statements.h"
#include "app/lists/replacement_category.h"
#include "app/main/tree/main_window_tree.h"
#include "app/sql/column_lengths.h"
#include "app/support/common/record_keys.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/number_text.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"

namespace app {
namespace {

// The row the selection moves to when `row` goes: the nearest row above
// that shows (its ancestors open).
int RowShownAbove(const ui::TNextGrid6& tree, int row) {
  for (int above = row - 1; above > 0; --above) {
    bool shown = true;
    for (int parent = tree.Parent(above); parent >= 0 && shown; parent = tree.Parent(parent))
      shown = tree.Expanded(parent);
    if (shown) return above;
  }
  return 0;
}

}  // namespace

void TMainWindowTree::actCatNewExecute(rtl::TPersistent*) {
  std::u16string name;
  if (!ui::InputQuery(FHost.LangText(u"MsgCatNew2"), FHost.LangText(u"MsgCatNew3"), name, kCategoryNameLength))
    return;
  ui::TGridUpdate<ui::TNextGrid6> update(FControls.Tree);
  try {
    const std::u16string key = support::cf_GetNewKey(u"CA");
    if (key.empty()) return;  // reported by the key generator
    ExecStatement(*dm_WQT->qryTmp, InsertCategoryStatement(key, name));
    _CreateCat(key);
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"actCatNewExecute", FHost.LangText(u"MsgErrorCatNew") + u"\r\n" + e.Message(), 0);
  }
}

void TMainWindowTree::actSubCatNewExecute(rtl::TPersistent*) {
  const int row = SelectedCategoryRow();
  if (row < 0) return;
  const int level = FControls.Tree.Level(row);
  if (level >= 2) {
    support::MsgInfo(FHost.LangText(u"MsgCatNew1"), 0);
    return;
  }
  std::u16string name;
  if (!ui::InputQuery(FHost.LangText(u"MsgCatSubNew2"), FHost.LangText(u"MsgCatSubNew3"), name,
                      kCategoryNameLength))
    return;
  ui::TGridUpdate<ui::TNextGrid6> update(FControls.Tree);
  try {
    const std::u16string key = support::cf_GetNewKey(u"CA");
    if (key.empty()) return;
    // Below a top-level row (or a fixed row, whose key is empty, which so
    // makes a top-level category) or below a second-level row.
    const std::u16string selectedKey = FControls.Tree.Cell(kCatColKey, row);
    const std::u16string parent1 = level == 0 ? selectedKey : FControls.Tree.Cell(kCatColParent1, row);
    const std::u16string parent2 = level == 0 ? std::u16string() : selectedKey;
    ExecStatement(*dm_WQT->qryTmp, InsertSubCategoryStatement(key, name, parent1, parent2));
    _CreateCat(key);
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"actSubCatNewExecute", FHost.LangText(u"MsgErrorCatSubNew") + u"\r\n" + e.Message(), 0);
  }
}

void TMainWindowTree::actCatRenameExecute(rtl::TPersistent*) { RenameCategory(false); }
void TMainWindowTree::actSubCatRenameExecute(rtl::TPersistent*) { RenameCategory(true); }
void TMainWindowTree::actCatRemoveExecute(rtl::TPersistent*) { RemoveCategory(false); }
void TMainWindowTree::actSubCatRemoveExecute(rtl::TPersistent*) { RemoveCategory(true); }

void TMainWindowTree::RenameCategory(bool subCategory) {
  const int row = SelectedCategoryRow();
  if (row < 0) return;
  const int level = FControls.Tree.Level(row);
  if (!subCategory && level >= 1) {
    support::MsgInfo(FHost.LangText(u"MsgCatRename1"), 0);
    return;
  }
  if (!subCategory && row < kCatFixedRows) {
    support::MsgErrorFunc(u"actCatRenameExecute", FHost.LangText(u"MsgErrorCatRename1"), 0);
    return;
  }
  if (subCategory && level == 0) {
    support::MsgInfo(FHost.LangText(u"MsgCatSubRename1"), 0);
    return;
  }
  std::u16string name = FControls.Tree.Cell(0, row);
  if (!ui::InputQuery(FHost.LangText(subCategory ? u"MsgCatSubRename2" : u"MsgCatRename2"),
                      FHost.LangText(subCategory ? u"MsgCatSubRename3" : u"MsgCatRename3"), name, kCategoryNameLength))
    return;
  ui::TGridUpdate<ui::TNextGrid6> update(FControls.Tree);
  try {
    ExecStatement(*dm_WQT->qryTmp, RenameCategoryStatement(FControls.Tree.Cell(kCatColKey, row), name));
    FControls.Tree.SetCell(0, row, name);
    // The list shows the category's name in its own column.
    FHost.RefreshActivePage();
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(subCategory ? u"actSubCatRenameExecute" : u"actCatRenameExecute",
                          FHost.LangText(subCategory ? u"MsgErrorCatSubRename" : u"MsgErrorCatRename2") + u"\r\n" +
                              e.Message(),
                          0);
  }
}

void TMainWindowTree::RemoveCategory(bool subCategory) {
  const int row = SelectedCategoryRow();
  if (row < 0) return;
  const int level = FControls.Tree.Level(row);
  if (!subCategory) {
    if (row < kCatFixedRows) {
      support::MsgErrorFunc(u"actCatRemoveExecute", FHost.LangText(u"MsgErrorCatRemove1"), 0);
      return;
    }
    if (level >= 1) {
      support::MsgInfo(FHost.LangText(u"MsgCatDelTopLevel"), 0);
      return;
    }
    if (FControls.Tree.HasChildren(row)) {
      support::MsgErrorFunc(u"actCatRemoveExecute", FHost.LangText(u"MsgErrorCatRemove2"), 0);
      return;
    }
  } else {
    if (level == 0) {
      support::MsgInfo(FHost.LangText(u"MsgCatSubRemove1"), 0);
      return;
    }
    if (FControls.Tree.HasChildren(row)) {
      support::MsgErrorFunc(u"actSubCatRemoveExecute", FHost.LangText(u"MsgErrorCatSubRemove1"), 0);
      return;
    }
  }
  const std::u16string name = FControls.Tree.Cell(0, row);
  const std::u16string question =
      subCategory
          ? FHost.LangText(u"MsgCatDelSub2") + u" \"" + name + u"\" " + FHost.LangText(u"MsgCatDelSub3")
          : FHost.LangText(u"MsgCatDelTopLevel2") + u"  \"" + name + u"\" " + FHost.LangText(u"MsgCatDelTopLevel3");
  if (support::MsgQuestion(question, false, 0) != ui::mrYes) return;

  ui::TGridUpdate<ui::TNextGrid6> update(FControls.Tree);
  const std::u16string key = FControls.Tree.Cell(kCatColKey, row);
  const char16_t* const function = subCategory ? u"actSubCatRemoveEexcute" : u"actCatRemoveExecute";
  adl::TADLQuery& qryTmp = *dm_WQT->qryTmp;
  try {
    // Counted and asked first, so that the move and the delete can run as
    // one transaction: a failure leaves category and entries as they were.
    const int count = CountCategoryEntries(qryTmp, key);
    if (count < 0) {
      support::MsgErrorFunc(function,
                            FHost.LangText(subCategory ? u"MsgErrorCatSubRemove2" : u"MsgErrorCatRemove3"), 0);
      return;
    }
    const std::u16string replacement = count > 0 ? ReplacementCategoryChooser().ChooseReplacement(key) : u"";
    MoveEntriesAndDeleteCategory(*dm_WQT->adldbWQT, qryTmp, key, replacement);
    // The selection moves off the row, which runs the list again.
    const int next = RowShownAbove(FControls.Tree, row);
    FControls.Tree.DeleteRow(row);
    FControls.Tree.SetSelectedRow(next);
    if (count < 1) {
      support::MsgInfo(FHost.LangText(subCategory ? u"MsgCatSubRemove4" : u"MsgCatRemove3"), 0);
    } else if (!replacement.empty()) {
      support::MsgInfo(FHost.LangText(subCategory ? u"MsgCatSubRemove2" : u"MsgCatRemove1") + u" " +
                           rtl::IntToStr(count) + u" " +
                           FHost.LangText(subCategory ? u"MsgCatSubRemove5" : u"MsgCatRemove4"),
                       0);
    } else {
      support::MsgInfo(FHost.LangText(subCategory ? u"MsgCatSubRemove3" : u"MsgCatRemove2"), 0);
    }
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(function,
                          FHost.LangText(subCategory ? u"MsgErrorCatSubRemove3" : u"MsgErrorCatRemove4") + u"\r\n" +
                              e.Message(),
                          0);
  }
  qryTmp.Close();
}

}  // namespace app
