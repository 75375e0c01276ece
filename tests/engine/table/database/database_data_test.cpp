// The database data: its table and session lists, object ids, the
// stored-function forwarding, and the registry of open databases.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "engine/core/error/messages.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/table/database/database_registry.h"
#include "rtl/collections/string_list.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::CodeOf;
using test::RaisedBy;
using test::TTestCursor;
using test::TTestDatabaseData;
using test::TTestSession;

// Stand-ins for the lexer and token the database data only passes on.
alignas(16) uint8_t PassedOn[64];
// The storage holds no real lexer or token. These references may be handed on, but nothing may
// read through them.
TADLLexer& Lexer() { return *reinterpret_cast<TADLLexer*>(PassedOn); }
TToken& Token() { return *reinterpret_cast<TToken*>(PassedOn); }
// Holders of types this layer cannot free; never filled, kept for the run.
std::unique_ptr<TADLStoredFunction>& ParsedFunction() {
  // Held through a plain pointer that is never deleted, so the unique_ptr's destructor, which
  // needs the complete type, is not required here.
  static auto* holder = new std::unique_ptr<TADLStoredFunction>();
  return *holder;
}
std::unique_ptr<TADLExpressions>& CallParams() {
  static auto* holder = new std::unique_ptr<TADLExpressions>();
  return *holder;
}

// Opens through a session and cursor that end with the call. The table data stays in the
// database's list, so the returned pointer is good until it is removed or freed there.
TADLTableData* OpenTableData(TADLDatabaseData& db, std::u16string_view name) {
  TTestSession session(1);
  TTestCursor cursor(&session, name);
  return db.FindOrCreateTableData(cursor);
}

TEST(DatabaseDataTest, TablesAreFoundByNameInAnyCase) {
  TTestDatabaseData db;
  TTestSession session(1);
  TADLTableData* orders = OpenTableData(db, u"Orders");
  OpenTableData(db, u"Articles");
  EXPECT_EQ(OpenTableData(db, u"ORDERS"), orders);
  // Three calls but two tables: the upper-case name found the first one.
  EXPECT_EQ(db.CreatedTableDatas, 2);
  EXPECT_TRUE(db.TableExists(session, u"orders"));
  EXPECT_FALSE(db.TableExists(session, u""));
  EXPECT_FALSE(db.TableExists(session, u"Customers"));

  orders->TableState().TableState = 7;
  EXPECT_EQ(db.GetTableState(u"oRdErS").TableState, 7u);
  // An unknown table gives a state with a zero counter rather than an error, so a caller cannot
  // tell it from a table that was never changed.
  EXPECT_EQ(db.GetTableState(u"").TableState, 0u);
  EXPECT_EQ(db.GetTableState(u"Customers").TableState, 0u);

  // With true the list is sorted by name, so Articles comes first; with false it keeps the order
  // of creation, which began with Orders.
  TADLTableInfoArray info = db.GetTablesInfo(true);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].TableName, u"Articles");
  EXPECT_EQ(info[1].TableName, u"Orders");
  EXPECT_EQ(db.GetTablesInfo(false)[0].TableName, u"Orders");

  TADLWideStringList names;
  db.GetTablesList(session, names);
  EXPECT_EQ(names.Count(), 2);
}

// A database whose first lookup misses while another session creates the
// table between the shared and the exclusive lock.
class RacingDatabaseData : public TTestDatabaseData {
public:
  // Run once, at the first lookup that finds nothing.
  std::function<void(TADLCursor&)> BetweenLocks;
  TADLTableData* FindTableData(const TADLCursor& cursor) override {
    TADLTableData* found = TTestDatabaseData::FindTableData(cursor);
    // The exchange empties the hook before it runs. Lookups made inside it, and the second one
    // under the exclusive lock, then do not start it again. The cursor is const here, but creating
    // a table needs a changeable one.
    if (found == nullptr && BetweenLocks) std::exchange(BetweenLocks, nullptr)(const_cast<TADLCursor&>(cursor));
    return found;
  }
};

TEST(DatabaseDataTest, FindOrCreateTableDataLooksAgainUnderTheExclusiveLock) {
  RacingDatabaseData db;
  TADLTableData* madeByOther = nullptr;
  // Plays the other session: the table appears right after the first miss. Without a second lookup
  // the call would create it again, and the count below would be 2.
  db.BetweenLocks = [&](TADLCursor& cursor) { madeByOther = db.CreateTableData(cursor); };
  EXPECT_EQ(OpenTableData(db, u"Orders"), madeByOther);
  EXPECT_EQ(db.CreatedTableDatas, 1);
  EXPECT_EQ(db.TableDataList().size(), 1u);
}

TEST(DatabaseDataTest, TableDatasLeaveTheListThroughRemoveTableData) {
  TTestDatabaseData db;
  TADLTableData* orders = OpenTableData(db, u"Orders");
  // Ownership passes to the caller. The table data lives on in removed, so orders can still be
  // used for the second attempt, which finds nothing and gives null.
  std::unique_ptr<TADLTableData> removed = db.RemoveTableData(orders);
  EXPECT_EQ(removed.get(), orders);
  EXPECT_EQ(db.RemoveTableData(orders), nullptr);
  EXPECT_TRUE(db.TableDataList().empty());
  OpenTableData(db, u"A");
  OpenTableData(db, u"B");
  db.FreeAllTableData();
  EXPECT_TRUE(db.TableDataList().empty());
}

TEST(DatabaseDataTest, NewSessionIDFillsTheFirstGap) {
  TTestDatabaseData db;
  // Asking for an id does not reserve it. The answer depends on the sessions connected at that
  // moment, so an id is taken only by ConnectSession.
  EXPECT_EQ(db.GetNewSessionID(), 1);
  TTestSession s1(1), s2(2), s4(4);
  for (TTestSession* s : {&s1, &s2, &s4}) db.ConnectSession(*s);
  EXPECT_EQ(db.SessionsCount(), 3);
  // With 1, 2 and 4 connected the first free number is 3, not 5. Once session 1 leaves, 1 is free
  // again and comes before 3.
  EXPECT_EQ(db.GetNewSessionID(), 3);
  db.DisconnectSession(s1);
  EXPECT_EQ(db.GetNewSessionID(), 1);
  EXPECT_EQ(db.SessionsCount(), 2);
}

TEST(DatabaseDataTest, ObjectIdsCountFromOneAndStayWithin32Bits) {
  TTestDatabaseData db;
  EXPECT_EQ(db.GetNewObjectId(), 1);
  EXPECT_EQ(db.GetNewObjectId(), 2);
  // Set one below the 32-bit maximum: the next id is the maximum itself, and the one after must
  // raise instead of wrapping to a negative id.
  db.ObjectIdSequence().SetLastValue(std::numeric_limits<int32_t>::max() - 1);
  EXPECT_EQ(db.GetNewObjectId(), std::numeric_limits<int32_t>::max());
  EXPECT_THROW(db.GetNewObjectId(), rtl::ERangeError);
}

TEST(DatabaseDataTest, ViewsAreNotSupportedByTheBase) {
  TTestDatabaseData db;
  TTestSession session(1);
  EXPECT_EQ(CodeOf([&] { db.CreateView(session, u"V", std::make_unique<TADLViewDef>()); }), 12562);
  EXPECT_EQ(CodeOf([&] { db.DropView(session, u"V", false); }), 12563);
  // Looking for a view is no error, unlike creating or dropping one: there is simply none.
  EXPECT_EQ(db.FindView(session, u"V"), nullptr);
}

TEST(DatabaseDataTest, StoredFunctionsWithoutManagerRaiseTheirOwnCodes) {
  // Both forms of the name are given, as the error message checked below quotes each of them.
  TTestDatabaseData db("C:\\kb.adb", u"C:\\kb.adb");
  TTestSession session(1);
  TADLWideStringList wideNames, wideScripts;
  rtl::TStringList names, scripts;
  std::u16string text;
  TADLVariant result;
  // Each entry point has its own code, overloads included: CreateStoredFunction gives 12006 with a
  // session and 12105 with a function pointer, and GetStoredFunctions gives 12010 or 12011
  // depending on the kind of string list.
  const std::pair<int32_t, std::function<void()>> cases[] = {
      {12006, [&] { db.CreateStoredFunction(session, u"x"); }},
      {12105, [&] { db.CreateStoredFunction(nullptr, u"x"); }},
      {12107, [&] { db.ParseStoredFunction(session, Lexer(), Token(), ParsedFunction(), text); }},
      {12007, [&] { db.DropStoredFunction(session, u"F"); }},
      {12208, [&] { db.AlterStoredFunction(session, u"F", u"x"); }},
      {12224, [&] { db.AlterStoredFunctionRename(session, u"F", u"G"); }},
      {12008, [&] { db.ExecuteStoredFunction(session, u"F", result, nullptr); }},
      {12009, [&] { db.FindStoredFunction(u"F"); }},
      {12476, [&] { db.GetStoredFunctionByName(u"F", session); }},
      {12010, [&] { db.GetStoredFunctions(names, scripts, true); }},
      {12011, [&] { db.GetStoredFunctions(wideNames, wideScripts, true); }},
      {12138, [&] { db.ExportStoredFunctionsToSQL(text); }},
  };
  for (const auto& [code, call] : cases) EXPECT_EQ(CodeOf(call), code);
  EXPECT_EQ(RaisedBy([&] { db.FindStoredFunction(u"F"); }).Message(),
            u"Error - Stored Function Manager is not created. Probably you are using old database format (before "
            u"v.5.10). Try to repair the database file. ClassName = TADLDatabaseData, DatabaseName = 'C:\\kb.adb', "
            u"DatabaseNameUnicode = 'C:\\kb.adb', InMemory = False - Native error: 12009");
  // The exception among the forwarding calls: without a manager it returns null and raises
  // nothing.
  EXPECT_EQ(db.ParseStoredFunctionParams(session, Lexer(), nullptr, Token(), CallParams()), nullptr);
}

// A catalogue that answers what it was asked.
class EchoStoredFunctionManager : public TADLStoredFunctionManager {
public:
  // Set by creating from a script and by dropping; the other methods leave it alone.
  std::u16string LastCall;
  void CreateStoredFunction(TADLBaseSession&, std::u16string_view sqlScript) override { LastCall = sqlScript; }
  void CreateStoredFunction(TADLStoredFunction*, std::u16string_view) override {}
  void ParseStoredFunction(TADLBaseSession&, TADLLexer&, TToken&, std::unique_ptr<TADLStoredFunction>&,
                           std::u16string&) override {}
  void DropStoredFunction(TADLBaseSession&, std::u16string_view name) override { LastCall = u"drop " + std::u16string(name); }
  void AlterStoredFunction(TADLBaseSession&, std::u16string_view, std::u16string_view) override {}
  void AlterStoredFunctionRename(TADLBaseSession&, std::u16string_view, std::u16string_view) override {}
  bool ExecuteStoredFunction(TADLBaseSession&, std::u16string_view, TADLVariant&, TADLSQLParams*) override {
    return true;
  }
  std::u16string FindStoredFunction(std::u16string_view name) override { return u"script of " + std::u16string(name); }
  TADLStoredFunction* GetStoredFunctionByName(std::u16string_view, TADLBaseSession&) override { return nullptr; }
  TADLStoredFunction* ParseStoredFunctionParams(TADLBaseSession&, TADLLexer&, TADLStoredFunction*, TToken&,
                                                std::unique_ptr<TADLExpressions>&) override {
    // The manager's own address serves as a mark that the call arrived here. It is not a stored
    // function and may only be compared, never used.
    return reinterpret_cast<TADLStoredFunction*>(this);
  }
  void GetStoredFunctions(rtl::TStrings&, rtl::TStrings&, bool) override {}
  void GetStoredFunctions(TADLWideStringList&, TADLWideStringList&, bool) override {}
  void ExportStoredFunctionsToSQL(std::u16string& sql) override { sql = u"exported"; }
};

TEST(DatabaseDataTest, StoredFunctionsAreForwardedToTheManager) {
  TTestDatabaseData db;
  TTestSession session(1);
  auto manager = std::make_unique<EchoStoredFunctionManager>();
  // Taken before the move. It stays valid because the database owns the manager from then on.
  EchoStoredFunctionManager* echo = manager.get();
  db.SetStoredFunctionsManager(std::move(manager));
  db.CreateStoredFunction(session, u"CREATE FUNCTION F");
  EXPECT_EQ(echo->LastCall, u"CREATE FUNCTION F");
  db.DropStoredFunction(session, u"F");
  EXPECT_EQ(echo->LastCall, u"drop F");
  EXPECT_EQ(db.FindStoredFunction(u"F"), u"script of F");
  TADLVariant result;
  EXPECT_TRUE(db.ExecuteStoredFunction(session, u"F", result, nullptr));
  std::u16string sql;
  db.ExportStoredFunctionsToSQL(sql);
  EXPECT_EQ(sql, u"exported");
  EXPECT_EQ(db.ParseStoredFunctionParams(session, Lexer(), nullptr, Token(), CallParams()),
            reinterpret_cast<TADLStoredFunction*>(echo));
}

// The registry as the engine's start fills it: "MEMORY", then "TEMP", then
// a disk database; emptied again at the end of each test.
class DatabaseRegistryTest : public ::testing::Test {
protected:
  // The registry takes ownership and hands back plain pointers, which the tests use to compare
  // results. It is shared by the whole process, so whatever a test registers must be gone before
  // the next one starts.
  DatabaseRegistryTest() {
    FMemory = DatabaseRegistry().Register(std::make_unique<TTestDatabaseData>("MEMORY", u"", true, false));
    FTemp = DatabaseRegistry().Register(std::make_unique<TTestDatabaseData>("TEMP", u"", false, true));
    FDisk = DatabaseRegistry().Register(
        std::make_unique<TTestDatabaseData>("/data/kb.adb", u"/data/Wissen\u00e4.adb", false, false));
  }
  ~DatabaseRegistryTest() override {
    // Frees the databases still registered, after which the three pointers are dead. One that a
    // test took out with Unregister is not among them and belongs to that test.
    DatabaseRegistry().FreeAll();
    EXPECT_EQ(DatabaseRegistry().Count(), 0);
  }

  TADLDatabaseData* FMemory;
  TADLDatabaseData* FTemp;
  TADLDatabaseData* FDisk;
};

TEST_F(DatabaseRegistryTest, FindDatabaseDataRules) {
  // The two flags and the two names go in as the arguments of FindDatabaseData; Expected is null
  // where no database may be found.
  struct Case {
    bool InMemory, Temporary;
    const char* Name;
    std::u16string_view NameUnicode;
    TADLDatabaseData* Expected;
  };
  // A flag limits the search to databases of that kind, so "TEMP" is not found as an in-memory
  // one, and both flags together match none of the three. Without flags the special names are
  // found too. A given Unicode name decides alone, whatever the other name says, and case is
  // ignored even for letters outside ASCII.
  const Case cases[] = {
      {true, false, "MEMORY", u"", FMemory},
      {true, false, "memory", u"", FMemory},
      {true, false, "TEMP", u"", nullptr},
      {false, true, "TEMP", u"", FTemp},
      {false, true, "MEMORY", u"", nullptr},
      {false, false, "", u"", FMemory},  // an empty disk name finds "MEMORY"
      {false, false, "memory", u"", FMemory},
      {false, false, "Temp", u"", FTemp},
      {false, false, "/data/kb.adb", u"", FDisk},
      {false, false, "ignored", u"/DATA/WISSEN\u00c4.ADB", FDisk},
      {false, false, "/data/other.adb", u"", nullptr},
      {true, true, "MEMORY", u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FindDatabaseData(c.InMemory, c.Temporary, c.Name, c.NameUnicode), c.Expected);
  }
}

TEST_F(DatabaseRegistryTest, UnregisterHandsTheDatabaseBack) {
  // Ownership comes back to the test, so FDisk still points to a living object in the lines below.
  std::unique_ptr<TADLDatabaseData> disk = DatabaseRegistry().Unregister(FDisk);
  EXPECT_EQ(disk.get(), FDisk);
  // A database that is no longer registered gives null, not an error.
  EXPECT_EQ(DatabaseRegistry().Unregister(FDisk), nullptr);
  EXPECT_EQ(FindDatabaseData(false, false, "/data/kb.adb", u""), nullptr);
  EXPECT_EQ(DatabaseRegistry().Count(), 2);
}

TEST_F(DatabaseRegistryTest, HoldsOnlyARegisteredDatabaseUnderTheNamesItWasOpenedWith) {
  TADLDatabaseRegistry& registry = DatabaseRegistry();
  // Holds compares the pointer and both names exactly as they were registered, unlike
  // FindDatabaseData, which ignores case. A false answer therefore does not mean that the database
  // is closed.
  EXPECT_TRUE(registry.Holds(FDisk, "/data/kb.adb", u"/data/Wissen\u00e4.adb"));
  // Another spelling of the same file takes the full lookup.
  EXPECT_FALSE(registry.Holds(FDisk, "/data/kb.adb", u"/DATA/WISSEN\u00c4.ADB"));
  EXPECT_FALSE(registry.Holds(FDisk, "/data/other.adb", u"/data/Wissen\u00e4.adb"));
  // The names belong to a registered database, but not to this one: pointer and names must fit
  // together.
  EXPECT_FALSE(registry.Holds(FMemory, "/data/kb.adb", u"/data/Wissen\u00e4.adb"));
  std::unique_ptr<TADLDatabaseData> disk = registry.Unregister(FDisk);
  // The object is alive and its names fit, yet being registered is what counts.
  EXPECT_FALSE(registry.Holds(disk.get(), "/data/kb.adb", u"/data/Wissen\u00e4.adb"));
}

}  // namespace
}  // namespace adl
