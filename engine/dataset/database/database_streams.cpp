// The database component's streams and file questions: the database stream
// of a memory database, collections of table streams, the SQL script of the
// database, attaching the file to an executable, and whether the file is
// encrypted and whether the component's key opens it.
#include <memory>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/stream/file_stream.h"
#include "engine/core/sync/read_write_lock.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset_registry.h"
#include "engine/dataset/session/session.h"
#include "engine/storage/memory/memory_database_data.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_registry.h"
#include "rtl/base/assert.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/file/safe_replace.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// What a disk database answers when asked for its database stream.
constexpr int32_t NoDatabaseStreamCode = 11301;
constexpr int32_t NilTableListCode = 11609;
constexpr int32_t TableCountWriteCode = 11339;
constexpr int32_t TableCountReadCode = 11342;

TADLCompressionAlgorithm EngineAlgorithm(TCompressionAlgorithm algorithm) {
  return static_cast<TADLCompressionAlgorithm>(algorithm);
}

// A closed cursor of the component's kind on the table tableName.
std::unique_ptr<TADLCursor> StreamCursor(TADLBaseSession& session, std::u16string_view tableName) {
  std::unique_ptr<TADLCursor> cursor = session.CreateCursor(tableName, false);
  cursor->Flags().InMemory = session.InMemory();
  cursor->Flags().Temporary = session.Temporary();
  cursor->Flags().SkipTableExistsCheck = true;
  return cursor;
}

// Frees the memory database the loader made, with its tables.
void DropLoadedDatabase(TADLLocalSession& loader) {
  TADLDatabaseRegistry& registry = DatabaseRegistry();
  TADLThreadSyncGuard guard(registry.Sync(), true);
  loader.SetConnected(false);
  if (TADLDatabaseData* loaded = registry.FindDatabaseData(true, false, loader.DatabaseName(), u""))
    registry.Unregister(loaded).reset();
}

}  // namespace

// ---- Database streams --------------------------------------------------------

void TADLDatabase::LoadDatabaseFromStream(rtl::TStream& stream) {
  // A disk database has no stream form: refused before the file is touched.
  if (!FInMemory) throw EADLException(NoDatabaseStreamCode, msg::SOperationNotSupported);
  CheckDatabaseName();
  AttachSession(true);
  TADLDatabaseRegistry& registry = DatabaseRegistry();
  const bool builtIn = registry.FindDatabaseData(true, false, FDatabaseName, u"") ==
                       registry.FindDatabaseData(true, false, TADLMemoryDatabaseData::Name, u"");
  // The built-in database lives as long as the engine: the stream's tables
  // replace those of the same name in it.
  if (builtIn) {
    ConnectedForCall([&](TADLBaseSession& session) { session.LoadDatabaseFromStream(stream); });
    return;
  }
  // The stream goes into a database of its own first, so that a stream that
  // fails halfway leaves the current database as it was.
  std::unique_ptr<TADLLocalSession> loader = NewEngineSession();
  loader->SetDatabaseName(GenerateUniqueName("LoadedDatabase_"));
  loader->SetDatabaseFileName(loader->DatabaseName());
  // Connected, so that the loaded tables are read back (their indexes
  // checked) under a session id of their own database.
  rtl::OnFailure(
      [&] {
        loader->SetConnected(true);
        loader->LoadDatabaseFromStream(stream);
      },
      [&] { DropLoadedDatabase(*loader); });
  loader->SetConnected(false);

  std::vector<rtl::TDataSet*> active;
  for (TADLRegisteredDataSet* registered : FDataSets)
    if (auto* dataSet = dynamic_cast<rtl::TDataSet*>(registered); dataSet != nullptr && dataSet->Active())
      active.push_back(dataSet);
  const bool wasConnected = Connected();
  Close();
  const auto reopen = [&] {
    if (wasConnected) Open();
    for (rtl::TDataSet* dataSet : active) dataSet->Open();
  };
  rtl::OnFailure(
      [&] {
        TADLThreadSyncGuard guard(registry.Sync(), true);
        // 11945 while another component's sessions still use the old one.
        DeleteDatabase();
        auto* loaded = dynamic_cast<TADLMemoryDatabaseData*>(
            registry.FindDatabaseData(true, false, loader->DatabaseName(), u""));
        ADL_ASSERT(loaded != nullptr);
        loaded->Rename(FDatabaseName);
      },
      [&] {
        DropLoadedDatabase(*loader);
        reopen();
      });
  reopen();
}

void TADLDatabase::SaveDatabaseToStream(rtl::TStream& stream, TCompressionAlgorithm compressionAlgorithm,
                                        uint8_t compressionMode, int32_t blockSize) {
  ConnectedForCall([&](TADLBaseSession& session) {
    session.SaveDatabaseToStream(stream, EngineAlgorithm(compressionAlgorithm), compressionMode, blockSize);
  });
}

void TADLDatabase::LoadDatabaseFromFile(std::string_view fileName, std::u16string_view fileNameUnicode) {
  if (!FInMemory) throw EADLException(NoDatabaseStreamCode, msg::SOperationNotSupported);
  TADLFileStream file(FileNameOfPair(fileName, fileNameUnicode), rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadDatabaseFromStream(file);
}

void TADLDatabase::SaveDatabaseToFile(std::string_view fileName, std::u16string_view fileNameUnicode,
                                      TCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                                      int32_t blockSize) {
  rtl::TFileReplacement replacement(FileNameOfPair(fileName, fileNameUnicode));
  {
    TADLFileStream file(replacement.Name(), rtl::fmOpenReadWrite | rtl::fmShareExclusive);
    SaveDatabaseToStream(file, compressionAlgorithm, compressionMode, blockSize);
  }
  replacement.Commit();
}

// ---- Table-stream collections ------------------------------------------------

void TADLDatabase::SaveTablesToStream(const TADLWideStringList* tableList, rtl::TStream& stream,
                                      TCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                                      int32_t blockSize) {
  if (tableList == nullptr) throw EADLException(NilTableListCode, msg::SNilPointer);
  SaveScalarToStream<int32_t>(tableList->Count(), stream, TableCountWriteCode);
  if (tableList->Count() == 0) return;
  ConnectedForCall([&](TADLBaseSession& session) {
    for (int32_t i = 0; i < tableList->Count(); ++i)
      StreamCursor(session, tableList->Strings(i))
          ->SaveTableToStream(stream, EngineAlgorithm(compressionAlgorithm), compressionMode, blockSize, false,
                              false);
  });
}

void TADLDatabase::SaveAllTablesToStream(rtl::TStream& stream, TCompressionAlgorithm compressionAlgorithm,
                                         uint8_t compressionMode, int32_t blockSize) {
  TADLWideStringList tables(0, 10, 100);
  ConnectedForCall([&](TADLBaseSession& session) {
    TADLWideStringList names(0, 10, 100);
    session.GetTablesList(names);
    // A view has no table stream: it would come back as a table of its result.
    for (int32_t i = 0; i < names.Count(); ++i)
      if (session.FindView(names.Strings(i)) == nullptr) tables.Add(names.Strings(i));
    SaveTablesToStream(&tables, stream, compressionAlgorithm, compressionMode, blockSize);
  });
}

void TADLDatabase::LoadAllTablesFromStream(rtl::TStream& stream) {
  int32_t count = 0;
  LoadScalarFromStream<int32_t>(count, stream, TableCountReadCode);
  if (count <= 0) return;
  ConnectedForCall([&](TADLBaseSession& session) {
    std::unique_ptr<TADLCursor> cursor = StreamCursor(session, u"");
    for (int32_t i = 0; i < count; ++i) {
      // Each table takes the name its stream holds.
      cursor->SetTableName(u"");
      cursor->LoadTableFromStream(stream);
    }
  });
}

std::u16string TADLDatabase::ExportDatabaseToSQL(const TADLDatabaseExportOptions& options) {
  return ConnectedForCall([&](TADLBaseSession& session) { return session.ExportDatabaseToSQL(options); });
}

// ---- Questions to the file ----------------------------------------------------

template <typename Question>
auto TADLDatabase::AskEngineSession(Question question) {
  CheckDatabaseName();
  AttachSession(true);
  TADLSessionLock lock(*FSession);
  const bool madeForCall = FHandle == nullptr;
  if (madeForCall) CreateEngineSession();
  return rtl::Finally([&] { return question(*FHandle); },
                      [&] {
                        if (madeForCall) FreeEngineSession();
                      });
}

bool TADLDatabase::IsDatabaseEncrypted() {
  if (!Exists()) throw EADLException(10735, msg::SDatabaseComponentFileNotExists, {FileNameInUse()});
  return AskEngineSession([](TADLBaseSession& session) { return session.IsDatabaseEncrypted(); });
}

bool TADLDatabase::IsDatabaseEncryptedByPassword() {
  if (!Exists()) throw EADLException(10736, msg::SDatabaseComponentFileNotExists, {FileNameInUse()});
  return AskEngineSession([](TADLBaseSession& session) { return session.IsDatabaseEncryptedByPassword(); });
}

bool TADLDatabase::IsCryptoParamsValid() {
  if (!Exists()) throw EADLException(10737, msg::SDatabaseComponentFileNotExists, {FileNameInUse()});
  return AskEngineSession([this](TADLBaseSession& session) {
    if (auto* local = dynamic_cast<TADLLocalSession*>(&session)) local->CryptoParams() = FCryptoParams.GetCryptoParams();
    return session.IsCryptoParamsValid();
  });
}

bool TADLDatabase::IsArdavelDatabaseFile() {
  CheckDatabaseName();
  AttachSession(true);
  if (!Exists()) return false;
  return AskEngineSession([](TADLBaseSession& session) { return session.IsArdavelDatabaseFile(); });
}

void TADLDatabase::MakeExeDatabase(std::string_view exeFileName, std::string_view exeDatabaseFileName) {
  CheckDatabaseName();
  AttachSession(true);
  CheckClosed();
  if (!Exists()) throw EADLException(11286, msg::SDatabaseComponentFileNotExists, {FileNameInUse()});
  if (!FExclusive) throw EADLException(11287, msg::SDatabaseNotExclusive, {rtl::AnsiToWide(FDatabaseName)});
  AskEngineSession([&](TADLBaseSession& session) {
    session.MakeExeDatabase(rtl::AnsiToWide(exeFileName), rtl::AnsiToWide(exeDatabaseFileName));
  });
}

void TADLDatabase::RemoveDatabaseFromExe() {
  CheckDatabaseName();
  AttachSession(true);
  CheckClosed();
  if (!Exists()) throw EADLException(11297, msg::SDatabaseComponentFileNotExists, {FileNameInUse()});
  if (!FExclusive) throw EADLException(11299, msg::SDatabaseNotExclusive, {rtl::AnsiToWide(FDatabaseName)});
  AskEngineSession([](TADLBaseSession& session) { session.RemoveDatabaseFromExe(); });
}

}  // namespace adl
