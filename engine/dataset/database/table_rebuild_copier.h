// TADLTableRebuildCopier: how a whole-database rebuild (compact, repair,
// copy, new settings) copies one table when the dataset components are
// there: the table component's rebuild in repair mode into the new
// database, which copies the records by name through the datasets, logs
// every record it loses and hands the table's foreign keys back. EngineInit
// registers it in place of the storage's TADLRepairTableCopier
// (engine/storage/maintenance/table_copier.h); a repair with low-level table
// access goes on through the cursors' repair.
//
// The two engine sessions are lent to database components made for the call
// (TADLDatabase::SetHandle), which never disconnect or free them.
#pragma once

#include "engine/storage/maintenance/table_copier.h"

namespace adl {

class TADLTableRebuildCopier : public TADLTableCopier {
public:
  bool CopyTable(TADLBaseSession& source, std::u16string_view tableName, TADLBaseSession& target, std::string& log,
                 TADLConstraintDefs& foreignKeys, const TADLRepairProgress& onProgress) override;
};

// Puts the copier into the services registry; the storage's stop takes it
// out again.
void RegisterTableRebuildCopier();

}  // namespace adl
