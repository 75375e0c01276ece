/*
 * Stores a database's fixed headers and pages in one file that several processes may share. The
 * database header gives the offsets of the other headers, the lock bytes and the first page;
 * opening checks these against the file, then takes back commits that were cut short. Pages come
 * from the free-space map, and page transfers run under FDatabaseFileThreadSync. Between
 * BeginCommitWrites and EndCommitWrites, a page write first secures what an undo needs, and freed
 * pages wait for the end. Shared opens guard the map and the tables list with a lock byte and a
 * thread lock; exclusive opens need only the thread lock.
 */
#include "engine/storage/page/disk_page_manager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/files.h"
#include "engine/core/system/memory_manager.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "engine/storage/page/page_write_check.h"
#include "engine/storage/space/free_space_manager.h"
#include "engine/table/cache/file_board.h"
#include "engine/table/page/page_arrays.h"
#include "rtl/base/assert.h"
#include "rtl/text/code_page.h"

namespace adl {

namespace {

constexpr int32_t StandardHeaderSize = 298;
constexpr int32_t StandardFSMHeaderSize = 12;
constexpr int32_t StandardTLHeaderSize = 12;
// One byte each for the free-space map (+0), the tables list (+1) and the stored functions (+2),
// counted from FOffsetToLockedBytes.
constexpr int32_t StandardLockedBytesCount = 3;
constexpr int64_t SFMHeaderSize = 8;
// A floor: WaitForLockByte uses the larger of this and the timeout of the lock parameters.
constexpr uint32_t MinLockWait = 10000;
// The wait for a lock byte: attempts that only yield, then the first and
// the longest pause between two attempts.
constexpr int32_t LockYieldCount = 8;
constexpr int32_t FirstLockPauseMicroseconds = 10;
// Doubling from 10 gives 20, 40 and so on up to 20480; the next step, 40960, is cut to this limit.
constexpr int32_t MaxLockPauseMicroseconds = 32000;

// Every comparison with NaN is false, so it is tested by itself. OpenDatabase computes the offsets
// before it checks the version, so a NaN can get here; it is laid out like a new file and refused
// afterwards.
bool HasSFMHeader(double version) { return std::isnan(version) || version >= DBVersionWithSFM; }

std::u16string JoinNames(std::string_view fileName, std::u16string_view fileNameUnicode) {
  return rtl::AnsiToWide(fileName) + std::u16string(fileNameUnicode);
}

// The generator is one per thread, so no lock is needed. The caller fills a whole page with the
// single byte returned.
uint8_t RandomFillByte() {
  thread_local std::minstd_rand generator(std::random_device{}());
  return static_cast<uint8_t>((generator() ^ GetCurrentTicks()) & 0xFF);
}

}  // namespace

TADLDiskPageManager::TADLDiskPageManager(const TADLLockParams& aLockParams)
    : FFSMThreadSync(false, this, "TADLDiskPageManager", "FreeSpaceManager"),
      FTLThreadSync(false, this, "TADLDiskPageManager", "TablesList"),
      FDatabaseFile(std::make_unique<TADLDatabaseFile>()),
      FLockParams(aLockParams) {
  FDiskPageManager = true;
}

// The free-space manager goes before the file it works on, and the key is wiped last, since the
// close may still have pages to transfer.
TADLDiskPageManager::~TADLDiskPageManager() {
  try {
    CloseDatabase();
  } catch (const rtl::Exception&) {
    // A destructor reports nothing; the file closes with its object.
  }
  FDatabaseFreeSpaceManager.reset();
  FDatabaseFile.reset();
  FCryptoInfo.Wipe();
  FCryptoInfo = TADLCryptoInfo();
}

// The page number is widened before the multiplication: page 1000000 of 4096 bytes lies 4096000000
// bytes in, more than 32 bits signed can hold. Only -1, the mark for no page, is refused here;
// other numbers are the caller's to check.
int64_t TADLDiskPageManager::GetPageOffset(int32_t pageNo) const {
  if (pageNo == -1) throw EADLException(10471, msg::SInvalidPageNo, {pageNo});
  return FOffsetToFirstPage + static_cast<int64_t>(pageNo) * PageSize();
}

void TADLDiskPageManager::RaiseCorrupted(std::u16string_view what) const {
  throw EADLException(10639, msg::SDatabaseHeaderCorrupted, {GetFileNameText(), what});
}

// FFileCut makes AdjustFileSize return early, so that the close cannot stretch the cut file to its
// full length and hide the loss. The next OpenDatabase clears it.
void TADLDiskPageManager::RaiseCut(int64_t needed) {
  // The close after the refused open leaves the length alone.
  FFileCut = true;
  throw EADLException(10639, msg::SDatabaseFileCut, {GetFileNameText(), FDatabaseFile->Size(), needed});
}

// Walks back from the last page and stops at the first that lies wholly in the file. With the
// first page at 333, 4096-byte pages, a count of 10 and a file of 33101 bytes, pages 9 and 8 are
// looked up in the map, and page 7, which ends at exactly 33101, ends the walk. Needs the
// free-space manager locked and its header read.
void TADLDiskPageManager::CheckFileLength() {
  const int64_t size = FDatabaseFile->Size();
  // The file grows before its pages are handed out: a page in use past its
  // end was cut off. Pages past the end that the map shows free are left by
  // a count not yet cut back, and the length fix gives them room again.
  for (int32_t pageNo = FDatabaseFreeSpaceManager->Header().TotalPageCount - 1;
       pageNo >= 0 && GetPageOffset(pageNo) + PageSize() > size; --pageNo) {
    // The map's own pages are tested first: they count as in use whatever their mark says.
    if (FDatabaseFreeSpaceManager->IsFSMPage(pageNo) || FDatabaseFreeSpaceManager->IsPageMarkedInFile(pageNo))
      RaiseCut(GetPageOffset(pageNo) + PageSize());
  }
}

// ---- Stored headers -------------------------------------------------------

void TADLDiskPageManager::InitDBHeader() {
  // Gives a header for a file that starts with the database, hence offset 0. The page size, extent
  // size and encryption are still to be filled in by the caller, but the offsets do not depend on
  // them.
  FDBHeader = TADLDBHeader();
  FDBHeader.Signature = DatabaseFileSignature;
  FDBHeader.Version = DBVersionCurrent;
  FDBHeader.CryptoHeader.SetCryptoAlgorithm(craNone);
  FDBHeader.HeaderSize = StandardHeaderSize;
  FDBHeader.ReservedSize = 0;
  FDBHeader.FSMHeaderSize = StandardFSMHeaderSize;
  FDBHeader.TLHeaderSize = StandardTLHeaderSize;
  FDBHeader.LockedBytesCount = StandardLockedBytesCount;
  FDBHeader.MaxSessionCount = 1;
  FOffsetToDBHeader = 0;
  SetOffsetsFromHeader();
}

// Each area starts where the one before it ends, by the stored sizes and not the standard ones, so
// a file with larger areas is still found right. With the standard sizes, a header at 0 and an SFM
// area, the free-space header is at 298, the tables list header at 310, the SFM header at 322, the
// lock bytes at 330 and page 0 at 333.
void TADLDiskPageManager::SetOffsetsFromHeader() {
  FOffsetToFSMHeader = FOffsetToDBHeader + FDBHeader.HeaderSize;
  FOffsetToTLHeader = FOffsetToFSMHeader + FDBHeader.FSMHeaderSize;
  if (HasSFMHeader(FDBHeader.Version)) {
    FOffsetToSFMHeader = FOffsetToTLHeader + FDBHeader.TLHeaderSize;
    FOffsetToLockedBytes = FOffsetToSFMHeader + SFMHeaderSize;
  } else {
    // The value -1 makes ReadSFMHeader and WriteSFMHeader do nothing for a file without this area.
    FOffsetToSFMHeader = -1;
    FOffsetToLockedBytes = FOffsetToTLHeader + FDBHeader.TLHeaderSize;
  }
  FOffsetToFirstPage = FOffsetToLockedBytes + FDBHeader.LockedBytesCount + FDBHeader.ReservedSize;
}

// Needs FOffsetToDBHeader only. The other offsets are derived from what is read here, so
// SetOffsetsFromHeader has to follow.
void TADLDiskPageManager::ReadDBHeader() {
  if (!FDatabaseFile->IsOpened()) throw EADLException(10459, msg::SDatabaseFileNotOpened);
  std::array<uint8_t, TADLDBHeader::Size> bytes{};
  FDatabaseFile->ReadBuffer(bytes.data(), bytes.size(), FOffsetToDBHeader, 10464);
  rtl::TByteReader reader(bytes);
  FDBHeader.ReadFields(reader);
}

// Returns without an error when the file is closed, so a caller cannot take the return as proof
// that the header was stored.
void TADLDiskPageManager::WriteDBHeader() {
  if ((FReadOnly && !FExclusive) || !FDatabaseFile->IsOpened()) return;
  std::array<uint8_t, TADLDBHeader::Size> bytes{};
  rtl::TByteWriter writer(bytes);
  FDBHeader.WriteFields(writer);
  WriteFileBuffer(bytes.data(), bytes.size(), FOffsetToDBHeader, 10462);
}

namespace {

// The fields are decoded from a byte buffer of the stored size, so the header's layout in memory
// need not match the file. The read goes through ReadFileBuffer, which takes the file lock itself.
template <typename Header>
void ReadFixedArea(TADLDiskPageManager& pm, Header& header, int64_t offset, int32_t errorCode) {
  std::array<uint8_t, Header::Size> bytes{};
  pm.ReadFileBuffer(bytes.data(), bytes.size(), offset, errorCode);
  rtl::TByteReader reader(bytes);
  header.ReadFields(reader);
}

template <typename Header>
void WriteFixedArea(TADLDiskPageManager& pm, const Header& header, int64_t offset, int32_t errorCode) {
  std::array<uint8_t, Header::Size> bytes{};
  rtl::TByteWriter writer(bytes);
  header.WriteFields(writer);
  pm.WriteFileBuffer(bytes.data(), bytes.size(), offset, errorCode);
}

}  // namespace

void TADLDiskPageManager::ReadFSMHeader(TADLFSMHeader& header) {
  ReadFixedArea(*this, header, FOffsetToFSMHeader, 11780);
  // Each read or write of the header refreshes this copy of the count. Relaxed order makes the
  // number itself readable without a lock, but promises nothing about other data written along
  // with it.
  FKnownPageCount.store(header.TotalPageCount, std::memory_order_relaxed);
}
void TADLDiskPageManager::WriteFSMHeader(const TADLFSMHeader& header) {
  WriteFixedArea(*this, header, FOffsetToFSMHeader, 11781);
  FKnownPageCount.store(header.TotalPageCount, std::memory_order_relaxed);
}
void TADLDiskPageManager::ReadTLHeader(TADLTLHeader& header) { ReadFixedArea(*this, header, FOffsetToTLHeader, 11782); }
void TADLDiskPageManager::WriteTLHeader(const TADLTLHeader& header) {
  WriteFixedArea(*this, header, FOffsetToTLHeader, 11783);
}
void TADLDiskPageManager::ReadSFMHeader(TADLSFMHeader& header) {
  // In a file without the area the caller's header keeps the values it had.
  if (FOffsetToSFMHeader > 0) ReadFixedArea(*this, header, FOffsetToSFMHeader, 12173);
}
void TADLDiskPageManager::WriteSFMHeader(const TADLSFMHeader& header) {
  if (FOffsetToSFMHeader > 0) WriteFixedArea(*this, header, FOffsetToSFMHeader, 12174);
}

// ---- Create, open, close --------------------------------------------------

void TADLDiskPageManager::CreateAndOpenDatabase(std::string_view fileName, std::u16string_view fileNameUnicode,
                                                uint32_t maxSessionCount, uint16_t pageSize, uint16_t extentPageCount,
                                                bool unicodeNames) {
  if (FDatabaseFile->IsOpened()) throw EADLException(10461, msg::SDatabaseFileInUse, {FDatabaseFile->FileName()});
  // Stands before the try block: when the creation itself fails, the handler below, which deletes
  // the file, must not run.
  FDatabaseFile->CreateAndOpenFile(fileName, fileNameUnicode);
  try {
    // The order matters: the header is complete before it is written, and the page sizes and
    // offsets are set before the free-space manager, which writes its first pages and its header
    // by them.
    InitDBHeader();
    FDBHeader.FUnicodeNames = unicodeNames ? 255 : 0;
    FDBHeader.MaxSessionCount = maxSessionCount;
    FDBHeader.PageSize = pageSize;
    FDBHeader.ExtentPageCount = extentPageCount;
    MakeCryptoHeader(FCryptoInfo, FDBHeader.CryptoHeader);
    if (pageSize <= DiskPageHeaderSize) RaiseCorrupted(u"PageSize");
    if (maxSessionCount == 0 || maxSessionCount > MaxSessionLimit) RaiseCorrupted(u"MaxSessionCount");
    SetPageSizes(pageSize, DiskPageHeaderSize);
    FExclusive = true;
    FReadOnly = false;
    WriteDBHeader();
    FDatabaseFreeSpaceManager = std::make_unique<TADLDatabaseFreeSpaceManager>(this, FLockParams);
    FDatabaseFreeSpaceManager->CreateFreeSpaceManager();
  } catch (...) {
    // A half-made database is of no use, so the file is closed and deleted. The offset of -1 keeps
    // a later CloseDatabase from treating the object as open.
    FDatabaseFreeSpaceManager.reset();
    FOffsetToDBHeader = -1;
    if (FDatabaseFile->IsOpened()) FDatabaseFile->CloseFile();
    FDatabaseFile->DeleteFile();
    throw;
  }
  if (IsEncrypted()) EncryptionInUse = true;
}

// The stored sizes must describe a file this engine can lay out: a header
// that holds its own fields, pages with room for data, and extents that fit
// a PFS page. A file that fails is refused rather than read on.
void TADLDiskPageManager::CheckDBHeader() {
  // Larger header areas than the standard ones are accepted, smaller ones are not, because the
  // fixed fields would run into the next area.
  const TADLDBHeader& h = FDBHeader;
  if (h.HeaderSize < StandardHeaderSize) RaiseCorrupted(u"HeaderSize");
  if (h.FSMHeaderSize < StandardFSMHeaderSize) RaiseCorrupted(u"FSMHeaderSize");
  if (h.TLHeaderSize < StandardTLHeaderSize) RaiseCorrupted(u"TLHeaderSize");
  if (h.LockedBytesCount < StandardLockedBytesCount) RaiseCorrupted(u"LockedBytesCount");
  if (h.PageSize <= DiskPageHeaderSize) RaiseCorrupted(u"PageSize");
  if (h.ExtentPageCount < 4) RaiseCorrupted(u"ExtentPageCount");
  if (h.MaxSessionCount == 0 || h.MaxSessionCount > MaxSessionLimit) RaiseCorrupted(u"MaxSessionCount");
  // One map page holds eight marks for each data byte. With room for 4000 bytes that is 32000
  // marks; an extent of 8 pages divides them evenly, an extent of 7 does not and is refused. The
  // product is formed in 64 bits, as large pages with large extents pass the 32-bit limit it is
  // compared with.
  const int64_t pagePerPFSPage = int64_t{h.PageSize - DiskPageHeaderSize} * 8;
  if (pagePerPFSPage % h.ExtentPageCount != 0 || pagePerPFSPage * h.ExtentPageCount > INT32_MAX)
    RaiseCorrupted(u"ExtentPageCount");
}

void TADLDiskPageManager::OpenDatabase(std::string_view fileName, std::u16string_view fileNameUnicode,
                                       bool& aReadOnly, bool aExclusive, bool doNotCheckPassword) {
  // aReadOnly goes both ways: the mode wished for comes in, and the mode the file was opened in
  // goes out. The steps build on each other: header, offsets, checks, page size, key, then the
  // free-space manager, which needs them all.
  FExclusive = aExclusive;
  FReadOnly = aReadOnly;
  FFileCut = false;
  if (FDatabaseFile->IsOpened()) throw EADLException(10462, msg::SDatabaseFileInUse, {FDatabaseFile->FileName()});
  // Variables and not constants, since OpenFile gets them and access is read back after the call
  // to learn the mode in force.
  TADLAccessMode access = FReadOnly ? amReadOnly : amReadWrite;
  TADLShareMode share = FExclusive ? smExclusive : smShared;
  FDatabaseFile->OpenFile(fileName, fileNameUnicode, access, share, false);
  aReadOnly = access == amReadOnly;
  FReadOnly = aReadOnly;
  // The database need not start at byte 0; it may be attached to the end of a program file. The
  // offsets set below all count from the place found here.
  FOffsetToDBHeader = GetOffsetToDBHeader();
  if (FOffsetToDBHeader < 0) throw EADLException(11289, msg::SSignatureNotFound, {fileName});
  ReadDBHeader();
  SetOffsetsFromHeader();
  if (FDBHeader.Signature != DatabaseFileSignature) {
    std::string found(FDBHeader.Signature.begin(), FDBHeader.Signature.end());
    std::string expected(DatabaseFileSignature.begin(), DatabaseFileSignature.end());
    throw EADLException(10470, msg::SInvalidSignature, {found, expected});
  }
  const double version = FDBHeader.Version;
  if (std::isnan(version) || version < DBVersionMin || version > DBVersionMax)
    throw EADLException(10637, msg::SInvalidVersion, {version, DBVersionCurrent});
  CheckDBHeader();
  SetPageSizes(FDBHeader.PageSize, DiskPageHeaderSize);
  FCryptoInfo.CryptoAlgorithm = FDBHeader.CryptoHeader.CryptoAlgorithm();
  FCryptoInfo.CryptoMode = FDBHeader.CryptoHeader.CryptoMode();
  // Without the check a wrong key goes unnoticed here, and EncryptionInUse is not raised by this
  // open.
  if (!doNotCheckPassword) {
    if (!CheckCryptoHeader(FDBHeader.CryptoHeader, FCryptoInfo))
      throw EADLException(10712, msg::SInvalidEncryptionKey, {GetFileNameText()});
    // The flag stays set once set: temporary files of another database
    // still open may hold its data.
    if (IsEncrypted()) EncryptionInUse = true;
  }
  FDatabaseFreeSpaceManager = std::make_unique<TADLDatabaseFreeSpaceManager>(this, FLockParams);
  // LockFreeSpaceManager reads this header only for shared files, so an exclusive open has to read
  // it once by itself.
  if (FExclusive) ReadFSMHeader(FDatabaseFreeSpaceManager->Header());
  // Held over the checks and the length fix, so that no other process changes the page count or
  // the file's length in between.
  if (!LockFreeSpaceManager(true))
    throw EADLException(12297, msg::SLockFreeSpaceManager, {FDatabaseFile->FileName()});
  try {
    const TADLFSMHeader& fsm = FDatabaseFreeSpaceManager->Header();
    if (fsm.TotalPageCount < 3 || fsm.FreePageCount < 0 || fsm.FreePageCount >= fsm.TotalPageCount)
      RaiseCorrupted(u"TotalPageCount");
    // The map page covering the last page is written before the count that
    // reaches it, and marks itself in use. A count past it comes from a cut or
    // damaged file, and the length fix below would grow the file to it.
    const int32_t lastPage = fsm.TotalPageCount - 1;
    // The first page of each group of PagePerPFSPage pages is its map page. With 32000 pages to a
    // group and 70001 pages in all, the last page is 70000, its remainder is 6000, and the map
    // page is 64000.
    const int32_t lastMapPage = lastPage - lastPage % FDatabaseFreeSpaceManager->PagePerPFSPage();
    // An exclusive open that only reads (the one a repair makes) takes a cut
    // file as it is, to save what is left of it.
    const bool salvaging = FExclusive && FReadOnly;
    // The map page must lie in the file before its mark can be read, so the length is tested
    // first.
    if (GetPageOffset(lastMapPage) + PageSize() > FDatabaseFile->Size()) {
      if (!salvaging) RaiseCut(GetPageOffset(lastMapPage) + PageSize());
    } else if (!FDatabaseFreeSpaceManager->IsPageMarkedInFile(lastMapPage)) {
      RaiseCorrupted(u"TotalPageCount");
    } else if (!salvaging) {
      CheckFileLength();
    }
    AdjustFileSize();
  } catch (...) {
    UnlockFreeSpaceManager();
    throw;
  }
  UnlockFreeSpaceManager();
  // Commits of processes that died in the middle are taken back before
  // anything is read.
  RollBackInterruptedCommits();
  // Shared files only: an exclusive user has nobody to tell anything.
  if (!FExclusive)
    FFileBoard =
        TADLFileBoard::Open(fileNameUnicode.empty() ? rtl::AnsiToWide(fileName) : std::u16string(fileNameUnicode));
}

void TADLDiskPageManager::CloseDatabase() {
  // No commit runs any more: the undo file goes.
  FUndoFile.reset();
  // Needs the free-space manager, so it runs before the manager is dropped below.
  if (FDatabaseFreeSpaceManager) FreeDeferredPages();
  if (FDatabaseFile->IsOpened() && FOffsetToDBHeader >= 0) {
    try {
      if (FDatabaseFreeSpaceManager) {
        // The length may only be changed under this lock: another process could otherwise take
        // pages between the reading of the count and the cut.
        if (!LockFreeSpaceManager(true))
          throw EADLException(12298, msg::SLockFreeSpaceManager, {FDatabaseFile->FileName()});
        try {
          AdjustFileSize();
        } catch (...) {
          UnlockFreeSpaceManager();
          throw;
        }
        UnlockFreeSpaceManager();
      }
      FDatabaseFile->CloseFile();
    } catch (...) {
      // The failure is passed on, but the manager and the board go all the same. The file may
      // still be open after this.
      FDatabaseFreeSpaceManager.reset();
      FFileBoard.reset();
      throw;
    }
  }
  FDatabaseFreeSpaceManager.reset();
  FFileBoard.reset();
}

// Makes the file exactly as long as the page count says, growing or cutting it. Needs the
// free-space manager locked with its header current. Read-only files and files found cut are left
// alone.
void TADLDiskPageManager::AdjustFileSize() {
  if (!FDatabaseFile->IsOpened() || FOffsetToDBHeader < 0 || FDatabaseFile->AccessMode() != amReadWrite ||
      FFileCut)
    return;
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  const int32_t total = FDatabaseFreeSpaceManager->Header().TotalPageCount;
  const int64_t target = FOffsetToFirstPage + int64_t{total} * PageSize();
  const int64_t size = FDatabaseFile->Size();
  if (size == target) return;
  if (size > target) {
    // Only pages the map shows free (or its own pages) are cut; a page in
    // use past the end means the count is wrong, and the data stays.
    const int64_t pagesInFile = (size - FOffsetToFirstPage + PageSize() - 1) / PageSize();
    bool marked = false;
    // The callback keeps the state of the page last visited, and asks with false for an end at the
    // first page in use; a free page after it would otherwise overwrite the finding.
    FDatabaseFreeSpaceManager->VisitPageMarksInFile(
        total, static_cast<int32_t>(std::min<int64_t>(pagesInFile, INT32_MAX)), [&](int32_t, bool inUse) {
          marked = inUse;
          return !inUse;
        });
    if (marked) return;
  }
  FDatabaseFile->SetSize(target);
}

void TADLDiskPageManager::ReserveFileSpace(int32_t totalPageCount) {
  if (!FDatabaseFile->IsOpened() || FDatabaseFile->AccessMode() != amReadWrite) return;
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  FDatabaseFile->Reserve(FOffsetToFirstPage + int64_t{totalPageCount} * PageSize(), 10469);
}

// Searches the file for the signature from its start. A result above 0 means that something else,
// such as a program, stands before the database; a negative one means that no signature was found.
int64_t TADLDiskPageManager::GetOffsetToDBHeader() {
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  return FDatabaseFile->GetOffsetToSignature(DatabaseFileSignature, 0);
}

// Borrows this object's own file for a moment and closes it again on every path. Any failure gives
// false, so false can also mean that the file could not be opened, for instance while another
// process holds it exclusively. When the file is open already, the answer comes from the name
// alone.
bool TADLDiskPageManager::IsArdavelDatabaseFile(std::string_view fileName, std::u16string_view fileNameUnicode) {
  if (FDatabaseFile->IsOpened()) {
    if (FDatabaseFile->FileName() != fileName && FDatabaseFile->FileNameUnicode() != fileNameUnicode)
      throw EADLException(11296, msg::SInvalidDatabaseFileName,
                          {JoinNames(fileName, fileNameUnicode), FDatabaseFile->FileName()});
    return true;
  }
  if (!ADLFileExists(fileName, fileNameUnicode)) return false;
  bool result = false;
  try {
    TADLAccessMode access = amReadWrite;
    TADLShareMode share = smShared;
    FDatabaseFile->OpenFile(fileName, fileNameUnicode, access, share, true);
    result = GetOffsetToDBHeader() >= 0;
    FDatabaseFile->CloseFile();
  } catch (const rtl::Exception&) {
    try {
      if (FDatabaseFile->IsOpened()) FDatabaseFile->CloseFile();
    } catch (const rtl::Exception&) {
    }
    return false;
  }
  return result;
}

void TADLDiskPageManager::RemoveDatabaseFromExe(std::string_view fileName, std::u16string_view fileNameUnicode) {
  if (FDatabaseFile->IsOpened())
    throw EADLException(11832, msg::SDatabaseFileInUse, {JoinNames(fileName, fileNameUnicode)});
  if (!ADLFileExists(fileName, fileNameUnicode)) return;
  try {
    TADLAccessMode access = amReadWrite;
    // Exclusive, because the file is cut and nobody may be using the part that goes.
    TADLShareMode share = smExclusive;
    FDatabaseFile->OpenFile(fileName, fileNameUnicode, access, share, true);
    FOffsetToDBHeader = GetOffsetToDBHeader();
    // A header at offset 0 is an ordinary database file: cutting it there
    // would leave nothing of it.
    if (FOffsetToDBHeader == 0)
      throw EADLException(11298, msg::SDatabaseNotAttachedToExe, {JoinNames(fileName, fileNameUnicode)});
    // Everything from the header to the end goes: with a program of 500000 bytes before the
    // database, 500000 bytes remain. When no signature was found, the file stays as it is and no
    // error is raised.
    if (FOffsetToDBHeader > 0) FDatabaseFile->SetSize(FOffsetToDBHeader);
    FDatabaseFile->CloseFile();
  } catch (...) {
    try {
      if (FDatabaseFile->IsOpened()) FDatabaseFile->CloseFile();
    } catch (const rtl::Exception&) {
    }
    throw;
  }
}

int32_t TADLDiskPageManager::GetTotalPageCount() {
  if (!FDatabaseFile->IsOpened() || !FDatabaseFreeSpaceManager) throw EADLException(11778, msg::SDatabaseNotOpened);
  // For a shared file the lock also reads the header again, so the count includes pages other
  // processes have added.
  if (!LockFreeSpaceManager(false))
    throw EADLException(12299, msg::SLockFreeSpaceManager, {FDatabaseFile->FileName()});
  const int32_t result = FDatabaseFreeSpaceManager->Header().TotalPageCount;
  UnlockFreeSpaceManager();
  return result;
}

int32_t TADLDiskPageManager::GetFreePageCount() {
  if (!FDatabaseFile->IsOpened() || !FDatabaseFreeSpaceManager) throw EADLException(11779, msg::SDatabaseNotOpened);
  if (!LockFreeSpaceManager(false))
    throw EADLException(12300, msg::SLockFreeSpaceManager, {FDatabaseFile->FileName()});
  const int32_t result = FDatabaseFreeSpaceManager->Header().FreePageCount;
  UnlockFreeSpaceManager();
  return result;
}

// ---- Pages ------------------------------------------------------------------

int32_t TADLDiskPageManager::DirectAddPage() {
  const int32_t pageNo = FDatabaseFreeSpaceManager->GetPage();
  // A page number at or past the count would address bytes outside the page area, so it is refused
  // before anyone writes to it.
  if (pageNo == -1 || pageNo >= FDatabaseFreeSpaceManager->Header().TotalPageCount)
    throw EADLException(10707, msg::SInvalidPageNo, {pageNo});
  NotePageTaken(pageNo);
  return pageNo;
}

void TADLDiskPageManager::InitPage(TADLPage* aPage) {
  aPage->AllocPageBuffer();
  // The fill has to come before the header is set, since it covers the whole page, header
  // included.
  if (IsEncrypted()) std::memset(aPage->PageBuffer(), RandomFillByte(), static_cast<std::size_t>(PageSize()));
  TADLDiskPageHeader header = aPage->PageHeader();
  std::copy(std::begin(PageSignature), std::end(PageSignature), header.Signature);
  header.PageType = 1;
  header.NextPageNo = -1;
  header.ObjectID = -1;
  aPage->SetPageHeader(header);
}

void TADLDiskPageManager::InternalAddPages(TADLPageArray& pages, int32_t count, bool consecutiveOrder) {
  // Only the pages added by this call, from this index on, are noted as new; the array may already
  // hold others.
  const int32_t from = pages.Count();
  try {
    FDatabaseFreeSpaceManager->GetPages(pages, static_cast<uint32_t>(count), consecutiveOrder);
  } catch (...) {
    // A failing call may have added some pages before it raised. They are taken from the map, so
    // they are noted as well.
    NotePagesTaken(pages, from);
    throw;
  }
  NotePagesTaken(pages, from);
}

// Frees the last numPagesFromEnd pages of the array, or all of them for 0: of 10 pages, 3 means
// those from index 7 on, and 20 is held to all 10. Inside a commit they are only collected,
// because another process could take and overwrite a freed page that a rollback still needs.
// Outside one, pages left over from earlier commits are tried again first.
void TADLDiskPageManager::InternalRemovePages(const TADLPageArray& pages, int32_t numPagesFromEnd) {
  const int32_t from = numPagesFromEnd == 0 ? 0 : std::max(0, pages.Count() - numPagesFromEnd);
  if (InCommitWrites()) {
    FDeferredFrees.AppendFrom(pages, pages.Count() - from);
    return;
  }
  // Pages a commit's end could not free go first, unless another thread's
  // commit runs.
  if (std::unique_lock retry(FCommitSync, std::try_to_lock); retry.owns_lock()) FreeDeferredPages();
  FDatabaseFreeSpaceManager->FreePages(pages, static_cast<uint32_t>(numPagesFromEnd));
  NotePagesFreed(pages, from);
}

void TADLDiskPageManager::NotePagesTaken(const TADLPageArray& pages, int32_t from) {
  for (int32_t i = from; i < pages.Count(); ++i) NotePageTaken(pages.GetItem(i));
}

// Remembers that the page has no earlier content worth keeping. Inside a commit it is listed in
// the undo file as taken, so that a rollback frees it.
void TADLDiskPageManager::NotePageTaken(int32_t pageNo) {
  {
    std::lock_guard guard(FNewPagesSync);
    FNewPages.insert(pageNo);
  }
  // A commit lists what it takes from the shared map at once: cut short
  // before it writes the page, its rollback gives the page back all the same.
  if (!InCommitWrites() || FCommitPages.count(pageNo) != 0) return;
  try {
    FUndoFile->KeepTakenPage(pageNo);
    // Comes after the listing has succeeded: a page in FCommitPages is skipped by later writes, so
    // an entry without its record in the undo file would leave the page unprotected.
    FCommitPages.insert(pageNo);
  } catch (const rtl::Exception&) {
    // Listed when it is first written, where a failure fails the commit.
  }
}

// A freed page may next be taken and filled by another process. Were it still noted as new here, a
// commit would list it as taken and not keep its bytes.
void TADLDiskPageManager::NotePagesFreed(const TADLPageArray& pages, int32_t from) {
  std::lock_guard guard(FNewPagesSync);
  if (FNewPages.empty()) return;
  for (int32_t i = from; i < pages.Count(); ++i) FNewPages.erase(pages.GetItem(i));
}

// With forget the note is removed by the same call, and the result tells whether there was one.
bool TADLDiskPageManager::IsNewPage(int32_t pageNo, bool forget) {
  std::lock_guard guard(FNewPagesSync);
  return forget ? FNewPages.erase(pageNo) != 0 : FNewPages.count(pageNo) != 0;
}

void TADLDiskPageManager::InternalAddPage(TADLPage* aPage) {
  aPage->SetPageNo(DirectAddPage());
  InitPage(aPage);
}

void TADLDiskPageManager::InternalRemovePage(int32_t pageNo) {
  TADLPageArray pages;
  pages.SetSize(1);
  pages.SetItem(0, pageNo);
  InternalRemovePages(pages, 0);
}

// The state type decides first, as it is known without any content. Page types 6 and 9 are read
// from the page's buffer; a page that has none counts as encrypted.
bool TADLDiskPageManager::IsUnencryptedPage(const TADLPage* aPage) const {
  if (aPage->StateType() == dbstFreeSpaceManager || aPage->StateType() == dbstTableLockFile) return true;
  if (aPage->PageBuffer() == nullptr) return false;
  const uint16_t pageType = aPage->PageHeader().PageType;
  return pageType == 6 || pageType == 9;
}

void TADLDiskPageManager::TransferPage(TADLPage* aPage, bool writing) {
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  if (aPage->PageBuffer() == nullptr) aPage->AllocPageBuffer();
  const int64_t offset = GetPageOffset(aPage->PageNo());
  const int32_t size = PageSize();
  // Under the same hold of the file lock as the write below, and before it: once the page is
  // overwritten, its old bytes can no longer be read for the undo file. If keeping them raises,
  // the page is not written.
  if (writing) KeepPagesBeforeWrite({&aPage, 1});
  if (!IsEncrypted() || IsUnencryptedPage(aPage)) {
    if (writing) {
      FDatabaseFile->WriteBuffer(aPage->PageBuffer(), size, offset, 10469);
    } else {
      FDatabaseFile->ReadBuffer(aPage->PageBuffer(), size, offset, 10466);
    }
    return;
  }
  // The cached page stays plain; the cipher works on a wiped scratch copy.
  TADLMemoryBlock temp(size, false, true);
  if (writing) {
    std::memcpy(temp.Data(), aPage->PageBuffer(), static_cast<std::size_t>(size));
    EncryptBuffer(FCryptoInfo, temp.Data(), size);
    FDatabaseFile->WriteBuffer(temp.Data(), size, offset, 10715);
  } else {
    FDatabaseFile->ReadBuffer(temp.Data(), size, offset, 10716);
    DecryptBuffer(FCryptoInfo, temp.Data(), size);
    std::memcpy(aPage->PageBuffer(), temp.Data(), static_cast<std::size_t>(size));
  }
}

void TADLDiskPageManager::InternalReadPage(TADLPage* aPage) { TransferPage(aPage, false); }

// Reads a run of consecutive pages with one file read. Entries after the first may be null: their
// bytes are read and dropped. For pages 20, null and 22 of 4096 bytes, 12288 bytes are read, and
// page 22 is copied from byte 8192. Page buffers must be allocated beforehand.
void TADLDiskPageManager::DirectReadPages(std::span<TADLPage* const> pages) {
  // Encrypted pages are deciphered one by one.
  if (pages.size() < 2 || IsEncrypted()) {
    TADLPageManager::DirectReadPages(pages);
    return;
  }
  if (pages[0] == nullptr) throw EADLException(11868, msg::SNilPointer);
  const auto size = static_cast<std::size_t>(PageSize());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i] == nullptr) continue;
    if (pages[i]->PageBuffer() == nullptr) throw EADLException(11869, msg::SNilPointer);
    ADL_ASSERT(pages[i]->PageNo() == pages[0]->PageNo() + static_cast<int32_t>(i));
  }
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  // The buffer is a member shared by all threads, so it is resized and used under the file lock
  // only.
  FReadRunBuffer.resize(size * pages.size());
  FDatabaseFile->ReadBuffer(FReadRunBuffer.data(), static_cast<int64_t>(FReadRunBuffer.size()),
                            GetPageOffset(pages[0]->PageNo()), 10466);
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i] != nullptr) std::memcpy(pages[i]->PageBuffer(), FReadRunBuffer.data() + i * size, size);
}

void TADLDiskPageManager::InternalWritePage(TADLPage* aPage) {
  CheckPageToWrite(aPage, 12290, 12291, "TADLDiskPageManager", this);
  TransferPage(aPage, true);
}

// Writes consecutive pages with one call, straight from their buffers. Unlike in DirectReadPages
// no entry may be missing. The whole run is checked before the first byte is written.
void TADLDiskPageManager::DirectWritePages(std::span<TADLPage* const> pages) {
  // Encrypted pages go through a scratch copy each.
  if (pages.size() < 2 || IsEncrypted()) {
    TADLPageManager::DirectWritePages(pages);
    return;
  }
  const auto size = static_cast<std::size_t>(PageSize());
  std::vector<std::span<const uint8_t>> pieces;
  pieces.reserve(pages.size());
  for (TADLPage* page : pages) {
    RequirePageToWrite(page);
    CheckPageToWrite(page, 12290, 12291, "TADLDiskPageManager", this);
    // The number of pieces collected so far is also the index of this page, so it gives the page
    // number the run requires.
    ADL_ASSERT(page->PageNo() == pages[0]->PageNo() + static_cast<int32_t>(pieces.size()));
    pieces.emplace_back(page->PageBuffer(), size);
  }
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  KeepPagesBeforeWrite(pages);
  FDatabaseFile->WriteBuffers(pieces, GetPageOffset(pages[0]->PageNo()), 10469);
}

// ---- Commits and their undo file --------------------------------------------

void TADLDiskPageManager::BeginCommitWrites() {
  // Stays locked until the matching EndCommitWrites, so one thread's commit runs at a time. The
  // same thread may nest calls: each locks once more, and each needs its own end on that thread.
  FCommitSync.lock();
  // An inner call joins the undo file the outermost one began.
  if (FCommitDepth++ > 0) return;
  try {
    if (FUndoFile == nullptr) FUndoFile = std::make_unique<TADLUndoFile>(FDatabaseFile->SystemName());
    FUndoFile->Begin();
  } catch (...) {
    // After a failure nothing is held and the depth is as before, so the caller must not call
    // EndCommitWrites.
    --FCommitDepth;
    FCommitSync.unlock();
    throw;
  }
  // Set only once the undo file is running, since writes of the owning thread go to that file from
  // then on.
  FCommitOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

// The outermost end takes the steps in a fixed order: the thread stops being the commit's owner,
// the commit's lists are emptied, the undo file is completed, and only then are the deferred pages
// freed. Freeing earlier would let others overwrite pages that an undo might still bring back.
void TADLDiskPageManager::EndCommitWrites() noexcept {
  if (--FCommitDepth > 0) {
    FCommitSync.unlock();
    return;
  }
  FCommitOwner.store(std::thread::id(), std::memory_order_relaxed);
  {
    std::lock_guard guard(FNewPagesSync);
    // What the commit wrote is stored data now. The next commit that changes these pages has to
    // keep their bytes and not treat them as new.
    for (int32_t pageNo : FCommitPages) FNewPages.erase(pageNo);
  }
  FCommitPages.clear();
  FCommitParts.clear();
  FNotedPages.clear();
  try {
    FUndoFile->Complete();
  } catch (const rtl::Exception&) {
    // Left running, it is rolled back only once this process is gone, and
    // the next commit starts it anew.
  }
  // Only now may other processes reuse what the commit freed.
  FreeDeferredPages();
  FCommitSync.unlock();
}

// Called with the commit lock held, or from the close, when no commit runs. The list is emptied
// only after the map has accepted the pages, so a failure loses none of them.
void TADLDiskPageManager::FreeDeferredPages() noexcept {
  if (FDeferredFrees.Count() == 0) return;
  try {
    FDatabaseFreeSpaceManager->FreePages(FDeferredFrees, 0);
    NotePagesFreed(FDeferredFrees, 0);
    FDeferredFrees.SetSize(0);
  } catch (const rtl::Exception&) {
    // The map refused them: they go back with the next pages freed, or at
    // the close.
  }
}

// Decides for each page, before it is written, what the undo file needs. Outside a commit it needs
// nothing, and the pages merely stop being new, because they now get content. The caller holds the
// file lock.
void TADLDiskPageManager::KeepPagesBeforeWrite(std::span<TADLPage* const> pages) {
  if (!InCommitWrites()) {
    if (FNewPages.empty()) return;
    std::lock_guard guard(FNewPagesSync);
    for (TADLPage* page : pages) FNewPages.erase(page->PageNo());
    return;
  }
  for (TADLPage* page : pages) {
    // The free-space map and the lock files are shared by every process:
    // never put back, and a commit changes neither.
    if (page->StateType() == dbstFreeSpaceManager || page->StateType() == dbstTableLockFile) continue;
    // NoteStoredImages has already kept the bytes this write changes, which saves reading the
    // page. The note is used up by this one write.
    if (!FNotedPages.empty() && FNotedPages.erase(page->PageNo()) != 0) continue;
    KeepBytesBeforeWrite(page->PageNo(), GetPageOffset(page->PageNo()), PageSize());
  }
}

// A page new to this commit is only listed as taken; other bytes are read from the file and copied
// to the undo file. The caller holds the file lock and writes afterwards, so a failure here stops
// the write.
void TADLDiskPageManager::KeepBytesBeforeWrite(int32_t pageNo, int64_t offset, int32_t count) {
  if (!InCommitWrites()) {
    if (!FNewPages.empty()) IsNewPage(pageNo, true);
    return;
  }
  // A page kept whole, or listed as taken, needs nothing more.
  if (FCommitPages.count(pageNo) != 0) return;
  // Only a write of the entire page can put it into FCommitPages; after a partial write the rest
  // of the page is still to be kept if it changes.
  const bool whole = count == PageSize() && offset == GetPageOffset(pageNo);
  if (IsNewPage(pageNo, false)) {
    FUndoFile->KeepTakenPage(pageNo);
    FCommitPages.insert(pageNo);
    return;
  }
  // A part kept already (a table's state record, written at the mark, the
  // apply and the unmark) keeps its first bytes.
  if (!whole) {
    // Parts are known by their first offset. After 16 bytes kept at some offset, a write of 16 or
    // 8 there needs nothing, while one of 32 is read and kept at its full length. Parts that start
    // elsewhere are kept on their own, even if they overlap.
    const auto [part, added] = FCommitParts.try_emplace(offset, count);
    if (!added && part->second >= count) return;
    part->second = std::max(part->second, count);
  }
  // The bytes as stored, encrypted or not: they go back as they are.
  FUndoBuffer.resize(static_cast<std::size_t>(count));
  FDatabaseFile->ReadBuffer(FUndoBuffer.data(), count, offset, 10474);
  FUndoFile->KeepBytes(offset, FUndoBuffer);
  // Comes after the bytes are kept, so that a failed attempt does not make the page look
  // protected.
  if (whole) FCommitPages.insert(pageNo);
}

// Saves reading pages back before a commit writes them: each pair gives the page as stored and the
// page about to be written, and only the differing bytes go to the undo file. Pages passed over
// here are handled by KeepPagesBeforeWrite when their write comes.
void TADLDiskPageManager::NoteStoredImages(std::span<const TADLStoredImage> images) {
  // Encrypted pages are kept as stored, which takes the read.
  if (!InCommitWrites() || IsEncrypted()) return;
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  // What the last note kept covers its apply's writes only.
  FNotedPages.clear();
  FKeptImages.clear();
  FKeptPageNos.clear();
  const auto size = static_cast<std::size_t>(PageSize());
  for (const auto [image, written] : images) {
    if (image->PageBuffer() == nullptr || written->PageBuffer() == nullptr) continue;
    if (image->StateType() == dbstFreeSpaceManager || image->StateType() == dbstTableLockFile) continue;
    const int32_t pageNo = image->PageNo();
    const int64_t offset = GetPageOffset(pageNo);
    // Already kept whole, or new and thus only to be listed as taken.
    if (FCommitPages.count(pageNo) != 0 || IsNewPage(pageNo, false)) continue;
    // A part of the page written directly in this commit (a table's state
    // record) is not in the cache's copy: the page is read as stored.
    const bool partWritten = std::any_of(FCommitParts.begin(), FCommitParts.end(), [&](const auto& part) {
      // Tests whether the part starts within this page: with the first page at 333 and 4096-byte
      // pages, page 2 covers 8525 to 12620, so a part at 9000 belongs to it and one at 12621 does
      // not.
      return part.first >= offset && part.first < offset + PageSize();
    });
    if (partWritten) continue;
    // Only the bytes the write changes: the others stay as stored however
    // the write ends, so the runs put the page back whole. A page unchanged
    // needs nothing.
    FChangedRuns.clear();
    ChangedRuns({image->PageBuffer(), size}, {written->PageBuffer(), size}, FChangedRuns);
    // Offsets within the page become file positions: a run at 100 in a page stored at 8525 is kept
    // for position 8625. The entries point into the image's buffer and copy nothing, so the images
    // must live until KeepAll returns.
    for (const TChangedRun& run : FChangedRuns)
      FKeptImages.push_back({offset + static_cast<int64_t>(run.Offset), {image->PageBuffer() + run.Offset, run.Length}});
    // Noted even when no run was found, which spares an unchanged page the read before its write.
    FKeptPageNos.push_back(pageNo);
  }
  // The pages' runs in the writes of one record.
  FUndoFile->KeepAll(FKeptImages);
  // Only after KeepAll has succeeded; a page noted earlier would be written without its old bytes
  // being kept.
  FNotedPages.insert(FKeptPageNos.begin(), FKeptPageNos.end());
}

// Gives the undo file the three operations it needs on this database: write bytes, flush, and free
// pages. A read-only open cannot repair anything and reports rbNothing.
TADLUndoFile::TRollBack TADLDiskPageManager::RollBackInterruptedCommits() {
  if (FReadOnly || !FDatabaseFile->IsOpened()) return TADLUndoFile::rbNothing;
  TADLUndoFile::TTarget target;
  // Writes straight to the file, as the bytes were kept in their stored form: they must be neither
  // encrypted again nor entered in an undo file.
  target.Write = [this](int64_t position, std::span<const uint8_t> bytes) {
    TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
    FDatabaseFile->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), position, 10469);
  };
  target.Flush = [this] { FlushFileBuffers(); };
  target.FreePages = [this](const std::vector<int32_t>& numbers) {
    TADLPageArray pages;
    pages.SetSize(static_cast<int32_t>(numbers.size()));
    for (std::size_t i = 0; i < numbers.size(); ++i) pages.SetItem(static_cast<int32_t>(i), numbers[i]);
    try {
      FDatabaseFreeSpaceManager->FreePages(pages, 0);
    } catch (const rtl::Exception&) {
      // They stay lost space, which compact reclaims.
    }
  };
  return TADLUndoFile::RollBackOrphans(FDatabaseFile->SystemName(), target);
}

// Page numbers 0 to 5 are the system's, and 6 too in files with an SFM header.
bool TADLDiskPageManager::IsSystemPage(int32_t pageNo) { return pageNo < (HasSFMHeader(FDBHeader.Version) ? 7 : 6); }

void TADLDiskPageManager::FlushFileBuffers() {
  if (FReadOnly) return;
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  FDatabaseFile->FlushFileBuffers();
}

// Reads a part of a page past the cached page object. The part must end within the page: with
// 4096-byte pages, 96 bytes at 4000 pass and 97 are refused. An encrypted part is deciphered by
// itself, in the caller's buffer; doNotEncrypt gives the bytes as stored.
void TADLDiskPageManager::ReadPageBuffer(void* buffer, int32_t pageNo, int32_t offset, int32_t count,
                                         bool doNotEncrypt) {
  if (offset + count > PageSize()) throw EADLException(10476, msg::SInvalidPageOffset, {offset + count, PageSize()});
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  const bool decrypt = IsEncrypted() && !doNotEncrypt;
  FDatabaseFile->ReadBuffer(buffer, count, GetPageOffset(pageNo) + offset, decrypt ? 10724 : 10474);
  if (decrypt) DecryptBuffer(FCryptoInfo, buffer, count);
}

void TADLDiskPageManager::WritePageBuffer(const void* buffer, int32_t pageNo, int32_t offset, int32_t count,
                                          bool doNotEncrypt) {
  if (offset + count > PageSize()) throw EADLException(10477, msg::SInvalidPageOffset, {offset + count, PageSize()});
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  // Before the write and under the same lock, as in TransferPage, so the old bytes are still in
  // the file when they are read.
  KeepBytesBeforeWrite(pageNo, GetPageOffset(pageNo) + offset, count);
  if (!IsEncrypted() || doNotEncrypt) {
    FDatabaseFile->WriteBuffer(buffer, count, GetPageOffset(pageNo) + offset, 10475);
    return;
  }
  // The caller's buffer is constant and stays plain; the cipher works on this copy.
  TADLMemoryBlock temp(count, false, true);
  std::memcpy(temp.Data(), buffer, static_cast<std::size_t>(count));
  EncryptBuffer(FCryptoInfo, temp.Data(), count);
  FDatabaseFile->WriteBuffer(temp.Data(), count, GetPageOffset(pageNo) + offset, 10725);
}

void TADLDiskPageManager::ReadFileBuffer(void* buffer, int64_t count, int64_t position, int32_t errorCode) {
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  FDatabaseFile->ReadBuffer(buffer, count, position, errorCode);
}

// Takes a position in the file, not a page, and keeps nothing for an undo. The fixed headers are
// written this way.
void TADLDiskPageManager::WriteFileBuffer(const void* buffer, int64_t count, int64_t position, int32_t errorCode) {
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  FDatabaseFile->WriteBuffer(buffer, count, position, errorCode);
}

bool TADLDiskPageManager::IsFileRegionLocked(int64_t offset, int32_t count) {
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  return FDatabaseFile->IsRegionLocked(offset, count);
}

// ---- System locks -------------------------------------------------------------

bool TADLDiskPageManager::WaitForLockByte(int64_t offset) {
  // Gives false when the time runs out, and then nothing is held. An attempt is made before the
  // clock is first looked at, and the last pause may carry the wait a little past the limit.
  const uint32_t timeout = std::max(GetLockWaitTimeout(FLockParams), MinLockWait);
  const uint32_t start = GetCurrentTicks();
  int32_t attempt = 0;
  int32_t pause = FirstLockPauseMicroseconds;
  // With the file's board the waiter sleeps until the byte's next release
  // (the count is read before the attempt, so a release after it ends the
  // sleep at once), with the pause as the longest sleep.
  std::optional<TADLFileBoard::TWaitPoint> point;
  if (FFileBoard) point = FFileBoard->ByteWaitPoint(offset);
  for (;;) {
    const uint32_t releases = point ? point->ReleaseCount() : 0;
    {
      // The file lock covers the attempt only. Held during the pauses, it would stop every other
      // thread's transfers, perhaps those of the thread that is to release the byte.
      TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
      if (FDatabaseFile->LockByte(offset, 1)) return true;
    }
    if (GetTicksElapsed(GetCurrentTicks(), start) > timeout) return false;
    // Back off: the holder needs the processor more than a spinning waiter.
    // Most holders keep a lock byte for a few system calls, so the waiter
    // first only yields, then pauses for microseconds, doubling.
    if (++attempt <= LockYieldCount) {
      std::this_thread::yield();
    } else if (point) {
      point->WaitForRelease(releases, static_cast<uint32_t>(pause));
      // The pause also bounds the sleep at the board, so a release that nobody announces is still
      // noticed at the next attempt.
      pause = std::min(pause * 2, MaxLockPauseMicroseconds);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(pause));
      pause = std::min(pause * 2, MaxLockPauseMicroseconds);
    }
  }
}

bool TADLDiskPageManager::ReleaseLockByte(int64_t offset) {
  bool released = false;
  {
    TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
    released = FDatabaseFile->UnlockByte(offset, 1);
  }
  // Announced after the unlock: a waiter woken sooner would find the byte still locked and go back
  // to sleep.
  if (FFileBoard) FFileBoard->ByteWaitPoint(offset).NoteRelease(false);
  return released;
}

// Takes the lock byte against other processes, then the thread lock. The exclusive argument
// matters for the thread lock only, as the byte admits one holder in either case. On false nothing
// is held, so UnlockFreeSpaceManager must not follow.
bool TADLDiskPageManager::LockFreeSpaceManager(bool exclusive) {
  if (!FExclusive) {
    if (!WaitForLockByte(FOffsetToLockedBytes)) return false;
  }
  FFSMThreadSync.Lock(exclusive);
  if (!FExclusive) {
    try {
      // Other processes may have changed the counts since the last lock, so the header in memory
      // is out of date until it is read again. An exclusive user has no such company and keeps its
      // own.
      ReadFSMHeader(FDatabaseFreeSpaceManager->Header());
    } catch (...) {
      UnlockFreeSpaceManager();
      throw;
    }
  }
  return true;
}

// The result tells about the lock byte alone; the thread lock is released whatever became of the
// byte.
bool TADLDiskPageManager::UnlockFreeSpaceManager() {
  bool result = true;
  if (!FExclusive) result = ReleaseLockByte(FOffsetToLockedBytes);
  FFSMThreadSync.Unlock();
  return result;
}

// Same order as LockFreeSpaceManager, byte before thread lock, but no header is read here: a
// caller that needs it current reads it after locking.
bool TADLDiskPageManager::LockTablesList(bool exclusive) {
  if (!FExclusive && !WaitForLockByte(FOffsetToLockedBytes + 1)) return false;
  FTLThreadSync.Lock(exclusive);
  return true;
}

bool TADLDiskPageManager::UnlockTablesList() {
  bool result = true;
  if (!FExclusive) result = ReleaseLockByte(FOffsetToLockedBytes + 1);
  FTLThreadSync.Unlock();
  return result;
}

// Has no thread lock beside the byte, so an exclusive open gets true at once and threads are not
// kept apart by this call.
bool TADLDiskPageManager::LockStoredFunctions() { return FExclusive || WaitForLockByte(FOffsetToLockedBytes + 2); }

bool TADLDiskPageManager::UnlockStoredFunctions() {
  return FExclusive || ReleaseLockByte(FOffsetToLockedBytes + 2);
}

// One attempt without waiting; WaitForPageByte is the call that retries until the timeout.
bool TADLDiskPageManager::LockPageByte(int32_t pageNo, uint16_t byteOffset) {
  return LockFileByte(GetPageOffset(pageNo) + byteOffset);
}

bool TADLDiskPageManager::LockFileByte(int64_t offset) {
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  return FDatabaseFile->LockByte(offset, 1);
}

// Does not tell the file's board, unlike UnlockPageByte. A waiter in WaitForLockByte finds the
// byte free when its current pause ends.
bool TADLDiskPageManager::UnlockFileByte(int64_t offset) {
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  return FDatabaseFile->UnlockByte(offset, 1);
}

bool TADLDiskPageManager::WaitForPageByte(int32_t pageNo, uint16_t byteOffset) {
  return WaitForLockByte(GetPageOffset(pageNo) + byteOffset);
}

bool TADLDiskPageManager::BlockForPageByte(int32_t pageNo, uint16_t byteOffset) {
  // Not under FDatabaseFileThreadSync: the other threads' transfers go on
  // during the wait.
  return FDatabaseFile->WaitLockByte(GetPageOffset(pageNo) + byteOffset);
}

bool TADLDiskPageManager::UnlockPageByte(int32_t pageNo, uint16_t byteOffset) {
  return ReleaseLockByte(GetPageOffset(pageNo) + byteOffset);
}

// Releases the range under one hold of the file lock, then announces each byte, because waiters
// wait at the board for single offsets.
bool TADLDiskPageManager::UnlockPageBytes(int32_t pageNo, uint16_t byteOffset, int32_t count) {
  const int64_t offset = GetPageOffset(pageNo) + byteOffset;
  bool released = false;
  {
    TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
    released = FDatabaseFile->UnlockHeldBytes(offset, count);
  }
  if (FFileBoard)
    for (int32_t i = 0; i < count; ++i) FFileBoard->ByteWaitPoint(offset + i).NoteRelease(false);
  return released;
}

bool TADLDiskPageManager::IsPageByteLocked(int32_t pageNo, uint16_t byteOffset) {
  TADLThreadSyncGuard guard(FDatabaseFileThreadSync, true);
  return FDatabaseFile->IsByteLocked(GetPageOffset(pageNo) + byteOffset);
}

}  // namespace adl
