// TADLDiskPageManager: the page store of one disk database file. It lays
// out the file (database header, the free-space map, table-list and
// stored-function headers, three lock bytes, then the pages), creates, opens
// and closes the file, reads and writes whole and partial pages through the
// encryption hook, hands page numbers out and takes them back through the
// free-space manager, and owns the three system byte locks.
//
// Layout, from H (the header's offset: 0, or behind another file) and the
// header's own sizes: header (298), free-space header (12), table-list
// header (12), stored-function header (8, format 5.1 on), lock bytes (3),
// reserved bytes, page 0. Each page starts with the 21-byte page header.
//
// Encrypted databases: pages are encrypted whole on their way to the file;
// the cached page stays plain. The headers, the free-space map pages and
// page types 6 and 9 are stored plain.
//
// Threads: one object per open database and process. Every file transfer
// runs inside FDatabaseFileThreadSync. Between processes the lock bytes
// guard the free-space map, the table list and the stored functions; the
// lock byte is taken before the thread sync and released before it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/crypto/database/info.h"
#include "engine/storage/file/database_file.h"
#include "engine/storage/file/database_header.h"
#include "engine/storage/page/changed_runs.h"
#include "engine/storage/page/undo_file.h"
#include "engine/table/page/page_arrays.h"
#include "engine/table/page/page_manager.h"

namespace adl {

class TADLDatabaseFreeSpaceManager;

class TADLDiskPageManager : public TADLPageManager {
public:
  explicit TADLDiskPageManager(const TADLLockParams& aLockParams);
  ~TADLDiskPageManager() override;

  // Copied in before a file is created or opened.
  TADLCryptoInfo& CryptoInfo() { return FCryptoInfo; }
  const TADLDBHeader& DBHeader() const { return FDBHeader; }
  TADLDatabaseFile& DatabaseFile() { return *FDatabaseFile; }
  TADLDatabaseFreeSpaceManager* FreeSpaceManager() const { return FDatabaseFreeSpaceManager.get(); }
  int64_t OffsetToDBHeader() const { return FOffsetToDBHeader; }
  int64_t OffsetToFSMHeader() const { return FOffsetToFSMHeader; }
  int64_t OffsetToTLHeader() const { return FOffsetToTLHeader; }
  int64_t OffsetToSFMHeader() const { return FOffsetToSFMHeader; }
  int64_t OffsetToLockedBytes() const { return FOffsetToLockedBytes; }
  int64_t OffsetToFirstPage() const { return FOffsetToFirstPage; }

  // The page store's operations.
  int32_t GetPageCount() override { return GetTotalPageCount(); }
  int32_t KnownPageCount() override { return FKnownPageCount.load(std::memory_order_relaxed); }
  int32_t DirectAddPage() override;
  void InitPage(TADLPage* aPage) override;
  void InternalAddPages(TADLPageArray& pages, int32_t count, bool consecutiveOrder) override;
  void InternalRemovePages(const TADLPageArray& pages, int32_t numPagesFromEnd) override;
  void InternalAddPage(TADLPage* aPage) override;
  void InternalRemovePage(int32_t pageNo) override;
  void InternalReadPage(TADLPage* aPage) override;
  void InternalWritePage(TADLPage* aPage) override;
  // A plain store writes the pages with one gathered write.
  void DirectWritePages(std::span<TADLPage* const> pages) override;
  // A plain store reads the range with one read.
  void DirectReadPages(std::span<TADLPage* const> pages) override;
  bool IsSystemPage(int32_t pageNo) override;
  void FlushFileBuffers() override;
  // A commit's writes (one thread's at a time; others wait): before a page
  // readers can see is overwritten, its stored bytes go to the process's
  // undo file; the pages it took for new data are listed there; pages it
  // frees are freed only at the outermost end, when the commit is marked
  // complete, so that no other process reuses a page the undo still needs.
  void BeginCommitWrites() override;
  void EndCommitWrites() noexcept override;
  void NoteStoredImages(std::span<const TADLStoredImage> images) override;
  // Takes back every commit left interrupted by a process that died, from
  // its undo file: its old bytes written back, the pages it took freed.
  // rbDamaged when an undo file cannot be read whole (it stays for the
  // repair). Nothing for a file opened read-only.
  TADLUndoFile::TRollBack RollBackInterruptedCommits();

  // Database operations.
  void CreateAndOpenDatabase(std::string_view fileName, std::u16string_view fileNameUnicode,
                             uint32_t maxSessionCount, uint16_t pageSize, uint16_t extentPageCount,
                             bool unicodeNames);
  void OpenDatabase(std::string_view fileName, std::u16string_view fileNameUnicode, bool& aReadOnly,
                    bool aExclusive, bool doNotCheckPassword);
  void CloseDatabase();
  int64_t GetOffsetToDBHeader();
  bool IsArdavelDatabaseFile(std::string_view fileName, std::u16string_view fileNameUnicode);
  // Cuts the file back to the executable its database was attached to;
  // 11298 for an ordinary database file (header at offset 0), left as it is.
  void RemoveDatabaseFromExe(std::string_view fileName, std::u16string_view fileNameUnicode);
  int32_t GetTotalPageCount();
  int32_t GetFreePageCount();

  // For the other parts of the storage layer.
  void ReadDBHeader();
  void WriteDBHeader();
  void ReadFSMHeader(TADLFSMHeader& header);
  void WriteFSMHeader(const TADLFSMHeader& header);
  void ReadTLHeader(TADLTLHeader& header);
  void WriteTLHeader(const TADLTLHeader& header);
  void ReadSFMHeader(TADLSFMHeader& header);
  void WriteSFMHeader(const TADLSFMHeader& header);
  bool IsDatabaseOpened() const { return FDatabaseFile->IsOpened(); }
  int64_t GetPageOffset(int32_t pageNo) const;
  std::u16string GetFileNameText() const { return FDatabaseFile->NamesText(); }
  // Sets the file length from TotalPageCount. A longer file is cut only when
  // every page past the end is free or a map page; otherwise the header is
  // damaged and a corruption error is raised.
  void AdjustFileSize();
  // Makes the file long enough for totalPageCount pages before a page
  // numbered below it is handed out, with the space taken on the device: a
  // page once handed out is written without growing the file, and a file
  // never ends before its last page in use. A full device (or the file-size
  // limit) refuses with the page write's code, 10469.
  void ReserveFileSpace(int32_t totalPageCount);
  void ReadPageBuffer(void* buffer, int32_t pageNo, int32_t offset, int32_t count, bool doNotEncrypt);
  void WritePageBuffer(const void* buffer, int32_t pageNo, int32_t offset, int32_t count, bool doNotEncrypt);
  void ReadFileBuffer(void* buffer, int64_t count, int64_t position, int32_t errorCode);
  void WriteFileBuffer(const void* buffer, int64_t count, int64_t position, int32_t errorCode);
  bool IsFileRegionLocked(int64_t offset, int32_t count);
  bool IsUnencryptedPage(const TADLPage* aPage) const;

  // The system locks; false when the lock byte stayed taken past the wait.
  bool LockFreeSpaceManager(bool exclusive);
  bool UnlockFreeSpaceManager();
  bool LockTablesList(bool exclusive);
  bool UnlockTablesList();
  // The table-list lock among the threads of the process alone (shared),
  // for a reader answered from the process's copy of the list
  // (TADLTableListFile::IsCopyCurrent).
  void LockTablesListInProcess() { FTLThreadSync.Lock(false); }
  void UnlockTablesListInProcess() { FTLThreadSync.Unlock(); }
  // The table-list lock among the threads of the process: tests watch its
  // waiters.
  const TADLReadWriteThreadSyncByCriticalSections& TablesListThreadSync() const { return FTLThreadSync; }
  bool LockStoredFunctions();
  bool UnlockStoredFunctions();
  bool LockPageByte(int32_t pageNo, uint16_t byteOffset);
  // One attempt each at a lock byte anywhere in the file, also past its
  // end; a release wakes nobody (for marks that nobody waits for).
  bool LockFileByte(int64_t offset);
  bool UnlockFileByte(int64_t offset);
  bool UnlockPageByte(int32_t pageNo, uint16_t byteOffset);
  // Gives up the bytes of the page this process holds among count bytes
  // from byteOffset, with one system call, and wakes their waiters.
  bool UnlockPageBytes(int32_t pageNo, uint16_t byteOffset, int32_t count);
  bool IsPageByteLocked(int32_t pageNo, uint16_t byteOffset);
  TADLFileBoard* FileBoard() const override { return FFileBoard.get(); }
  // LockPageByte retried as the system locks are, until the byte is had or
  // max(lock timeout, 10000 ms) has passed; false then.
  bool WaitForPageByte(int32_t pageNo, uint16_t byteOffset);
  // Waits in the system for as long as other processes hold the byte
  // (one that dies lets go); false at once when this process holds it.
  bool BlockForPageByte(int32_t pageNo, uint16_t byteOffset);

private:
  void InitDBHeader();
  void SetOffsetsFromHeader();
  void CheckDBHeader();
  [[noreturn]] void RaiseCorrupted(std::u16string_view what) const;
  // 10639 for a file shorter than its pages in use: needed bytes at least.
  [[noreturn]] void RaiseCut(int64_t needed);
  void CheckFileLength();
  // Tries the lock byte until it is had or the wait is over, backing off;
  // with the file's board, a pause ends at the byte's next release.
  bool WaitForLockByte(int64_t offset);
  // Gives up a lock byte and wakes whoever waits for it.
  bool ReleaseLockByte(int64_t offset);
  bool IsEncrypted() const { return FCryptoInfo.CryptoAlgorithm != craNone; }
  void TransferPage(TADLPage* aPage, bool writing);
  bool InCommitWrites() const { return FCommitOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
  // Under FDatabaseFileThreadSync, before pages are written: kept in the
  // undo file inside a commit, else no longer new.
  void KeepPagesBeforeWrite(std::span<TADLPage* const> pages);
  void KeepBytesBeforeWrite(int32_t pageNo, int64_t offset, int32_t count);
  // The frees a commit put off; those the map refuses stay for later.
  void FreeDeferredPages() noexcept;
  void NotePagesTaken(const TADLPageArray& pages, int32_t from);
  void NotePageTaken(int32_t pageNo);
  void NotePagesFreed(const TADLPageArray& pages, int32_t from);
  // Whether a page is new (taken in this process and never written since);
  // forget removes it.
  bool IsNewPage(int32_t pageNo, bool forget);

  TADLReadWriteThreadSyncBySingleCriticalSection FDatabaseFileThreadSync;
  TADLReadWriteThreadSyncByCriticalSections FFSMThreadSync;
  TADLReadWriteThreadSyncByCriticalSections FTLThreadSync;
  std::unique_ptr<TADLDatabaseFreeSpaceManager> FDatabaseFreeSpaceManager;
  std::unique_ptr<TADLDatabaseFile> FDatabaseFile;
  TADLDBHeader FDBHeader;
  int64_t FOffsetToDBHeader = -1;
  int64_t FOffsetToFSMHeader = -1;
  int64_t FOffsetToTLHeader = -1;
  int64_t FOffsetToSFMHeader = -1;
  int64_t FOffsetToLockedBytes = -1;
  int64_t FOffsetToFirstPage = -1;
  TADLLockParams FLockParams;
  TADLCryptoInfo FCryptoInfo;
  // The free-space header's page count as last read or written here.
  std::atomic<int32_t> FKnownPageCount{0};
  // The open found the file shorter than its pages in use: its length is
  // never fixed up here.
  bool FFileCut = false;
  // While a shared file is open.
  std::unique_ptr<TADLFileBoard> FFileBoard;
  // The running commit: its thread, nesting, the pages it kept or listed
  // as taken, the frees it put off.
  std::recursive_mutex FCommitSync;
  std::atomic<std::thread::id> FCommitOwner{};
  int32_t FCommitDepth = 0;
  std::unique_ptr<TADLUndoFile> FUndoFile;
  std::unordered_set<int32_t> FCommitPages;
  std::unordered_map<int64_t, int32_t> FCommitParts;
  TADLPageArray FDeferredFrees;
  std::vector<uint8_t> FUndoBuffer;
  // The bytes of a run of pages read at once; under the file's lock.
  std::vector<uint8_t> FReadRunBuffer;
  // The changed bytes of the pages an apply is about to write, as stored,
  // and their page numbers; the runs of one page being looked at.
  std::vector<TADLUndoFile::TKept> FKeptImages;
  std::vector<int32_t> FKeptPageNos;
  std::vector<TChangedRun> FChangedRuns;
  // Pages whose next write the last NoteStoredImages kept what it changes
  // of: kept for that write only, since a later write of the page in the
  // commit may change other bytes.
  std::unordered_set<int32_t> FNotedPages;
  // Pages handed out to this process and not yet written: nobody else can
  // see what they hold, so a commit keeps nothing of them.
  std::mutex FNewPagesSync;
  std::unordered_set<int32_t> FNewPages;
};

}  // namespace adl
