// Whole-file work on a workload's database (workload_tables.h) once its
// processes are gone: the consistency check, what of its findings is lost
// space rather than damage, and the rebuilds (compact, repair).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/check/storage_check.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/storage/maintenance/database_rebuild.h"
#include "support/workload_tables.h"

namespace adl::test::workload {

// The check's findings, the database opened exclusively.
inline std::vector<std::u16string> CheckFile(const std::u16string& fileName) {
  std::unique_ptr<TADLLocalSession> session = Session(fileName, true);
  session->SetConnected(true);
  std::vector<std::u16string> findings =
      CheckIntegrity(*dynamic_cast<TADLDiskDatabaseData*>(session->DatabaseData()), *session);
  session->SetConnected(false);
  return findings;
}

// Numbers a dead writer had taken from the free-space map for a change it
// never committed stay in use, owned by nothing; a writer killed between the
// map's write and its header's leaves the header's free count off. Both are
// space lost, not data: allocation takes the count for a hint only.
inline bool IsLostSpace(const std::u16string& finding) {
  return (finding.starts_with(u"Page ") && finding.ends_with(u" is in use but belongs to nothing")) ||
         finding.starts_with(u"The free-space header counts ");
}

// Rebuilds the file in place (a compact gives lost space back): whether it
// went through, with the reasons in log otherwise.
inline bool RebuildFile(const std::u16string& fileName, TADLDatabaseOperation operation, std::string& log) {
  std::unique_ptr<TADLLocalSession> source = Session(fileName, true);
  TADLLocalSession target;
  TADLRebuildParams params;
  params.Operation = operation;
  params.Options = source->Options();
  return RebuildDatabase(*source, target, params, log);
}

}  // namespace adl::test::workload
