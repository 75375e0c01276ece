// Local cursors over a memory database: the session makes the memory
// database, tables made and filled through cursors, and the database
// stream written and read through the session, with its stored-function
// catalogue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/services/registry.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/memory/memory_database_data.h"
#include "engine/table/database/database_registry.h"
#include "rtl/base/little_endian.h"
#include "support/fake_stored_function_catalog.h"
#include "support/raised_error.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

using test::CodeOf;

// The fake catalogue with the header in its stream form.
class THeaderCatalog : public test::TFakeCatalog {
public:
  void Save(rtl::TStream& stream, bool skipHeader) override {
    if (!skipHeader) StreamWriteBuffer(&Header().Count, 4, stream, 3);
    TFakeCatalog::Save(stream, true);
  }
  void Load(rtl::TStream& stream, bool skipHeader) override {
    if (!skipHeader) StreamReadBuffer(&Header().Count, 4, stream, 4);
    TFakeCatalog::Load(stream, true);
  }
};

class TCatalogFactory : public TADLStoredFunctionCatalogFactory {
public:
  std::unique_ptr<TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(TADLDatabaseData&) const override {
    return std::make_unique<THeaderCatalog>();
  }
};

class LocalCursorMemoryDatabaseTest : public test::LocalCursorFixture {
protected:
  void SetUp() override {
    Session.SetInMemory(true);
    Session.SetDatabaseName("MEMORYSTREAMTEST");
    Session.SetConnected(true);
  }
  void TearDown() override {
    LocalCursorFixture::TearDown();
    // The database the session made goes with the test.
    if (TADLDatabaseData* database = FindDatabaseData(true, false, "MEMORYSTREAMTEST", u""))
      DatabaseRegistry().Unregister(database);
  }
  THeaderCatalog& Catalog() { return static_cast<THeaderCatalog&>(*Session.DatabaseData()->StoredFunctionsManager()); }

  TADLScopedService<TADLStoredFunctionCatalogFactory> Factory{std::make_unique<TCatalogFactory>()};
};

TEST_F(LocalCursorMemoryDatabaseTest, TheSessionMakesAMemoryDatabaseOfItsName) {
  auto* database = dynamic_cast<TADLMemoryDatabaseData*>(Session.DatabaseData());
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->DatabaseName(), "MEMORYSTREAMTEST");
  EXPECT_GE(Session.SessionID(), 1);
}

TEST_F(LocalCursorMemoryDatabaseTest, TheDatabaseStreamCarriesTablesAndStoredFunctions) {
  for (std::u16string_view name : {u"First", u"Second"}) {
    TADLLocalCursor& cursor = NewCursor(name);
    CreateAndOpen(cursor, name == u"First");
    for (int32_t key : {3, 1, 2}) Insert(cursor, key + (name == u"First" ? 0 : 10));
    cursor.CloseTable();
  }
  Catalog().Functions = {{u"f", u"f body"}};
  Catalog().Header().Count = 1;

  TADLMemoryStream stream;
  Session.SaveDatabaseToStream(stream, acaZLIB, 6, 4096);
  EXPECT_EQ(rtl::ReadLE<int32_t>(std::span(stream.Buffer(), 4), 0), 2);

  // Loading replaces the tables of those names and the catalogue.
  Catalog().Functions.clear();
  TADLLocalCursor& first = NewCursor(u"First");
  Open(first);
  Insert(first, 99);
  first.CloseTable();
  stream.SetPosition(0);
  Session.LoadDatabaseFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(Catalog().Functions.size(), 1u);
  Open(first);
  EXPECT_EQ(Keys(first), (std::vector<int32_t>{3, 1, 2}));
  TADLLocalCursor& second = NewCursor(u"Second");
  Open(second);
  EXPECT_EQ(Keys(second), (std::vector<int32_t>{13, 11, 12}));
  first.CloseTable();
  second.CloseTable();

  // A stream that ends after its tables keeps the current catalogue.
  Catalog().Functions = {{u"g", u"g body"}, {u"h", u"h body"}};
  TADLMemoryStream tablesOnly;
  tablesOnly.WriteBuffer(stream.Buffer(), stream.Size() - 30);  // header, count, "f", "f body"
  tablesOnly.SetPosition(0);
  Session.LoadDatabaseFromStream(tablesOnly);
  EXPECT_EQ(Catalog().Functions.size(), 2u);
}

TEST_F(LocalCursorMemoryDatabaseTest, AStreamCountingMoreTablesThanItHoldsIsRefused) {
  TADLMemoryStream stream;
  const int32_t count = 5;
  stream.WriteBuffer(&count, 4);
  stream.SetPosition(0);
  EXPECT_EQ(CodeOf([&] { Session.LoadDatabaseFromStream(stream); }), 11760);
}

}  // namespace
}  // namespace adl
