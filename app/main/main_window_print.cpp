// The main window's list prints: the category tree, the entry list and the
// keyword list, each as a table in the print template.
#include <functional>

#include "app/data/data_module.h"
#include "app/lists/category_tree_fill.h"
#include "app/main/main_window.h"
#include "app/main/tree/main_window_tree.h"
#include "app/print/list_tables.h"
#include "app/print/print_page.h"
#include "engine/dataset/query/query.h"
#include "ui/controls/page_control.h"
#include "ui/grids/next_grid.h"

namespace app {
namespace {

// Every category of the tree in tree order, collapsed ones included. The
// rows above the categories (search results, entries without category, all
// entries) carry no key: they are lists, not categories, and stay out.
std::vector<TCategoryPrintRow> TreeRows(const ui::TNextGrid6& tree) {
  std::vector<TCategoryPrintRow> rows;
  rows.reserve(size_t(tree.RowCount()));
  for (int row = 0; row < tree.RowCount(); ++row)
    if (!tree.Cell(kCategoryColKey, row).empty())
      rows.push_back({tree.Cell(kCategoryColName, row), tree.Level(row), tree.HasChildren(row)});
  return rows;
}

// The messages of one list print.
struct TListPrint {
  std::u16string Function;  // named in its error boxes
  std::u16string Title, Header, Date;
  std::vector<std::u16string> Heads;
};

using TListTableMaker = std::function<std::u16string(const std::vector<std::u16string>& heads)>;

// The window's print fields hold the texts while the list prints.
void PrintList(TfMainWQT& window, const TListPrint& print, const TListTableMaker& makeTable) {
  const auto message = [&](const std::u16string& id) {
    return window.LangText(id);
  };
  window.sPrintTitle = message(print.Title);
  window.sPrintHeader = message(print.Header);
  window.sPrintDate = PrintDateText(message(print.Date));
  std::vector<std::u16string> heads;
  for (const std::u16string& id : print.Heads) heads.push_back(message(id));
  PrintPage(window.Options(), print.Function, {window.sPrintTitle, window.sPrintHeader, window.sPrintDate, {}},
            [&] { return window.sPrintTable = makeTable(heads); });
  window.sPrintTable.clear();
}

}  // namespace

void TfMainWQT::actPrintExecute(rtl::TPersistent*) {
  switch (spcMain->ActivePageIndex()) {
    case 0:
      if (FTreePart->HadFocusLast()) {
        _PrintViewCA();
      } else {
        _PrintViewKL();
      }
      break;
    case 1: _PrintViewSU(); break;
    default: break;
  }
}

void TfMainWQT::_PrintViewKL() {
  PrintList(*this,
            {u"_PrintViewKL",
             u"MsgPrintPrintKL1",
             u"MsgPrintPrintKL2",
             u"MsgPrintPrintKL3",
             {u"MsgPrintPrintKL4", u"MsgPrintPrintKL5", u"MsgPrintPrintKL6", u"MsgPrintPrintKL7", u"MsgPrintPrintKL8",
              u"MsgPrintPrintKL9"}},
            [](const std::vector<std::u16string>& heads) { return EntryListTable(*dm_WQT->qryKL, heads); });
}

void TfMainWQT::_PrintViewCA() {
  PrintList(
      *this, {u"_PrintViewCA", u"MsgPrintPrintCA1", u"MsgPrintPrintCA2", u"MsgPrintPrintCA3", {u"MsgPrintPrintCA4"}},
      [this](const std::vector<std::u16string>& heads) { return CategoryTreeTable(TreeRows(*nxgCat), heads[0]); });
}

void TfMainWQT::_PrintViewSU() {
  PrintList(*this,
            {u"_PrintViewSU", u"MsgPrintPrintSU1", u"MsgPrintPrintSU2", u"MsgPrintPrintSU3", {u"MsgPrintPrintSU4"}},
            [](const std::vector<std::u16string>& heads) { return KeywordListTable(*dm_WQT->qrySU, heads[0]); });
}

}  // namespace app
