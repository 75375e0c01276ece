// The tables of the main window's three list prints: the entry list and the
// keyword list walked on their datasets in list order, and the category
// tree from its rows in tree order.
#pragma once

#include <string>
#include <vector>

namespace rtl {
class TDataSet;
}

namespace app {

// One category of the tree as it is printed: its name, its level (0 to 2)
// and whether it has children. The tree hands every category, the
// collapsed ones included.
struct TCategoryPrintRow {
  std::u16string Name;
  int Level = 0;
  bool HasChildren = false;
};

// Every row of the entry list from its first on, which leaves the list
// past its last row: the cells KL_Name, KL_Inhalt, KL_Suche1, KL_Suche2,
// KL_Suche3 and CA_Name under the six heads.
std::u16string EntryListTable(rtl::TDataSet& list, const std::vector<std::u16string>& heads);
// Every keyword of the list (SU_Name), likewise.
std::u16string KeywordListTable(rtl::TDataSet& list, const std::u16string& head);
// The categories, indented by level, a "+" marking those with children.
std::u16string CategoryTreeTable(const std::vector<TCategoryPrintRow>& rows, const std::u16string& head);

}  // namespace app
