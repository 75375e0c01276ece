// Replacing a file by a complete new one beside it.
#include "rtl/file/safe_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/text/code_page.h"
#include "support/temp_dir.h"

namespace {

int FileCount(const TempDir& dir) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++count;
  return count;
}

int ErrorOf(const std::u16string& newName, const std::u16string& target) {
  try {
    rtl::SafeReplaceFile(newName, target);
    return 0;
  } catch (const rtl::EOSError& e) {
    return e.ErrorCode();
  }
}

TEST(SafeReplace, TheNewFileTakesTheOldOnesPlaceAndMode) {
  TempDir dir;
  const std::u16string target = dir.File("data.db");
  WriteFileBytes(target, "old");
  chmod(rtl::WideToUtf8(target).c_str(), 0640);
  const std::u16string replacement = rtl::CreateReplacementFile(target);
  EXPECT_EQ(rtl::FileDirectory(replacement), rtl::FileDirectory(target));
  WriteFileBytes(replacement, "new content");

  rtl::SafeReplaceFile(replacement, target);
  EXPECT_EQ(ReadFileBytes(target), "new content");
  EXPECT_FALSE(rtl::FileExists(replacement));
  EXPECT_EQ(FileCount(dir), 1);
  struct stat st {};
  ASSERT_EQ(stat(rtl::WideToUtf8(target).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeReplace, AMissingTargetIsCreated) {
  TempDir dir;
  const std::u16string target = dir.File("fresh.db");
  const std::u16string replacement = rtl::CreateReplacementFile(target);
  WriteFileBytes(replacement, "x");
  rtl::SafeReplaceFile(replacement, target);
  EXPECT_EQ(ReadFileBytes(target), "x");
  EXPECT_EQ(FileCount(dir), 1);
}

// An open of either file refuses the replacement and changes nothing.
TEST(SafeReplace, RefusedWhileEitherFileIsOpen) {
  TempDir dir;
  const std::u16string target = dir.File("data.db");
  WriteFileBytes(target, "old");
  const std::u16string replacement = rtl::CreateReplacementFile(target);
  WriteFileBytes(replacement, "new");
  {
    rtl::TFileHandle reader(target, {rtl::faRead, rtl::fsDenyNone, rtl::fcOpenExisting});
    EXPECT_EQ(ErrorOf(replacement, target), EBUSY);
  }
  {
    rtl::TFileHandle writer(replacement, {rtl::faReadWrite, rtl::fsDenyNone, rtl::fcOpenExisting});
    EXPECT_EQ(ErrorOf(replacement, target), EBUSY);
  }
  EXPECT_EQ(ReadFileBytes(target), "old");
  EXPECT_EQ(ReadFileBytes(replacement), "new");
  EXPECT_EQ(ErrorOf(replacement, target), 0);
  EXPECT_EQ(ReadFileBytes(target), "new");
}

TEST(SafeReplace, FileDirectory) {
  EXPECT_EQ(rtl::FileDirectory(u"/a/b/c.db"), u"/a/b/");
  EXPECT_EQ(rtl::FileDirectory(u"c.db"), u"./");
  EXPECT_EQ(rtl::FileDirectory(u"/c.db"), u"/");
}

}  // namespace
