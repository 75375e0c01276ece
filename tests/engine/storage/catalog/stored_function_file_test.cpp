// The stored-function file over a fake catalogue: the empty file and
// header of a new database, changes seen by another opening of the file
// (a second shared open: its byte locks behave as another process's), the
// copy a reader keeps, and a failing save.
#include "engine/storage/catalog/stored_function_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/storage/page/disk_page_manager.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/storage_test_util.h"
#include "support/stub_cursor.h"

namespace adl {
namespace {

// A catalogue of (name, script) pairs whose name is the script's first
// word; its stream form is the count, then each name and script.
class TFakeCatalog : public TADLStoredFunctionCatalog {
public:
  std::vector<std::pair<std::u16string, std::u16string>> Functions;
  bool FailSave = false;

  void Lock(bool) override { FMutex.lock(); }
  void Unlock() override { FMutex.unlock(); }
  void InternalCreateStoredFunction(TADLBaseSession&, std::u16string_view sqlScript) override { Add(sqlScript); }
  void InternalCreateStoredFunction(TADLStoredFunction*, std::u16string_view sqlScript) override { Add(sqlScript); }
  void InternalDropStoredFunction(TADLBaseSession&, std::u16string_view functionName) override {
    Functions.erase(Find(functionName));
    Changed();
  }
  void InternalAlterStoredFunction(TADLBaseSession&, std::u16string_view functionName,
                                   std::u16string_view newSQLScript) override {
    Find(functionName)->second = newSQLScript;
    Changed();
  }
  void InternalAlterStoredFunctionRename(TADLBaseSession&, std::u16string_view functionName,
                                         std::u16string_view newFunctionName) override {
    Find(functionName)->first = newFunctionName;
    Changed();
  }
  TADLSFMHeader& Header() override { return FHeader; }
  void Clear() override { Functions.clear(); }
  void Save(rtl::TStream& stream, bool skipHeader) override {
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
    StreamRequireBytes(stream, int64_t{count} * 8, 4);
    Functions.assign(static_cast<std::size_t>(count), {});
    for (auto& [name, script] : Functions) {
      LoadWideStringFromStream(name, stream, 4);
      LoadWideStringFromStream(script, stream, 4);
    }
  }

  void CreateStoredFunction(TADLBaseSession&, std::u16string_view) override { NotUsed(); }
  void CreateStoredFunction(TADLStoredFunction*, std::u16string_view) override { NotUsed(); }
  void ParseStoredFunction(TADLBaseSession&, TADLLexer&, TToken&, std::unique_ptr<TADLStoredFunction>&,
                           std::u16string&) override {}
  void DropStoredFunction(TADLBaseSession&, std::u16string_view) override { NotUsed(); }
  void AlterStoredFunction(TADLBaseSession&, std::u16string_view, std::u16string_view) override { NotUsed(); }
  void AlterStoredFunctionRename(TADLBaseSession&, std::u16string_view, std::u16string_view) override { NotUsed(); }
  bool ExecuteStoredFunction(TADLBaseSession&, std::u16string_view functionName, TADLVariant&,
                             TADLSQLParams*) override {
    return Find(functionName) != Functions.end();
  }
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
  void GetStoredFunctions(TADLWideStringList& names, TADLWideStringList& scripts, bool) override {
    for (const auto& [name, script] : Functions) {
      names.Add(name);
      scripts.Add(script);
    }
  }
  void ExportStoredFunctionsToSQL(std::u16string& sql) override {
    for (const auto& function : Functions) sql += function.second + u";";
  }

private:
  [[noreturn]] static void NotUsed() { throw EADLException(5, u"not used"); }
  std::vector<std::pair<std::u16string, std::u16string>>::iterator Find(std::u16string_view name) {
    return std::find_if(Functions.begin(), Functions.end(), [&](const auto& f) { return f.first == name; });
  }
  void Add(std::u16string_view sqlScript) {
    Functions.emplace_back(std::u16string(sqlScript.substr(0, sqlScript.find(u' '))), std::u16string(sqlScript));
    Changed();
  }
  void Changed() {
    FHeader.Count = static_cast<int32_t>(Functions.size());
    ++FHeader.State;
  }

  std::recursive_mutex FMutex;
  TADLSFMHeader FHeader;
};

class StoredFunctionFileTest : public ::testing::Test {
protected:
  test::TDiskDatabase DB;
  std::unique_ptr<TADLDiskPageManager> OtherPM;
  test::TStubSession Session;
  int32_t Start = -1;

  void SetUp() override {
    DB.Create();
    DB.PM->CloseDatabase();
    DB.Reopen(false);
    OtherPM = std::make_unique<TADLDiskPageManager>(TADLLockParams{});
    bool readOnly = false;
    OtherPM->OpenDatabase("", DB.Name, readOnly, false, false);
  }
  void TearDown() override { OtherPM->CloseDatabase(); }

  std::unique_ptr<TADLDiskStoredFunctionManager> Manager(TADLDiskPageManager* pm, bool create) {
    return std::make_unique<TADLDiskStoredFunctionManager>(pm, std::make_unique<TFakeCatalog>(), create, Start);
  }
  static TFakeCatalog& Fake(TADLDiskStoredFunctionManager& m) { return static_cast<TFakeCatalog&>(m.Catalog()); }
  bool Execute(TADLDiskStoredFunctionManager& m, std::u16string_view name) {
    TADLVariant result;
    return m.ExecuteStoredFunction(Session, name, result, nullptr);
  }
  TADLSFMHeader StoredHeader() {
    TADLSFMHeader header;
    DB.PM->ReadSFMHeader(header);
    return header;
  }
};

TEST_F(StoredFunctionFileTest, ANewCatalogueIsAnEmptyFileAndHeader) {
  auto manager = Manager(DB.PM.get(), true);
  EXPECT_FALSE(manager->NotLoaded());
  EXPECT_EQ(StoredHeader().Count, 0);
  std::vector<uint8_t> head(10);
  DB.PM->ReadPageBuffer(head.data(), Start, 21, 10, true);
  EXPECT_EQ(head, (std::vector<uint8_t>{'A', 'D', 'S', 'F', 0, 0, 0, 0, 0, 0}));
  std::vector<uint8_t> type(2);
  DB.PM->ReadPageBuffer(type.data(), Start, 16, 2, true);
  EXPECT_EQ(type, (std::vector<uint8_t>{17, 0}));
}

TEST_F(StoredFunctionFileTest, ChangesReachTheOtherOpeningAsItsOperationsReload) {
  auto mine = Manager(DB.PM.get(), true);
  auto theirs = Manager(OtherPM.get(), false);
  EXPECT_TRUE(theirs->NotLoaded());
  EXPECT_FALSE(Execute(*theirs, u"Total"));  // loads the empty catalogue

  mine->CreateStoredFunction(Session, u"Total RETURN 1");
  EXPECT_EQ(StoredHeader().Count, 1);
  // Execution keeps the copy it has; a lookup reloads.
  EXPECT_FALSE(Execute(*theirs, u"Total"));
  EXPECT_EQ(theirs->FindStoredFunction(u"Total"), u"Total RETURN 1");
  EXPECT_TRUE(Execute(*theirs, u"Total"));

  // A change made there is made on the current copy and seen here.
  theirs->AlterStoredFunction(Session, u"Total", u"Total RETURN 2");
  theirs->CreateStoredFunction(Session, u"Other RETURN 3");
  TADLWideStringList names, scripts;
  mine->GetStoredFunctions(names, scripts, false);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(scripts.Strings(0), u"Total RETURN 2");

  mine->DropStoredFunction(Session, u"Other");
  mine->DropStoredFunction(Session, u"Total");
  EXPECT_EQ(StoredHeader().Count, 0);
  std::vector<uint8_t> size(4);
  DB.PM->ReadPageBuffer(size.data(), Start, 25, 4, true);
  EXPECT_EQ(size, std::vector<uint8_t>(4, 0));  // the file is empty again
  std::u16string sql;
  theirs->ExportStoredFunctionsToSQL(sql);
  EXPECT_EQ(sql, u"");
  EXPECT_TRUE(Fake(*theirs).Functions.empty());
}

TEST_F(StoredFunctionFileTest, AFailingSaveLeavesTheCopyToBeReadAgain) {
  auto manager = Manager(DB.PM.get(), true);
  manager->CreateStoredFunction(Session, u"Kept RETURN 1");
  Fake(*manager).FailSave = true;
  EXPECT_EQ(test::CodeOf([&] { manager->CreateStoredFunction(Session, u"Lost RETURN 2"); }), 1);
  EXPECT_TRUE(manager->NotLoaded());
  EXPECT_EQ(StoredHeader().Count, 1);  // the header still describes the file
  Fake(*manager).FailSave = false;
  EXPECT_FALSE(Execute(*manager, u"Lost"));  // read again from the file
  EXPECT_TRUE(Execute(*manager, u"Kept"));
  EXPECT_FALSE(manager->NotLoaded());
}

TEST_F(StoredFunctionFileTest, ALockByteHeldElsewhereRefusesTheChange) {
  auto manager = Manager(DB.PM.get(), true);
  test::THelperProcess other({rtl::WideToUtf8(DB.Name), "lock", std::to_string(DB.PM->OffsetToLockedBytes() + 2)});
  ASSERT_EQ(other.Receive(), "locked");
  EXPECT_EQ(test::CodeOf([&] { manager->CreateStoredFunction(Session, u"Late RETURN 1"); }), 12301);
  EXPECT_TRUE(manager->NotLoaded());
  other.Kill();
  manager->CreateStoredFunction(Session, u"Late RETURN 1");
  EXPECT_EQ(manager->FindStoredFunction(u"Late"), u"Late RETURN 1");
}

}  // namespace
}  // namespace adl
