// TADLTableCopier: how a whole-database rebuild copies one table into the
// new database (a service, engine/core/services/registry.h). The storage
// registers TADLRepairTableCopier at its start: the cursors' table repair
// (RepairTableByCopy, what TADLCursor::RepairTable runs) into the new
// database's session, which copies every readable record and keeps going
// past damage. The component layer replaces it with its table
// component's rebuild. Without a service a rebuild raises 10744 "Nil
// pointer occured".
#pragma once

#include <string>
#include <string_view>

#include "engine/core/cursor/table_repair.h"

namespace adl {

class TADLBaseSession;
class TADLConstraintDefs;

class TADLTableCopier {
public:
  virtual ~TADLTableCopier() = default;
  // Creates table tableName of source's database in target's database under
  // the same name, with its fields, indexes and constraints but its foreign
  // keys, which go to foreignKeys (the rebuild adds them once every table
  // exists), and copies the records, reporting the copy's progress to
  // onProgress (as RepairTableByCopy does) when it is set. Problems are
  // appended to log, each line ending in CR LF. True when the table and
  // every record arrived; false after an abort.
  virtual bool CopyTable(TADLBaseSession& source, std::u16string_view tableName, TADLBaseSession& target,
                         std::string& log, TADLConstraintDefs& foreignKeys, const TADLRepairProgress& onProgress) = 0;
};

class TADLRepairTableCopier : public TADLTableCopier {
public:
  bool CopyTable(TADLBaseSession& source, std::u16string_view tableName, TADLBaseSession& target, std::string& log,
                 TADLConstraintDefs& foreignKeys, const TADLRepairProgress& onProgress) override;
};

}  // namespace adl
