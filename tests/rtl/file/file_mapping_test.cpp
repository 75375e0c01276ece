// Read-only views of a file: a view shows what is written to its range after
// it was made, a view may start past the file's first page, and a view of a
// file that cannot be mapped raises.
#include "rtl/file/file_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"
#include "support/temp_dir.h"

namespace {

TEST(FileMappingTest, AViewShowsWhatIsWrittenAfterItWasMade) {
  TempDir dir;
  rtl::TFileHandle file(dir.File("view.bin"), {rtl::faReadWrite, rtl::fsExclusive, rtl::fcCreateNew});
  const int64_t page = rtl::FileMappingGranularity();
  file.Write("first", 5, 0);
  // Larger than the file: only what the file holds is read.
  rtl::TFileMapping start(file, 0, 4 * page);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(start.Data()), 5), "first");
  const std::vector<char> filler(static_cast<std::size_t>(page), 'x');
  file.Write(filler.data(), page, 5);
  file.Write("later", 5, page + 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(start.Data()) + page + 5, 5), "later");
  rtl::TFileMapping second(file, page, page);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.Data()) + 5, 5), "later");
  EXPECT_EQ(second.Size(), page);
}

TEST(FileMappingTest, AnOffsetOffThePageRaises) {
  TempDir dir;
  rtl::TFileHandle file(dir.File("view.bin"), {rtl::faReadWrite, rtl::fsExclusive, rtl::fcCreateNew});
  file.Write("data", 4, 0);
  EXPECT_THROW(rtl::TFileMapping(file, 1, rtl::FileMappingGranularity()), rtl::EOSError);
}

}  // namespace
