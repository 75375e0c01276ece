// The main window's list prints: the category tree, the entry list and the
// keyword list, each as a table in the print template.
#include "app/data/data_module.h"
#include "app/main/main_window.h"
#include "app/print/list_tables.h"
#include "app/print/print_page.h"
#include "app/support/language/language_file.h"
#include "engine/dataset/query/query.h"
#include "rtl/text/number_text.h"
#include "ui/controls/page_control.h"
#include "ui/grids/next_grid.h"

namespace app {
namespace {

// The tree's Tag while it had the focus last.
constexpr intptr_t kTreeFocusMark = 99;

// Every row of the tree in tree order, collapsed ones included.
std::vector<TCategoryPrintRow> TreeRows(const ui::TNextGrid6& tree) {
  std::vector<TCategoryPrintRow> rows;
  rows.reserve(size_t(tree.RowCount()));
  for (int row = 0; row < tree.RowCount(); ++row) rows.push_back({tree.Cell(0, row), tree.Level(row), tree.HasChildren(row)});
  return rows;
}

}  // namespace

void TfMainWQT::actPrintExecute(rtl::TPersistent*) {
  switch (spcMain->ActivePageIndex()) {
    case 0:
      if (nxgCat->Tag() == kTreeFocusMark) {
        _PrintViewCA();
      } else {
        _PrintViewKL();
      }
      break;
    case 1: _PrintViewSU(); break;
    default: break;
  }
}

void TfMainWQT::_PrintList(const std::u16string& functionName, std::u16string_view stem, int headCount,
                           const TListTableMaker& makeTable) {
  const auto message = [&](int number) {
    return support::GetLangMessage(std::u16string(stem) + rtl::IntToStr(number), rcOpt.sLangFile, false);
  };
  sPrintTitle = message(1);
  sPrintHeader = message(2);
  sPrintDate = PrintDateText(message(3));
  std::vector<std::u16string> heads;
  for (int i = 0; i < headCount; ++i) heads.push_back(message(4 + i));
  PrintPage(rcOpt, functionName, {sPrintTitle, sPrintHeader, sPrintDate, {}},
            [&] { return sPrintTable = makeTable(heads); });
  sPrintTable.clear();
}

void TfMainWQT::_PrintViewKL() {
  _PrintList(u"_PrintViewKL", u"MsgPrintPrintKL", 6,
             [this](const std::vector<std::u16string>& heads) { return EntryListTable(*dm_WQT->qryKL, heads); });
}

void TfMainWQT::_PrintViewCA() {
  _PrintList(u"_PrintViewCA", u"MsgPrintPrintCA", 1, [this](const std::vector<std::u16string>& heads) {
    return CategoryTreeTable(TreeRows(*nxgCat), heads[0]);
  });
}

void TfMainWQT::_PrintViewSU() {
  _PrintList(u"_PrintViewSU", u"MsgPrintPrintSU", 1, [this](const std::vector<std::u16string>& heads) {
    return KeywordListTable(*dm_WQT->qrySU, heads[0]);
  });
}

}  // namespace app
