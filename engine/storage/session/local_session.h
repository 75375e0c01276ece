// TADLLocalSession: the engine's session over the databases of this
// process: database files, memory databases and the temporary database
// "TEMP". It finds the shared database data of its database in the
// registry of open databases (or creates and registers one), connects to
// it, forwards each operation to it, owns its transaction and creates
// cursors.
//
// Three ways of being attached to a database data:
// - connected (SetConnected(true)): the database data counts the session and
//   gave it its SessionID; disconnecting undoes both;
// - attached only: a question that works without a connection
//   (GetFormatVersion, GetTotalPageCount, GetFreePageCount, TableExists and
//   the database-stream calls) keeps the database data it found or made.
//   Connected reports true, but the session holds no id: disconnecting only
//   lets go of the database (and frees one no session uses). Such a session
//   names its database by its key, not by the object, since a database data
//   no session counts may go when another session of the process leaves it;
// - probing (the encryption questions, the executable-database calls): a
//   database data is found or made for the call and let go afterwards.
//
// Ownership: the registry owns database datas; the session owns its
// transaction, and the caller owns what CreateCursor and FindView return.
// A session is used by one thread at a time; finding, creating and
// connecting to a database data run under the registry's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/session/session.h"
#include "engine/crypto/database/info.h"
#include "engine/storage/database/session_crypto_params.h"
#include "engine/table/data/transaction_session.h"

namespace adl {

class TADLDatabaseData;
class TADLTransaction;

class TADLLocalSession : public TADLBaseSession, public TADLTransactionSession, public TADLSessionCryptoParams {
public:
  TADLLocalSession();
  // Rolls back an open transaction and disconnects; failures are passed over.
  ~TADLLocalSession() override;

  // nullptr while not attached.
  TADLDatabaseData* DatabaseData() const { return FDatabaseData; }
  TADLTransaction* Transaction() const { return FTransaction.get(); }
  // Attached by a question, not connected (see above).
  bool AttachedOnly() const { return FAttachedOnly; }

  // TADLSessionCryptoParams, TADLTransactionSession
  TADLCryptoInfo& CryptoParams() override { return FCryptoParams; }
  TADLTransaction* CurrentTransaction() override { return FTransaction.get(); }

  // ---- TADLBaseSession ----------------------------------------------------
  bool GetConnected() override;
  void SetConnected(bool value) override;
  void CreateDatabase() override;
  void FlushFileBuffers() override;
  double GetFormatVersion() override;
  int32_t GetTotalPageCount() override;
  int32_t GetFreePageCount() override;
  bool IsDatabaseEncrypted() override;
  bool IsDatabaseEncryptedByPassword() override;
  bool IsCryptoParamsValid() override;
  bool GetDatabaseExists() override;
  void GetTablesList(TADLWideStringList& list) override;
  TADLTableInfoArray GetTablesInfo(bool sortByTableName) override;
  TADLTableState GetTableState(std::u16string_view tableName) override;
  bool TableExists(std::u16string_view tableName) override;
  std::u16string ExportDatabaseToSQL(const TADLDatabaseExportOptions& options) override;
  void LoadDatabaseFromStream(rtl::TStream& stream) override;
  void SaveDatabaseToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm,
                            uint8_t compressionMode, int32_t blockSize) override;
  void MakeExeDatabase(std::u16string_view exeFileName, std::u16string_view exeDatabaseFileName) override;
  void RemoveDatabaseFromExe() override;
  bool IsArdavelDatabaseFile() override;

  bool GetInTransaction() override;
  void StartTransaction() override;
  // A failed commit leaves the rolled-back transaction in place
  // (InTransaction stays true) for the caller to end with Rollback.
  void Commit(bool flushFileBuffers) override;
  void Rollback() override;

  void RemoveAllLocks() override;
  void ClearCache() override;
  std::u16string GetTableComment(std::u16string_view tableName) override;
  void SetTableComment(std::u16string_view tableName, std::u16string_view comment) override;

  void CreateStoredFunction(std::u16string_view sqlScript) override;
  void CreateStoredFunction(TADLStoredFunction* storedFunction, std::u16string_view sqlScript) override;
  void ParseStoredFunction(TADLLexer& lexer, TToken& token, std::unique_ptr<TADLStoredFunction>& storedFunction,
                           std::u16string& sqlScript) override;
  void DropStoredFunction(std::u16string_view functionName) override;
  void AlterStoredFunction(std::u16string_view functionName, std::u16string_view newSQLScript) override;
  void AlterStoredFunctionRename(std::u16string_view functionName, std::u16string_view newFunctionName) override;
  bool ExecuteStoredFunction(std::u16string_view functionName, TADLVariant& resultValue,
                             TADLSQLParams* params) override;
  std::u16string FindStoredFunction(std::u16string_view functionName) override;
  TADLStoredFunction* GetStoredFunctionByName(std::u16string_view functionName) override;
  TADLStoredFunction* ParseStoredFunctionParams(TADLLexer& lexer, TADLStoredFunction* parentFunction, TToken& token,
                                                std::unique_ptr<TADLExpressions>& params) override;
  void GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts,
                          bool sortNamesByAlphabet) override;
  void GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                          bool sortNamesByAlphabet) override;
  void ExportStoredFunctionsToSQL(std::u16string& sql) override;

  void CreateView(std::u16string_view viewName, std::u16string_view selectStatement,
                  const TADLWideStringList* columns, bool withCheckOption, std::u16string_view comment) override;
  void DropView(std::u16string_view viewName, bool cascade) override;
  std::unique_ptr<TADLViewDef> FindView(std::u16string_view viewName) override;
  void CloseLocalSessionWithoutDatabase() override;
  std::unique_ptr<TADLCursor> CreateCursor(std::u16string_view tableName, bool openView) override;

private:
  // The registered database data of this session's database; nullptr when
  // none is open.
  TADLDatabaseData* InternalFindDatabaseData();
  // A new database data of this session's kind, registered.
  TADLDatabaseData* InternalCreateDatabaseData();
  TADLDatabaseData* InternalFindOrCreateDatabaseData();
  // The database data the session works on, or nullptr when detached. An
  // attached-only session looks its database up again (and makes it again
  // when it went).
  TADLDatabaseData* Attached();
  // The database data, or EADLException errorCode "Nil pointer occured".
  TADLDatabaseData& Required(int32_t errorCode);
  // Attaches a detached session for good (attached only) and returns the
  // database data.
  TADLDatabaseData& AttachAndKeep();
  // Runs operation on the database data; a detached session attaches for
  // the call only, freeing a database data it had to make.
  template <typename Operation>
  auto Probe(Operation operation);
  void Connect();
  void Disconnect();
  // Ends the transaction object: rolled back (when not finished) and freed.
  void DiscardTransaction();

  TADLDatabaseData* FDatabaseData = nullptr;
  bool FAttachedOnly = false;
  std::unique_ptr<TADLTransaction> FTransaction;
  TADLCryptoInfo FCryptoParams;
};

}  // namespace adl
