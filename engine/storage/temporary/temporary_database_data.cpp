/*
 * Makes and renames the engine's temporary tables and sees that no two of them share a name.
 * CreateTableData and RenameTableData take the database's lock and go through NameTableData, which
 * draws a name from GenerateTableName and sets it on table and cursor alike. The lock spans the
 * search and the naming, because the search reads the table list and advances the shared count.
 * Loading and saving the database as a stream are refused.
 */
#include "engine/storage/temporary/temporary_database_data.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/text/name_hash.h"
#include "engine/storage/temporary/temporary_table_data.h"

namespace adl {

TADLTemporaryDatabaseData::TADLTemporaryDatabaseData() {
  SetDatabaseName(Name);
  SetTemporary(true);
  SetInMemory(false);
}

TADLTemporaryDatabaseData::~TADLTemporaryDatabaseData() {
  // Done in the body because the storage pool and definitions cache, which the tables use, are
  // destroyed before the base destructor runs.
  FreeAllTableData();
}

void TADLTemporaryDatabaseData::ConnectSession(TADLBaseSession& session) {
  TADLDatabaseData::ConnectSession(session);
  session.SetSessionID(0);
}

std::u16string TADLTemporaryDatabaseData::GenerateTableName() {
  // A count rather than a drawn name: the names need only differ within the
  // process, and a name a table took by its own choice is passed over.
  const auto& list = TableDataList();
  std::u16string name(TableNamePrefix.begin(), TableNamePrefix.end());
  for (;;) {
    name.resize(TableNamePrefix.size());
    // The number's digits, written from the last.
    char16_t digits[20];
    char16_t* first = std::end(digits);
    // The first test lets a digit be written before number is looked at; 120 is written as 0, 2, 1
    // from the back. Twenty digits hold the largest uint64_t.
    for (uint64_t number = ++FLastTableNumber; first == std::end(digits) || number != 0; number /= 10)
      *--first = static_cast<char16_t>(u'0' + number % 10);
    name.append(first, std::end(digits));
    const uint32_t hash = GetNameHashW(name, true);
    // Names are compared by hash, so a mere collision also passes a number over.
    if (std::none_of(list.begin(), list.end(), [&](const auto& table) { return table->TableNameCRC() == hash; }))
      return name;
  }
}

TADLTableData* TADLTemporaryDatabaseData::CreateTableData(TADLCursor& cursor) {
  FreeDeletedTableData();
  auto tableData = std::make_unique<TADLTemporaryTableData>(this, TADLTemporaryTableData::DefaultRecordsPerPage,
                                                            TADLTemporaryTableData::DefaultAllocRecordsBy);
  TADLTableData* result = tableData.get();
  Lock(true);
  try {
    // Named before it is listed, so the search does not meet the new table itself.
    NameTableData(*result, cursor);
    AddTableData(std::move(tableData));
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
  return result;
}

void TADLTemporaryDatabaseData::RenameTableData(TADLTableData& table, TADLCursor& cursor) {
  Lock(true);
  try {
    NameTableData(table, cursor);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TADLTemporaryDatabaseData::NameTableData(TADLTableData& table, TADLCursor& cursor) {
  const std::u16string name = GenerateTableName();
  table.SetTableName(name);
  cursor.SetTableName(name);
}

void TADLTemporaryDatabaseData::LoadDatabaseFromStream(TADLBaseSession& /*session*/, rtl::TStream& /*stream*/) {
  throw EADLException(11301, msg::SOperationNotSupported);
}

void TADLTemporaryDatabaseData::SaveDatabaseToStream(TADLBaseSession& /*session*/, rtl::TStream& /*stream*/,
                                                     TADLCompressionAlgorithm /*compressionAlgorithm*/,
                                                     uint8_t /*compressionMode*/, int32_t /*blockSize*/) {
  throw EADLException(11301, msg::SOperationNotSupported);
}

}  // namespace adl
