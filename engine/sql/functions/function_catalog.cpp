/*
 * Keeps a database's stored functions as entries of name, script, header and parsed forms, and
 * parses a script only when it is first needed. Readers take the catalogue's lock shared and
 * changes take it exclusively; a second, recursive lock guards the parsed forms that readers fill
 * in. An entry can hold a full parse for running the function, or just its head for checking calls
 * to it. Parsed functions are handed out as shared pointers, so a running call keeps its function
 * after the entry is altered or dropped. Save and Load turn the entries into a stream of headers,
 * names and scripts and back.
 */
#include "engine/sql/functions/function_catalog.h"

#include <array>

#include "engine/core/collections/name_array.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expressions.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/functions/function_script_parser.h"
#include "engine/sql/functions/stored_function.h"
#include "engine/storage/catalog/stored_function_file.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_data.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"
#include "rtl/collections/string_list.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// Holds the catalogue's lock for a scope.
class TCatalogLock {
public:
  TCatalogLock(TADLStoredFunctionCatalog& catalog, bool exclusive) : FCatalog(catalog) { catalog.Lock(exclusive); }
  ~TCatalogLock() { FCatalog.Unlock(); }
  // A copy would unlock the same catalogue a second time.
  TCatalogLock(const TCatalogLock&) = delete;
  TCatalogLock& operator=(const TCatalogLock&) = delete;

private:
  TADLStoredFunctionCatalog& FCatalog;
};

uint32_t ScriptCRC(std::u16string_view script, bool upperCase) { return GetNameHashW(script, upperCase); }

[[noreturn]] void RaiseParseError(int32_t code, std::u16string_view errorMessage, std::u16string_view script) {
  throw EADLException(code, msg::SErrorParsingStoredFunction, {errorMessage, script});
}

using TScriptParser = std::unique_ptr<TADLStoredFunction> (*)(TADLBaseSession*, std::u16string_view,
                                                               std::u16string&);

// Parses script (whole, or its head alone with ParseFunctionHead) as the
// function named name (the catalogue's name wins over the one the script
// writes); code with the parser's message when it fails.
std::shared_ptr<TADLStoredFunction> ParseAs(TADLBaseSession* session, std::u16string_view name,
                                            std::u16string_view script, int32_t code,
                                            TScriptParser parser = ParseFunctionScript) {
  std::u16string errorMessage;
  std::unique_ptr<TADLStoredFunction> function = parser(session, script, errorMessage);
  if (!function) RaiseParseError(code, errorMessage, script);
  // Needed after a rename, when the script still writes the old name.
  function->SetFunctionName(name);
  return function;
}

// Writes 24 bytes: two doubles and two 32-bit hashes. ReadHeader must read the same fields in the
// same order.
void WriteHeader(rtl::TByteWriter& writer, const TADLStoredFunctionHeader& header) {
  writer.Write<double>(header.CreationDate);
  writer.Write<double>(header.LastModificationDate);
  writer.Write<uint32_t>(header.NameCRC);
  writer.Write<uint32_t>(header.SQLCRC);
}

TADLStoredFunctionHeader ReadHeader(rtl::TByteReader& reader) {
  TADLStoredFunctionHeader header;
  header.CreationDate = reader.Read<double>();
  header.LastModificationDate = reader.Read<double>();
  header.NameCRC = reader.Read<uint32_t>();
  header.SQLCRC = reader.Read<uint32_t>();
  return header;
}

// Loads one name array; any failure, and a count other than `count`,
// becomes code "Error loading stored functions".
void LoadNameArray(TADLObjectNameArray& array, rtl::TStream& stream, int32_t count, int32_t code) {
  try {
    array.LoadFromStream(stream);
  } catch (const rtl::Exception& e) {
    throw EADLException(code, msg::SErrorLoadingStoredFunctions, {e.Message()});
  }
  // Names, scripts and headers are matched by position alone, so an array with a different count
  // cannot be used. The inner exception is never thrown; it only builds the message that the outer
  // one carries.
  if (array.Count() != count) {
    const EADLException inner(code, msg::SInvalidFunctionCount, {count, array.Count()});
    throw EADLException(code, msg::SErrorLoadingStoredFunctions, {inner.Message()});
  }
}

}  // namespace

TADLSQLStoredFunctionCatalog::TADLSQLStoredFunctionCatalog()
    : FThreadSync(false, this, "TADLStoredFunctionManager") {}

TADLSQLStoredFunctionCatalog::~TADLSQLStoredFunctionCatalog() = default;

// Run at the start of operations that depend on the header's count matching the entries. Each
// caller passes its own code, so the error tells which operation found the mismatch.
void TADLSQLStoredFunctionCatalog::CheckConsistency(int32_t firstCode) const {
  if (FHeader.Count != static_cast<int32_t>(FEntries.size()))
    throw EADLException(firstCode, msg::SInvalidFunctionCount, {FHeader.Count, static_cast<int32_t>(FEntries.size())});
}

// States what holds between operations: the count and the FHasEntries flag agree with FEntries,
// parsed forms bear the entry's name, and a head has no commands, which tells it from a full
// parse.
void TADLSQLStoredFunctionCatalog::CheckInvariants() const {
  ADL_ASSERT(FHeader.Count == static_cast<int32_t>(FEntries.size()));
  ADL_ASSERT(FHasEntries.load() == !FEntries.empty());
  for (const TEntry& entry : FEntries) {
    ADL_ASSERT(!entry.Function || entry.Function->FunctionName() == entry.Name);
    ADL_ASSERT(!entry.Head || (entry.Head->FunctionName() == entry.Name && entry.Head->Commands().empty()));
  }
}

// Answers the first match, or -1 when there is none. The hash must be made with the same flag
// (true) as NameCRC in create and rename, or names would no longer be found. The index holds only
// while the caller keeps the lock, because a drop shifts the entries after it.
int32_t TADLSQLStoredFunctionCatalog::FindFunctionIndex(std::u16string_view functionName) const {
  const uint32_t hash = GetNameHashW(functionName, true);
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (IsSameName(hash, functionName, FEntries[i].Header.NameCRC, FEntries[i].Name)) return static_cast<int32_t>(i);
  return -1;
}

bool TADLSQLStoredFunctionCatalog::IsParsed(int32_t index) const {
  // Another reader may be filling in Function at this moment, as the shared catalogue lock does
  // not keep readers apart.
  std::lock_guard<std::recursive_mutex> parse(FParseLock);
  return FEntries.at(static_cast<std::size_t>(index)).Function != nullptr;
}

std::shared_ptr<TADLStoredFunction> TADLSQLStoredFunctionCatalog::GetParsedFunction(int32_t index,
                                                                                    TADLBaseSession* session) {
  // Readers share the catalogue's lock: the parse lock makes one of them
  // parse an entry and the others wait for it. The calls in the body are
  // parsed against their functions' heads only (GetCallSignature), so no
  // other body is parsed meanwhile, also when functions call each other.
  std::lock_guard<std::recursive_mutex> parse(FParseLock);
  // The reference stays good during the parse because adding or removing entries takes the
  // exclusive lock.
  TEntry& entry = FEntries[static_cast<std::size_t>(index)];
  if (!entry.Function) {
    entry.Function = ParseAs(session, entry.Name, entry.SQL, 12086);
    // The full parse now answers for call signatures too, so the head is no longer needed.
    entry.Head.reset();
  }
  return entry.Function;
}

// Answers the full parse if there is one, otherwise the head, parsed once and kept. A function
// that calls itself gets here while its own body is being parsed: Function is still empty, so the
// head is used and the parse does not start over. That nested call comes on the same thread, which
// is why FParseLock is recursive.
std::shared_ptr<TADLStoredFunction> TADLSQLStoredFunctionCatalog::GetCallSignature(int32_t index,
                                                                                   TADLBaseSession* session) {
  std::lock_guard<std::recursive_mutex> parse(FParseLock);
  TEntry& entry = FEntries[static_cast<std::size_t>(index)];
  if (entry.Function) return entry.Function;
  if (!entry.Head) entry.Head = ParseAs(session, entry.Name, entry.SQL, 12086, ParseFunctionHead);
  return entry.Head;
}

// The lock is released on return, but the shared pointer keeps the function alive for the caller.
// Answers nullptr for an unknown name; a script that does not parse raises 12086 instead.
std::shared_ptr<TADLStoredFunction> TADLSQLStoredFunctionCatalog::AcquireStoredFunction(
    std::u16string_view functionName, TADLBaseSession* session) {
  TCatalogLock lock(*this, false);
  const int32_t index = FindFunctionIndex(functionName);
  return index >= 0 ? GetParsedFunction(index, session) : nullptr;
}

std::shared_ptr<TADLStoredFunction> TADLSQLStoredFunctionCatalog::AcquireCallSignature(
    std::u16string_view functionName, TADLBaseSession* session) {
  TCatalogLock lock(*this, false);
  const int32_t index = FindFunctionIndex(functionName);
  return index >= 0 ? GetCallSignature(index, session) : nullptr;
}

// ---- Public operations, each under the lock ------------------------------------

void TADLSQLStoredFunctionCatalog::CreateStoredFunction(TADLBaseSession& session, std::u16string_view sqlScript) {
  TCatalogLock lock(*this, true);
  InternalCreateStoredFunction(session, sqlScript);
}

// Takes over storedFunction once it is stored in an entry; when the call is refused before that,
// for example because the name exists, the caller still owns it.
void TADLSQLStoredFunctionCatalog::CreateStoredFunction(TADLStoredFunction* storedFunction,
                                                        std::u16string_view sqlScript) {
  TCatalogLock lock(*this, true);
  InternalCreateStoredFunction(storedFunction, sqlScript);
}

// Only parses: it takes no lock and adds nothing to the catalogue. The caller receives the
// function and its script text and can pass them on to CreateStoredFunction.
void TADLSQLStoredFunctionCatalog::ParseStoredFunction(TADLBaseSession& session, TADLLexer& lexer, TToken& token,
                                                       std::unique_ptr<TADLStoredFunction>& storedFunction,
                                                       std::u16string& sqlScript) {
  std::u16string errorMessage;
  storedFunction = ParseFunctionDefinition(true, &session, lexer, token, sqlScript, errorMessage);
  if (!storedFunction) RaiseParseError(12103, errorMessage, sqlScript);
  if (sqlScript.empty()) {
    // The name is copied before the function is freed, because the exception still needs it. The
    // caller is left with an empty pointer.
    const std::u16string name = storedFunction->FunctionName();
    storedFunction.reset();
    throw EADLException(12112, msg::SEmptyFunctionScript, {name, token.Text, token.LineNum, token.ColumnNum});
  }
}

void TADLSQLStoredFunctionCatalog::DropStoredFunction(TADLBaseSession& session, std::u16string_view functionName) {
  TCatalogLock lock(*this, true);
  InternalDropStoredFunction(session, functionName);
}

void TADLSQLStoredFunctionCatalog::AlterStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                                       std::u16string_view newSQLScript) {
  TCatalogLock lock(*this, true);
  InternalAlterStoredFunction(session, functionName, newSQLScript);
}

void TADLSQLStoredFunctionCatalog::AlterStoredFunctionRename(TADLBaseSession& session,
                                                             std::u16string_view functionName,
                                                             std::u16string_view newFunctionName) {
  TCatalogLock lock(*this, true);
  InternalAlterStoredFunctionRename(session, functionName, newFunctionName);
}

// Answers false, with resultValue untouched, when the function does not exist. The function runs
// without the catalogue's lock, so a long call does not hold up changes, and the shared pointer
// keeps it alive if it is dropped meanwhile. Arguments are matched by position up to the shorter
// list: with three given and two declared, the third is ignored.
bool TADLSQLStoredFunctionCatalog::ExecuteStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                                         TADLVariant& resultValue, TADLSQLParams* params) {
  const std::shared_ptr<TADLStoredFunction> function = AcquireStoredFunction(functionName, &session);
  if (!function) return false;
  std::unique_ptr<TADLSQLParams> callParams = function->GetParams();
  // The arguments' values only: the call's entries keep their own names,
  // so that an argument named RESULT cannot stand in for the result.
  if (callParams && params != nullptr)
    for (int32_t i = 0; i < params->Count() && i < callParams->Count(); ++i)
      callParams->GetValue(i)->Assign(params->GetValue(i), true);
  function->Execute(&session, callParams.get(), &resultValue);
  return true;
}

// Answers the script text, or an empty string when no function has that name; nothing is parsed.
std::u16string TADLSQLStoredFunctionCatalog::FindStoredFunction(std::u16string_view functionName) {
  TCatalogLock lock(*this, false);
  CheckConsistency(12073);
  const int32_t index = FindFunctionIndex(functionName);
  return index >= 0 ? FEntries[static_cast<std::size_t>(index)].SQL : std::u16string();
}

// The catalogue owns the result, which lasts only while the entry keeps this parsed form. Code
// that must hold on to the function uses AcquireStoredFunction.
TADLStoredFunction* TADLSQLStoredFunctionCatalog::GetStoredFunctionByName(std::u16string_view functionName,
                                                                          TADLBaseSession& session) {
  return AcquireStoredFunction(functionName, &session).get();
}

TADLStoredFunction* TADLSQLStoredFunctionCatalog::ParseStoredFunctionParams(TADLBaseSession& session,
                                                                            TADLLexer& lexer,
                                                                            TADLStoredFunction* parentFunction,
                                                                            TToken& token,
                                                                            std::unique_ptr<TADLExpressions>& params) {
  // Emptied first, so that a nullptr answer never comes with arguments left from an earlier call.
  params.reset();
  if (token.TokenType != tktString && token.TokenType != tktBracketedString &&
      token.TokenType != tktBackQuotedString)
    return nullptr;
  // Parsers ask this for names of many kinds, so a catalogue without functions answers from the
  // atomic flag and takes no lock.
  if (!FHasEntries.load(std::memory_order_acquire)) return nullptr;
  // Held while its arguments are parsed against its parameter list; the
  // call node looks the function up again when it runs.
  const std::shared_ptr<TADLStoredFunction> function = AcquireCallSignature(token.Text, &session);
  if (!function) return nullptr;
  params = ParseCallArguments(&session, lexer, *function, token, parentFunction);
  return function.get();
}

void TADLSQLStoredFunctionCatalog::GetStoredFunctions(rtl::TStrings& functionNames,
                                                      rtl::TStrings& functionSQLScripts, bool sortNamesByAlphabet) {
  TADLWideStringList names;
  TADLWideStringList scripts;
  GetStoredFunctions(names, scripts, sortNamesByAlphabet);
  functionNames.Clear();
  functionSQLScripts.Clear();
  for (int32_t i = 0; i < names.Count(); ++i) functionNames.Add(names.Strings(i));
  for (int32_t i = 0; i < scripts.Count(); ++i) functionSQLScripts.Add(scripts.Strings(i));
}

void TADLSQLStoredFunctionCatalog::GetStoredFunctions(TADLWideStringList& functionNames,
                                                      TADLWideStringList& functionSQLScripts,
                                                      bool sortNamesByAlphabet) {
  TCatalogLock lock(*this, false);
  CheckConsistency(12069);
  functionNames.Clear();
  functionSQLScripts.Clear();
  for (const TEntry& entry : FEntries) {
    functionNames.Add(entry.Name);
    if (!sortNamesByAlphabet) functionSQLScripts.Add(entry.SQL);
  }
  // Unsorted, both lists were filled in entry order and already match.
  if (!sortNamesByAlphabet) return;
  functionNames.Sort();
  // Sorting moved the names alone, so each script is looked up again by name to keep the two lists
  // parallel. With entries B, A the names become A, B, and the scripts are then added in that
  // order.
  for (int32_t i = 0; i < functionNames.Count(); ++i) {
    const int32_t index = FindFunctionIndex(functionNames.Strings(i));
    if (index < 0) throw EADLException(12068, msg::SCannotFindFunction, {functionNames.Strings(i)});
    functionSQLScripts.Add(FEntries[static_cast<std::size_t>(index)].SQL);
  }
}

// Appends to sql and does not clear it. A line break goes in only when there is text before it, so
// three scripts added to an empty string get two breaks.
void TADLSQLStoredFunctionCatalog::ExportStoredFunctionsToSQL(std::u16string& sql) {
  TCatalogLock lock(*this, false);
  CheckConsistency(12134);
  for (const TEntry& entry : FEntries) {
    if (!sql.empty()) sql += u"\r\n";
    sql += entry.SQL;
  }
}

// ---- Changes under the caller's lock ----------------------------------------

void TADLSQLStoredFunctionCatalog::InternalCreateStoredFunction(TADLBaseSession& session,
                                                                std::u16string_view sqlScript) {
  CheckConsistency(12077);
  std::u16string errorMessage;
  std::unique_ptr<TADLStoredFunction> function = ParseFunctionScript(&session, sqlScript, errorMessage);
  if (!function) RaiseParseError(12012, errorMessage, sqlScript);
  // The pointer is only lent for this call, so if it is refused, the unique_ptr here frees the
  // function. It is released only after the entry has taken it over.
  InternalCreateStoredFunction(function.get(), sqlScript);
  function.release();  // the catalogue's now
}

void TADLSQLStoredFunctionCatalog::InternalCreateStoredFunction(TADLStoredFunction* storedFunction,
                                                                std::u16string_view sqlScript) {
  CheckConsistency(12077);
  if (storedFunction == nullptr) throw EADLException(12079, msg::SNilPointer);
  const std::u16string& name = storedFunction->FunctionName();
  if (FindFunctionIndex(name) >= 0) throw EADLException(12175, msg::SStoredFunctionExists, {name});
  // Making room first means the push_back below cannot run out of memory after the entry has taken
  // the function; a failure here leaves it with the caller.
  FEntries.reserve(FEntries.size() + 1);
  TEntry entry;
  entry.Name = name;
  entry.SQL = sqlScript;
  entry.Header.CreationDate = rtl::Now();
  entry.Header.LastModificationDate = entry.Header.CreationDate;
  entry.Header.NameCRC = GetNameHashW(name, true);
  entry.Header.SQLCRC = ScriptCRC(sqlScript, false);
  entry.Function.reset(storedFunction);
  FEntries.push_back(std::move(entry));
  EntriesChanged();
  // The count moves together with FEntries, or the next CheckConsistency would refuse the
  // catalogue.
  ++FHeader.Count;
  AdvanceState();
}

void TADLSQLStoredFunctionCatalog::InternalDropStoredFunction(TADLBaseSession&, std::u16string_view functionName) {
  CheckConsistency(12081);
  const int32_t index = FindFunctionIndex(functionName);
  if (index < 0) throw EADLException(12085, msg::SCannotFindFunction, {std::u16string(functionName)});
  // Frees the entry's hold on the parsed forms; a call still running has its own.
  FEntries.erase(FEntries.begin() + index);
  EntriesChanged();
  --FHeader.Count;
  AdvanceState();
}

void TADLSQLStoredFunctionCatalog::InternalAlterStoredFunction(TADLBaseSession& session,
                                                               std::u16string_view functionName,
                                                               std::u16string_view newSQLScript) {
  CheckConsistency(12202);
  const int32_t index = FindFunctionIndex(functionName);
  if (index < 0) throw EADLException(12206, msg::SCannotFindFunction, {std::u16string(functionName)});
  TEntry& entry = FEntries[static_cast<std::size_t>(index)];
  // Parsed before anything is changed, so a script that fails raises 12207 and leaves the entry as
  // it was. The entry's name is kept even if the new script writes another.
  std::shared_ptr<TADLStoredFunction> function = ParseAs(&session, entry.Name, newSQLScript, 12207);
  entry.Function = std::move(function);
  entry.SQL = newSQLScript;
  entry.Header.LastModificationDate = rtl::Now();
  entry.Header.SQLCRC = ScriptCRC(newSQLScript, true);
  AdvanceState();
}

void TADLSQLStoredFunctionCatalog::InternalAlterStoredFunctionRename(TADLBaseSession&,
                                                                     std::u16string_view functionName,
                                                                     std::u16string_view newFunctionName) {
  CheckConsistency(12218);
  const int32_t index = FindFunctionIndex(functionName);
  if (index < 0) throw EADLException(12222, msg::SCannotFindFunction, {std::u16string(functionName)});
  const int32_t taken = FindFunctionIndex(newFunctionName);
  // Finding the same entry is no conflict, so a function can be given the name it already has.
  if (taken >= 0 && taken != index)
    throw EADLException(12175, msg::SStoredFunctionExists, {std::u16string(newFunctionName)});
  TEntry& entry = FEntries[static_cast<std::size_t>(index)];
  // Only the name and its hash change; the script, its hash and both dates stay as they are.
  entry.Name = newFunctionName;
  entry.Header.NameCRC = GetNameHashW(newFunctionName, true);
  // Calls already running keep the old parsed form; the next use parses
  // the script under the new name.
  entry.Function.reset();
  entry.Head.reset();
  AdvanceState();
}

void TADLSQLStoredFunctionCatalog::Clear() {
  FEntries.clear();
  EntriesChanged();
}

// ---- Stream form ------------------------------------------------------------

void TADLSQLStoredFunctionCatalog::Save(rtl::TStream& stream, bool skipHeader) {
  TADLObjectNameArray names;
  TADLObjectNameArray scripts;
  for (const TEntry& entry : FEntries) {
    names.Add(entry.Name);
    scripts.Add(entry.SQL);
  }
  std::vector<uint8_t> bytes(TADLSFMHeader::Size + TADLStoredFunctionHeader::Size * FEntries.size());
  rtl::TByteWriter writer(bytes);
  if (!skipHeader) FHeader.WriteFields(writer);
  for (const TEntry& entry : FEntries) WriteHeader(writer, entry.Header);
  // The buffer always has room for the catalogue header, so the writer's position, not the
  // buffer's size, tells how much to write.
  StreamWriteBuffer(bytes.data(), static_cast<int64_t>(writer.Position()), stream, skipHeader ? 11992 : 12017);
  try {
    names.SaveToStream(stream, false);
  } catch (const rtl::Exception& e) {
    throw EADLException(12019, msg::SErrorLoadingStoredFunctions, {e.Message()});
  }
  try {
    scripts.SaveToStream(stream, false);
  } catch (const rtl::Exception& e) {
    throw EADLException(12020, msg::SErrorLoadingStoredFunctions, {e.Message()});
  }
  // Puts the header's size in zero bytes at the end, so the stream is equally long with or without
  // the header. Load stops before them.
  if (skipHeader) {
    const std::array<uint8_t, TADLSFMHeader::Size> unused{};
    StreamWriteBuffer(unused.data(), unused.size(), stream, 11992);
  }
}

// With skipHeader the count in FHeader must already be set, because it decides how many entries
// are read. The new entries are built in a separate vector and moved in at the end. If anything
// fails, the catalogue is left with no entries and the exception goes on to the caller.
void TADLSQLStoredFunctionCatalog::Load(rtl::TStream& stream, bool skipHeader) {
  // Readers without the lock see the entries before the load until the
  // new ones are in: a reload of an unchanged catalogue hides none.
  std::vector<TEntry> kept = std::move(FEntries);
  FEntries.clear();
  try {
    if (!skipHeader) {
      std::array<uint8_t, TADLSFMHeader::Size> bytes{};
      StreamReadBuffer(bytes.data(), bytes.size(), stream, 12013);
      rtl::TByteReader reader(bytes);
      FHeader.ReadFields(reader);
    }
    // Multiplied in 64 bits, since 100,000,000 entries of 24 bytes make 2,400,000,000, more than a
    // signed 32-bit number holds. The check comes before the allocation, so a damaged count raises
    // 12471 and no huge buffer is requested.
    const int64_t headerSize = int64_t{TADLStoredFunctionHeader::Size} * FHeader.Count;
    if (FHeader.Count < 0 || stream.Position() + headerSize > stream.Size())
      throw EADLException(12471, msg::SStoredFunctionStreamTooSmall,
                          {stream.Position(), stream.Size(), headerSize, FHeader.Count});
    std::vector<uint8_t> headerBytes(static_cast<std::size_t>(headerSize));
    StreamReadBuffer(headerBytes.data(), headerSize, stream, 12014);
    TADLObjectNameArray names;
    TADLObjectNameArray scripts;
    LoadNameArray(names, stream, FHeader.Count, 12015);
    LoadNameArray(scripts, stream, FHeader.Count, 12016);
    rtl::TByteReader reader(headerBytes);
    std::vector<TEntry> loaded(static_cast<std::size_t>(FHeader.Count));
    for (int32_t k = 0; k < FHeader.Count; ++k) {
      TEntry& entry = loaded[static_cast<std::size_t>(k)];
      entry.Header = ReadHeader(reader);
      entry.Name = names.GetString(k);
      entry.SQL = scripts.GetString(k);
      // What was parsed before is kept when its name and script are the
      // same (hashes first, then the texts).
      for (TEntry& old : kept)
        if ((old.Function || old.Head) && old.Header.NameCRC == entry.Header.NameCRC &&
            old.Header.SQLCRC == entry.Header.SQLCRC && old.Name == entry.Name && old.SQL == entry.SQL) {
          // Moved, not copied: the old entry is empty afterwards and is passed over for the
          // entries that follow.
          entry.Function = std::move(old.Function);
          entry.Head = std::move(old.Head);
          break;
        }
    }
    FEntries = std::move(loaded);
    EntriesChanged();
  } catch (...) {
    FEntries.clear();
    EntriesChanged();
    throw;
  }
}

// ---- The factory and the lookup the nodes use -----------------------------------

std::unique_ptr<TADLStoredFunctionCatalog> TADLSQLStoredFunctionCatalogFactory::CreateStoredFunctionCatalog(
    TADLDatabaseData&) const {
  return std::make_unique<TADLSQLStoredFunctionCatalog>();
}

namespace {

// The catalogue of session's database (behind a disk database's file);
// nullptr when it has none.
TADLSQLStoredFunctionCatalog* CatalogOf(TADLBaseSession* session) {
  auto* local = dynamic_cast<TADLLocalSession*>(session);
  TADLDatabaseData* databaseData = local != nullptr ? local->DatabaseData() : nullptr;
  TADLStoredFunctionManager* manager = databaseData != nullptr ? databaseData->StoredFunctionsManager() : nullptr;
  if (auto* disk = dynamic_cast<TADLDiskStoredFunctionManager*>(manager)) manager = &disk->Catalog();
  return dynamic_cast<TADLSQLStoredFunctionCatalog*>(manager);
}

}  // namespace

// The first lookup only brings the copy up to date and tests for the name; the second gets the
// shared pointer. A function dropped between the two gives nullptr.
std::shared_ptr<TADLStoredFunction> AcquireStoredFunction(TADLBaseSession* session, std::u16string_view functionName) {
  if (session == nullptr) return nullptr;
  // The session's own lookup brings a disk database's copy up to date.
  if (session->GetStoredFunctionByName(functionName) == nullptr) return nullptr;
  TADLSQLStoredFunctionCatalog* catalog = CatalogOf(session);
  return catalog != nullptr ? catalog->AcquireStoredFunction(functionName, session) : nullptr;
}

// Asks the catalogue as it stands, without the session's lookup used above. A null session gives
// nullptr through CatalogOf.
std::shared_ptr<TADLStoredFunction> AcquireCallSignature(TADLBaseSession* session, std::u16string_view functionName) {
  TADLSQLStoredFunctionCatalog* catalog = CatalogOf(session);
  return catalog != nullptr ? catalog->AcquireCallSignature(functionName, session) : nullptr;
}

}  // namespace adl
