// Backup and restore of a closed database file, and the questions asked of
// a backup file (backup_header.h holds its layout).
//
// A backup copies the database file byte for byte into the data section,
// compressed and encrypted piece by piece when asked
// (CompressAndEncryptStream); a restore gives back the same file. Neither
// ever leaves a half-written file in place of a good one: each writes a new
// file beside its target and puts it in the target's place only when it is
// complete and checked (rtl/file/safe_replace.h). A failed or aborted run
// deletes its new file and leaves the older backup or the database as they
// were. The database file is read with writers shut out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/compress/codecs.h"
#include "engine/crypto/database/info.h"
#include "engine/storage/maintenance/backup_header.h"
#include "engine/storage/maintenance/database_operation.h"

namespace adl {

class TADLWideStringList;

struct TADLBackupParams {
  TADLCompressionAlgorithm CompressionAlgorithm = acaNone;
  uint8_t CompressionMode = 1;
  int32_t BlockSize = 102400;
  std::u16string Description;
  TADLCryptoInfo CryptoInfo;  // craNone: not encrypted
};

// Writes a backup of databaseFileName, whose tables are tableNames, to
// backupFileName. 11745 "Error - backup file name is empty"; the database
// file is opened denying others write access (EADLException 10105 when it
// cannot be); 11353 and the list's codes for the description block, 11360
// to 11363 for the data section. False when onProgress aborted (nothing
// written then).
bool BackupDatabaseFile(std::u16string_view databaseFileName, TADLWideStringList& tableNames,
                        std::u16string_view backupFileName, const TADLBackupParams& params,
                        const TADLDatabaseProgress& onProgress);

// Rebuilds databaseFileName from backupFileName with cryptoInfo's password
// and key (the algorithm, mode, compression and block size come from the
// backup). 11746 "Error - backup file name is empty"; EDatabaseError "Error -
// backup file does not exists", "Error - invalid backup file" (short,
// another signature, a description block past the end, or a restored file
// whose size is not the one the header states) and "Error - invalid crypto
// parameters for the backup file", all before the database file is touched;
// 11364 to 11368 for the data section; EOSError EBUSY when the database
// file is open. False when onProgress aborted (the database file unchanged).
bool RestoreDatabaseFile(std::u16string_view backupFileName, std::u16string_view databaseFileName,
                         const TADLCryptoInfo& cryptoInfo, const TADLDatabaseProgress& onProgress);

// The backup's header and description (ReadBackupInfo), the table names
// into tables when given. EDatabaseError "Error - backup file does not
// exists" first.
TADLBackupInfo GetBackupInfo(std::u16string_view backupFileName, const TADLCryptoInfo& cryptoInfo,
                             TADLWideStringList* tables);

// Whether the file exists, holds at least a header and starts with "ADLB".
bool IsArdavelBackupFile(std::u16string_view backupFileName);
// IsArdavelBackupFile, and for an encrypted backup whether cryptoInfo's
// password and key open it.
bool IsArdavelBackupFileCryptoParamsValid(std::u16string_view backupFileName, const TADLCryptoInfo& cryptoInfo);

}  // namespace adl
