#include "app/support/common/file_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using app::support::cf_CopyFiles;
using app::support::cf_DeleteFiles;

// The names in a folder, to see that nothing was left behind.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(CopyFiles, ACopyNeverReplacesAFile) {
  TempDir dir;
  WriteFileBytes(dir.File("source.txt"), "new bytes");
  chmod((dir.Path() + "/source.txt").c_str(), 0640);
  WriteFileBytes(dir.File("target.txt"), "old bytes");

  EXPECT_FALSE(cf_CopyFiles(dir.File("source.txt"), dir.File("target.txt"), false));
  EXPECT_EQ(ReadFileBytes(dir.File("target.txt")), "old bytes");
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"source.txt", "target.txt"}));

  // With the flag the copy lands beside it, under the next free name.
  EXPECT_TRUE(cf_CopyFiles(dir.File("source.txt"), dir.File("target.txt"), true));
  EXPECT_TRUE(cf_CopyFiles(dir.File("source.txt"), dir.File("target.txt"), true));
  EXPECT_EQ(ReadFileBytes(dir.File("target.txt")), "old bytes");
  EXPECT_EQ(ReadFileBytes(dir.File("target (2).txt")), "new bytes");
  EXPECT_EQ(ReadFileBytes(dir.File("target (3).txt")), "new bytes");
  EXPECT_EQ(fs::status(dir.Path() + "/target (2).txt").permissions(), fs::status(dir.Path() + "/source.txt").permissions());
  EXPECT_EQ(Names(dir.Path()).size(), 4u);
}

TEST(CopyFiles, AFreeTargetIsWrittenWholeAndItsFoldersMade) {
  TempDir dir;
  WriteFileBytes(dir.File("template.html"), std::string(100000, 'x'));
  EXPECT_TRUE(cf_CopyFiles(dir.File("template.html"), dir.File("Print/out/Print.html"), false));
  EXPECT_EQ(ReadFileBytes(dir.File("Print/out/Print.html")), std::string(100000, 'x'));
  EXPECT_EQ(Names(dir.Path() + "/Print/out"), (std::set<std::string>{"Print.html"}));
}

TEST(CopyFiles, WhatIsNoFileIsNotCopied) {
  TempDir dir;
  fs::create_directory(dir.Path() + "/folder");
  EXPECT_FALSE(cf_CopyFiles(dir.File("missing.txt"), dir.File("a.txt"), true));
  EXPECT_FALSE(cf_CopyFiles(dir.File("folder"), dir.File("b"), true));
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"folder"}));
}

// A folder with files, a sub-folder and links to a file and a folder
// outside it.
class DeleteFilesTest : public ::testing::Test {
protected:
  DeleteFilesTest() {
    fs::create_directory(Folder);
    for (const char* name : {"a.lng", "b.lng", "c.pdf", "keep.lng.txt"}) WriteFileBytes(In(name), "x");
    fs::create_directory(Folder + "/sub.lng");
    WriteFileBytes(In("sub.lng/deep.lng"), "x");
    fs::create_directory(Outside.Path() + "/dir");
    WriteFileBytes(Outside.File("target.lng"), "precious");
    fs::create_symlink(Outside.Path() + "/target.lng", Folder + "/link.lng");
    fs::create_symlink(Outside.Path() + "/dir", Folder + "/dirlink");
  }
  std::u16string In(const std::string& name) const { return rtl::Utf8ToWide(Folder + "/" + name); }

  TempDir Dir;
  TempDir Outside;
  const std::string Folder = Dir.Path() + "/Lang";
};

TEST_F(DeleteFilesTest, AWildcardDeletesTheMatchingFilesOfOneFolderOnly) {
  // The link matches too: it stays, with its target, and the result says so.
  EXPECT_FALSE(cf_DeleteFiles(In("*.lng")));
  EXPECT_EQ(Names(Folder), (std::set<std::string>{"c.pdf", "keep.lng.txt", "sub.lng", "link.lng", "dirlink"}));
  EXPECT_TRUE(fs::exists(Folder + "/sub.lng/deep.lng"));
  EXPECT_EQ(ReadFileBytes(Outside.File("target.lng")), "precious");

  EXPECT_TRUE(cf_DeleteFiles(In("?.pdf")));
  EXPECT_TRUE(cf_DeleteFiles(In("keep.lng.txt")));
  EXPECT_FALSE(cf_DeleteFiles(In("*.pdf")));  // nothing matches any more
  EXPECT_EQ(Names(Folder), (std::set<std::string>{"sub.lng", "link.lng", "dirlink"}));
}

TEST_F(DeleteFilesTest, WhatIsNoRegularFileOfTheNamedFolderIsRefused) {
  const std::u16string kRefused[] = {
      In("sub.lng"),                        // a folder
      In("link.lng"),                       // a link: neither it nor its target goes
      In("dirlink"),                        // a link to a folder
      In("sub.lng/../a.lng"),               // a way out of the folder
      In("../Lang/a.lng"),
      rtl::Utf8ToWide(Dir.Path() + "/*/a.lng"),  // a wildcard in the folder part
      In("missing.lng"),
      In(""),
      In("."),
      In(".."),
  };
  for (const auto& path : kRefused) EXPECT_FALSE(cf_DeleteFiles(path)) << rtl::WideToUtf8(path);
  EXPECT_EQ(Names(Folder), (std::set<std::string>{"a.lng", "b.lng", "c.pdf", "keep.lng.txt", "sub.lng", "link.lng", "dirlink"}));
  EXPECT_TRUE(fs::exists(Outside.Path() + "/dir"));
  EXPECT_EQ(ReadFileBytes(Outside.File("target.lng")), "precious");
}

}  // namespace
