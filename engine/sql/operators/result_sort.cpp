#include "engine/sql/operators/result_sort.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/system/constants.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/definitions/adv_field_defs.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/table/table.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/btree/key_ref.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

// The key layout an index on the key would have over fieldDefs.
TADLBTreeKeyRef KeyLayout(const TADLResultSortKey& key, const TADLFieldDefs& fieldDefs) {
  TADLIndexDef indexDef;
  indexDef.SetColumnCount(key.Fields.Count());
  for (int32_t p = 0; p < key.Fields.Count(); ++p) {
    TADLIndexColumn& column = indexDef.GetIndexColumn(p);
    column.SetFieldName(key.Fields.Strings(p));
    column.SetDescending(key.AscDesc.Strings(p) == u"DESC");
    column.SetCaseInsensitive(key.CaseIns.Strings(p) == u"NO_CASE");
  }
  TADLBTreeKeyRef layout;
  layout.Assign(indexDef, &fieldDefs);
  return layout;
}

}  // namespace

bool ResultSortKeyFitsIndex(const TADLAdvFieldDefs& columns, const TADLResultSortKey& key) {
  // A key holds each of its columns as a record does, behind a null flag
  // (the layout KeyLayout gives): only the key's columns are sized.
  int64_t keySize = 0;
  const int32_t parts = key.Fields.Count();
  for (int32_t p = 0; p < parts; ++p) {
    const std::u16string name = key.Fields.Strings(p);
    const int32_t k = columns.IndexOf(name);
    if (k < 0) throw EADLException(20043, msg::SCannotFindIndexField, {name});
    const TADLAdvFieldDef& column = *columns.GetDef(k);
    keySize += GetValueBufferSize(AdvancedFieldTypeToBaseFieldType(column.DataType), EngineFieldSize(column)) + 1;
  }
  // A result table is temporary: its index pages are memory pages.
  return keySize <= INT32_MAX && TADLBTreeIndex::KeysFitPage(static_cast<int32_t>(keySize), MemoryPageSize);
}

void AppendRowsSorted(TADLTable& source, TADLTable& target, const TADLResultSortKey& key) {
  TADLCursor& cursor = *source.Handle();
  const TADLFieldDefs& fieldDefs = *cursor.FieldDefs();
  // Rows are read by column position: every column is still visible.
  ADL_ASSERT(!source.IsProjectionSet());
  const TADLBTreeKeyRef layout = KeyLayout(key, fieldDefs);
  const auto keySize = static_cast<std::size_t>(layout.KeySize());
  std::vector<int32_t> keyFields;
  for (const TADLKeyPart& part : layout.Parts) keyFields.push_back(part.FieldNo);

  // Each row's key, made from its values written into a record buffer of
  // the table's own layout, as the index makes it from the stored record.
  std::vector<uint8_t> keys;
  std::vector<rtl::TBookmark> rows;
  TADLVariant value;
  uint8_t* record = cursor.AllocateRecordBuffer();
  rtl::Finally(
      [&] {
        for (source.First(); !source.Eof(); source.Next()) {
          for (int32_t fieldNo : keyFields) {
            source.GetFieldValue(value, fieldNo, false, false);
            cursor.SetFieldValue(value, fieldNo, true, record);
          }
          keys.resize(keys.size() + keySize);
          layout.MakeKeyFromRecordBuffer(cursor.RecordView(static_cast<const uint8_t*>(record)),
                                         std::span(keys).last(keySize));
          rows.push_back(source.GetBookmark());
        }
      },
      [&] { cursor.FreeRecordBuffer(record); });

  const int32_t columns = fieldDefs.Count();
  for (uint32_t ordinal : layout.StableOrder(keys)) {
    source.GotoBookmark(rows[ordinal]);
    target.Append();
    for (int32_t c = 0; c < columns; ++c) {
      source.GetFieldValue(value, c, false, false);
      target.SetFieldValue(value, c, false);
    }
    target.Post();
  }
  source.First();
}

}  // namespace adl
