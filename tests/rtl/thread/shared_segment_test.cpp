// A named shared segment is met by every process that opens its name, but
// one that a stranger put there first (another owner, wider permissions)
// is refused: its content would otherwise steer this process.
#include "rtl/thread/shared_segment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t Size = 4096;

class SharedSegmentTest : public ::testing::Test {
protected:
  void TearDown() override { shm_unlink(Name.c_str()); }

  // Puts a segment of the right size under Name as someone else would.
  void PlaceForeign(uid_t owner, mode_t mode) {
    const int fd = shm_open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, Size), 0);
    ASSERT_EQ(fchmod(fd, mode), 0);
    if (owner != geteuid()) {
      ASSERT_EQ(fchown(fd, owner, static_cast<gid_t>(-1)), 0);
    }
    close(fd);
  }

  const std::string Name = "/adl-segment-test-" + std::to_string(getpid());
};

TEST_F(SharedSegmentTest, TwoOpensShareOneSegmentAndTheLastRemovesIt) {
  auto first = rtl::TSharedSegment::Open(Name, Size, 0600, geteuid());
  auto second = rtl::TSharedSegment::Open(Name, Size, 0600, geteuid());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  static_cast<char*>(first->Data())[10] = 'x';
  EXPECT_EQ(static_cast<char*>(second->Data())[10], 'x');
  first.reset();
  second.reset();
  EXPECT_LT(shm_open(Name.c_str(), O_RDONLY, 0), 0);
}

TEST_F(SharedSegmentTest, AStrangersSegmentIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "handing a segment to another owner needs root";
  constexpr uid_t Stranger = 54321;
  PlaceForeign(Stranger, 0600);
  EXPECT_EQ(rtl::TSharedSegment::Open(Name, Size, 0600, geteuid()), nullptr);
  // The owner named by the caller (the database file's owner) is trusted.
  EXPECT_NE(rtl::TSharedSegment::Open(Name, Size, 0600, Stranger), nullptr);
}

TEST_F(SharedSegmentTest, ASegmentWiderThanAskedIsRefused) {
  PlaceForeign(geteuid(), 0666);
  EXPECT_EQ(rtl::TSharedSegment::Open(Name, Size, 0600, geteuid()), nullptr);
  EXPECT_NE(rtl::TSharedSegment::Open(Name, Size, 0666, geteuid()), nullptr);
}

}  // namespace
