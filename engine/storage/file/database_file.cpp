/*
 * Wraps one operating system file handle for the database: opening, positioned reads and writes,
 * byte locks, and a search for a signature inside the file. System errors are turned into engine
 * exceptions, with an error code that is fixed or comes from the caller. Reads and writes take
 * their position as an argument; the stored position records where the last one ended. In shared
 * mode the lock calls go to the handle, while an exclusively opened file answers them without it.
 * A shared fault record, when set, counts transfers and makes chosen ones fail.
 */
#include "engine/storage/file/database_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/files.h"
#include "engine/core/system/memory_manager.h"
#include "engine/storage/file/file_faults.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/byte_io.h"
#include "rtl/text/code_page.h"

namespace adl {

namespace {

constexpr int64_t ScanChunkSize = 4096;
// A signature is four bytes: consecutive scan chunks share three, so that
// one lying across a chunk boundary is seen whole in the later chunk.
constexpr int64_t ScanOverlap = 3;

bool IsDatabaseSignature(const TADLSignature& sgn) { return sgn == DatabaseFileSignature; }

}  // namespace

TADLDatabaseFile::~TADLDatabaseFile() {
  // The handle closes silently with its destructor.
  FHandle.reset();
}

std::u16string TADLDatabaseFile::NamesText() const { return rtl::AnsiToWide(FFileName) + FFileNameUnicode; }

// The Unicode name wins when both are set. NamesText above joins the two instead, for use in
// messages.
std::u16string TADLDatabaseFile::SystemName() const {
  return FFileNameUnicode.empty() ? rtl::AnsiToWide(FFileName) : FFileNameUnicode;
}

void TADLDatabaseFile::RequireOpened(std::u16string_view operation) const {
  if (!FIsOpened) throw EADLException(30376, msg::SFileClosed, {operation});
}

void TADLDatabaseFile::RequireClosed(std::u16string_view operation) const {
  if (FIsOpened) throw EADLException(30377, msg::SFileOpened, {operation});
}

void TADLDatabaseFile::CreateAndOpenFile(std::string_view fileName, std::u16string_view fileNameUnicode) {
  RequireClosed(u"CreateFile");
  if (fileName.empty() && fileNameUnicode.empty()) throw EADLException(30374, msg::SBlankFileName);
  FFileName = fileName;
  FFileNameUnicode = fileNameUnicode;
  FAccessMode = amReadWrite;
  FShareMode = smExclusive;
  try {
    FHandle = std::make_unique<rtl::TFileHandle>(
        SystemName(), rtl::TFileMode{rtl::faReadWrite, rtl::fsExclusive, rtl::fcCreateAlways, true});
  } catch (const rtl::EOSError& e) {
    throw EADLException(30361, msg::SCannotCreateDatabaseFile,
                        {SystemName(), e.ErrorCode(), rtl::SysErrorMessage(e.ErrorCode())});
  }
  FPosition = 0;
  FIsOpened = true;
}

// Opens an existing file. accessMode and shareMode go both ways: the caller asks through them and,
// on success, learns what was granted, which can be reading only although writing was asked for.
// When opening fails they stay unchanged.
void TADLDatabaseFile::OpenFile(std::string_view fileName, std::u16string_view fileNameUnicode,
                                TADLAccessMode& accessMode, TADLShareMode& shareMode, bool skipExistsCheck) {
  RequireClosed(u"OpenFile");
  FFileName = fileName;
  FFileNameUnicode = fileNameUnicode;
  if (accessMode != amReadOnly && accessMode != amReadWrite)
    throw EADLException(30366, msg::SUnknownAccessMode, {static_cast<int32_t>(accessMode)});
  if (shareMode != smExclusive && shareMode != smShared)
    throw EADLException(30367, msg::SUnknownShareMode, {static_cast<int32_t>(shareMode)});
  FAccessMode = accessMode;
  FShareMode = shareMode;
  if (!skipExistsCheck && !ADLFileExists(FFileName, FFileNameUnicode))
    throw EADLException(11351, msg::SDatabaseFileNotExists, {NamesText()});
  // Sharing denies nothing at the file level; users of a shared file coordinate through the byte
  // locks below.
  rtl::TFileShare share = FShareMode == smExclusive ? rtl::fsExclusive : rtl::fsDenyNone;
  // Reads FAccessMode at each call, so the second attempt below uses the lowered mode.
  auto open = [&] {
    rtl::TFileAccess access = FAccessMode == amReadOnly ? rtl::faRead : rtl::faReadWrite;
    FHandle = std::make_unique<rtl::TFileHandle>(SystemName(),
                                                 rtl::TFileMode{access, share, rtl::fcOpenExisting, true});
  };
  try {
    try {
      open();
    } catch (const rtl::EOSError&) {
      // A read-only request has nothing to fall back to and goes on to the outer handler. That
      // handler also takes a failure of the second attempt, so the reported error code is then the
      // later one.
      if (FAccessMode != amReadWrite) throw;
      // Missing rights or a writer-excluding open elsewhere: try reading only.
      FAccessMode = amReadOnly;
      open();
    }
  } catch (const rtl::EOSError& e) {
    throw EADLException(30364, msg::SCannotOpenDatabaseFile, {NamesText(), e.ErrorCode(), rtl::SysErrorMessage(e.ErrorCode())});
  }
  accessMode = FAccessMode;
  shareMode = FShareMode;
  FPosition = 0;
  FIsOpened = true;
}

void TADLDatabaseFile::CloseFile() {
  RequireOpened(u"CloseFile");
  try {
    FHandle->Close();
  } catch (const rtl::EOSError& e) {
    // The handle is gone in any case; the failure (a lost write) is reported.
    FHandle.reset();
    FIsOpened = false;
    throw EADLException(30365, msg::SCannotCloseFile, {SystemName(), e.ErrorCode(), rtl::SysErrorMessage(e.ErrorCode())});
  }
  FHandle.reset();
  FIsOpened = false;
}

// Works on the names kept from the last create or open, up to two files. The first failure stops
// it, and a file that does not exist counts as a failure too.
void TADLDatabaseFile::DeleteFile() {
  RequireClosed(u"DeleteFile");
  for (const std::u16string& name : {rtl::AnsiToWide(FFileName), FFileNameUnicode}) {
    if (name.empty()) continue;
    if (::unlink(rtl::WideToUtf8(name).c_str()) != 0) {
      // Copied at once, because later calls may overwrite errno.
      int code = errno;
      throw EADLException(30362, msg::SCannotDeleteFile, {name, code, rtl::SysErrorMessage(code)});
    }
  }
}

void TADLDatabaseFile::RenameFile(std::string_view oldFileName, std::string_view newFileName) {
  std::string oldName = rtl::WideToUtf8(rtl::AnsiToWide(oldFileName));
  std::string newName = rtl::WideToUtf8(rtl::AnsiToWide(newFileName));
  if (std::rename(oldName.c_str(), newName.c_str()) != 0) {
    int code = errno;
    throw EADLException(30378, msg::SCannotRenameFile, {oldFileName, newFileName, code, rtl::SysErrorMessage(code)});
  }
}

// Does not return: it throws with the caller's error code and adds the stored position and the
// file size to the message. The size is -1 when it cannot be read, as a second failure must not
// hide the first.
void TADLDatabaseFile::RaiseTransfer(int32_t errorCode, std::u16string_view text, int64_t pos, int64_t count,
                                     int errorNo) {
  int64_t size = -1;
  try {
    size = FHandle->Size();
  } catch (const rtl::EOSError&) {
  }
  throw EADLException(errorCode, text,
                      {SystemName(), pos, count, FPosition, size, errorNo, rtl::SysErrorMessage(errorNo)});
}

void TADLDatabaseFile::ReadBuffer(void* buffer, int64_t count, int64_t pos, int32_t errorCode) {
  RequireOpened(u"ReadBuffer");
  if (DatabaseFileFaults != nullptr) ++DatabaseFileFaults->Reads;
  int64_t done = 0;
  try {
    done = FHandle->Read(buffer, count, pos);
  } catch (const rtl::EOSError& e) {
    RaiseTransfer(errorCode, msg::SCannotReadFile, pos, count, e.ErrorCode());
  }
  FPosition = pos + done;
  // A read ends early only at the end of the file; the length is asked only
  // then, so that a page read stays one system call.
  if (done != count) {
    // A read of 4096 bytes at 8192 in a file of 10000 delivers 1808; 8192 + 4096 = 12288 exceeds
    // 10000, so error 11673 is raised. If the file is long enough and bytes are still missing, the
    // caller's code is used with EIO, as there is no system error to pass on.
    const int64_t size = Size();
    if (pos + count > size) throw EADLException(11673, msg::SReadBeyondEOF, {pos, count, size});
    RaiseTransfer(errorCode, msg::SCannotReadFile, pos, count, EIO);
  }
}

// Counts a write and fails it on request; without a fault record it does nothing. FailWrite stops
// the write with that number before a byte is written, ShortWrite after half of them.
void TADLDatabaseFile::CountWrite(std::span<const std::span<const uint8_t>> pieces, int64_t count, int64_t pos,
                                  int32_t errorCode) {
  TADLFileFaults* faults = DatabaseFileFaults;
  if (faults == nullptr) return;
  int32_t n = ++faults->Writes;
  if (n == faults->FailWrite) RaiseTransfer(errorCode, msg::SCannotWriteFile, pos, count, EIO);
  if (n == faults->ShortWrite) {
    // The first half of the bytes reach the file.
    std::vector<std::span<const uint8_t>> half;
    // Cuts the piece list at half the total. Pieces of 3000 and 5000 bytes make 8000, so left
    // starts at 4000: the first is taken whole, the second with its first 1000 bytes.
    for (std::size_t left = static_cast<std::size_t>(count / 2); const std::span<const uint8_t> piece : pieces) {
      if (left == 0) break;
      half.push_back(piece.first(std::min(left, piece.size())));
      left -= half.back().size();
    }
    FHandle->WriteGathered(half, pos);
    FPosition = pos + count / 2;
    RaiseTransfer(errorCode, msg::SCannotWriteFile, pos, count, ENOSPC);
  }
}

void TADLDatabaseFile::WriteBuffer(const void* buffer, int64_t count, int64_t pos, int32_t errorCode) {
  const std::span<const uint8_t> piece(static_cast<const uint8_t*>(buffer), static_cast<std::size_t>(count));
  WriteBuffers({&piece, 1}, pos, errorCode);
}

void TADLDatabaseFile::WriteBuffers(std::span<const std::span<const uint8_t>> pieces, int64_t pos,
                                    int32_t errorCode) {
  RequireOpened(u"WriteBuffer");
  int64_t count = 0;
  for (const std::span<const uint8_t> piece : pieces) count += static_cast<int64_t>(piece.size());
  int64_t done = 0;
  try {
    CountWrite(pieces, count, pos, errorCode);
    done = FHandle->WriteGathered(pieces, pos);
  } catch (const rtl::EOSError& e) {
    RaiseTransfer(errorCode, msg::SCannotWriteFile, pos, count, e.ErrorCode());
  }
  FPosition = pos + done;
  if (done != count) RaiseTransfer(errorCode, msg::SCannotWriteFile, pos, count, EIO);
  // Ends the process right after a complete write, without destructors or exit handlers, so
  // nothing further is written to the file from here.
  if (DatabaseFileFaults != nullptr && DatabaseFileFaults->Writes == DatabaseFileFaults->ExitAfterWrite)
    ::_exit(DatabaseFileFaults->ExitCode);
}

void TADLDatabaseFile::FlushFileBuffers() {
  RequireOpened(u"FlushFileBuffers");
  try {
    // The injected failure is thrown as a system error, so it takes the same way out as a real
    // one.
    if (DatabaseFileFaults != nullptr && ++DatabaseFileFaults->Flushes == DatabaseFileFaults->FailFlush)
      throw rtl::EOSError(u"flush", EIO);
    FHandle->Flush();
  } catch (const rtl::EOSError& e) {
    throw EADLException(30379, msg::SCannotFlushFile, {SystemName(), e.ErrorCode(), rtl::SysErrorMessage(e.ErrorCode())});
  }
}

int64_t TADLDatabaseFile::Size() {
  RequireOpened(u"GetSize");
  try {
    return FHandle->Size();
  } catch (const rtl::EOSError& e) {
    throw EADLException(30371, msg::SCannotGetFileSize, {SystemName(), e.ErrorCode(), rtl::SysErrorMessage(e.ErrorCode())});
  }
}

void TADLDatabaseFile::SetSize(int64_t newSize) {
  RequireOpened(u"SetSize");
  try {
    FHandle->SetSize(newSize);
  } catch (const rtl::EOSError& e) {
    throw EADLException(30370, msg::SCannotTruncateFile,
                        {SystemName(), newSize, e.ErrorCode(), rtl::SysErrorMessage(e.ErrorCode())});
  }
  FPosition = newSize;
}

void TADLDatabaseFile::Reserve(int64_t newSize, int32_t errorCode) {
  RequireOpened(u"Reserve");
  try {
    FHandle->Reserve(newSize);
  } catch (const rtl::EOSError& e) {
    RaiseTransfer(errorCode, msg::SCannotWriteFile, newSize, 0, e.ErrorCode());
  }
}

int64_t TADLDatabaseFile::Position() {
  RequireOpened(u"GetPosition");
  return FPosition;
}

void TADLDatabaseFile::SetPosition(int64_t value) {
  RequireOpened(u"SetPosition");
  FPosition = value;
}

// An exclusively opened file has no other users to keep out, so locking succeeds without asking
// the handle.
bool TADLDatabaseFile::LockByte(int64_t offset, int32_t count) {
  RequireOpened(u"LockByte");
  return FShareMode == smExclusive || FHandle->LockFile(offset, count);
}

bool TADLDatabaseFile::WaitLockByte(int64_t offset) {
  RequireOpened(u"WaitLockByte");
  return FShareMode == smExclusive || FHandle->WaitLockFile(offset, 1);
}

bool TADLDatabaseFile::UnlockByte(int64_t offset, int32_t count) {
  RequireOpened(u"UnlockByte");
  return FShareMode == smExclusive || FHandle->UnlockFile(offset, count);
}

bool TADLDatabaseFile::UnlockHeldBytes(int64_t offset, int32_t count) {
  RequireOpened(u"UnlockByte");
  return FShareMode == smExclusive || FHandle->UnlockFileRanges(offset, count);
}

// The exclusive case answers the other way round here: with no other users, nothing counts as
// locked.
bool TADLDatabaseFile::IsByteLocked(int64_t offset) {
  RequireOpened(u"IsByteLocked");
  return FShareMode != smExclusive && FHandle->IsRangeLocked(offset, 1);
}

bool TADLDatabaseFile::IsRegionLocked(int64_t offset, int32_t count) {
  RequireOpened(u"IsRegionLocked");
  return FShareMode != smExclusive && FHandle->IsRangeLocked(offset, count);
}

bool TADLDatabaseFile::IsDBHeaderValid(int64_t offset) {
  // At least one byte has to follow the header; a file that ends exactly with it is refused.
  if (offset < 0 || offset + DBHeaderSize >= Size()) return false;
  // Four signature bytes and the eight of the double behind them.
  std::array<uint8_t, 12> head{};
  ReadBuffer(head.data(), static_cast<int64_t>(head.size()), offset, 11295);
  if (!std::equal(DatabaseFileSignature.begin(), DatabaseFileSignature.end(), head.begin())) return false;
  rtl::TByteReader reader(head);
  reader.Skip(DatabaseFileSignature.size());
  double version = reader.Read<double>();
  // The version is a second test, for bytes that merely happen to equal the signature; 5.0 and
  // 99.999999 themselves pass.
  return !(version < 5.0 || version > 99.999999);
}

// Returns the distance from startOffset, not a file position, or -1 when nothing is found. A
// database signature counts only with a valid header, so the search goes on past chance matches.
int64_t TADLDatabaseFile::GetOffsetToSignature(const TADLSignature& sgn, int64_t startOffset) {
  RequireOpened(u"ReadBuffer");
  bool database = IsDatabaseSignature(sgn);
  if (database && IsDBHeaderValid(startOffset)) return 0;
  TADLMemoryBlock chunk(ScanChunkSize, true);
  int64_t size = Size();
  for (int64_t chunkStart = startOffset; chunkStart < size;) {
    int64_t length = std::min(ScanChunkSize, size - chunkStart);
    ReadBuffer(chunk.Data(), length, chunkStart, 11293);
    const uint8_t* bytes = chunk.Data();
    for (int64_t i = 0; i + 4 <= length; ++i) {
      if (!std::equal(sgn.begin(), sgn.end(), bytes + i)) continue;
      if (!database || IsDBHeaderValid(chunkStart + i)) return chunkStart + i - startOffset;
    }
    // Without this stop the last three bytes would be read forever, since a length of 3 advances
    // by 0.
    if (chunkStart + length >= size) break;
    // A full chunk moves the start on by 4096 - 3 = 4093. A signature at 4094 is cut off in the
    // first chunk, whose last tested start is 4092; the second chunk finds it at i = 1.
    chunkStart += length - ScanOverlap;
  }
  return -1;
}

}  // namespace adl
