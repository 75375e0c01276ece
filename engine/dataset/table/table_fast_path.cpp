// TADLTable: the fast row path over the table's engine cursor.
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/dataset/table/table.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "engine/table/data/table_data.h"

namespace adl {
namespace {

constexpr int32_t NotLocalCursorCode = 10917;
constexpr int32_t NoRecordCode = 10918;

TADLLocalCursor& LocalCursorOf(TADLTable& table) {
  table.CheckActive();
  auto* cursor = dynamic_cast<TADLLocalCursor*>(table.Handle());
  if (cursor == nullptr) throw EADLException(NotLocalCursorCode, msg::SNilPointer);
  return *cursor;
}

}  // namespace

std::unique_ptr<TADLRowAppender> TADLTable::RowAppender() {
  return std::make_unique<TADLRowAppender>(LocalCursorOf(*this));
}

bool TADLTable::EmptyOpenTemporaryTable() {
  if (!Active() || State() != rtl::dsBrowse || !Temporary()) return false;
  auto* cursor = dynamic_cast<TADLLocalCursor*>(Handle());
  if (cursor == nullptr || !cursor->IsTemporaryTable()) return false;
  TADLTableData* data = cursor->TableData();
  if (data == nullptr || data->CursorList().size() != 1) return false;
  data->EmptyTable(*cursor, true);
  // A bitmap of the old rows must not filter the new ones.
  cursor->DisableRecordBitmap();
  First();
  return true;
}

bool TADLTable::EmptyForReuse() {
  TADLCursor* cursor = Handle();
  if (cursor == nullptr || IsProjectionSet() || Filtered() || cursor->Flags().IsProjectionSet ||
      cursor->IsViewRestricted() || cursor->FilterRecord || (cursor->Dataset != nullptr && cursor->Dataset != this))
    return false;
  // A borrower gave the cursor back: it is the table's own again, its
  // record buffers sized for this dataset's calculated fields.
  cursor->Dataset = this;
  cursor->SetRecordBufferSize(cursor->CalculatedFieldsOffset() + CalcFieldsSize());
  if (!EmptyOpenTemporaryTable()) return false;
  SetIndexNameUnread(u"");
  // Index pages the rows needed stay with their manager: such a table is
  // not kept.
  const auto* data = dynamic_cast<const TADLTemporaryTableData*>(LocalCursorOf(*this).TableData());
  return data != nullptr && data->HoldsOnlyPagesInUse() && cursor->IndexName().empty();
}

bool TADLTable::RenameOpenTemporaryTable() {
  if (!Active()) return false;
  auto* cursor = dynamic_cast<TADLLocalCursor*>(Handle());
  TADLTableData* data = cursor != nullptr ? cursor->TableData() : nullptr;
  auto* database = data != nullptr ? dynamic_cast<TADLTemporaryDatabaseData*>(data->DatabaseData()) : nullptr;
  if (database == nullptr || data->CursorList().size() != 1) return false;
  database->RenameTableData(*data, *cursor);
  FTableName = cursor->TableName();
  return true;
}

TADLConstRecordView TADLTable::CurrentRecordView() {
  TADLLocalCursor& cursor = LocalCursorOf(*this);
  return cursor.RecordView(static_cast<const uint8_t*>(GetActiveRecordBuffer()));
}

TADLRecordReader TADLTable::CurrentRecordReader() {
  TADLLocalCursor& cursor = LocalCursorOf(*this);
  const uint8_t* buffer = GetActiveRecordBuffer();
  if (buffer == nullptr) throw EADLException(NoRecordCode, msg::SNilPointer);
  return TADLRecordReader(cursor, buffer);
}

}  // namespace adl
