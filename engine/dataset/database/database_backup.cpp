// The database component's backup and restore of its closed database file,
// and the questions asked of a backup file, through the storage's routines
// (engine/storage/maintenance/backup.h) with the component's BackupParams.
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/storage/maintenance/backup.h"

namespace adl {

namespace {

constexpr int32_t BackupNameEmptyCode = 11745;

}  // namespace

void TADLDatabase::Backup(std::string_view backupFileName, std::u16string_view backupFileNameUnicode) {
  CheckClosedOrClose();
  // Before the database is opened for its table names.
  if (backupFileName.empty() && backupFileNameUnicode.empty())
    throw EADLException(BackupNameEmptyCode, msg::SBackupFileNameEmpty);
  TADLBackupParams params;
  params.CompressionAlgorithm = FBackupParams.CompressionAlgorithm();
  params.CompressionMode = FBackupParams.CompressionMode();
  params.BlockSize = FBackupParams.BlockSize();
  params.Description = FBackupParams.Description();
  params.CryptoInfo = FBackupParams.CryptoParams().GetCryptoParams();
  TADLWideStringList tables(0, 10, 100);
  GetTablesList(tables);
  BackupDatabaseFile(FileNameInUse(), tables, FileNameOfPair(backupFileName, backupFileNameUnicode), params,
                     [this](double progress, TADLDatabaseOperation operation, bool& abort) {
                       DoProgress(operation, abort, progress);
                     });
}

void TADLDatabase::Restore(std::string_view backupFileName, std::u16string_view backupFileNameUnicode) {
  CheckClosedOrClose();
  // An empty name (11746) and a missing or foreign backup are refused before
  // the database file is touched.
  RestoreDatabaseFile(FileNameOfPair(backupFileName, backupFileNameUnicode), FileNameInUse(),
                      FBackupParams.CryptoParams().GetCryptoParams(),
                      [this](double progress, TADLDatabaseOperation operation, bool& abort) {
                        DoProgress(operation, abort, progress);
                      });
}

TADLBackupInfo TADLDatabase::GetBackupInfo(std::string_view backupFileName, TADLWideStringList* tables,
                                           std::u16string_view backupFileNameUnicode) {
  return adl::GetBackupInfo(FileNameOfPair(backupFileName, backupFileNameUnicode),
                            FBackupParams.CryptoParams().GetCryptoParams(), tables);
}

bool TADLDatabase::IsArdavelBackupFile(std::string_view backupFileName, std::u16string_view backupFileNameUnicode) {
  return adl::IsArdavelBackupFile(FileNameOfPair(backupFileName, backupFileNameUnicode));
}

bool TADLDatabase::IsArdavelBackupFileCryptoParamsValid(std::string_view backupFileName,
                                                        std::u16string_view backupFileNameUnicode) {
  return adl::IsArdavelBackupFileCryptoParamsValid(FileNameOfPair(backupFileName, backupFileNameUnicode),
                                                   FBackupParams.CryptoParams().GetCryptoParams());
}

}  // namespace adl
