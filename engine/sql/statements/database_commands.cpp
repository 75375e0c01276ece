/*
 * Parses CREATE DATABASE and DROP DATABASE and carries them out through a database component that
 * lives only for the one call. Parsing stores the target and, for a creation, two option numbers
 * in fields of the shared base; no file is touched until ExecSQL. There the disk form first passes
 * its file tests, then the fields go into the component, which does the work. An in-memory target
 * skips the file tests.
 */
#include "engine/sql/statements/database_commands.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/strings.h"
#include "engine/dataset/database/database.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_registry.h"
#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"

namespace adl {

// ---- TADLDatabaseManagement ---------------------------------------------------

TADLDatabaseManagement::~TADLDatabaseManagement() {
  // The body runs before the members are destroyed, so the string's buffer is still there to be
  // overwritten.
  if (!FPassword.empty()) WipeAnsiString(FPassword, false);
}

// Takes over every field, so a copy can run without being parsed again. The cast is unchecked:
// source must be a command of this family.
void TADLDatabaseManagement::Assign(const TADLSQLCommand* source) {
  TADLSQLCommand::Assign(source);
  const auto& other = static_cast<const TADLDatabaseManagement&>(*source);
  FInMemory = other.FInMemory;
  FDatabaseName = other.FDatabaseName;
  FDatabaseFileName = other.FDatabaseFileName;
  FDatabaseFileNameUnicode = other.FDatabaseFileNameUnicode;
  FMaxSessionsCount = other.FMaxSessionsCount;
  FPageSize = other.FPageSize;
  FPassword = other.FPassword;
}

bool TADLDatabaseManagement::ParseTarget(const TParseCodes& codes) {
  if (!ReadNextToken()) throw EADLException(codes.Blank, msg::SBlankSQLCommand);
  if (!NameAndReservedTokens.Contains(Token.TokenType)) RaiseAtToken(codes.NameOrKeyword, msg::SDatabaseNameOrMemoryExpected);
  if (IsReservedWord(Token, rwFILE)) {
    FInMemory = false;
    ExpectNextToken(NameAndReservedTokens, codes.FileName, msg::SDatabaseNameOrMemoryExpected);
    FDatabaseFileName = rtl::WideToAnsi(Token.Text);
    // The name serves twice: the component gets it both as its database name and as its file.
    FDatabaseName = FDatabaseFileName;
    return true;
  }
  if (IsReservedWord(Token, rwMEMORY)) {
    FInMemory = true;
    ExpectNextToken(NameAndReservedTokens, codes.MemoryName, msg::SDatabaseNameOrMemoryExpected);
    FDatabaseName = rtl::WideToAnsi(Token.Text);
    return false;
  }
  // A plain name passes the first test and ends here: CREATE DATABASE sales raises 11756, the last
  // of the five codes.
  throw EADLException(codes.FileOrMemory, msg::STokenExpected, {u"MEMORY", Token.Text, Token.LineNum, Token.ColumnNum});
}

std::unique_ptr<TADLDatabase> TADLDatabaseManagement::CreateComponent() const {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  // Comes before the name is set, since the FILE form hands over a file name there.
  database->SetSkipDatabaseNameCheck(true);
  database->SetInMemory(FInMemory);
  database->SetDatabaseName(FDatabaseName);
  if (!FDatabaseFileName.empty()) database->SetDatabaseFileNameAnsi(FDatabaseFileName);
  if (!FDatabaseFileNameUnicode.empty()) database->SetDatabaseFileNameUnicode(FDatabaseFileNameUnicode);
  return database;
}

std::u16string TADLDatabaseManagement::FileNameInUse() const {
  return FDatabaseFileNameUnicode.empty() ? rtl::AnsiToWide(FDatabaseFileName) : FDatabaseFileNameUnicode;
}

// ---- CREATE DATABASE ------------------------------------------------------------

void TADLCreateDatabase::Parse() {
  // After MEMORY name the options are not read, and both numbers stay 0.
  if (!ParseTarget({11748, 11749, 11755, 11750, 11756})) return;
  // Options until the end or the first token that is no keyword; unknown
  // keywords are passed over, a number that does not convert counts 0.
  while (ReadNextToken() && Token.TokenType == tktReservedWord) {
    int32_t* option = IsReservedWord(Token, rwPAGESIZE)           ? &FPageSize
                      : IsReservedWord(Token, rwMAXSESSIONSCOUNT) ? &FMaxSessionsCount
                                                                  : nullptr;
    TToken next;
    // Looks before reading, so that a keyword without its number does not swallow the next one: in
    // PAGESIZE MAXSESSIONSCOUNT 10 the page size stays 0, and the loop reads MAXSESSIONSCOUNT next
    // and stores 10.
    if (option != nullptr && Lexer()->LookNextToken(next) && next.TokenType == tktInt) {
      ReadNextToken();
      *option = rtl::StrToIntDef(Token.Text, 0);
    }
  }
}

void TADLCreateDatabase::ExecSQL(bool, bool, bool&) {
  if (!FInMemory && rtl::FileExists(FileNameInUse()))
    throw EADLException(11751, msg::SDatabaseFileAlreadyExists, {FileNameInUse()});
  std::unique_ptr<TADLDatabase> database = CreateComponent();
  // Only positive numbers are handed on: 0 keeps the component's own setting, and a negative one
  // would turn huge in the unsigned cast.
  if (FMaxSessionsCount > 0) database->Options().SetMaxSessionCount(static_cast<uint32_t>(FMaxSessionsCount));
  if (FPageSize > 0) database->Options().SetPageSize(static_cast<uint32_t>(FPageSize));
  database->CreateDatabase();
}

std::unique_ptr<TADLSQLCommand> TADLCreateDatabase::CreateCopy() const { return NewCopyOf<TADLCreateDatabase>(); }

// ---- DROP DATABASE ----------------------------------------------------------------

void TADLDropDatabase::Parse() { ParseTarget({11752, 11753, 11758, 11754, 11757}); }

void TADLDropDatabase::CheckFileMayGo() const {
  const std::u16string fileName = FileNameInUse();
  // A missing file is left to the component, which has nothing to delete.
  if (!rtl::FileExists(fileName)) return;
  TADLLocalSession probe;
  probe.SetDatabaseFileName(FDatabaseFileName);
  probe.SetDatabaseFileNameUnicode(FDatabaseFileNameUnicode);
  if (!probe.IsArdavelDatabaseFile()) throw EADLException(11747, msg::SSignatureNotFound, {fileName});
  // Open in this process (the lookup a session connecting to it makes), or
  // held by any open of the file at all.
  bool inUse = FindDatabaseData(false, false, FDatabaseFileName, FDatabaseFileNameUnicode) != nullptr;
  if (!inUse) {
    try {
      // Opened only to see whether the OS grants exclusive access; the handle closes at the end of
      // the block. An OS error for another reason, such as missing rights, counts as in use too.
      rtl::TFileHandle exclusive(fileName, {rtl::faRead, rtl::fsExclusive, rtl::fcOpenExisting});
    } catch (const rtl::EOSError&) {
      inUse = true;
    }
  }
  if (inUse) throw EADLException(11744, msg::SDatabaseFileInUse, {fileName});
}

void TADLDropDatabase::ExecSQL(bool, bool, bool&) {
  if (!FInMemory) CheckFileMayGo();
  CreateComponent()->DeleteDatabase();
}

std::unique_ptr<TADLSQLCommand> TADLDropDatabase::CreateCopy() const { return NewCopyOf<TADLDropDatabase>(); }

}  // namespace adl
