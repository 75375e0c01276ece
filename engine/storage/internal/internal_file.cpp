/*
 * Keeps a run of bytes in a chain of database pages: each page header names the next page, and the
 * first page's data starts with a small head holding size and compression. A stream file is held
 * whole in FDataStream; ReadFile follows the chain and unpacks it, WriteFile packs it and rewrites
 * the chain, through the cache when there is one. A direct-access file has no stream, and its
 * bytes are read, written and locked in place. CreateFile, or OpenFile followed by ReadFile, must
 * come first, as the transfers need the complete page list in FPages.
 */
#include "engine/storage/internal/internal_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/compress/codecs.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/byte_io.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/table/buffer/buffer_codec.h"
#include "engine/table/cache/cache.h"
#include "rtl/base/assert.h"

namespace adl {
namespace {

constexpr int32_t HeadSize = static_cast<int32_t>(TADLInternalFileHead::Size);
// The first page a chain may use: pages 0 to 2 hold the free-space map's start.
constexpr int32_t FirstChainPage = 3;

}  // namespace

void TADLInternalFileHead::ReadFields(rtl::TByteReader& reader) {
  reader.ReadBytes(Signature);
  FileSize = reader.Read<uint32_t>();
  CompressionAlgorithm = reader.Read<uint8_t>();
  CompressionMode = reader.Read<uint8_t>();
}

// One chain page taken for reading or writing: from the cache (given back
// when the hold ends, also after a failure), or the private page object.
class TADLInternalDBFile::TPageHold {
public:
  // Without a cache the holds of a file share its one FPage object, so two must not live at once:
  // the second would turn the first to another page. A page for writing is then not read first,
  // and the caller has to fill it.
  TPageHold(TADLInternalDBFile& file, int32_t pageNo, bool forWriting, bool firstPage, const TPageRequest& request)
      : FFile(file), FFirstPage(firstPage) {
    if (file.LCache != nullptr) {
      FPage = file.LCache->GetPage(request.SessionID, pageNo, request.StateType, request.State, !forWriting,
                                   forWriting, false);
      return;
    }
    file.EnsurePageObject();
    FPage = file.FPage.get();
    FPage->SetPageNo(pageNo);
    if (forWriting) return;
    if (file.FDirectAccess) {
      file.LPageManager->ReadPageBuffer(FPage->PageBuffer(), pageNo, 0, StoredPart(), true);
    } else {
      file.LPageManager->DirectReadPage(FPage);
    }
  }
  ~TPageHold() {
    if (FFile.LCache == nullptr) return;
    try {
      FFile.LCache->PutPage(FPage);
    } catch (const rtl::Exception&) {
      // Giving a page back fails only with the cache itself broken.
    }
  }
  TPageHold(const TPageHold&) = delete;
  TPageHold& operator=(const TPageHold&) = delete;

  TADLPage& Page() const { return *FPage; }
  // A changed page: the cache writes it when its owner applies the changes;
  // without a cache it is written now, a direct-access file's header (and
  // head) only, so that its data bytes are never overwritten.
  void Store() {
    if (FFile.LCache != nullptr) return;
    if (FFile.FDirectAccess) {
      FFile.LPageManager->WritePageBuffer(FPage->PageBuffer(), FPage->PageNo(), 0, StoredPart(), true);
    } else {
      FFile.LPageManager->DirectWritePage(FPage);
    }
  }

private:
  int32_t StoredPart() const { return DiskPageHeaderSize + (FFirstPage ? HeadSize : 0); }

  TADLInternalDBFile& FFile;
  TADLPage* FPage = nullptr;
  bool FFirstPage;
};

// The presence of FDataStream marks a stream file in the methods below. Direct access excludes a
// cache, since its transfers go straight to the file and a cached copy would not see them.
TADLInternalDBFile::TADLInternalDBFile(TADLDiskPageManager* pageManager, uint16_t pageTypeID, int32_t objectID,
                                       bool bDirectAccess, bool bCompressed, TADLCache* cache)
    : LPageManager(pageManager),
      LCache(cache),
      FPageTypeID(pageTypeID),
      FObjectID(objectID),
      FDirectAccess(bDirectAccess),
      FCompressed(bCompressed) {
  ADL_ASSERT(!(bDirectAccess && cache != nullptr));
  if (!bDirectAccess) FDataStream = std::make_unique<TADLMemoryStream>();
}

TADLInternalDBFile::~TADLInternalDBFile() {
  if (FTempBuffer != nullptr) EngineMemoryManager->FreeAndNilMem(FTempBuffer);
}

// Rounds up with the head counted in: if a page held 4000 data bytes and the head took 10, 3990
// bytes would need one page and 3991 two. An empty file still has one page, for its head. The sum
// is 64-bit because a size near the uint32_t limit would wrap.
int32_t TADLInternalDBFile::ChainPageCount(uint32_t size) const {
  const int64_t dataSize = LPageManager->PageDataSize();
  return static_cast<int32_t>((int64_t{size} + HeadSize + dataSize - 1) / dataSize);
}

// Gives an index into FPages, not a page number. By the sizes in the example above, position 3989
// is the last on index 0 and 3990 the first on index 1.
int32_t TADLInternalDBFile::PositionToPageIndex(int32_t position) const {
  if (LPageManager == nullptr || LPageManager->PageDataSize() == 0) return -1;
  return static_cast<int32_t>((int64_t{position} + HeadSize) / LPageManager->PageDataSize());
}

int32_t TADLInternalDBFile::PositionToPageOffset(int32_t position) const {
  return static_cast<int32_t>((int64_t{position} + HeadSize) % LPageManager->PageDataSize());
}

void TADLInternalDBFile::EnsurePageObject() {
  if (FPage) return;
  FPage = std::make_unique<TADLPage>(LPageManager, nullptr);
  LPageManager->InitPage(FPage.get());
}

void TADLInternalDBFile::RequireRead(int32_t code) const {
  if (!FFileRead) throw EADLException(code, msg::SInternalFileNotRead, {int32_t{FPageTypeID}});
}

// Header fields not set here keep what the page object holds. The head takes FSize and the
// compression fields as they stand, so CompressData and ResizePageChain must have run before.
void TADLInternalDBFile::FillPageHeader(TADLPage& page, bool isFirstPage, int32_t nextPageNo) {
  TADLDiskPageHeader header = page.PageHeader();
  std::copy(std::begin(PageSignature), std::end(PageSignature), header.Signature);
  header.PageType = FPageTypeID;
  header.ObjectID = FObjectID;
  header.NextPageNo = nextPageNo;
  page.SetPageHeader(header);
  if (!isFirstPage) return;
  TADLInternalFileHead head;
  head.FileSize = FSize;
  head.CompressionAlgorithm = FCompressionAlgorithm;
  head.CompressionMode = FCompressionMode;
  rtl::TByteWriter writer(page.PageData());
  head.WriteFields(writer);
}

// Brings the chain to the number of pages size needs, then sets the sizes. Linking the pages is
// left to the caller, which must store the headers afterwards, or the stored chain would not match
// FPages.
void TADLInternalDBFile::ResizePageChain(uint32_t size, const TPageRequest& request) {
  const int32_t wanted = ChainPageCount(size);
  const int32_t held = FPages.Count();
  try {
    if (wanted > held) {
      const int32_t adding = wanted - held;
      // A growing stream file takes pages from the end of the file, so its
      // chain stays in file order.
      const bool consecutiveOrder = !FDirectAccess;
      if (LCache != nullptr) {
        if (adding == 1) {
          FPages.Insert(LCache->AddPage(request.SessionID, request.StateType, request.State, true)->PageNo());
        } else {
          LCache->AddPages(FPages, adding, consecutiveOrder, request.SessionID, request.StateType, request.State,
                           true);
        }
      } else if (adding == 1) {
        FPages.Insert(LPageManager->DirectAddPage());
      } else {
        LPageManager->InternalAddPages(FPages, adding, consecutiveOrder);
      }
    } else if (wanted < held) {
      const int32_t releasing = held - wanted;
      if (LCache != nullptr) {
        if (releasing == 1) {
          LCache->RemovePage(request.SessionID, FPages.GetItem(held - 1), request.StateType, request.State);
        } else {
          LCache->RemovePages(FPages, request.SessionID, request.StateType, request.State, releasing);
        }
      } else if (releasing == 1) {
        LPageManager->DirectRemovePage(FPages.GetItem(held - 1));
      } else {
        LPageManager->InternalRemovePages(FPages, releasing);
      }
      FPages.SetSize(wanted);
    }
  } catch (...) {
    // Cuts off page numbers a failed call may have added; the sizes are not changed yet, so list
    // and sizes still agree.
    FPages.SetSize(held);
    throw;
  }
  FSize = size;
  FTotalSize = size + HeadSize;
  FStartPageNo = FPages.GetItem(0);
}

// Takes all the pages first, because each header stores the number of the page after it: for a
// chain 7, 8, 9 the links are 8, 9, -1. The file counts as read afterwards and needs no ReadFile.
void TADLInternalDBFile::CreateFile(uint32_t fileSize, int32_t sessionID, TADLDBStateType stateType,
                                    uint32_t state) {
  const TPageRequest request{sessionID, stateType, state};
  if (FDataStream) FDataStream->Reset();
  FCompressionAlgorithm = acaNone;
  FCompressionMode = 0;
  ResizePageChain(fileSize, request);
  for (int32_t i = 0; i < FPages.Count(); ++i) {
    TPageHold hold(*this, FPages.GetItem(i), true, i == 0, request);
    FillPageHeader(hold.Page(), i == 0, i + 1 < FPages.Count() ? FPages.GetItem(i + 1) : -1);
    hold.Store();
  }
  FFileRead = true;
}

// Touches no page and only notes where the chain starts. The size is 0 until ReadFile loads the
// head, and FFileRead being false makes the transfers raise until then.
void TADLInternalDBFile::OpenFile(int32_t startPageNo) {
  FStartPageNo = startPageNo;
  if (startPageNo < FirstChainPage)
    throw EADLException(10698, msg::SCannotOpenInternalFile, {int32_t{FPageTypeID}, startPageNo});
  FPages.SetSize(0);
  FPages.Insert(startPageNo);
  FSize = 0;
  FTotalSize = HeadSize;
  if (FDataStream) FDataStream->Reset();
  FFileRead = false;
}

// Checks a link before it is followed; followed counts the pages visited, expected those the
// head's size calls for. With expected 3, the first two links must name a page not yet in FPages
// and not below FirstChainPage, and the third must be -1. A loop, a cut chain or one too long
// therefore raises instead of running on.
int32_t TADLInternalDBFile::NextChainPage(int32_t nextPageNo, int32_t followed, int32_t expected) const {
  const bool ended = nextPageNo == -1;
  if (ended ? followed == expected
            : followed < expected && nextPageNo >= FirstChainPage && FPages.Find(nextPageNo) < 0)
    return nextPageNo;
  throw EADLException(11848, msg::SInternalFileChainDamaged, {int32_t{FPageTypeID}, nextPageNo, followed});
}

void TADLInternalDBFile::ReadFile(int32_t sessionID, TADLDBStateType stateType, uint32_t state) {
  if (FStartPageNo == -1) throw EADLException(11849, msg::SInternalFileNotOpened, {int32_t{FPageTypeID}});
  const TPageRequest request{sessionID, stateType, state};
  FPages.SetSize(0);
  FPages.Insert(FStartPageNo);
  if (FDataStream) FDataStream->Reset();
  const int32_t dataSize = LPageManager->PageDataSize();
  int32_t expected = 1;
  for (int32_t pageNo = FStartPageNo, followed = 1; pageNo != -1; ++followed) {
    TPageHold hold(*this, pageNo, false, followed == 1, request);
    std::span<const uint8_t> data = hold.Page().PageData();
    if (followed == 1) {
      TADLInternalFileHead head;
      rtl::TByteReader reader(data);
      head.ReadFields(reader);
      if (head.Signature != InternalFileSignature)
        throw EADLException(11847, msg::SInvalidSignature,
                            {std::string(head.Signature.begin(), head.Signature.end()), "ADSF"});
      FSize = head.FileSize;
      FTotalSize = FSize + HeadSize;
      FCompressionAlgorithm = head.CompressionAlgorithm;
      FCompressionMode = head.CompressionMode;
      expected = ChainPageCount(FSize);
    }
    if (FDataStream) {
      const int32_t from = followed == 1 ? HeadSize : 0;
      const int64_t left = int64_t{FSize} - FDataStream->Size();
      // The last page can be partly used: with 4000 data bytes, a 10-byte head and FSize 5000, the
      // first page gives 3990 bytes and the second 1010.
      const int64_t count = std::min<int64_t>(dataSize - from, left);
      FDataStream->WriteBuffer(data.data() + from, count);
    }
    pageNo = NextChainPage(hold.Page().PageHeader().NextPageNo, followed, expected);
    if (pageNo != -1) FPages.Insert(pageNo);
  }
  if (FDataStream) DecompressData();
  FFileRead = true;
}

// FSize becomes the stored size, which is the packed one when CompressData compressed the stream,
// so compression has to come before the resize. The plain buffer is put back on both ways out, so
// the stream keeps its data after a failure; pages already stored are not undone here.
void TADLInternalDBFile::WriteFile(int32_t sessionID, TADLDBStateType stateType, uint32_t state) {
  RequireRead(11850);
  if (FDirectAccess) throw EADLException(11851, msg::SOperationNotSupported);
  const TPageRequest request{sessionID, stateType, state};
  CompressData();
  try {
    ResizePageChain(static_cast<uint32_t>(FDataStream->Size()), request);
    const uint8_t* content = FDataStream->Buffer();
    int64_t written = 0;
    const int32_t dataSize = LPageManager->PageDataSize();
    for (int32_t i = 0; i < FPages.Count(); ++i) {
      TPageHold hold(*this, FPages.GetItem(i), true, i == 0, request);
      FillPageHeader(hold.Page(), i == 0, i + 1 < FPages.Count() ? FPages.GetItem(i + 1) : -1);
      const int32_t from = i == 0 ? HeadSize : 0;
      const int64_t count = std::min<int64_t>(dataSize - from, int64_t{FSize} - written);
      if (count > 0)
        std::memcpy(hold.Page().PageData().data() + from, content + written, static_cast<std::size_t>(count));
      written += count;
      hold.Store();
    }
  } catch (...) {
    RestoreDataBuffer();
    throw;
  }
  RestoreDataBuffer();
}

// Size 0 still keeps one page, so the file's start page number stays valid.
void TADLInternalDBFile::EmptyFile(int32_t sessionID, TADLDBStateType stateType, uint32_t state) {
  RequireRead(11852);
  const TPageRequest request{sessionID, stateType, state};
  ResizePageChain(0, request);
  TPageHold hold(*this, FStartPageNo, true, true, request);
  FillPageHeader(hold.Page(), true, -1);
  hold.Store();
}

// Needs the whole chain in FPages: after OpenFile alone the list names just the first page, and
// the rest would stay taken.
void TADLInternalDBFile::DeleteFile(int32_t sessionID, TADLDBStateType stateType, uint32_t state) {
  RequireRead(11835);
  FPage.reset();
  if (LCache != nullptr) {
    LCache->RemovePages(FPages, sessionID, stateType, state, 0);
  } else {
    LPageManager->InternalRemovePages(FPages, 0);
  }
}

// With FCompressed off, or up to the threshold, the data is stored plain and FTempBuffer stays
// null. Otherwise the stream gets the packed buffer and FTempBuffer keeps the plain one until
// RestoreDataBuffer swaps them back. This relies on SetBuffer not freeing the buffer it replaces.
void TADLInternalDBFile::CompressData() {
  if (FDirectAccess) throw EADLException(11859, msg::SOperationNotSupported);
  const int64_t size = FDataStream->Size();
  if (!FCompressed || size <= InternalFileCompressionThreshold) {
    FCompressionAlgorithm = acaNone;
    FCompressionMode = 0;
    FDataStream->SetPosition(0);
    return;
  }
  FCompressionAlgorithm = acaZLIB;
  FCompressionMode = 1;
  void* compressed = nullptr;
  int32_t compressedSize = 0;
  CompressAndEncryptBuffer(FCryptoInfo, acaZLIB, 1, FDataStream->Buffer(), static_cast<int32_t>(size), compressed,
                           compressedSize);
  FTempBuffer = FDataStream->Buffer();
  FTempSize = static_cast<int32_t>(size);
  FDataStream->SetBuffer(compressed, compressedSize);
  FDataStream->SetPosition(0);
}

// Does nothing when the stream was stored plain. The stream gets its own buffer back before the
// packed one is freed, so it never points at freed memory.
void TADLInternalDBFile::RestoreDataBuffer() {
  if (FTempBuffer == nullptr) return;
  void* compressed = FDataStream->Buffer();
  FDataStream->SetBuffer(FTempBuffer, FTempSize);
  FTempBuffer = nullptr;
  EngineMemoryManager->FreeAndNilMem(compressed);
}

// The algorithm from the head decides here, not FCompressed, so a file is read back the way it was
// written.
void TADLInternalDBFile::DecompressData() {
  if (FDirectAccess) throw EADLException(11860, msg::SOperationNotSupported);
  if (FCompressionAlgorithm == acaNone) {
    FDataStream->SetPosition(0);
    return;
  }
  if (FDataStream->Size() == 0)
    throw EADLException(11872, msg::SInvalidStreamSize, {int64_t{0}, int64_t{FSize}});
  void* buffer = FDataStream->Buffer();
  int32_t size = static_cast<int32_t>(FDataStream->Size());
  // Detached first, because the call below may replace buffer and change size. On failure the
  // buffer that is left is freed here and the stream stays empty.
  FDataStream->SetBuffer(nullptr, 0);
  bool restored = false;
  try {
    // The head's compression bytes come from the file and may be invalid.
    restored = DecryptAndDecompressBuffer(FCryptoInfo, FCompressionAlgorithm, FCompressionMode, buffer, size);
  } catch (...) {
    if (buffer != nullptr) EngineMemoryManager->FreeAndNilMem(buffer);
    throw;
  }
  if (!restored || size <= 0) {
    if (buffer != nullptr) EngineMemoryManager->FreeAndNilMem(buffer);
    throw EADLException(11873, msg::SDecompressBufferFailed,
                        {int32_t{FCompressionAlgorithm}, int64_t{FSize}, size});
  }
  FDataStream->SetBuffer(buffer, size);
  FDataStream->SetPosition(0);
}

// Turns a region into absolute file ranges, one for each page touched. With 4000 data bytes and a
// 10-byte head, position 3985 and count 20 give 5 bytes from offset 3995 of the first page's data
// and 15 from offset 0 of the second's. It raises firstCode when the start lies past the chain,
// the next code when the end does, and the one after when the region leaves FSize.
std::vector<TADLInternalDBFile::TRegionPart> TADLInternalDBFile::RegionParts(int32_t position, int32_t count,
                                                                             int32_t firstCode) const {
  const int32_t pageCount = FPages.Count();
  const int32_t first = PositionToPageIndex(position);
  const int32_t last = PositionToPageIndex(position + count - 1);
  auto raise = [&](int32_t code) {
    throw EADLException(code, msg::SCannotReadInternalFile, {position, count, pageCount, int64_t{FSize}});
  };
  if (first >= pageCount) raise(firstCode);
  if (last >= pageCount) raise(firstCode + 1);
  // Negative positions and counts would reach the head or other pages.
  if (position < 0 || count < 0 || int64_t{position} + count > FSize) raise(firstCode + 2);
  std::vector<TRegionPart> parts;
  const int32_t dataSize = LPageManager->PageDataSize();
  for (int32_t k = first; k <= last && count > 0; ++k) {
    const int32_t start = k == first ? PositionToPageOffset(position) : 0;
    const int32_t end = k == last ? PositionToPageOffset(position + count - 1) + 1 : dataSize;
    parts.push_back({LPageManager->GetPageOffset(FPages.GetItem(k)) + DiskPageHeaderSize + start, end - start});
  }
  return parts;
}

// Decrypts once over the whole region after all parts are in, because DirectWriteBuffer encrypts a
// region as one buffer and not page by page.
void TADLInternalDBFile::DirectReadBuffer(void* buffer, int32_t count, int32_t position, bool doNotEncrypt) {
  RequireRead(11853);
  auto* to = static_cast<uint8_t*>(buffer);
  for (const TRegionPart& part : RegionParts(position, count, 10647)) {
    LPageManager->ReadFileBuffer(to, part.Count, part.FileOffset, 10650);
    to += part.Count;
  }
  if (!doNotEncrypt && LPageManager->CryptoInfo().CryptoAlgorithm != craNone)
    DecryptBuffer(LPageManager->CryptoInfo(), buffer, count);
}

// Cannot grow the file: RegionParts raises for bytes past FSize before anything is written. A
// failure on a later part leaves the earlier ones written.
void TADLInternalDBFile::DirectWriteBuffer(const void* buffer, int32_t count, int32_t position, bool doNotEncrypt) {
  RequireRead(11854);
  std::vector<TRegionPart> parts = RegionParts(position, count, 10651);
  TADLMemoryBlock encrypted;
  const auto* from = static_cast<const uint8_t*>(buffer);
  if (!doNotEncrypt && LPageManager->CryptoInfo().CryptoAlgorithm != craNone && count > 0) {
    encrypted = TADLMemoryBlock(count, false, true);
    std::memcpy(encrypted.Data(), buffer, static_cast<std::size_t>(count));
    EncryptBuffer(LPageManager->CryptoInfo(), encrypted.Data(), count);
    from = encrypted.Data();
  }
  for (const TRegionPart& part : parts) {
    LPageManager->WriteFileBuffer(from, part.Count, part.FileOffset, 10654);
    from += part.Count;
  }
}

// shift moves each tested range within the file, so that places locked by LockByteImage can be
// tested too.
bool TADLInternalDBFile::IsRegionLocked(int32_t position, int32_t count, int64_t shift) {
  if (count <= 0) throw EADLException(10729, msg::SInvalidItemCount, {count});
  for (const TRegionPart& part : RegionParts(position, count, 10658))
    if (LPageManager->IsFileRegionLocked(part.FileOffset + shift, part.Count)) return true;
  return false;
}

// The lock is on byte 0 of the start page, inside the page header, so it does not collide with
// LockByte, whose offsets begin behind that header. exclusive changes only the flag, not the lock
// taken.
bool TADLInternalDBFile::LockFile(bool exclusive) {
  if (!LPageManager->WaitForPageByte(FStartPageNo, 0)) return false;
  FExclusiveLock = exclusive;
  return true;
}

// Has no limit of its own: the two calls take turns until one of them gets the byte.
void TADLInternalDBFile::LockFileUntilGranted(bool exclusive) {
  while (!LPageManager->BlockForPageByte(FStartPageNo, 0) && !LPageManager->WaitForPageByte(FStartPageNo, 0)) {
  }
  FExclusiveLock = exclusive;
}

bool TADLInternalDBFile::UnlockFile(bool exclusive) {
  const bool released = LPageManager->UnlockPageByte(FStartPageNo, 0);
  if (exclusive) FExclusiveLock = false;
  return released;
}

// Taking a lock needs a byte within FSize; releasing and testing accept any byte on the held
// pages, so a lock can still be released after the file has shrunk within its page. Negative
// numbers are refused because they could fall on the head.
TADLInternalDBFile::TLockedByte TADLInternalDBFile::LockedByteAt(int32_t byteNo, int32_t code,
                                                                 bool withinSize) const {
  const int32_t index = PositionToPageIndex(byteNo);
  if (byteNo < 0 || index >= FPages.Count() || (withinSize && static_cast<uint32_t>(byteNo) >= FSize))
    throw EADLException(code, msg::SCannotAccessInternalFileByte, {byteNo, 1, FPages.Count(), int64_t{FSize}});
  return {FPages.GetItem(index), static_cast<uint16_t>(DiskPageHeaderSize + PositionToPageOffset(byteNo))};
}

bool TADLInternalDBFile::LockByte(int32_t byteNo) {
  const TLockedByte at = LockedByteAt(byteNo, 10655, true);
  return LPageManager->LockPageByte(at.PageNo, at.Offset);
}

bool TADLInternalDBFile::UnlockByte(int32_t byteNo) {
  const TLockedByte at = LockedByteAt(byteNo, 10656, false);
  return LPageManager->UnlockPageByte(at.PageNo, at.Offset);
}

// The count bytes must all lie on one page, as a single range within that page is released.
bool TADLInternalDBFile::UnlockBytes(int32_t byteNo, int32_t count) {
  const TLockedByte at = LockedByteAt(byteNo, 10656, false);
  ADL_ASSERT(count > 0 && LockedByteAt(byteNo + count - 1, 10656, false).PageNo == at.PageNo);
  return LPageManager->UnlockPageBytes(at.PageNo, at.Offset, count);
}

bool TADLInternalDBFile::IsByteLocked(int32_t byteNo) {
  const TLockedByte at = LockedByteAt(byteNo, 10657, false);
  return LPageManager->IsPageByteLocked(at.PageNo, at.Offset);
}

// Locks the place shift bytes away from the byte's own, by absolute file offset. UnlockByteImage
// needs the same shift to release it.
bool TADLInternalDBFile::LockByteImage(int32_t byteNo, int64_t shift) {
  const TLockedByte at = LockedByteAt(byteNo, 10655, true);
  return LPageManager->LockFileByte(LPageManager->GetPageOffset(at.PageNo) + at.Offset + shift);
}

bool TADLInternalDBFile::UnlockByteImage(int32_t byteNo, int64_t shift) {
  const TLockedByte at = LockedByteAt(byteNo, 10656, false);
  return LPageManager->UnlockFileByte(LPageManager->GetPageOffset(at.PageNo) + at.Offset + shift);
}

// Holds between calls, not within them: WriteFile sets FTempBuffer for a while, and a resize
// changes FPages ahead of FSize. The page count is compared only once the chain has been followed.
void TADLInternalDBFile::CheckInvariants() const {
  FPages.CheckInvariants();
  if (FStartPageNo == -1) return;
  ADL_ASSERT(FTotalSize == FSize + HeadSize);
  ADL_ASSERT(FPages.GetItem(0) == FStartPageNo);
  if (FFileRead) ADL_ASSERT(FPages.Count() == ChainPageCount(FSize));
  ADL_ASSERT(FTempBuffer == nullptr);
}

}  // namespace adl
