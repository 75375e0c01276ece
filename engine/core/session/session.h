// TADLBaseSession: one connection of a user of the engine to one database
// (its names and file, open mode, options, lock parameters, SQL variables
// and the values sequences gave it), and the operations every session
// offers: connecting, creating and inspecting databases, transactions,
// table comments, stored functions, views and cursors.
//
// Abstract: the storage layer's local session implements the operations
// declared "= 0" (with the contracts written here); the others have their
// body here. Operations that need the database object and find none raise
// "Nil pointer occured" with the code given per operation.
//
// The session's encryption parameters belong to the encryption layer, above
// this one: the implementation keeps them (and wipes them when it goes).
// A session is used by one thread at a time; it owns its named objects and
// its SQL variables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/cursor/sql_export_options.h"
#include "engine/core/meta/table_info.h"
#include "engine/core/sync/wait_timing.h"

namespace rtl {
class TParams;
class TStream;
class TStrings;
}  // namespace rtl

namespace adl {

class TADLCursor;
class TADLSQLParams;
class TADLVariant;
class TADLViewDef;
class TADLWideStringList;
// Types of the layers above that the session only keeps or passes on, never
// calls (seams, listed in docs/architecture/seams.md):
//   TADLSessionComponentManager  engine/dataset: the session manager the
//                                session belongs to (kept)
//   TADLStoredFunction           engine/sql: a parsed stored function
//   TADLLexer, TToken            engine/expr: the lexer and its current token
//                                while a stored function is parsed
//   TADLExpressions              engine/expr: a stored-function call's
//                                arguments
class TADLSessionComponentManager;
class TADLStoredFunction;
class TADLLexer;
class TADLExpressions;
struct TToken;

// The options a database is created and opened with.
struct TADLOptions {
  uint32_t MaxSessionCount = 0;
  uint32_t PageSize = 0;
  uint16_t ExtentPageCount = 0;
  uint32_t RandomSearchRetryCount = 0;
};

class TADLSessionNamedObject {
public:
  explicit TADLSessionNamedObject(std::u16string_view name) : FName(name) {}
  virtual ~TADLSessionNamedObject() = default;
  const std::u16string& Name() const { return FName; }

private:
  std::u16string FName;
};

// The last value a sequence gave this session.
class TADLSessionNamedObjectSequenceValue : public TADLSessionNamedObject {
public:
  TADLSessionNamedObjectSequenceValue(std::u16string_view valueName, int64_t value)
      : TADLSessionNamedObject(valueName), FValue(value) {}
  int64_t Value() const { return FValue; }
  void SetValue(int64_t value) { FValue = value; }

private:
  int64_t FValue;
};

class TADLBaseSession;

// What every SQL command is handed about where it runs.
struct TADLSQLDatabaseParams {
  TADLBaseSession* Session = nullptr;
  bool ParamsSet = false;
  std::string DatabaseName;
  std::string SessionName;
  bool InMemory = false;
  bool RequestLive = false;
  rtl::TParams* Params = nullptr;  // the dataset's parameters
  bool CaseInsensitive = false;
};

class TADLBaseSession {
public:
  TADLBaseSession();
  // The implementation's destructor disconnects (SetConnected(false)); the
  // base can no longer reach the implementation when it runs.
  virtual ~TADLBaseSession();
  TADLBaseSession(const TADLBaseSession&) = delete;
  TADLBaseSession& operator=(const TADLBaseSession&) = delete;

  // Attached to the database object. Connecting takes (or creates) the
  // object of this session's database under the process-wide registry lock
  // and connects to it, which sets SessionID; a failed connect releases an
  // object no other session uses, leaves the session disconnected and
  // passes the error on. Disconnecting rolls back and discards an open
  // transaction and releases an object no session uses. Setting the value
  // it has does nothing.
  virtual bool GetConnected() = 0;
  virtual void SetConnected(bool value) = 0;
  bool Connected() { return GetConnected(); }

  bool CaseInsensitive() const { return FCaseInsensitive; }
  virtual void SetCaseInsensitive(bool value) { FCaseInsensitive = value; }

  // Here 10888 "Error - operation is not supported". The implementation
  // creates the file or memory database through an object it releases
  // afterwards (20092 when that database is open in this process).
  virtual void CreateDatabase();
  virtual void FlushFileBuffers() = 0;  // 11235
  // These three work without a connection: the database object is looked
  // up or created for the question and kept.
  virtual double GetFormatVersion() = 0;
  virtual int32_t GetTotalPageCount() = 0;
  virtual int32_t GetFreePageCount() = 0;
  // These work without a connection: an object created only for the call
  // is freed again.
  virtual bool IsDatabaseEncrypted() = 0;
  virtual bool IsDatabaseEncryptedByPassword() = 0;
  virtual bool IsCryptoParamsValid() = 0;
  // A memory database of that name is open (in-memory session), else the
  // database file exists.
  virtual bool GetDatabaseExists() = 0;
  // Table and view names; the list untouched when not connected.
  virtual void GetTablesList(TADLWideStringList& list) = 0;
  // Empty when not connected; sorted by name, ignoring case, when asked.
  virtual TADLTableInfoArray GetTablesInfo(bool sortByTableName) = 0;
  // All zero when not connected.
  virtual TADLTableState GetTableState(std::u16string_view tableName) = 0;
  virtual bool TableExists(std::u16string_view tableName) = 0;
  virtual std::u16string ExportDatabaseToSQL(const TADLDatabaseExportOptions& options) = 0;
  virtual void LoadDatabaseFromStream(rtl::TStream& stream) = 0;
  virtual void SaveDatabaseToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm,
                                    uint8_t compressionMode, int32_t blockSize) = 0;
  // The executable-database operations work without a connection, as the
  // encryption tests do.
  virtual void MakeExeDatabase(std::u16string_view exeFileName, std::u16string_view exeDatabaseFileName) = 0;
  virtual void RemoveDatabaseFromExe() = 0;
  virtual bool IsArdavelDatabaseFile() = 0;

  // Transactions: 10813 / 10815 / 10817 when not connected; 10814
  // "Transaction already started in database '%s'"; 10831 on the
  // temporary database; 10816 / 10818 "Transaction is not started in
  // database '%s'".
  virtual bool GetInTransaction() = 0;
  bool InTransaction() { return GetInTransaction(); }
  virtual void StartTransaction() = 0;
  virtual void Commit(bool flushFileBuffers) = 0;
  virtual void Rollback() = 0;

  // Empty here: the implementation releases every table lock of this
  // session, empties the page cache.
  virtual void RemoveAllLocks() {}
  virtual void ClearCache() {}
  // Empty here and when not connected.
  virtual std::u16string GetTableComment(std::u16string_view tableName);
  // Nothing here; the implementation stores it (11969 when not connected).
  virtual void SetTableComment(std::u16string_view tableName, std::u16string_view comment);

  // Stored functions, handed to the database's catalogue. Not connected:
  // 12000, 12104, 12108, 12001, 12209, 12223, 12002, 12003, 12475, 12090,
  // 12004, 12005, 12139 in the order declared.
  virtual void CreateStoredFunction(std::u16string_view sqlScript) = 0;
  virtual void CreateStoredFunction(TADLStoredFunction* storedFunction, std::u16string_view sqlScript) = 0;
  virtual void ParseStoredFunction(TADLLexer& lexer, TToken& token, std::unique_ptr<TADLStoredFunction>& storedFunction,
                                   std::u16string& sqlScript) = 0;
  virtual void DropStoredFunction(std::u16string_view functionName) = 0;
  virtual void AlterStoredFunction(std::u16string_view functionName, std::u16string_view newSQLScript) = 0;
  virtual void AlterStoredFunctionRename(std::u16string_view functionName, std::u16string_view newFunctionName) = 0;
  virtual bool ExecuteStoredFunction(std::u16string_view functionName, TADLVariant& resultValue,
                                     TADLSQLParams* params) = 0;
  virtual std::u16string FindStoredFunction(std::u16string_view functionName) = 0;
  // Kept by the catalogue.
  virtual TADLStoredFunction* GetStoredFunctionByName(std::u16string_view functionName) = 0;
  // The stored function the token names, with its call arguments parsed
  // into params; nullptr when the token names none, the lexer and the
  // token left as they were.
  virtual TADLStoredFunction* ParseStoredFunctionParams(TADLLexer& lexer, TADLStoredFunction* parentFunction,
                                                        TToken& token,
                                                        std::unique_ptr<TADLExpressions>& params) = 0;
  virtual void GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts,
                                  bool sortNamesByAlphabet) = 0;
  virtual void GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                                  bool sortNamesByAlphabet) = 0;
  virtual void ExportStoredFunctionsToSQL(std::u16string& sql) = 0;

  // Stores a view (12565 when not connected) made by CreateViewDef
  // (session/sql_processor_factory.h); when storing fails the definition goes and
  // the error passes on.
  virtual void CreateView(std::u16string_view viewName, std::u16string_view selectStatement,
                          const TADLWideStringList* columns, bool withCheckOption, std::u16string_view comment) = 0;
  // 12566 when not connected; with cascade also every view reading it.
  virtual void DropView(std::u16string_view viewName, bool cascade) = 0;
  // A copy of the stored definition; nullptr when none or not connected.
  virtual std::unique_ptr<TADLViewDef> FindView(std::u16string_view viewName) = 0;
  // Forgets the database object without disconnecting; whoever owns the
  // session frees it after the call.
  virtual void CloseLocalSessionWithoutDatabase() = 0;
  // A new closed cursor with TableName and Session set; with openView and
  // a view of that name, the open result cursor of the view's query
  // instead (OpenViewCursor, session/sql_processor_factory.h).
  virtual std::unique_ptr<TADLCursor> CreateCursor(std::u16string_view tableName, bool openView) = 0;

  // The first named object of exactly that name (case-sensitive), nullptr
  // when none.
  TADLSessionNamedObject* GetNamedObject(std::u16string_view objectName) const;
  // Stores value as the sequence's last value for this session, creating
  // the named object on first use.
  void SetSequenceValue(std::u16string_view name, int64_t value);
  // This session, its names, InMemory, CaseInsensitive; ParamsSet and
  // RequestLive true; no parameters.
  void SetDatabaseParams(TADLSQLDatabaseParams& dbParams);

  TADLSessionComponentManager* SessionComponentManager() const { return FSessionHandle; }
  void SetSessionComponentManager(TADLSessionComponentManager* value) { FSessionHandle = value; }
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(std::string_view value) { FDatabaseName = value; }
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(std::string_view value) { FSessionName = value; }
  const std::string& DatabaseFileName() const { return FDatabaseFileName; }
  void SetDatabaseFileName(std::string_view value) { FDatabaseFileName = value; }
  // Used instead of DatabaseFileName when not empty.
  const std::u16string& DatabaseFileNameUnicode() const { return FDatabaseFileNameUnicode; }
  void SetDatabaseFileNameUnicode(std::u16string_view value) { FDatabaseFileNameUnicode = value; }
  // -1 while not connected.
  int32_t SessionID() const { return FSessionID; }
  void SetSessionID(int32_t value) { FSessionID = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value) { FExclusive = value; }
  // The built-in temporary database "TEMP"; wins over InMemory.
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool value) { FTemporary = value; }
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool value) { FInMemory = value; }
  TADLOptions& Options() { return FOptions; }
  TADLLockParams& LockParams() { return FLockParams; }
  // nullptr until the implementation creates them.
  TADLSQLParams* SessionVariables() const { return FSessionVariables.get(); }

protected:
  void SetSessionVariables(std::unique_ptr<TADLSQLParams> value);

private:
  TADLSessionComponentManager* FSessionHandle = nullptr;
  std::vector<std::unique_ptr<TADLSessionNamedObject>> FSessionNamedObjectList;
  std::string FDatabaseName;
  std::string FSessionName;
  std::string FDatabaseFileName;
  std::u16string FDatabaseFileNameUnicode;
  int32_t FSessionID = -1;
  bool FReadOnly = false;
  bool FExclusive = false;
  bool FTemporary = false;
  bool FInMemory = false;
  TADLOptions FOptions;
  TADLLockParams FLockParams;
  std::unique_ptr<TADLSQLParams> FSessionVariables;
  bool FCaseInsensitive = false;
};

}  // namespace adl
