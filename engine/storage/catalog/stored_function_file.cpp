#include "engine/storage/catalog/stored_function_file.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/storage/page/disk_page_manager.h"

namespace adl {
namespace {

constexpr uint16_t StoredFunctionsPageType = 17;

// Holds the catalogue's lock for writing for a scope.
class TCatalogLock {
public:
  explicit TCatalogLock(TADLStoredFunctionCatalog& catalog) : FCatalog(catalog) { catalog.Lock(true); }
  ~TCatalogLock() {
    try {
      FCatalog.Unlock();
    } catch (const rtl::Exception&) {
      // Releasing a lock this scope holds fails only with the lock broken.
    }
  }
  TCatalogLock(const TCatalogLock&) = delete;
  TCatalogLock& operator=(const TCatalogLock&) = delete;

private:
  TADLStoredFunctionCatalog& FCatalog;
};

// Holds the file's stored-functions lock byte for a scope.
class TLockByte {
public:
  TLockByte(TADLDiskPageManager& pageManager, int32_t refusedCode) : FPageManager(pageManager) {
    if (!pageManager.LockStoredFunctions())
      throw EADLException(refusedCode, msg::SCannotLockStoredFunctions, {pageManager.GetFileNameText()});
  }
  ~TLockByte() {
    try {
      FPageManager.UnlockStoredFunctions();
    } catch (const rtl::Exception&) {
      // The byte goes with the file handle at the latest.
    }
  }
  TLockByte(const TLockByte&) = delete;
  TLockByte& operator=(const TLockByte&) = delete;

private:
  TADLDiskPageManager& FPageManager;
};

}  // namespace

TADLDiskStoredFunctionManager::TADLDiskStoredFunctionManager(TADLDiskPageManager* pageManager,
                                                             std::unique_ptr<TADLStoredFunctionCatalog> catalog,
                                                             bool bCreate, int32_t& startPageNo)
    : FCatalog(std::move(catalog)),
      FHandle(std::make_unique<TADLInternalDBFile>(pageManager, StoredFunctionsPageType, -1, false, false, nullptr)),
      LPageManager(pageManager) {
  if (!bCreate) {
    FHandle->OpenFile(startPageNo);
    return;
  }
  startPageNo = CreateFile(pageManager, FCatalog->Header());
  FHandle->OpenFile(startPageNo);
  FHandle->SetFileRead(true);
  FState = FCatalog->Header().State;
  FNotLoaded = false;
}

TADLDiskStoredFunctionManager::~TADLDiskStoredFunctionManager() = default;

int32_t TADLDiskStoredFunctionManager::CreateFile(TADLDiskPageManager* pageManager, const TADLSFMHeader& header) {
  TADLInternalDBFile file(pageManager, StoredFunctionsPageType, -1, false, false, nullptr);
  file.CreateFile(0, 0, dbstNone, 0);
  pageManager->WriteSFMHeader(header);
  return file.StartPageNo();
}

void TADLDiskStoredFunctionManager::InternalLoad(bool lockFileByte, bool lockThreadSync) {
  std::unique_ptr<TCatalogLock> catalogLock;
  if (lockThreadSync) catalogLock = std::make_unique<TCatalogLock>(*FCatalog);
  std::unique_ptr<TLockByte> lockByte;
  if (lockFileByte) lockByte = std::make_unique<TLockByte>(*LPageManager, 12300);
  TADLSFMHeader& header = FCatalog->Header();
  LPageManager->ReadSFMHeader(header);
  if (FNotLoaded || FState != header.State) {
    if (header.Count > 0) {
      FHandle->ReadFile(0, dbstNone, 0);
      FCatalog->Load(*FHandle->DataStream(), true);
    } else {
      FCatalog->Clear();
    }
  }
  FHandle->SetFileRead(true);
  FState = header.State;
  FNotLoaded = false;
}

void TADLDiskStoredFunctionManager::Reload(TLoad when) {
  if (when == TLoad::Always || FNotLoaded) InternalLoad(true, true);
}

void TADLDiskStoredFunctionManager::InternalSave() {
  // The header goes last: a save that fails on the file leaves the header
  // that describes the file's content.
  const TADLSFMHeader& header = FCatalog->Header();
  if (header.Count <= 0) {
    FHandle->EmptyFile(0, dbstNone, 0);
  } else {
    TADLMemoryStream& stream = *FHandle->DataStream();
    stream.Reset();
    FCatalog->Save(stream, true);
    FHandle->WriteFile(0, dbstNone, 0);
  }
  LPageManager->WriteSFMHeader(header);
  FState = header.State;
  FNotLoaded = false;
}

template <typename Change>
void TADLDiskStoredFunctionManager::StoredChange(int32_t lockCode, bool isCreate, Change change) {
  TCatalogLock catalogLock(*FCatalog);
  enum { Locking, Loading, Changing, Saving } step = Locking;
  try {
    TLockByte lockByte(*LPageManager, lockCode);
    step = Loading;
    InternalLoad(false, false);
    step = Changing;
    change();
    step = Saving;
    InternalSave();
  } catch (...) {
    // Reading or writing the file may have left the copy half done.
    if (isCreate || step == Loading || step == Saving) FNotLoaded = true;
    throw;
  }
}

void TADLDiskStoredFunctionManager::CreateStoredFunction(TADLBaseSession& session, std::u16string_view sqlScript) {
  StoredChange(12301, true, [&] { FCatalog->InternalCreateStoredFunction(session, sqlScript); });
}

void TADLDiskStoredFunctionManager::CreateStoredFunction(TADLStoredFunction* storedFunction,
                                                         std::u16string_view sqlScript) {
  StoredChange(12301, true, [&] { FCatalog->InternalCreateStoredFunction(storedFunction, sqlScript); });
}

void TADLDiskStoredFunctionManager::ParseStoredFunction(TADLBaseSession& session, TADLLexer& lexer, TToken& token,
                                                        std::unique_ptr<TADLStoredFunction>& storedFunction,
                                                        std::u16string& sqlScript) {
  FCatalog->ParseStoredFunction(session, lexer, token, storedFunction, sqlScript);
}

void TADLDiskStoredFunctionManager::DropStoredFunction(TADLBaseSession& session, std::u16string_view functionName) {
  StoredChange(12302, false, [&] { FCatalog->InternalDropStoredFunction(session, functionName); });
}

void TADLDiskStoredFunctionManager::AlterStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                                        std::u16string_view newSQLScript) {
  StoredChange(12303, false, [&] { FCatalog->InternalAlterStoredFunction(session, functionName, newSQLScript); });
}

void TADLDiskStoredFunctionManager::AlterStoredFunctionRename(TADLBaseSession& session,
                                                              std::u16string_view functionName,
                                                              std::u16string_view newFunctionName) {
  StoredChange(12304, false,
               [&] { FCatalog->InternalAlterStoredFunctionRename(session, functionName, newFunctionName); });
}

bool TADLDiskStoredFunctionManager::ExecuteStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                                          TADLVariant& resultValue, TADLSQLParams* params) {
  Reload(TLoad::IfNotLoaded);
  return FCatalog->ExecuteStoredFunction(session, functionName, resultValue, params);
}

std::u16string TADLDiskStoredFunctionManager::FindStoredFunction(std::u16string_view functionName) {
  Reload(TLoad::Always);
  return FCatalog->FindStoredFunction(functionName);
}

TADLStoredFunction* TADLDiskStoredFunctionManager::GetStoredFunctionByName(std::u16string_view functionName,
                                                                           TADLBaseSession& session) {
  Reload(TLoad::IfNotLoaded);
  return FCatalog->GetStoredFunctionByName(functionName, session);
}

TADLStoredFunction* TADLDiskStoredFunctionManager::ParseStoredFunctionParams(TADLBaseSession& session,
                                                                             TADLLexer& lexer,
                                                                             TADLStoredFunction* parentFunction,
                                                                             TToken& token,
                                                                             std::unique_ptr<TADLExpressions>& params) {
  Reload(TLoad::IfNotLoaded);
  return FCatalog->ParseStoredFunctionParams(session, lexer, parentFunction, token, params);
}

void TADLDiskStoredFunctionManager::GetStoredFunctions(rtl::TStrings& functionNames,
                                                       rtl::TStrings& functionSQLScripts, bool sortNamesByAlphabet) {
  Reload(TLoad::Always);
  FCatalog->GetStoredFunctions(functionNames, functionSQLScripts, sortNamesByAlphabet);
}

void TADLDiskStoredFunctionManager::GetStoredFunctions(TADLWideStringList& functionNames,
                                                       TADLWideStringList& functionSQLScripts,
                                                       bool sortNamesByAlphabet) {
  Reload(TLoad::Always);
  FCatalog->GetStoredFunctions(functionNames, functionSQLScripts, sortNamesByAlphabet);
}

void TADLDiskStoredFunctionManager::ExportStoredFunctionsToSQL(std::u16string& sql) {
  Reload(TLoad::Always);
  FCatalog->ExportStoredFunctionsToSQL(sql);
}

}  // namespace adl
