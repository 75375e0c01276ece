// Local cursors on the built-in memory database "MEMORY": a table stream
// saved through one cursor and loaded through another replaces the table
// the stream names, whatever name the loading cursor carried.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/table/data/table_data.h"
#include "support/raised_error.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

using test::CodeOf;

class LocalCursorMemoryTest : public test::LocalCursorFixture {
protected:
  void SetUp() override {
    Session.SetInMemory(true);
    Session.SetDatabaseName("MEMORY");
    Session.SetConnected(true);
  }
  void TearDown() override {
    for (const char16_t* name : {u"Saved", u"Other"}) {
      if (Session.TableExists(name)) NewCursor(name).DeleteTable(false);
    }
    LocalCursorFixture::TearDown();
  }
};

TEST_F(LocalCursorMemoryTest, ALoadedStreamReplacesTheTableItNames) {
  TADLLocalCursor& source = NewCursor(u"Saved");
  CreateAndOpen(source, false);
  for (int32_t key : {1, 2, 3}) Insert(source, key);
  source.CloseTable();
  TADLMemoryStream stream;
  NewCursor(u"Saved").SaveTableToStream(stream, acaNone, 0, 102400, false, false);

  // The table changes after the save; loading brings the saved state back.
  Open(source);
  Insert(source, 4);
  source.CloseTable();

  TADLLocalCursor& loader = NewCursor(u"Other");
  stream.SetPosition(0);
  loader.LoadTableFromStream(stream);
  EXPECT_EQ(loader.TableName(), u"Saved");
  EXPECT_FALSE(loader.Flags().CreateTableStarted);
  EXPECT_FALSE(Session.TableExists(u"Other"));
  Open(loader);
  loader.SetIndexName(u"ById");
  EXPECT_EQ(Keys(loader), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(loader.IsMemoryTable());
  loader.CloseTable();

  // A stream cut short inside its body leaves no table behind.
  TADLMemoryStream cut;
  stream.SetPosition(0);
  cut.CopyFrom(stream, stream.Size() / 2);
  cut.SetPosition(0);
  EXPECT_NE(CodeOf([&] { NewCursor(u"Other").LoadTableFromStream(cut); }), 0);
  EXPECT_FALSE(Session.TableExists(u"Saved"));
}

}  // namespace
}  // namespace adl
