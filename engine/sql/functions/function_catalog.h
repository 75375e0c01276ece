// TADLSQLStoredFunctionCatalog: a database's stored functions: for each its
// name, the script that created it, a 24-byte header (creation and change
// dates, hashes of the upper-cased name and of the script) and, from its
// first use on, its parsed form. A memory database holds one as its
// manager; a disk database keeps one behind its stored-function file.
//
// Stream form (little-endian): Count (int32), State (uint32), one header
// per function, then the names and the scripts as two name arrays. Without
// the 8-byte header (skipHeader) the form is followed by 8 unused zero
// bytes, as the disk file keeps it.
//
// Identity is the name: its upper-cased hash first, then the texts. A
// renamed or altered function is parsed again under its catalogue name on
// its next use. Parsing a call needs only the called function's head, so
// parsing a body never parses the bodies it calls: functions that call each
// other parse one at a time, each call looked up when it runs. Parsed
// functions are shared with the calls that run them (AcquireStoredFunction),
// so a drop, alter or load during a call only lets go of the catalogue's
// hold.
//
// Thread-safety: the reader/writer lock (Lock) guards the entries; readers
// that parse an entry on first use do it under a second lock so that each
// entry is parsed once. Lock order: the catalogue's lock, then the parse
// lock. Asked whether a name calls a function, a catalogue that holds none
// answers without its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "engine/table/database/stored_function_catalog.h"
#include "rtl/time/date_time.h"

namespace adl {

// One function's stored header.
struct TADLStoredFunctionHeader {
  static constexpr std::size_t Size = 24;
  rtl::TDateTime CreationDate = 0;
  rtl::TDateTime LastModificationDate = 0;
  uint32_t NameCRC = 0;
  uint32_t SQLCRC = 0;
};

class TADLSQLStoredFunctionCatalog : public TADLStoredFunctionCatalog {
public:
  TADLSQLStoredFunctionCatalog();
  ~TADLSQLStoredFunctionCatalog() override;

  // The parsed function of that name held for the caller (parsed now when
  // it was not yet); nullptr when there is none. 12086 when its script no
  // longer parses.
  std::shared_ptr<TADLStoredFunction> AcquireStoredFunction(std::u16string_view functionName,
                                                            TADLBaseSession* session);
  // What a call of that function is parsed and typed against, held for the
  // caller: its parsed form, or while there is none its head alone
  // (parameters and result, no statements), so that no body is parsed;
  // nullptr when there is none. 12086 when the head does not parse.
  std::shared_ptr<TADLStoredFunction> AcquireCallSignature(std::u16string_view functionName,
                                                           TADLBaseSession* session);

  // ---- TADLStoredFunctionManager ----------------------------------------
  void CreateStoredFunction(TADLBaseSession& session, std::u16string_view sqlScript) override;
  void CreateStoredFunction(TADLStoredFunction* storedFunction, std::u16string_view sqlScript) override;
  void ParseStoredFunction(TADLBaseSession& session, TADLLexer& lexer, TToken& token,
                           std::unique_ptr<TADLStoredFunction>& storedFunction, std::u16string& sqlScript) override;
  void DropStoredFunction(TADLBaseSession& session, std::u16string_view functionName) override;
  void AlterStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                           std::u16string_view newSQLScript) override;
  void AlterStoredFunctionRename(TADLBaseSession& session, std::u16string_view functionName,
                                 std::u16string_view newFunctionName) override;
  bool ExecuteStoredFunction(TADLBaseSession& session, std::u16string_view functionName, TADLVariant& resultValue,
                             TADLSQLParams* params) override;
  std::u16string FindStoredFunction(std::u16string_view functionName) override;
  // The pointer stays valid only while the function is in the catalogue;
  // callers that run it use AcquireStoredFunction.
  TADLStoredFunction* GetStoredFunctionByName(std::u16string_view functionName, TADLBaseSession& session) override;
  // Only a plain, bracketed or back-quoted name calls: a quoted literal
  // that happens to name a function stays a literal.
  TADLStoredFunction* ParseStoredFunctionParams(TADLBaseSession& session, TADLLexer& lexer,
                                                TADLStoredFunction* parentFunction, TToken& token,
                                                std::unique_ptr<TADLExpressions>& params) override;
  void GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts,
                          bool sortNamesByAlphabet) override;
  void GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                          bool sortNamesByAlphabet) override;
  void ExportStoredFunctionsToSQL(std::u16string& sql) override;

  // ---- TADLStoredFunctionCatalog ----------------------------------------
  void Lock(bool exclusive) override { FThreadSync.Lock(exclusive); }
  void Unlock() override { FThreadSync.Unlock(); }
  void InternalCreateStoredFunction(TADLBaseSession& session, std::u16string_view sqlScript) override;
  // Takes storedFunction over when it is added; a refused one stays the
  // caller's.
  void InternalCreateStoredFunction(TADLStoredFunction* storedFunction, std::u16string_view sqlScript) override;
  void InternalDropStoredFunction(TADLBaseSession& session, std::u16string_view functionName) override;
  void InternalAlterStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                   std::u16string_view newSQLScript) override;
  // 12175 when another function has the new name.
  void InternalAlterStoredFunctionRename(TADLBaseSession& session, std::u16string_view functionName,
                                         std::u16string_view newFunctionName) override;
  TADLSFMHeader& Header() override { return FHeader; }
  void Clear() override;
  void Save(rtl::TStream& stream, bool skipHeader) override;
  // Parsed functions whose name and script are unchanged are kept.
  void Load(rtl::TStream& stream, bool skipHeader) override;

  // Test view: the stored header of entry index, and whether it is parsed.
  const TADLStoredFunctionHeader& FunctionHeader(int32_t index) const { return FEntries.at(index).Header; }
  bool IsParsed(int32_t index) const;
  // Asserts that Header().Count matches the entries and that each parsed
  // function bears its entry's name.
  void CheckInvariants() const;

private:
  struct TEntry {
    std::u16string Name;
    std::u16string SQL;
    TADLStoredFunctionHeader Header;
    std::shared_ptr<TADLStoredFunction> Function;  // nullptr until first use
    // The script's head alone, parsed when a call of the function is parsed
    // before the function itself; dropped once Function is there.
    std::shared_ptr<TADLStoredFunction> Head;
  };

  // The lists hold Header().Count entries, else firstCode with the count.
  void CheckConsistency(int32_t firstCode) const;
  int32_t FindFunctionIndex(std::u16string_view functionName) const;
  // The entry's parsed function, parsed now when needed (12086); the caller
  // holds the catalogue's lock.
  std::shared_ptr<TADLStoredFunction> GetParsedFunction(int32_t index, TADLBaseSession* session);
  // AcquireCallSignature under the caller's catalogue lock.
  std::shared_ptr<TADLStoredFunction> GetCallSignature(int32_t index, TADLBaseSession* session);
  void AdvanceState() { ++FHeader.State; }
  // After every change of FEntries.
  void EntriesChanged() { FHasEntries.store(!FEntries.empty(), std::memory_order_release); }

  TADLReadWriteThreadSyncByCriticalSections FThreadSync;
  mutable std::recursive_mutex FParseLock;
  TADLSFMHeader FHeader;
  std::vector<TEntry> FEntries;
  // Whether FEntries holds any: every name a statement parses is asked
  // whether it calls a function, and a catalogue without functions answers
  // without its lock.
  std::atomic<bool> FHasEntries{false};
};

class TADLSQLStoredFunctionCatalogFactory : public TADLStoredFunctionCatalogFactory {
public:
  std::unique_ptr<TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(
      TADLDatabaseData& databaseData) const override;
};

// The parsed function named functionName in session's database, held for
// the caller; nullptr when the session's database has none of that name.
std::shared_ptr<TADLStoredFunction> AcquireStoredFunction(TADLBaseSession* session, std::u16string_view functionName);
// Its call signature (the catalogue's AcquireCallSignature) in session's
// database: enough for a call's result type and size, parsing no body.
std::shared_ptr<TADLStoredFunction> AcquireCallSignature(TADLBaseSession* session, std::u16string_view functionName);

}  // namespace adl
