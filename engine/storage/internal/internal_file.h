// TADLInternalDBFile: a byte string kept inside the database file as a
// chain of pages linked by their headers' NextPageNo (-1 on the last). The
// catalogue structures of a database (system directory, session slots,
// table list, stored functions, table lock and metadata files) are such
// files.
//
// The data areas of the chain (PageDataSize bytes each) form one sequence:
// a 10-byte head ("ADSF", Size u32, compression algorithm u8, mode u8), then
// the Size stored bytes; stored byte p lies on chain page (p + 10) div
// PageDataSize at data offset (p + 10) mod PageDataSize. The chain has
// ceil((Size + 10) / PageDataSize) pages, at least one.
//
// A stream file is read into and written from DataStream as a whole; a
// compressible one stores content above InternalFileCompressionThreshold
// bytes as ZLIB level 1 (an i32 length, then the zlib stream). A
// direct-access file has no stream: its bytes are read, written and locked
// in place, so that processes can share them; it never has a cache.
//
// Pages go through the owner's cache when there is one (with the session,
// state type and state of each call), else through a private page object
// and the page manager directly. Not thread-safe: the owner holds its locks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/crypto/database/info.h"
#include "engine/table/page/page.h"
#include "engine/table/page/page_arrays.h"
#include "rtl/base/byte_io.h"

namespace adl {

class TADLCache;
class TADLDiskPageManager;

inline constexpr std::array<uint8_t, 4> InternalFileSignature = {'A', 'D', 'S', 'F'};

struct TADLInternalFileHead {
  static constexpr std::size_t Size = 10;
  std::array<uint8_t, 4> Signature = InternalFileSignature;
  uint32_t FileSize = 0;
  uint8_t CompressionAlgorithm = 0;
  uint8_t CompressionMode = 0;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.WriteBytes(Signature);
    writer.Write<uint32_t>(FileSize);
    writer.Write<uint8_t>(CompressionAlgorithm);
    writer.Write<uint8_t>(CompressionMode);
  }
  void ReadFields(rtl::TByteReader& reader);
};

static_assert(rtl::StoredSizeOf<16>([](rtl::TByteWriter& w) { TADLInternalFileHead{}.WriteFields(w); }) ==
              TADLInternalFileHead::Size);

class TADLInternalDBFile {
public:
  TADLInternalDBFile(TADLDiskPageManager* pageManager, uint16_t pageTypeID, int32_t objectID, bool bDirectAccess,
                     bool bCompressed, TADLCache* cache);
  ~TADLInternalDBFile();
  TADLInternalDBFile(const TADLInternalDBFile&) = delete;
  TADLInternalDBFile& operator=(const TADLInternalDBFile&) = delete;

  TADLCache* Cache() const { return LCache; }
  TADLDiskPageManager* PageManager() const { return LPageManager; }
  int32_t StartPageNo() const { return FStartPageNo; }
  bool Compressed() const { return FCompressed; }
  // nullptr for a direct-access file.
  TADLMemoryStream* DataStream() const { return FDataStream.get(); }
  bool FileRead() const { return FFileRead; }
  void SetFileRead(bool value) { FFileRead = value; }
  uint32_t Size() const { return FSize; }
  void SetSize(uint32_t value) { FSize = value; }
  uint32_t TotalSize() const { return FTotalSize; }
  void SetTotalSize(uint32_t value) { FTotalSize = value; }
  // The chain's pages, in chain order.
  const TADLPageArray& Pages() const { return FPages; }
  bool ExclusiveLock() const { return FExclusiveLock; }

  // A new chain for fileSize stored bytes with every page header written
  // (a direct-access file writes only headers and the head).
  void CreateFile(uint32_t fileSize, int32_t sessionID, TADLDBStateType stateType, uint32_t state);
  // Binds to an existing chain without reading it; 10698 below page 3.
  void OpenFile(int32_t startPageNo);
  // Follows the chain (11849 unopened, 11847 without "ADSF"); a stream file
  // reads its content into DataStream. A chain that repeats a page, names
  // one outside the file or runs past ceil((Size + 10) / PageDataSize) pages
  // raises 11848.
  void ReadFile(int32_t sessionID, TADLDBStateType stateType, uint32_t state);
  // Stores DataStream as the content of a stream file.
  void WriteFile(int32_t sessionID, TADLDBStateType stateType, uint32_t state);
  // Size 0, keeping the start page.
  void EmptyFile(int32_t sessionID, TADLDBStateType stateType, uint32_t state);
  // Releases every page of the chain.
  void DeleteFile(int32_t sessionID, TADLDBStateType stateType, uint32_t state);

  // Stored bytes in place; encrypted as one piece in an encrypted database
  // unless doNotEncrypt, so a region is read back with the Position and
  // Count it was written with.
  void DirectReadBuffer(void* buffer, int32_t count, int32_t position, bool doNotEncrypt);
  void DirectWriteBuffer(const void* buffer, int32_t count, int32_t position, bool doNotEncrypt);

  // The file lock, byte 0 of the start page, retried until max(lock
  // timeout, 10000 ms) has passed; false when it stayed taken.
  bool LockFile(bool exclusive);
  // The same, waited for however long it takes: in the system while other
  // processes hold it, so that the waiter runs as soon as they let go.
  void LockFileUntilGranted(bool exclusive);
  bool UnlockFile(bool exclusive);
  // One attempt each at the lock on stored byte byteNo.
  bool LockByte(int32_t byteNo);
  bool UnlockByte(int32_t byteNo);
  // Gives up the bytes this process holds among count bytes from byteNo,
  // with one system call; the bytes lie on one page.
  bool UnlockBytes(int32_t byteNo, int32_t count);
  bool IsByteLocked(int32_t byteNo);
  // Whether anybody holds a byte of the region; with a shift, of its image
  // that far past its place in the database file (see LockByteImage).
  bool IsRegionLocked(int32_t position, int32_t count, int64_t shift = 0);
  // One attempt each at the lock on the image of stored byte byteNo, shift
  // bytes past its place in the database file, where no data lies: a mark
  // that belongs to the byte without taking the byte's own lock.
  bool LockByteImage(int32_t byteNo, int64_t shift);
  bool UnlockByteImage(int32_t byteNo, int64_t shift);

  // The chain's page index and data offset of stored byte `position`.
  int32_t PositionToPageIndex(int32_t position) const;
  int32_t PositionToPageOffset(int32_t position) const;
  // Pages of a chain holding `size` stored bytes.
  int32_t ChainPageCount(uint32_t size) const;

  // Sizes agree, the chain lists no page twice and starts at the start page.
  void CheckInvariants() const;

private:
  struct TPageRequest {
    int32_t SessionID;
    TADLDBStateType StateType;
    uint32_t State;
  };
  class TPageHold;
  struct TRegionPart {
    int64_t FileOffset;
    int32_t Count;
  };

  void EnsurePageObject();
  void ResizePageChain(uint32_t size, const TPageRequest& request);
  void FillPageHeader(TADLPage& page, bool isFirstPage, int32_t nextPageNo);
  void CompressData();
  void DecompressData();
  void RestoreDataBuffer();
  void RequireRead(int32_t code) const;
  // The file parts of a region, after the page-count and size checks
  // (codes for a first page, last page and end out of range).
  std::vector<TRegionPart> RegionParts(int32_t position, int32_t count, int32_t firstCode) const;
  // The page after `followed` pages of a chain expected to have `expected`;
  // raises 11848 for a chain that loops, leaves the pages a chain may use,
  // or is longer or shorter than expected.
  int32_t NextChainPage(int32_t nextPageNo, int32_t followed, int32_t expected) const;
  struct TLockedByte {
    int32_t PageNo;
    uint16_t Offset;
  };
  // Where stored byte byteNo is locked; raises `code` past the chain (and,
  // withinSize, past Size).
  TLockedByte LockedByteAt(int32_t byteNo, int32_t code, bool withinSize) const;

  TADLDiskPageManager* LPageManager;
  TADLCache* LCache;
  std::unique_ptr<TADLMemoryStream> FDataStream;
  int32_t FStartPageNo = -1;
  uint16_t FPageTypeID;
  int32_t FObjectID;
  bool FDirectAccess;
  bool FCompressed;
  std::unique_ptr<TADLPage> FPage;  // the private page object without a cache
  bool FExclusiveLock = false;
  TADLPageArray FPages;
  uint32_t FSize = 0;
  uint32_t FTotalSize = 0;
  TADLCryptoInfo FCryptoInfo;  // never a cipher: the compression routines' parameter
  uint8_t FCompressionAlgorithm = 0;
  uint8_t FCompressionMode = 0;
  bool FFileRead = false;
  void* FTempBuffer = nullptr;  // the uncompressed content during a compressed write
  int32_t FTempSize = 0;
};

}  // namespace adl
