#include "engine/sql/operators/table_listing.h"

#include <algorithm>
#include <string>

#include "engine/core/meta/table_info.h"
#include "engine/core/system/constants.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"

namespace adl {
namespace {

constexpr std::u16string_view OrderByIndexName = u"OrderByIndex";

// The tables of the listing's database: through its own database component
// when it has one, else through one opened for the call.
TADLTableInfoArray ReadTablesInfo(TADLTable& table) {
  if (TADLDatabase* own = table.Database()) return own->GetTablesInfo(true);
  TADLDatabase* database = table.OpenDatabase();
  try {
    TADLTableInfoArray info = database->GetTablesInfo(true);
    table.CloseDatabase(database);
    return info;
  } catch (...) {
    table.CloseDatabase(database);
    throw;
  }
}

int32_t LongestText(const TADLTableInfoArray& info, std::u16string TADLTableInfo::*text) {
  std::size_t longest = 1;
  for (const TADLTableInfo& item : info) longest = std::max(longest, (item.*text).size());
  return static_cast<int32_t>(longest);
}

}  // namespace

void BuildTableListing(TADLTable& table) {
  const TADLTableInfoArray info = ReadTablesInfo(table);
  table.SetInMemory(false);
  table.SetTemporary(true);
  table.ClearDefinitions();
  TADLAdvFieldDefs& columns = table.EditAdvFieldDefs();
  columns.Add(u"Table Name", aftWideChar, LongestText(info, &TADLTableInfo::TableName), false);
  columns.Add(u"Creation Date", aftDateTime, 0, false);
  columns.Add(u"Last Modification Date", aftDateTime, 0, false);
  columns.Add(u"Last Operation", aftWideChar, MaxOperationNameLength, false);
  columns.Add(u"Status", aftChar, 4, false);
  columns.Add(u"State", aftChar, 8, false);
  columns.Add(u"MetaData State", aftChar, 2, false);
  columns.Add(u"Comment", aftWideChar, LongestText(info, &TADLTableInfo::Comment), false);
  table.CreateAndOpenTemporaryTable();
  TADLVariant value;
  auto set = [&](int32_t column, auto assign) {
    assign(value);
    table.SetFieldValue(value, column, false);
  };
  for (const TADLTableInfo& item : info) {
    const TADLTableState& state = item.TableState;
    table.Append();
    set(0, [&](TADLVariant& v) { v.SetAsWideString(item.TableName); });
    set(1, [&](TADLVariant& v) { v.SetAsTDateTime(item.CreationDate); });
    set(2, [&](TADLVariant& v) { v.SetAsTDateTime(state.LastModificationDate); });
    set(3, [&](TADLVariant& v) {
      v.SetAsWideString(GetLastTableOperationName(static_cast<uint8_t>(state.LastTableOperation)));
    });
    set(4, [&](TADLVariant& v) { v.SetAsString(rtl::WideToAnsi(rtl::IntToHex(state.TableFailureFlags, 4))); });
    set(5, [&](TADLVariant& v) { v.SetAsString(rtl::WideToAnsi(rtl::IntToHex(state.TableState, 8))); });
    set(6, [&](TADLVariant& v) { v.SetAsString(rtl::WideToAnsi(rtl::IntToHex(state.TableMetaDataState, 2))); });
    set(7, [&](TADLVariant& v) { v.SetAsWideString(item.Comment); });
    table.Post();
  }
  table.First();
}

void OrderTableListing(TADLTable& table, std::span<const TADLSortSpecification> orderBySpecs) {
  std::u16string fields, descFields;
  for (const TADLSortSpecification& orderItem : orderBySpecs) {
    std::u16string name = orderItem.ColumnName;
    if (orderItem.ColumnNumber >= 1)
      if (const rtl::TField* field = table.FieldByNumber(orderItem.ColumnNumber)) name = field->FieldName();
    fields += (fields.empty() ? u"" : u";") + name;
    if (orderItem.Descending) descFields += (descFields.empty() ? u"" : u";") + name;
  }
  table.IndexDefs().Update();
  if (table.IndexDefs().IndexOf(OrderByIndexName) < 0)
    table.AddIndex(OrderByIndexName, fields, rtl::TIndexOptions{rtl::ixCaseInsensitive}, descFields, fields);
  table.SetIndexName(OrderByIndexName);
}

}  // namespace adl
