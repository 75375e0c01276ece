/*
 * Checks file streams opened by 8-bit and UTF-16 names, along with the helpers for temporary files
 * and for testing whether a file exists. The stream tests work on one path in a temporary folder,
 * kept in both forms of name, and compare what the stream reports with the file on disk. They also
 * pin the messages and codes for failed opens and how the two kinds of name differ in sharing.
 */
#include "engine/core/stream/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/core/system/files.h"
#include "support/raised_error.h"
#include "rtl/text/code_page.h"
#include "rtl/file/file_system.h"
#include "support/temp_dir.h"

namespace {

using namespace adl;
using test::CodeOf;
using test::RaisedBy;

class FileStream : public ::testing::Test {
protected:
  TempDir FDir;
  // Each member is built from the one before, so their order matters: the folder, then the wide
  // name inside it, then its 8-bit form.
  std::u16string FName = FDir.File("data.bin");
  std::string FAnsiName = rtl::WideToAnsi(FName);
};

// The stream rules themselves are in stream_contract_test.cpp.
TEST_F(FileStream, WritesAndCutsTheNamedFile) {
  TADLFileStream stream(FName, rtl::fmCreate);
  EXPECT_EQ(stream.UnicodeFileName(), FName);
  EXPECT_EQ(stream.FileName(), FAnsiName);
  EXPECT_EQ(stream.Mode(), rtl::fmCreate);
  stream.WriteBuffer("0123456789", 10);
  // The file is read by name while the stream is still open, so written bytes must reach it
  // without waiting for the stream to close.
  EXPECT_EQ(ReadFileBytes(FName), "0123456789");
  stream.SetSize(2);
  EXPECT_EQ(ReadFileBytes(FName), "01");
}

// Nothing has created the file yet, so opening fails with 10105. Creating fails with 10104 when
// the folder is missing. Both kinds of name must give the same codes.
TEST_F(FileStream, FailuresToCreateOrOpen) {
  EADLException e = RaisedBy([&] { TADLFileStream(FName, rtl::fmOpenRead); });
  EXPECT_EQ(e.Message(), u"Cannot open file. FileName = " + FName + u", Mode = 0 - Native error: 10105");
  EXPECT_EQ(CodeOf([&] { TADLFileStream(FAnsiName, rtl::fmOpenReadWrite); }), 10105);
  std::u16string missingFolder = FDir.File("none/data.bin");
  e = RaisedBy([&] { TADLFileStream(missingFolder, rtl::fmCreate); });
  EXPECT_EQ(e.Message(), u"Cannot create file. FileName = " + missingFolder + u" - Native error: 10104");
  EXPECT_EQ(CodeOf([&] { TADLFileStream(rtl::WideToAnsi(missingFolder), rtl::fmCreate); }), 10104);
}

TEST_F(FileStream, TheTwoKindsOfNameShareDifferently) {
  {
    // An 8-bit name with fmCreate denies every other open.
    TADLFileStream owner(FAnsiName, rtl::fmCreate);
    EXPECT_EQ(CodeOf([&] { TADLFileStream(FName, rtl::fmOpenRead); }), 10105);
  }
  // A UTF-16 name shares with everyone unless the mode says otherwise.
  TADLFileStream owner(FName, rtl::fmCreate);
  TADLFileStream reader(FName, rtl::fmOpenRead);
  owner.WriteBuffer("x", 1);
  // The reader was opened while the file was empty, so its size has to come from the file and not
  // from a value kept at opening.
  EXPECT_EQ(reader.Size(), 1);
  EXPECT_EQ(CodeOf([&] { TADLFileStream(FName, rtl::fmOpenRead | rtl::fmShareExclusive); }), 10105);
  // Opened for reading, a write moves nothing instead of raising.
  EXPECT_EQ(reader.Write("y", 1), 0);
}

TEST(EngineFiles, TemporaryFilesArePrivateAndUnique) {
  std::u16string first = ADLGetTempFileName();
  std::u16string second = ADLGetTempFileName();
  EXPECT_NE(first, second);
  for (const std::u16string& name : {first, second}) {
    EXPECT_EQ(name.rfind(ADLTempPath() + u"ADL", 0), 0u);
    struct stat st {};
    // The name comes with a file already created, empty and open to its owner alone.
    ASSERT_EQ(stat(rtl::WideToUtf8(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // These files lie in the common temporary folder, outside any TempDir, so the test removes
    // them itself.
    rtl::DeleteFile(name);
  }
}

TEST(EngineFiles, FileExists) {
  TempDir dir;
  std::u16string name = dir.File("there.txt");
  WriteFileBytes(name, "x");
  std::string ansiName = rtl::WideToAnsi(name);
  EXPECT_TRUE(ADLFileExists(ansiName, u""));
  EXPECT_TRUE(ADLFileExists("", name));
  // A wide name that is not empty decides alone: here it is found despite a wrong 8-bit name, and
  // below a missing one gives false despite a good 8-bit name.
  EXPECT_TRUE(ADLFileExists("/no/such/file", name));
  EXPECT_FALSE(ADLFileExists(ansiName, dir.File("missing")));
  EXPECT_FALSE(ADLFileExists("", u""));
  EXPECT_TRUE(ADLFileExistsA(ansiName.c_str()));
  EXPECT_TRUE(ADLFileExistsW(name.c_str()));
  // A folder does not count as a file.
  EXPECT_FALSE(ADLFileExistsW(rtl::Utf8ToWide(dir.Path()).c_str()));
  EXPECT_FALSE(ADLFileExistsA(nullptr));
}

}  // namespace
