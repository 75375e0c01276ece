// The database component's maintenance: compact, repair, copy and new
// settings of its closed disk database, each a rebuild by the storage
// (engine/storage/maintenance/database_rebuild.h) through two engine
// sessions of the call's own: the source configured as the component would
// open it, and a fresh one for the new database.
#include <cerrno>
#include <memory>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/dataset/database/database.h"
#include "engine/storage/maintenance/database_rebuild.h"
#include "engine/storage/session/local_session.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"

namespace adl {

bool TADLDatabase::RebuildDatabase(TADLDatabaseOperation operation, std::string& log, std::u16string_view newFileName,
                                   const TADLOptionsEditor* options, const TADLCryptoParamsEditor* cryptoParams,
                                   bool useLowLevelTableAccess) {
  log.clear();
  CheckClosedOrClose();
  if (operation != dbopCopy && !FExclusive)
    throw EADLException(10743, msg::SDatabaseNotExclusive, {rtl::AnsiToWide(FDatabaseName)});
  CheckDatabaseName();
  AttachSession(true);
  std::unique_ptr<TADLLocalSession> source = NewEngineSession();
  source->SetExclusive(FExclusive);
  TADLLocalSession target;
  TADLRebuildParams params;
  params.Operation = operation;
  params.NewFileName = newFileName;
  params.UseLowLevelTableAccess = operation == dbopRepair && useLowLevelTableAccess;
  if (options != nullptr && cryptoParams != nullptr) {
    params.Options = options->GetOptions();
    params.CryptoInfo = cryptoParams->GetCryptoParams();
  } else {
    // The editors hold the defaults until the component first connects: the
    // file itself tells its options and cipher, which a connected session
    // holds (with the component's password).
    source->SetReadOnly(true);
    try {
      source->SetConnected(true);
      params.Options = source->Options();
      params.CryptoInfo = source->CryptoParams();
      source->SetConnected(false);
    } catch (const rtl::Exception& e) {
      log += rtl::WideToAnsi(rtl::Format(msg::SRebuildCannotOpen, {FileNameInUse(), e.Message()}));
      return false;
    }
    source->SetReadOnly(FReadOnly);
  }
  params.OnProgress = [this](double progress, TADLDatabaseOperation kind, bool& abort) {
    DoProgress(kind, abort, progress);
  };
  params.OnTableProgress = [this](std::u16string_view, double progress, bool& abort) {
    if (FOnTableProgress) FOnTableProgress(this, progress, tbopRepair, abort);
  };
  try {
    return adl::RebuildDatabase(*source, target, params, log);
  } catch (const rtl::EOSError& e) {
    // The rebuilt file could not take the old one's place: another handle
    // holds it. The old file is as it was.
    if (e.ErrorCode() != EBUSY) throw;
    throw EADLException(12166, msg::SCannotDeleteDatabaseFile,
                        {operation == dbopCopy ? std::u16string(newFileName) : FileNameInUse()});
  }
}

void TADLDatabase::CompactDatabase() {
  if (FInMemory || FTemporary) throw EADLException(10740, msg::SOnlyDiskDatabase);
  std::string log;
  if (!RebuildDatabase(dbopCompact, log, u"", nullptr, nullptr, false))
    throw EADLException(10739, msg::SCannotCompactDatabase, {FileNameInUse(), rtl::AnsiToWide(log)});
}

bool TADLDatabase::RepairDatabase(std::string& log, bool useLowLevelTableAccess) {
  if (FInMemory || FTemporary) throw EADLException(10741, msg::SOnlyDiskDatabase);
  return RebuildDatabase(dbopRepair, log, u"", nullptr, nullptr, useLowLevelTableAccess);
}

bool TADLDatabase::RepairDatabase(bool useLowLevelTableAccess) {
  std::string log;
  return RepairDatabase(log, useLowLevelTableAccess);
}

bool TADLDatabase::CopyDatabase(std::string& log, std::string_view newDatabaseFileName,
                                std::u16string_view newDatabaseFileNameUnicode) {
  CheckClosed();
  return RebuildDatabase(dbopCopy, log, FileNameOfPair(newDatabaseFileName, newDatabaseFileNameUnicode), nullptr,
                         nullptr, false);
}

bool TADLDatabase::CopyDatabase(std::string_view newDatabaseFileName, std::u16string_view newDatabaseFileNameUnicode) {
  std::string log;
  return CopyDatabase(log, newDatabaseFileName, newDatabaseFileNameUnicode);
}

bool TADLDatabase::ChangeDatabaseSettings(const TADLOptionsEditor& options, const TADLCryptoParamsEditor& cryptoParams) {
  if (FInMemory || FTemporary) throw EADLException(50029, msg::SOnlyDiskDatabase);
  std::string log;
  return RebuildDatabase(dbopChangeDatabaseSettings, log, u"", &options, &cryptoParams, false);
}

}  // namespace adl
