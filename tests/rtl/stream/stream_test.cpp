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

TEST(MemoryStream, ReadsStopAtTheEndAndReadBufferRaises) {
  rtl::TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Position(), 6);
  m.SetPosition(4);
  char buffer[8] = {};
  EXPECT_EQ(m.Read(buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ(m.Read(buffer, 8), 0);
  m.SetPosition(3);
  EXPECT_THROW(m.ReadBuffer(buffer, 4), rtl::EReadError);
  m.Seek(-2, rtl::soEnd);
  m.ReadBuffer(buffer, 2);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ(m.Seek(-10, rtl::soCurrent), -4);
  EXPECT_EQ(m.Read(buffer, 1), 0) << "nothing moves at a negative position";
  EXPECT_EQ(m.Write("x", 1), 0);
}

TEST(MemoryStream, SetSizeShrinkMovesThePositionAndRegrowthReadsZeros) {
  rtl::TMemoryStream m;
  m.WriteBuffer("0123456789", 10);
  m.SetSize(4);
  EXPECT_EQ(m.Position(), 4);
  EXPECT_EQ(m.Size(), 4);
  m.SetPosition(2);
  m.SetSize(8);
  EXPECT_EQ(m.Position(), 2) << "a position inside the new size stays";
  EXPECT_EQ(ReadAll(m), std::string("0123") + std::string(4, '\0'));
  // A write beyond the end leaves zeros in the gap, also where old bytes were.
  m.SetSize(2);
  m.SetPosition(6);
  m.WriteBuffer("z", 1);
  EXPECT_EQ(ReadAll(m), std::string("01") + std::string(4, '\0') + "z");
  EXPECT_GE(m.Capacity(), m.Size());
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
  EXPECT_EQ(in.Seek(-3, rtl::soEnd), 7);
  EXPECT_EQ(in.Seek(-8, rtl::soCurrent), -1);
  EXPECT_EQ(in.Position(), 7) << "a failed seek leaves the position";
  EXPECT_THROW(in.WriteBuffer("x", 1), rtl::EOSError);
}

TEST_F(FileStreamTest, SetSizeShrinkMovesThePosition) {
  rtl::TFileStream f(Name, rtl::fmCreate);
  f.WriteBuffer("0123456789", 10);
  f.SetSize(4);
  EXPECT_EQ(f.Position(), 4);
  EXPECT_EQ(f.Size(), 4);
  f.SetPosition(1);
  f.SetSize(6);
  EXPECT_EQ(f.Position(), 1);
  char buffer[8];
  EXPECT_EQ(f.Read(buffer, 8), 5);
  EXPECT_THROW(f.ReadBuffer(buffer, 1), rtl::EReadError);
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
