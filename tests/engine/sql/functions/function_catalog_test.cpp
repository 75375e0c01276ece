// The stored-function catalogue: its stream form byte for byte, loads that
// keep parsed functions only when name and script are unchanged, cut and
// oversized streams refused without reading past them, names that share a
// hash, and a catalogue kept in a disk database's file across a reopen.
#include "engine/sql/functions/function_catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/sql/functions/stored_function.h"
#include "support/colliding_names.h"
#include "support/fake_now.h"
#include "support/function_session.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;
using Bytes = std::vector<uint8_t>;

Bytes Saved(TADLSQLStoredFunctionCatalog& catalog, bool skipHeader) {
  TADLMemoryStream stream;
  catalog.Save(stream, skipHeader);
  return Bytes(stream.Buffer(), stream.Buffer() + stream.Size());
}

void LoadBytes(TADLSQLStoredFunctionCatalog& catalog, const Bytes& bytes, bool skipHeader) {
  TADLMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.Seek(0, rtl::soBeginning);
  catalog.Load(stream, skipHeader);
}

class FunctionCatalogTest : public ::testing::Test, protected test::TFunctionSession {
protected:
  void Create(std::u16string_view script) { Catalog().CreateStoredFunction(Session, script); }
};

TEST_F(FunctionCatalogTest, StreamFormByteForByte) {
  TADLSQLStoredFunctionCatalog empty;
  EXPECT_EQ(Saved(empty, false), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}));

  test::TFakeNow now(45000.5);
  Create(u"CREATE PROCEDURE p; BEGIN END;");
  const Bytes sql = [] {
    Bytes text;
    for (char16_t c : std::u16string_view(u"CREATE PROCEDURE p; BEGIN END;")) {
      text.push_back(static_cast<uint8_t>(c));
      text.push_back(0);
    }
    return text;
  }();
  Bytes expected = {1, 0, 0, 0, 1, 0, 0, 0};                    // Count, State
  const Bytes date = {0, 0, 0, 0, 0x10, 0xF9, 0xE5, 0x40};     // 45000.5
  expected.insert(expected.end(), date.begin(), date.end());  // created
  expected.insert(expected.end(), date.begin(), date.end());  // changed
  for (uint8_t b : {0x54, 0x5D, 0xBB, 0xBA, 0xC4, 0x6E, 0x69, 0xD4}) expected.push_back(b);  // hashes of P, script
  for (uint8_t b : {14, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, int{'p'}, 0}) expected.push_back(static_cast<uint8_t>(b));       // the names
  const auto sqlTotal = static_cast<uint8_t>(12 + sql.size());
  for (uint8_t b : {sqlTotal, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}, uint8_t{0}, uint8_t{0},
                    static_cast<uint8_t>(sql.size()), uint8_t{0}, uint8_t{0}, uint8_t{0}})
    expected.push_back(b);
  expected.insert(expected.end(), sql.begin(), sql.end());
  EXPECT_EQ(Saved(Catalog(), false), expected);

  // Without the header, with 8 unused bytes at the end.
  Bytes headerless(expected.begin() + 8, expected.end());
  headerless.insert(headerless.end(), 8, 0);
  EXPECT_EQ(Saved(Catalog(), true), headerless);

  // What a load reads saves back the same, also without the header.
  TADLSQLStoredFunctionCatalog loaded;
  LoadBytes(loaded, expected, false);
  loaded.CheckInvariants();
  EXPECT_EQ(Saved(loaded, false), expected);
  TADLSQLStoredFunctionCatalog loadedHeaderless;
  loadedHeaderless.Header() = Catalog().Header();
  LoadBytes(loadedHeaderless, headerless, true);
  EXPECT_EQ(Saved(loadedHeaderless, true), headerless);
  EXPECT_EQ(loadedHeaderless.FindStoredFunction(u"P"), u"CREATE PROCEDURE p; BEGIN END;");
}

TEST_F(FunctionCatalogTest, ALoadKeepsParsedFunctionsWhoseNameAndScriptAreUnchanged) {
  Create(u"CREATE FUNCTION f: INTEGER; BEGIN RESULT := 1; END;");
  Create(u"CREATE FUNCTION g: INTEGER; BEGIN RESULT := 2; END;");
  const Bytes before = Saved(Catalog(), false);
  const std::shared_ptr<TADLStoredFunction> f = Catalog().AcquireStoredFunction(u"f", &Session);
  const std::shared_ptr<TADLStoredFunction> g = Catalog().AcquireStoredFunction(u"g", &Session);
  LoadBytes(Catalog(), before, false);
  EXPECT_EQ(Catalog().AcquireStoredFunction(u"f", &Session), f);
  EXPECT_EQ(Catalog().AcquireStoredFunction(u"g", &Session), g);

  // g's script changes: only f is kept; g is parsed again on first use.
  Catalog().AlterStoredFunction(Session, u"g", u"CREATE FUNCTION g: INTEGER; BEGIN RESULT := 3; END;");
  const Bytes altered = Saved(Catalog(), false);
  LoadBytes(Catalog(), before, false);
  LoadBytes(Catalog(), altered, false);
  EXPECT_TRUE(Catalog().IsParsed(0));
  EXPECT_FALSE(Catalog().IsParsed(1));
  EXPECT_EQ(Catalog().AcquireStoredFunction(u"f", &Session), f);
  EXPECT_NE(Catalog().AcquireStoredFunction(u"g", &Session), g);
  EXPECT_EQ(Evaluate(u"g()"), u"3");
  // A call running when its function goes keeps its own hold.
  EXPECT_EQ(g->FunctionName(), u"g");
  Catalog().CheckInvariants();
}

TEST_F(FunctionCatalogTest, CutAndOversizedStreamsAreRefused) {
  Create(u"CREATE FUNCTION f: INTEGER; BEGIN RESULT := 1; END;");
  Create(u"CREATE PROCEDURE p(a: INTEGER); BEGIN END;");
  const Bytes whole = Saved(Catalog(), false);
  const std::set<int32_t> loadCodes = {12013, 12014, 12015, 12016, 12471};
  for (std::size_t size = 0; size < whole.size(); ++size) {
    TADLSQLStoredFunctionCatalog catalog;
    const int32_t code = CodeOf([&] { LoadBytes(catalog, Bytes(whole.begin(), whole.begin() + size), false); });
    EXPECT_TRUE(loadCodes.count(code)) << size << ": " << code;
    if (catalog.Header().Count != 0)
      EXPECT_EQ(CodeOf([&] { catalog.FindStoredFunction(u"f"); }), 12073);
    else
      EXPECT_EQ(catalog.FindStoredFunction(u"f"), u"");
  }
  const auto patched = [&](std::size_t offset, uint32_t value) {
    Bytes bytes = whole;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    TADLSQLStoredFunctionCatalog catalog;
    return CodeOf([&] { LoadBytes(catalog, bytes, false); });
  };
  EXPECT_EQ(patched(0, 0x40000000), 12471);  // more headers than bytes
  EXPECT_EQ(patched(0, 0xFFFFFFFF), 12471);  // a negative count
  EXPECT_EQ(patched(0, 1), 12015);           // arrays of another count
  const std::size_t names = 8 + 2 * 24;
  EXPECT_EQ(patched(names, 0x7FFFFFFF), 12015);  // a name array larger than the stream
  EXPECT_EQ(patched(names + 8, 0x7FFFFFF0), 12015);  // a name longer than its array
  // A failed load leaves the catalogue empty, its header as read.
  LoadBytes(Catalog(), whole, false);
  EXPECT_EQ(Catalog().FindStoredFunction(u"p"), u"CREATE PROCEDURE p(a: INTEGER); BEGIN END;");
}

TEST_F(FunctionCatalogTest, NamesSharingAHashAreTwoFunctions) {
  const std::u16string one(test::CollidingName1);
  const std::u16string two(test::CollidingName2);
  Create(u"CREATE FUNCTION " + one + u": INTEGER; BEGIN RESULT := 1; END;");
  Create(u"CREATE FUNCTION " + two + u": INTEGER; BEGIN RESULT := 2; END;");
  EXPECT_EQ(Evaluate(one + u"() * 10 + " + two + u"()"), u"12");
  EXPECT_EQ(CodeOf([&] { Catalog().AlterStoredFunctionRename(Session, one, two); }), 12175);
  const Bytes saved = Saved(Catalog(), false);
  Catalog().DropStoredFunction(Session, one);
  EXPECT_EQ(Evaluate(two + u"()"), u"2");
  EXPECT_EQ(Catalog().FindStoredFunction(one), u"");
  LoadBytes(Catalog(), saved, false);
  EXPECT_EQ(Evaluate(one + u"() * 10 + " + two + u"()"), u"12");
  Catalog().CheckInvariants();
}

TEST_F(FunctionCatalogTest, ListingAndExport) {
  Create(u"CREATE FUNCTION b: INTEGER; BEGIN RESULT := 1; END;");
  Create(u"CREATE FUNCTION a: INTEGER; BEGIN RESULT := 2; END;");
  TADLWideStringList names;
  TADLWideStringList scripts;
  Catalog().GetStoredFunctions(names, scripts, true);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Strings(0), u"a");
  EXPECT_EQ(scripts.Strings(0), u"CREATE FUNCTION a: INTEGER; BEGIN RESULT := 2; END;");
  std::u16string sql = u"--";
  Catalog().ExportStoredFunctionsToSQL(sql);
  EXPECT_EQ(sql, u"--\r\nCREATE FUNCTION b: INTEGER; BEGIN RESULT := 1; END;\r\n"
                 u"CREATE FUNCTION a: INTEGER; BEGIN RESULT := 2; END;");
  TADLVariant result;
  TADLSQLParams none;
  EXPECT_FALSE(Catalog().ExecuteStoredFunction(Session, u"nosuch", result, &none));
  EXPECT_TRUE(Catalog().ExecuteStoredFunction(Session, u"A", result, nullptr));
  EXPECT_EQ(result.AsInteger(), 2);
}

TEST(FunctionCatalogDisk, FunctionsLastInTheDatabaseFile) {
  TempDir dir;
  const std::u16string file = dir.File("functions.adb");
  {
    TADLLocalSession session;
    test::TFunctionSession::CreateDatabaseFile(session, file);
    test::TFunctionSession runner("UNUSED");
    runner.RunSQL(u"CREATE FUNCTION twice(a: INTEGER): INTEGER; BEGIN RESULT := a * 2; END;", &session);
    runner.RunSQL(u"CREATE PROCEDURE gone; BEGIN END; DROP PROCEDURE gone", &session);
  }
  TADLLocalSession session;
  session.SetDatabaseFileNameUnicode(file);
  session.SetConnected(true);
  test::TFunctionSession runner("UNUSED");
  runner.RunSQL(u"@r := twice(21)", &session);
  EXPECT_EQ(session.SessionVariables()->GetParamByName(u"@r")->AsInteger(), 42);
  EXPECT_EQ(session.FindStoredFunction(u"gone"), u"");
}

}  // namespace
}  // namespace adl
