// TADLDatabaseFile: the engine's object over one database file. It keeps
// the file's names and modes, creates, opens, closes and deletes the file,
// transfers byte ranges at absolute positions with checked results, takes
// byte-range locks, and finds a database header inside a file (a database
// stored behind another file).
//
// A file has an ANSI and a UTF-16 name; the UTF-16 name is used whenever it
// is not empty. Share modes and byte locks are those of rtl::TFileHandle:
// an exclusive open excludes every other open; in shared mode each lock is
// exclusive and never waits, and fails on a byte locked through any handle,
// this one included. Locks vanish with the handle or the process.
//
// Not thread-safe: the page manager serialises every call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "rtl/file/file_handle.h"

namespace adl {

enum TADLAccessMode : uint8_t { amReadOnly, amReadWrite };
enum TADLShareMode : uint8_t { smExclusive, smShared };

using TADLSignature = std::array<uint8_t, 4>;

// The stored size of the database header.
inline constexpr int64_t DBHeaderSize = 298;

class TADLDatabaseFile {
public:
  TADLDatabaseFile() = default;
  ~TADLDatabaseFile();
  TADLDatabaseFile(const TADLDatabaseFile&) = delete;
  TADLDatabaseFile& operator=(const TADLDatabaseFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  const std::u16string& FileNameUnicode() const { return FFileNameUnicode; }
  bool IsOpened() const { return FIsOpened; }
  TADLAccessMode AccessMode() const { return FAccessMode; }
  TADLShareMode ShareMode() const { return FShareMode; }
  // The ANSI name followed by the UTF-16 name, for messages.
  std::u16string NamesText() const;
  // The name the file was opened by: the UTF-16 one when given, else the
  // ANSI one.
  std::u16string SystemName() const;

  // Creates or empties the file and opens it read-write and exclusively.
  void CreateAndOpenFile(std::string_view fileName, std::u16string_view fileNameUnicode);
  // Opens an existing file; a read-write open that fails is tried once more
  // read-only. The modes actually used are returned.
  void OpenFile(std::string_view fileName, std::u16string_view fileNameUnicode, TADLAccessMode& accessMode,
                TADLShareMode& shareMode, bool skipExistsCheck);
  void CloseFile();
  void DeleteFile();
  static void RenameFile(std::string_view oldFileName, std::string_view newFileName);

  // Transfer all count bytes or raise: errorCode for a system failure or a
  // transfer that ends early; reads past the length raise 11673.
  void ReadBuffer(void* buffer, int64_t count, int64_t pos, int32_t errorCode);
  void WriteBuffer(const void* buffer, int64_t count, int64_t pos, int32_t errorCode);
  // The pieces back to back from pos, as one write: a failure may leave any
  // part of them written.
  void WriteBuffers(std::span<const std::span<const uint8_t>> pieces, int64_t pos, int32_t errorCode);
  void FlushFileBuffers();

  int64_t Size();
  // Cuts or extends the file; the position becomes the new length.
  void SetSize(int64_t newSize);
  // Grows the file to at least newSize bytes with the space taken on the
  // device; errorCode (a write failure) when there is no room.
  void Reserve(int64_t newSize, int32_t errorCode);
  int64_t Position();
  void SetPosition(int64_t value);

  // One attempt, never a wait; true at once in exclusive share mode.
  bool LockByte(int64_t offset, int32_t count);
  // Waits in the system while other processes hold the byte; false at once
  // when this process holds it. True at once in exclusive share mode.
  bool WaitLockByte(int64_t offset);
  bool UnlockByte(int64_t offset, int32_t count);
  // Gives up every byte this file's handle holds among count bytes from
  // offset, with one system call (see TFileHandle::UnlockFileRanges).
  bool UnlockHeldBytes(int64_t offset, int32_t count);
  // Whether any handle holds one of the bytes; false in exclusive mode.
  // Never changes a lock the caller holds.
  bool IsByteLocked(int64_t offset);
  bool IsRegionLocked(int64_t offset, int32_t count);

  // Whether a database header (signature and a version from 5.0 to
  // 99.999999, NaN passing) lies at offset with at least one byte after it.
  bool IsDBHeaderValid(int64_t offset);
  // The first offset at or after startOffset where sgn lies (for the
  // database signature: a valid header), relative to startOffset; -1 when
  // none. Chunks overlap so that a signature across two chunks is found.
  int64_t GetOffsetToSignature(const TADLSignature& sgn, int64_t startOffset);

private:
  void RequireOpened(std::u16string_view operation) const;
  void RequireClosed(std::u16string_view operation) const;
  [[noreturn]] void RaiseTransfer(int32_t errorCode, std::u16string_view text, int64_t pos, int64_t count,
                                  int errorNo);
  // The injected faults of one write of the pieces, whose total is count.
  void CountWrite(std::span<const std::span<const uint8_t>> pieces, int64_t count, int64_t pos, int32_t errorCode);

  std::string FFileName;
  std::u16string FFileNameUnicode;
  TADLAccessMode FAccessMode = amReadWrite;
  TADLShareMode FShareMode = smShared;
  std::unique_ptr<rtl::TFileHandle> FHandle;
  bool FIsOpened = false;
  int64_t FPosition = 0;
};

}  // namespace adl
