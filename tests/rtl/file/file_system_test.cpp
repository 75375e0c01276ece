#include "rtl/file/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/temp_file.h"
#include "support/temp_dir.h"

namespace {

template <typename F>
int OSErrorOf(F f) {
  try {
    f();
    return 0;
  } catch (const rtl::EOSError& e) {
    return e.ErrorCode();
  }
}

TEST(FileSystem, ExistsSeesFilesOnly) {
  TempDir dir;
  WriteFileBytes(dir.File("a.txt"), "a");
  EXPECT_TRUE(rtl::FileExists(dir.File("a.txt")));
  EXPECT_FALSE(rtl::FileExists(dir.File("b.txt")));
  EXPECT_FALSE(rtl::FileExists(rtl::Utf8ToWide(dir.Path())));
  WriteFileBytes(dir.File("\xC3\xA4.txt"), "umlaut");  // names reach the OS as UTF-8
  EXPECT_TRUE(rtl::FileExists(dir.File("\xC3\xA4.txt")));
}

TEST(FileSystem, RenameNeverReplacesAnExistingFile) {
  TempDir dir;
  WriteFileBytes(dir.File("old"), "old");
  WriteFileBytes(dir.File("new"), "new");
  EXPECT_EQ(OSErrorOf([&] { rtl::RenameFile(dir.File("old"), dir.File("new")); }), EEXIST);
  EXPECT_EQ(ReadFileBytes(dir.File("old")), "old");
  EXPECT_EQ(ReadFileBytes(dir.File("new")), "new");
  rtl::RenameFile(dir.File("old"), dir.File("other"));
  EXPECT_FALSE(rtl::FileExists(dir.File("old")));
  EXPECT_EQ(ReadFileBytes(dir.File("other")), "old");
  EXPECT_EQ(OSErrorOf([&] { rtl::RenameFile(dir.File("gone"), dir.File("x")); }), ENOENT);
}

TEST(FileSystem, AnOpenFileCanBeNeitherDeletedNorRenamed) {
  TempDir dir;
  WriteFileBytes(dir.File("db"), "data");
  {
    rtl::TFileHandle open(dir.File("db"), {rtl::faRead, rtl::fsDenyNone});
    EXPECT_EQ(OSErrorOf([&] { rtl::DeleteFile(dir.File("db")); }), EBUSY);
    EXPECT_EQ(OSErrorOf([&] { rtl::RenameFile(dir.File("db"), dir.File("db2")); }), EBUSY);
    EXPECT_TRUE(rtl::FileExists(dir.File("db")));
  }
  rtl::DeleteFile(dir.File("db"));
  EXPECT_FALSE(rtl::FileExists(dir.File("db")));
  EXPECT_EQ(OSErrorOf([&] { rtl::DeleteFile(dir.File("db")); }), ENOENT);
}

class TempFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    FOldTmpDir = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    setenv("TMPDIR", Dir.Path().c_str(), 1);
  }
  void TearDown() override {
    if (FOldTmpDir) {
      setenv("TMPDIR", FOldTmpDir->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  TempDir Dir;

private:
  std::optional<std::string> FOldTmpDir;
};

TEST_F(TempFileTest, DirectoryComesFromTmpDirElseTmp) {
  EXPECT_EQ(rtl::TempDirectory(), rtl::Utf8ToWide(Dir.Path() + "/"));
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(rtl::TempDirectory(), u"/tmp/");
  unsetenv("TMPDIR");
  EXPECT_EQ(rtl::TempDirectory(), u"/tmp/");
}

TEST_F(TempFileTest, FileIsPrivateAndNamedWithThePrefix) {
  mode_t oldMask = umask(0);  // the mode must not depend on the umask
  std::u16string name = rtl::CreateTempFile();
  umask(oldMask);
  std::string prefix = Dir.Path() + "/ADL";
  std::string utf8 = rtl::WideToUtf8(name);
  EXPECT_EQ(utf8.substr(0, prefix.size()), prefix);
  EXPECT_EQ(utf8.substr(utf8.size() - 4), ".tmp");
  struct stat st {};
  ASSERT_EQ(stat(utf8.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_NE(rtl::CreateTempFile(), name);
  std::string other = rtl::WideToUtf8(rtl::CreateTempFile(rtl::Utf8ToWide(Dir.Path()), u"X"));
  EXPECT_TRUE(other.starts_with(Dir.Path() + "/X")) << other;
}

TEST_F(TempFileTest, NamesAreUniqueUnderConcurrency) {
  std::mutex mutex;
  std::set<std::u16string> names;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        std::u16string name = rtl::CreateTempFile();
        std::lock_guard lock(mutex);
        names.insert(name);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(names.size(), 400u);
  for (const std::u16string& name : names) EXPECT_TRUE(rtl::FileExists(name));
}

TEST_F(TempFileTest, MissingDirectoryRaises) {
  EXPECT_EQ(OSErrorOf([&] { rtl::CreateTempFile(rtl::Utf8ToWide(Dir.Path() + "/none")); }), ENOENT);
}

}  // namespace
