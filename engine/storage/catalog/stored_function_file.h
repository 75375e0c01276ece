// TADLDiskStoredFunctionManager: the stored functions of a disk database
// (format 5.1 on), a catalogue (TADLStoredFunctionCatalog, from the SQL
// layer) kept in an internal file of page type 17.
//
// The file holds the catalogue's stream form without its header (empty
// when Count is 0); the header (TADLSFMHeader) lives only in the file's
// fixed area, where its State tells every process that the catalogue
// changed. Every change is made while the file's stored-functions lock byte
// is held, on a copy reloaded from the file first, and is saved at once. A
// change that fails in loading or saving (and a create that fails anywhere)
// marks the copy not loaded, so that the next use reads the file again.
//
// Readers: FindStoredFunction, both GetStoredFunctions and
// ExportStoredFunctionsToSQL reload when another process changed the
// catalogue; ExecuteStoredFunction, GetStoredFunctionByName and
// ParseStoredFunctionParams load only a copy marked not loaded, so a
// running session keeps executing the functions it has.
//
// Lock order: the catalogue's lock, then the lock byte.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/storage/internal/internal_file.h"
#include "engine/table/database/stored_function_catalog.h"

namespace adl {

class TADLDiskPageManager;

class TADLDiskStoredFunctionManager : public TADLStoredFunctionManager {
public:
  // With bCreate: an empty file and an empty header in the fixed area;
  // startPageNo becomes the file's first page and the copy is loaded.
  // Without: the file at startPageNo, not loaded yet.
  TADLDiskStoredFunctionManager(TADLDiskPageManager* pageManager, std::unique_ptr<TADLStoredFunctionCatalog> catalog,
                                bool bCreate, int32_t& startPageNo);
  ~TADLDiskStoredFunctionManager() override;

  // An empty stored-function file with `header` in the fixed area, as a new
  // database gets it; returns the file's first page.
  static int32_t CreateFile(TADLDiskPageManager* pageManager, const TADLSFMHeader& header);

  TADLStoredFunctionCatalog& Catalog() const { return *FCatalog; }
  bool NotLoaded() const { return FNotLoaded; }
  uint32_t State() const { return FState; }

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
  TADLStoredFunction* GetStoredFunctionByName(std::u16string_view functionName, TADLBaseSession& session) override;
  TADLStoredFunction* ParseStoredFunctionParams(TADLBaseSession& session, TADLLexer& lexer,
                                                TADLStoredFunction* parentFunction, TToken& token,
                                                std::unique_ptr<TADLExpressions>& params) override;
  void GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts,
                          bool sortNamesByAlphabet) override;
  void GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                          bool sortNamesByAlphabet) override;
  void ExportStoredFunctionsToSQL(std::u16string& sql) override;

private:
  enum class TLoad { Always, IfNotLoaded };
  // Reads the header and, when the copy is stale, the catalogue; with
  // lockFileByte under the lock byte (12300 when refused), with
  // lockThreadSync under the catalogue's lock.
  void InternalLoad(bool lockFileByte, bool lockThreadSync);
  void Reload(TLoad when);
  void InternalSave();
  // One stored change under the catalogue's lock and the lock byte
  // (lockCode when refused).
  template <typename Change>
  void StoredChange(int32_t lockCode, bool isCreate, Change change);

  std::unique_ptr<TADLStoredFunctionCatalog> FCatalog;
  std::unique_ptr<TADLInternalDBFile> FHandle;
  TADLDiskPageManager* LPageManager;
  bool FNotLoaded = true;
  uint32_t FState = 0;
};

}  // namespace adl
