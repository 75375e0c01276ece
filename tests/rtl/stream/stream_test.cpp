// What each runtime stream does beyond the rules every stream keeps; those
// rules are checked for all stream classes at once in
// tests/engine/core/stream/stream_contract_test.cpp.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/stream/file_stream.h"
#include "rtl/stream/memory_stream.h"
#include "support/temp_dir.h"

namespace {

std::string ReadAll(rtl::TStream& s) {
  s.SetPosition(0);
  std::string text(static_cast<std::size_t>(s.Size()), '\0');
  s.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

TEST(MemoryStream, BuffersAreAdoptedAndReleasedWithoutCopies) {
  std::vector<uint8_t> block = {1, 2, 3};
  const uint8_t* data = block.data();
  rtl::TMemoryStream m;
  m.AdoptBuffer(std::move(block));
  EXPECT_EQ(m.Size(), 3);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.Memory(), data);
  m.Memory()[0] = 9;
  std::vector<uint8_t> out = m.ReleaseBuffer();
  EXPECT_EQ(out, (std::vector<uint8_t>{9, 2, 3}));
  EXPECT_EQ(m.Size(), 0);
  m.SetCapacity(100);
  EXPECT_EQ(m.Capacity(), 100);
  m.WriteBuffer("ab", 2);
  m.SetCapacity(1);
  EXPECT_EQ(m.Capacity(), 2) << "capacity never drops below the size";
}

TEST(MemoryStream, CopiesBetweenStreams) {
  rtl::TMemoryStream a;
  a.WriteBuffer("hello world", 11);
  rtl::TMemoryStream b;
  EXPECT_EQ(b.CopyFrom(a, 0), 11);  // 0: all of it, from the start
  EXPECT_EQ(ReadAll(b), "hello world");
  a.SetPosition(6);
  rtl::TMemoryStream c;
  c.CopyFrom(a, 5);
  EXPECT_EQ(ReadAll(c), "world");
  a.SetPosition(8);
  EXPECT_THROW(c.CopyFrom(a, 5), rtl::EReadError);
}

class FileStreamTest : public ::testing::Test {
protected:
  TempDir Dir;
  std::u16string Name = Dir.File("stream.bin");
};

TEST_F(FileStreamTest, CreatesWritesAndReadsBack) {
  {
    rtl::TFileStream out(Name, rtl::fmCreate);
    out.WriteBuffer("0123456789", 10);
    EXPECT_EQ(out.Size(), 10);
    out.Seek(2, rtl::soBeginning);
    out.WriteBuffer("ab", 2);
    EXPECT_EQ(out.FileName(), Name);
  }
  rtl::TFileStream in(Name, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  EXPECT_EQ(ReadAll(in), "01ab456789");
  EXPECT_THROW(in.WriteBuffer("x", 1), rtl::EOSError);
}

TEST_F(FileStreamTest, OpenFailuresCarryTheSystemError) {
  try {
    rtl::TFileStream missing(Dir.File("missing"), rtl::fmOpenRead);
    FAIL();
  } catch (const rtl::EFOpenError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_EQ(e.Message(),
              u"Cannot open file \"" + Dir.File("missing") + u"\". No such file or directory");
  }
  rtl::TFileStream owner(Name, rtl::fmCreate | rtl::fmShareExclusive);
  owner.WriteBuffer("keep", 4);
  try {
    rtl::TFileStream again(Name, rtl::fmCreate);
    FAIL();
  } catch (const rtl::EFCreateError& e) {
    EXPECT_EQ(e.ErrorCode(), EBUSY);
  }
  EXPECT_THROW(rtl::TFileStream(Name, rtl::fmOpenRead | rtl::fmShareDenyNone), rtl::EFOpenError);
  EXPECT_EQ(owner.Size(), 4);
  EXPECT_THROW(rtl::TFileStream(Name, 0x0003), rtl::EFOpenError);
}

TEST_F(FileStreamTest, AnsiNamesAreConvertedForTheSystem) {
  std::string ansi = Dir.Path() + "/caf\xE9.txt";  // e acute in the ANSI code page
  rtl::TFileStream(ansi, rtl::fmCreate).WriteBuffer("x", 1);
  EXPECT_TRUE(rtl::FileExists(Dir.File("caf\xC3\xA9.txt")));
}

TEST_F(FileStreamTest, HandleStreamKeepsItsOwnPosition) {
  auto handle = std::make_unique<rtl::TFileHandle>(
      Name, rtl::TFileMode{rtl::faReadWrite, rtl::fsDenyNone, rtl::fcCreateNew});
  rtl::THandleStream a(*handle);
  rtl::THandleStream b(*handle);
  a.WriteBuffer("abc", 3);
  EXPECT_EQ(b.Position(), 0);
  EXPECT_EQ(ReadAll(b), "abc");
  rtl::TMemoryStream m;
  // Loading denies writers, so it waits for the writing handle to go.
  EXPECT_THROW(m.LoadFromFile(Name), rtl::EFOpenError);
  handle.reset();
  m.LoadFromFile(Name);
  EXPECT_EQ(ReadAll(m), "abc");
  m.SaveToFile(Dir.File("copy.bin"));
  rtl::TFileStream copy(Dir.File("copy.bin"), rtl::fmOpenRead);
  EXPECT_EQ(ReadAll(copy), "abc");
}

}  // namespace
