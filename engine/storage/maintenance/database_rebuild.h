// Rebuilding a closed disk database into a new file: compact (drop free
// space), repair (save what can be read), copy (into another file, the
// source kept) and new creation options or encryption.
//
// The new database is made beside the file it will replace (beside the
// copy's name for a copy) under a unique name, through a session the
// caller gives, unconnected and of the source's kind: the stored functions
// are copied (those that fail are left out), then each table by the
// registered table copier (maintenance/table_copier.h), then the foreign
// keys and the views once every table exists. Only a rebuild that went
// through replaces anything, in one rename (rtl/file/safe_replace.h); a
// failure or an abort closes both databases and deletes the new file. A
// repair that lost anything keeps the damaged original beside the database
// as GenerateUniqueName(name + "_DAMAGED_") and says so in the log.
//
// Failures during the rebuild are collected in the log (8-bit text) and
// make the result false; only the checks before it and the final swap
// raise.
#pragma once

#include <string>

#include "engine/core/session/session.h"
#include "engine/crypto/database/info.h"
#include "engine/storage/maintenance/database_operation.h"

namespace adl {

struct TADLRebuildParams {
  // dbopCompact, dbopRepair, dbopCopy or dbopChangeDatabaseSettings.
  TADLDatabaseOperation Operation = dbopCompact;
  // A copy's file; ignored otherwise.
  std::u16string NewFileName;
  // Of the new database; the caller copies the source's for all but a
  // settings change.
  TADLOptions Options;
  TADLCryptoInfo CryptoInfo;
  // Low-level table access: a repair then always copies through the
  // cursor's RepairTable, whatever copier is registered.
  bool UseLowLevelTableAccess = false;
  // The whole operation: 0, after each table its share of the tables, 100.
  TADLDatabaseProgress OnProgress;
  // Each table's copy, through the table copier.
  TADLTableCopyProgress OnTableProgress;
};

// Rebuilds source's database (not connected; its file names, options, lock
// parameters and key set as for opening it) through target, a fresh
// session of the same kind. source is opened read-only for the run and
// left disconnected with its ReadOnly as it was. 10743 "Database '%s' is
// not opened in exclusive mode" unless source is Exclusive or the rebuild
// is a copy; 10744 without a table copier. True when the rebuild finished
// (the source now holding the rebuilt file, or the copy made); false with
// the reasons in log, which is emptied first. A repair (of a source not
// set read-only) first takes back each change that a process which ended
// left interrupted with a whole undo file, writing the kept pages back into
// the original; tables that a change left marked as interrupted all the
// same (its undo file missing or damaged) it saves as any other, keeps the
// original, names them in the log as interrupted together and answers
// false: the change may be there in part.
bool RebuildDatabase(TADLBaseSession& source, TADLBaseSession& target, const TADLRebuildParams& params,
                     std::string& log);

}  // namespace adl
