#include "app/print/list_tables.h"

#include <initializer_list>
#include <string_view>

#include "app/print/html_table.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/field/field.h"

namespace app {
namespace {

// A row of the named fields' texts for every record, the grids bound to the
// list left still until the walk is over.
std::u16string DataSetTable(rtl::TDataSet& list, const std::vector<std::u16string>& heads,
                            std::initializer_list<std::u16string_view> fields) {
  THtmlTable table(heads);
  list.DisableControls();
  rtl::Finally(
      [&] {
        for (list.First(); !list.Eof(); list.Next()) {
          std::vector<std::u16string> cells;
          for (std::u16string_view field : fields) cells.push_back(list.FieldByName(field)->AsString());
          table.AddRow(cells);
        }
      },
      [&] { list.EnableControls(); });
  return table.Text();
}

// The indent before a tree row's name, by level and children.
std::u16string_view TreeIndent(const TCategoryPrintRow& row) {
  switch (row.Level) {
    case 0: return row.HasChildren ? u"&#160;+" : u"&#160;&#160;";
    case 1: return row.HasChildren ? u"&#160;&#160;&#160;&#8212;+&#160;" : u"&#160;&#160;&#160;&#8212;&#160;&#160;";
    default: return u"&#160;&#160;&#160;&#160;&#160;&#160;&#8212;&#160;";
  }
}

}  // namespace

std::u16string EntryListTable(rtl::TDataSet& list, const std::vector<std::u16string>& heads) {
  ADL_ASSERT(heads.size() == 6);
  return DataSetTable(list, heads, {u"KL_Name", u"KL_Inhalt", u"KL_Suche1", u"KL_Suche2", u"KL_Suche3", u"CA_Name"});
}

std::u16string KeywordListTable(rtl::TDataSet& list, const std::u16string& head) {
  return DataSetTable(list, {head}, {u"SU_Name"});
}

std::u16string CategoryTreeTable(const std::vector<TCategoryPrintRow>& rows, const std::u16string& head) {
  THtmlTable table({head});
  for (const TCategoryPrintRow& row : rows) {
    ADL_ASSERT(row.Level >= 0 && row.Level <= 2);
    table.AddMarkedRow(TreeIndent(row), row.Name);
  }
  return table.Text();
}

}  // namespace app
