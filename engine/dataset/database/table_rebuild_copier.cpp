/*
 * Copies one table between two engine sessions by driving the table component. CopyTable wraps
 * each session in a temporary database component, points a TADLTable at the source and lets
 * RebuildTable write into the target. The foreign keys come back in a local list and are converted
 * for the caller. The wrappers' destructors return the borrowed sessions even when the rebuild
 * raises.
 */
#include "engine/dataset/database/table_rebuild_copier.h"

#include <memory>
#include <string>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/session.h"
#include "engine/core/text/strings.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/definitions/foreign_key_defs.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/dataset/table/table.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

// A database component without owner in session, serving the borrowed
// engine session under a name of its own. A session made without the
// components gets theirs for the call.
class TBorrowedDatabase {
public:
  TBorrowedDatabase(TADLSession& session, TADLBaseSession& engineSession)
      : FEngineSession(engineSession), FManager(engineSession.SessionComponentManager()) {
    // HandleIfActive is asked here, so the session has to be active already; CopyTable activates
    // it before making the wrappers.
    if (FManager == nullptr) engineSession.SetSessionComponentManager(session.HandleIfActive());
    FDatabase.SetSessionName(session.SessionName());
    FDatabase.SetDatabaseName(GenerateUniqueName("RebuildDatabase_"));
    FDatabase.SetHandle(&engineSession);
  }
  ~TBorrowedDatabase() {
    // The handle is taken back before the member FDatabase is destroyed. The manager found at
    // construction is then restored, nullptr included.
    FDatabase.SetHandle(nullptr);
    FEngineSession.SetSessionComponentManager(FManager);
  }
  TBorrowedDatabase(const TBorrowedDatabase&) = delete;
  TBorrowedDatabase& operator=(const TBorrowedDatabase&) = delete;

  TADLDatabase& Database() { return FDatabase; }

private:
  TADLBaseSession& FEngineSession;
  TADLSessionComponentManager* FManager;
  TADLDatabase FDatabase{nullptr};
};

}  // namespace

bool TADLTableRebuildCopier::CopyTable(TADLBaseSession& source, std::u16string_view tableName,
                                       TADLBaseSession& target, std::string& log, TADLConstraintDefs& foreignKeys,
                                       const TADLRepairProgress& onProgress) {
  // Only the source's session name is looked up; the target is served under the same session
  // component.
  TADLSession& session = *RequiredSessions().GetSessionByName(source.SessionName());
  session.SetActive(true);
  TBorrowedDatabase from(session, source);
  TBorrowedDatabase to(session, target);
  // Declared after both wrappers, the table is destroyed before them, while the databases it works
  // on still exist.
  TADLTable table(nullptr);
  table.SetSessionName(session.SessionName());
  table.SetDatabaseName(from.Database().DatabaseName());
  table.SetTableName(tableName);
  if (onProgress)
    table.SetOnProgress([&](rtl::TComponent*, double progress, TADLTableOperation, bool& abort) {
      onProgress(progress, abort);
    });
  TADLForeignKeyDefs keys;
  const bool copied = table.RebuildTable(true, log, &to.Database(), &keys);
  ForeignKeyDefsToConstraintDefs(keys, foreignKeys);
  return copied;
}

void RegisterTableRebuildCopier() {
  TADLServices::Register<TADLTableCopier>(std::make_unique<TADLTableRebuildCopier>());
}

}  // namespace adl
