/*
 * Writes a database file into a single backup file, restores it, and inspects such files without
 * restoring them. A backup is a header, then a block with the description and table names, then
 * the database's bytes, compressed and, where asked, encrypted. Restoring walks the same layout:
 * it decodes the header, steps over the block and unpacks the rest. Both directions write to a
 * replacement's file name and commit only after the whole copy has succeeded, so an abort or an
 * exception leaves before the commit. The inspecting functions share the header reading and differ
 * in whether a bad file throws or yields false.
 */
#include "engine/storage/maintenance/backup.h"

#include <optional>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/file_stream.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "engine/table/buffer/block_stream.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/file/file_system.h"
#include "rtl/file/safe_replace.h"
#include "rtl/time/date_time.h"

namespace adl {

namespace {

constexpr int32_t BackupNameEmptyCode = 11745;
constexpr int32_t RestoreNameEmptyCode = 11746;
constexpr int32_t HeadWriteCode = 11353;

// Hands the stream copy's progress to the operation's handler and notes an
// abort, which the copy itself ends without a trace.
class TProgressRelay {
public:
  TProgressRelay(const TADLDatabaseProgress& onProgress, TADLDatabaseOperation operation)
      : FOnProgress(onProgress), FOperation(operation) {}

  // Empty without a handler, so that the copy runs without calls.
  TADLProgressEvent Event() {
    if (!FOnProgress) return {};
    // The callback captures this relay by pointer, so the relay must outlive the stream copy that
    // calls it.
    return [this](TADLStream*, double percentDone, bool& abort) {
      FOnProgress(percentDone, FOperation, abort);
      // Once set, the flag stays set, even if a later call comes back with abort false.
      FAborted = FAborted || abort;
    };
  }
  bool Aborted() const { return FAborted; }

private:
  const TADLDatabaseProgress& FOnProgress;
  TADLDatabaseOperation FOperation;
  bool FAborted = false;
};

// The header bytes of an existing file of at least a header's size with the
// backup signature; nothing otherwise.
std::optional<TADLBackupHeaderBytes> ReadBackupHead(std::u16string_view backupFileName) {
  if (!rtl::FileExists(backupFileName)) return std::nullopt;
  // Opening happens outside the try: only a database error from reading the header means "no
  // backup", while a failure to open reaches the caller.
  TADLFileStream file(backupFileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  try {
    return ReadBackupHeaderBytes(file);
  } catch (const rtl::EDatabaseError&) {
    return std::nullopt;
  }
}

void RequireBackupFile(std::u16string_view backupFileName) {
  if (!rtl::FileExists(backupFileName)) rtl::DatabaseError(msg::SBackupFileDoesNotExist);
}

}  // namespace

bool BackupDatabaseFile(std::u16string_view databaseFileName, TADLWideStringList& tableNames,
                        std::u16string_view backupFileName, const TADLBackupParams& params,
                        const TADLDatabaseProgress& onProgress) {
  if (backupFileName.empty()) throw EADLException(BackupNameEmptyCode, msg::SBackupFileNameEmpty);
  TADLBackupHeader header;
  header.BlockSize = params.BlockSize;
  header.CompressionAlgorithm = params.CompressionAlgorithm;
  header.CompressionMode = params.CompressionMode;
  MakeCryptoHeader(params.CryptoInfo, header.CryptoHeader);
  header.TableCount = tableNames.Count();
  // In bytes, at two per UTF-16 unit: a description of 5 units gives 10.
  header.DescriptionSize = static_cast<int32_t>(2 * params.Description.size());

  // Writers are shut out for the whole copy, so the size recorded below still fits the bytes
  // copied; restoring compares against it.
  TADLFileStream database(databaseFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  header.Date = rtl::Now();
  header.FileSize = database.Size();

  rtl::TFileReplacement replacement(backupFileName);
  {
    TADLFileStream backup(replacement.Name(), rtl::fmOpenReadWrite | rtl::fmShareExclusive);
    // The block is built in memory first because its size belongs in the header, which precedes it
    // in the file.
    TADLMemoryStream block;
    SaveWideStringToStream(params.Description, block, HeadWriteCode);
    tableNames.SaveToStream(block);
    header.DescriptionBlockSize = static_cast<int32_t>(block.Size());
    // Encrypts in place over the size already stored in the header, so this must come after the
    // size is taken and before the block is written.
    if (header.Encrypted()) EncryptBuffer(params.CryptoInfo, block.Buffer(), header.DescriptionBlockSize);
    const TADLBackupHeaderBytes bytes = EncodeBackupHeader(header, params.CryptoInfo);
    StreamWriteBuffer(bytes.data(), bytes.size(), backup, HeadWriteCode);
    StreamWriteBuffer(block.Buffer(), block.Size(), backup, HeadWriteCode);

    TProgressRelay progress(onProgress, dbopBackup);
    CompressAndEncryptStream(params.CryptoInfo, params.CompressionAlgorithm, params.CompressionMode,
                             params.BlockSize, database, backup, progress.Event());
    if (progress.Aborted()) return false;
  }
  replacement.Commit();
  return true;
}

bool RestoreDatabaseFile(std::u16string_view backupFileName, std::u16string_view databaseFileName,
                         const TADLCryptoInfo& cryptoInfo, const TADLDatabaseProgress& onProgress) {
  if (backupFileName.empty()) throw EADLException(RestoreNameEmptyCode, msg::SBackupFileNameEmpty);
  RequireBackupFile(backupFileName);
  TADLFileStream backup(backupFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  const TADLBackupHeaderBytes bytes = ReadBackupHeaderBytes(backup);
  const TADLCryptoInfo backupCrypto = BackupCryptoInfo(bytes, cryptoInfo);
  TADLBackupHeader header;
  if (!DecodeBackupHeader(bytes, backupCrypto, header)) rtl::DatabaseError(msg::SInvalidBackupCryptoParams);
  // Checked before seeking: with 1000 bytes left after the header, a block size of 1200 or -1 is
  // refused.
  if (header.DescriptionBlockSize < 0 || header.DescriptionBlockSize > backup.Size() - backup.Position())
    rtl::DatabaseError(msg::SInvalidBackupFile);
  // Restoring needs neither description nor table names; the skip puts the stream at the start of
  // the packed database.
  backup.Seek(header.DescriptionBlockSize, rtl::soCurrent);

  // Created only after the header has passed its checks, so a wrong password or damaged header
  // never gets as far as the target.
  rtl::TFileReplacement replacement(databaseFileName);
  {
    TADLFileStream database(replacement.Name(), rtl::fmOpenReadWrite | rtl::fmShareExclusive);
    TProgressRelay progress(onProgress, dbopRestore);
    // Algorithm, mode and block size come from the backup's header, not the caller, since they
    // must match those used for packing.
    DecryptAndDecompressStream(backupCrypto, header.CompressionAlgorithm, header.CompressionMode, header.BlockSize,
                               backup, database, progress.Event());
    if (progress.Aborted()) return false;
    // A backup cut short still decodes up to its cut: only the size the
    // header promised tells it is whole.
    if (database.Size() != header.FileSize) rtl::DatabaseError(msg::SInvalidBackupFile);
  }
  // The inner scope has closed the database stream, opened for exclusive use, before this point.
  replacement.Commit();
  return true;
}

TADLBackupInfo GetBackupInfo(std::u16string_view backupFileName, const TADLCryptoInfo& cryptoInfo,
                             TADLWideStringList* tables) {
  RequireBackupFile(backupFileName);
  TADLFileStream backup(backupFileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  return ReadBackupInfo(backup, cryptoInfo, tables);
}

bool IsArdavelBackupFile(std::u16string_view backupFileName) { return ReadBackupHead(backupFileName).has_value(); }

// False covers both a file that is no backup and parameters that don't fit; the decoded header is
// discarded.
bool IsArdavelBackupFileCryptoParamsValid(std::u16string_view backupFileName, const TADLCryptoInfo& cryptoInfo) {
  const std::optional<TADLBackupHeaderBytes> bytes = ReadBackupHead(backupFileName);
  if (!bytes) return false;
  TADLBackupHeader header;
  return DecodeBackupHeader(*bytes, BackupCryptoInfo(*bytes, cryptoInfo), header);
}

}  // namespace adl
