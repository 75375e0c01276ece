// A stored-function catalogue for the storage tests and their helper
// process: (name, script) pairs whose name is the script's first word, kept
// in memory; its stream form is the count, then each name and script.
// FailSave makes the next saves raise (native code 1).
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/table/database/stored_function_catalog.h"

namespace adl::test {

// Keeps stored functions as an ordered list of name and script and never parses or runs a script.
// Creating, dropping, altering and renaming edit the list and then pass through Changed, which
// brings the header's count and state up to date. Save and Load carry the list through a stream
// without the header. No method takes the lock itself, so callers sharing the catalogue between
// threads must hold Lock around their calls.
class TFakeCatalog : public TADLStoredFunctionCatalog {
public:
  std::vector<std::pair<std::u16string, std::u16string>> Functions;
  bool FailSave = false;

  // The argument is ignored. The mutex is recursive, so a thread may lock again while holding it,
  // but each Lock needs its own Unlock.
  void Lock(bool) override { FMutex.lock(); }
  void Unlock() override { FMutex.unlock(); }
  void InternalCreateStoredFunction(TADLBaseSession&, std::u16string_view sqlScript) override { Add(sqlScript); }
  void InternalCreateStoredFunction(TADLStoredFunction*, std::u16string_view sqlScript) override { Add(sqlScript); }
  void InternalDropStoredFunction(TADLBaseSession&, std::u16string_view functionName) override {
    // The name must be in the list, as it must for the alter and rename methods below.
    Functions.erase(Find(functionName));
    Changed();
  }
  void InternalAlterStoredFunction(TADLBaseSession&, std::u16string_view functionName,
                                   std::u16string_view newSQLScript) override {
    // Replaces the script only; the name stays even when the new script starts with another word.
    Find(functionName)->second = newSQLScript;
    Changed();
  }
  void InternalAlterStoredFunctionRename(TADLBaseSession&, std::u16string_view functionName,
                                         std::u16string_view newFunctionName) override {
    // The script keeps its text: "f x" renamed to g is held as g with the script "f x".
    Find(functionName)->first = newFunctionName;
    Changed();
  }
  TADLSFMHeader& Header() override { return FHeader; }
  void Clear() override { Functions.clear(); }
  void Save(rtl::TStream& stream, bool skipHeader) override {
    // Raised before the first write, so a failed save leaves the stream as it was.
    if (FailSave) throw EADLException(1, u"save failed");
    if (!skipHeader) throw EADLException(2, u"not used");
    int32_t count = static_cast<int32_t>(Functions.size());
    StreamWriteBuffer(&count, 4, stream, 3);
    for (const auto& [name, script] : Functions) {
      SaveWideStringToStream(name, stream, 3);
      SaveWideStringToStream(script, stream, 3);
    }
  }
  void Load(rtl::TStream& stream, bool) override {
    int32_t count = 0;
    StreamReadBuffer(&count, 4, stream, 4);
    // Checked before the list is sized, so a damaged count cannot cause a huge allocation. The
    // product is 64-bit because a count of 300000000 needs 2400000000 bytes, more than an int32_t
    // holds.
    StreamRequireBytes(stream, int64_t{count} * 8, 4);
    // Replaces the former functions; the header is not touched.
    Functions.assign(static_cast<std::size_t>(count), {});
    for (auto& [name, script] : Functions) {
      LoadWideStringFromStream(name, stream, 4);
      LoadWideStringFromStream(script, stream, 4);
    }
  }

  void CreateStoredFunction(TADLBaseSession&, std::u16string_view) override { NotUsed(); }
  void CreateStoredFunction(TADLStoredFunction*, std::u16string_view) override { NotUsed(); }
  // Does nothing, leaving the output arguments as the caller set them.
  void ParseStoredFunction(TADLBaseSession&, TADLLexer&, TToken&, std::unique_ptr<TADLStoredFunction>&,
                           std::u16string&) override {}
  void DropStoredFunction(TADLBaseSession&, std::u16string_view) override { NotUsed(); }
  void AlterStoredFunction(TADLBaseSession&, std::u16string_view, std::u16string_view) override { NotUsed(); }
  void AlterStoredFunctionRename(TADLBaseSession&, std::u16string_view, std::u16string_view) override { NotUsed(); }
  // Answers whether the name exists; the result variant stays unchanged.
  bool ExecuteStoredFunction(TADLBaseSession&, std::u16string_view functionName, TADLVariant&,
                             TADLSQLParams*) override {
    return Find(functionName) != Functions.end();
  }
  // An unknown name gives an empty string, not an exception.
  std::u16string FindStoredFunction(std::u16string_view functionName) override {
    auto it = Find(functionName);
    return it == Functions.end() ? std::u16string() : it->second;
  }
  TADLStoredFunction* GetStoredFunctionByName(std::u16string_view, TADLBaseSession&) override { return nullptr; }
  TADLStoredFunction* ParseStoredFunctionParams(TADLBaseSession&, TADLLexer&, TADLStoredFunction*, TToken&,
                                                std::unique_ptr<TADLExpressions>&) override {
    return nullptr;
  }
  void GetStoredFunctions(rtl::TStrings&, rtl::TStrings&, bool) override { NotUsed(); }
  // Appends to both lists without clearing them; a name and its script get matching places if the
  // lists start equally long.
  void GetStoredFunctions(TADLWideStringList& names, TADLWideStringList& scripts, bool) override {
    for (const auto& [name, script] : Functions) {
      names.Add(name);
      scripts.Add(script);
    }
  }
  void ExportStoredFunctionsToSQL(std::u16string& sql) override {
    // Appends to what sql already holds: scripts "a 1" and "b 2" add "a 1;b 2;".
    for (const auto& function : Functions) sql += function.second + u";";
  }

private:
  [[noreturn]] static void NotUsed() { throw EADLException(5, u"not used"); }
  std::vector<std::pair<std::u16string, std::u16string>>::iterator Find(std::u16string_view name) {
    // Compares exactly, case included, and returns the first match or end().
    return std::find_if(Functions.begin(), Functions.end(), [&](const auto& f) { return f.first == name; });
  }
  void Add(std::u16string_view sqlScript) {
    // "f returns 1" is stored under "f". Without a space find gives npos, and the whole script
    // becomes the name. Duplicates are not rejected.
    Functions.emplace_back(std::u16string(sqlScript.substr(0, sqlScript.find(u' '))), std::u16string(sqlScript));
    Changed();
  }
  void Changed() {
    FHeader.Count = static_cast<int32_t>(Functions.size());
    // Grows with every edit, so an altered script is noticeable although the count stays the same.
    ++FHeader.State;
  }

  std::recursive_mutex FMutex;
  TADLSFMHeader FHeader;
};

}  // namespace adl::test
