#include "engine/storage/lock/table_lock_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/byte_io.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/storage/page/disk_page_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

constexpr uint16_t TableLockFilePageType = 9;
// Header, wait levels and record ids are stored plain in every database.
constexpr bool Plain = true;

int32_t Signed(uint32_t id) { return static_cast<int32_t>(id); }

uint32_t LockFileSize(uint32_t maxSessionCount) { return 14 + 10 * maxSessionCount; }

// Wait marks lie this far apart past the data, one area per kind: far
// beyond any database file, below the share records of the file layer.
constexpr int64_t WaitMarkArea = int64_t{1} << 59;

// Runs `grant` on a byte just taken, which stays taken only if `grant`
// says so: refused or failed (a write refused), the byte goes back, as a
// byte this process holds would refuse the session's every later request.
template <typename Grant>
bool KeepByteIfGranted(TADLInternalDBFile& handle, int32_t byteNo, Grant grant) {
  bool granted = false;
  rtl::Finally([&] { granted = grant(); }, [&] {
    if (!granted) handle.UnlockByte(byteNo);
  });
  return granted;
}

uint8_t KindBit(TADLLockType kind) { return static_cast<uint8_t>(1u << kind); }

// The kinds whose refusals leave a wait level.
constexpr TADLLockType WaitKinds[] = {ltS, ltIRW, ltRW, ltU};

}  // namespace

void TADLTableLockFileHeader::ReadFields(rtl::TByteReader& reader) {
  MinSessionID = reader.Read<uint32_t>();
  MaxSessionID = reader.Read<uint32_t>();
  IRWMaxWaitLevel = reader.Read<uint8_t>();
  RWMaxWaitLevel = reader.Read<uint8_t>();
  SMaxWaitLevel = reader.Read<uint8_t>();
}

// The internal file's exclusive file lock for one operation, waited for
// however long it takes: the holder is another lock-file operation, which
// ends, or a process that died, whose locks the system drops. The system
// wakes the waiter as the holder lets go: polling would sleep past the
// release or, retrying sooner, keep the file's lock list busy under the
// holder's own lock calls.
class TADLTableLockFile::TFileLockHold {
public:
  explicit TFileLockHold(TADLInternalDBFile& file) : FFile(file) { FFile.LockFileUntilGranted(true); }
  ~TFileLockHold() {
    try {
      FFile.UnlockFile(true);
    } catch (const rtl::Exception&) {
      // The lock goes with the handle at the latest.
    }
  }
  TFileLockHold(const TFileLockHold&) = delete;
  TFileLockHold& operator=(const TFileLockHold&) = delete;

private:
  TADLInternalDBFile& FFile;
};

TADLTableLockFile::TADLTableLockFile(TADLDiskPageManager* pageManager, TADLCache* cache, int32_t tableID,
                                     uint32_t maxWaitTime)
    : LPageManager(pageManager),
      FHandle(std::make_unique<TADLInternalDBFile>(pageManager, TableLockFilePageType, tableID, cache == nullptr,
                                                   false, cache)),
      FMaxWaitTime(maxWaitTime) {}

TADLTableLockFile::~TADLTableLockFile() {
  // The handle of the database file outlives this object: marks still held
  // (a wait whose table closes) would back levels for good.
  for (std::size_t s = 0; s < FWaitMarks.size(); ++s) {
    try {
      DropWaitMarksBut(static_cast<int32_t>(s), ltIS);
    } catch (const rtl::Exception&) {
      // The lock goes with the handle at the latest.
    }
  }
}

int32_t TADLTableLockFile::StartPageNo() const {
  if (!FHandle) throw EADLException(10483, msg::SNilPointer);
  return FHandle->StartPageNo();
}

TADLInternalDBFile& TADLTableLockFile::Handle() const {
  ADL_ASSERT(FHandle != nullptr);
  return *FHandle;
}

bool TADLTableLockFile::ReadOnlyDatabase() const { return LPageManager->ReadOnly(); }

int32_t TADLTableLockFile::CreateFile(int32_t sessionID, uint32_t state) {
  const uint32_t maxSessionCount = LPageManager->DBHeader().MaxSessionCount;
  if (maxSessionCount == 0) throw EADLException(11889, msg::SInvalidMaxSessionsCount, {int64_t{maxSessionCount}});
  const uint32_t size = LockFileSize(maxSessionCount);
  TADLInternalDBFile& handle = Handle();
  handle.CreateFile(size, sessionID, dbstTableLockFile, state);
  // New pages hold whatever the file had there, or the random fill of an
  // encrypted database: the content is written as zeros.
  const std::vector<uint8_t> zeros(size, 0);
  if (TADLMemoryStream* stream = handle.DataStream()) {
    stream->Reset();
    stream->WriteBuffer(zeros.data(), size);
    handle.WriteFile(sessionID, dbstTableLockFile, state);
  } else {
    handle.DirectWriteBuffer(zeros.data(), static_cast<int32_t>(size), 0, Plain);
  }
  FMaxSessionCount = maxSessionCount;
  FLastSessionNo = maxSessionCount - 1;
  FWaitMarks.assign(maxSessionCount, 0);
  return handle.StartPageNo();
}

void TADLTableLockFile::OpenFile(int32_t aStartPageNo) {
  TADLInternalDBFile& handle = Handle();
  handle.OpenFile(aStartPageNo);
  TFileLockHold hold(handle);
  handle.ReadFile(0, dbstTableLockFile, 0);
  const uint32_t maxSessionCount = handle.Size() < FirstSlotByte ? 0 : (handle.Size() - FirstSlotByte) / 10;
  if (maxSessionCount == 0) throw EADLException(11890, msg::SInvalidMaxSessionsCount, {int64_t{maxSessionCount}});
  FMaxSessionCount = maxSessionCount;
  FLastSessionNo = maxSessionCount - 1;
  FWaitMarks.assign(maxSessionCount, 0);
}

void TADLTableLockFile::DeleteFile(int32_t aStartPageNo, int32_t sessionID, uint32_t state) {
  TADLInternalDBFile& handle = Handle();
  handle.OpenFile(aStartPageNo);
  handle.ReadFile(sessionID, dbstTableLockFile, state);
  handle.DeleteFile(sessionID, dbstTableLockFile, state);
}

// ---- Building blocks ----------------------------------------------------------

void TADLTableLockFile::ReadLockHeader() {
  if (ReadOnlyDatabase()) {
    // Nobody registers in a read-only database: every slot may hold S.
    FHeader.MinSessionID = 0;
    FHeader.MaxSessionID = LPageManager->DBHeader().MaxSessionCount - 1;
    return;
  }
  std::array<uint8_t, TADLTableLockFileHeader::Size> bytes{};
  Handle().DirectReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<int32_t>(FHeaderOffset),
                            Plain);
  TADLByteReader reader(bytes, 10647);
  FHeader.ReadFields(reader);
}

void TADLTableLockFile::WriteLockHeader() {
  if (ReadOnlyDatabase()) return;
  std::array<uint8_t, TADLTableLockFileHeader::Size> bytes{};
  TADLByteWriter writer(bytes, 10651);
  FHeader.WriteFields(writer);
  Handle().DirectWriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<int32_t>(FHeaderOffset),
                             Plain);
}

void TADLTableLockFile::ResetSessionWaitData(bool waitDataRead) {
  if (ReadOnlyDatabase()) return;
  // Every U wait level 0, then every record id -1 / $FFFF.
  const std::size_t levels = FMaxSessionCount;
  const std::size_t size = 7 * levels;
  const auto reset = [levels](std::size_t i) { return i < levels ? uint8_t{0} : uint8_t{0xFF}; };
  // X and the registration of a first session after it reset; the data is
  // nearly always reset already but for the record ids of the sessions that
  // edited, and a read costs less than a write of the same bytes (none when
  // it came with the header). Only the bytes from the first to the last
  // that differ are written: the file ends up the same.
  std::vector<uint8_t> read;
  std::span<uint8_t> current;
  if (waitDataRead) {
    current = std::span<uint8_t>(FUData).subspan(static_cast<std::size_t>(UWaitLevelPos(0)) - FHeaderOffset, size);
  } else {
    read.resize(size);
    Handle().DirectReadBuffer(read.data(), static_cast<int32_t>(size), UWaitLevelPos(0), Plain);
    current = read;
  }
  std::size_t first = 0;
  while (first < size && current[first] == reset(first)) ++first;
  if (first == size) return;
  std::size_t end = size;
  while (current[end - 1] == reset(end - 1)) --end;
  for (std::size_t i = first; i < end; ++i) current[i] = reset(i);
  Handle().DirectWriteBuffer(current.data() + first, static_cast<int32_t>(end - first),
                             UWaitLevelPos(0) + static_cast<int32_t>(first), Plain);
}

void TADLTableLockFile::ResetHeader(int32_t sessionID, bool waitDataRead) {
  FHeader = {};
  FHeader.MinSessionID = static_cast<uint32_t>(sessionID);
  FHeader.MaxSessionID = static_cast<uint32_t>(sessionID);
  WriteLockHeader();
  ResetSessionWaitData(waitDataRead);
}

bool TADLTableLockFile::AnySLocked(int32_t from, int32_t to) {
  return from <= to && Handle().IsRegionLocked(SByte(from), to - from + 1);
}

bool TADLTableLockFile::AnyISLocked(int32_t from, int32_t to) {
  return from <= to && Handle().IsRegionLocked(ISByte(from), to - from + 1);
}

void TADLTableLockFile::ReadHeaderAndUData() {
  FUData.resize(LockFileSize(FMaxSessionCount) - FHeaderOffset);
  Handle().DirectReadBuffer(FUData.data(), static_cast<int32_t>(FUData.size()), static_cast<int32_t>(FHeaderOffset),
                            Plain);
  // A read-only database has a header of its own making.
  if (ReadOnlyDatabase()) {
    ReadLockHeader();
    return;
  }
  TADLByteReader reader(std::span<const uint8_t>(FUData).first(TADLTableLockFileHeader::Size), 10647);
  FHeader.ReadFields(reader);
}

uint8_t TADLTableLockFile::UWaitLevel(int32_t s) const {
  return FUData[static_cast<std::size_t>(UWaitLevelPos(s)) - FHeaderOffset];
}

TADLRecordID TADLTableLockFile::URecordID(int32_t s) const {
  const std::size_t at = static_cast<std::size_t>(RecordIDPos(s)) - FHeaderOffset;
  TADLByteReader reader(std::span<const uint8_t>(FUData).subspan(at, TADLRecordID::StoredSize), 10647);
  return TADLRecordID::ReadFrom(reader);
}

bool TADLTableLockFile::OtherUOnRecord(const TADLSessionLockInfo& info, bool withWaitAbove, uint8_t level) {
  const int32_t first = Signed(FHeader.MinSessionID);
  const int32_t last = Signed(FHeader.MaxSessionID);
  if (last < first || (first == -1 && last == -1)) return false;
  for (int32_t i = first; i <= last; ++i) {
    // The record first: only a session on the same record can compete, and
    // its byte is looked at only then.
    if (i == info.SessionID || URecordID(i) != info.LockedRecordID) continue;
    // The level of a session without its mark was left by a process that
    // died waiting (or a file copied while in use).
    if (withWaitAbove ? UWaitLevel(i) > level && IsWaitMarked(i, ltU) : Handle().IsByteLocked(UByte(i)))
      return true;
  }
  return false;
}

bool TADLTableLockFile::MustWait(const TADLSessionLockInfo& info, uint8_t level) {
  // A waiting writer waits for the holders of IRW, S and RW: one of them
  // that backed off behind it (a transaction's record lock or its commit)
  // would wait for itself until one of the two gave up.
  const bool holdsWhatWritersWaitFor = info.NumLocksIRW > 0 || info.NumLocksS > 0 || info.LockRW;
  if (!holdsWhatWritersWaitFor && FHeader.RWMaxWaitLevel > level) return true;
  switch (info.WaitLockType) {
    case ltRW:
      return !holdsWhatWritersWaitFor && (FHeader.IRWMaxWaitLevel > level || FHeader.SMaxWaitLevel > level);
    case ltIRW:
      return !holdsWhatWritersWaitFor && FHeader.IRWMaxWaitLevel > level;
    case ltU:
      return OtherUOnRecord(info, true, level);
    default:
      // S waits only behind RW, decided above.
      return false;
  }
}

void TADLTableLockFile::UpdateMaxWaitLevel(uint8_t& maxWaitLevel, const TADLSessionLockInfo& info, bool granted,
                                           uint8_t level) {
  // The mark before the level: whoever reads the level finds it backed.
  if (!granted && level > 0) MarkWait(info);
  const uint8_t wanted = granted ? 0 : level;
  if (granted ? maxWaitLevel == 0 : maxWaitLevel >= level) return;
  maxWaitLevel = wanted;
  WriteLockHeader();
}

int64_t TADLTableLockFile::WaitMarkShift(TADLLockType kind) { return WaitMarkArea * kind; }

bool TADLTableLockFile::HoldsWaitMark(int32_t s, TADLLockType kind) const {
  return s >= 0 && static_cast<std::size_t>(s) < FWaitMarks.size() && (FWaitMarks[s] & KindBit(kind)) != 0;
}

void TADLTableLockFile::MarkWait(const TADLSessionLockInfo& info) {
  const int32_t s = info.SessionID;
  if (ReadOnlyDatabase() || s < 0 || static_cast<std::size_t>(s) >= FWaitMarks.size() ||
      HoldsWaitMark(s, info.WaitLockType))
    return;
  // Only this session takes its mark: refused, it is this process's already.
  Handle().LockByteImage(ISByte(s), WaitMarkShift(info.WaitLockType));
  FWaitMarks[s] |= KindBit(info.WaitLockType);
}

void TADLTableLockFile::DropWaitMark(int32_t s, TADLLockType kind) {
  if (!HoldsWaitMark(s, kind)) return;
  FWaitMarks[s] &= static_cast<uint8_t>(~KindBit(kind));
  Handle().UnlockByteImage(ISByte(s), WaitMarkShift(kind));
}

void TADLTableLockFile::DropWaitMarksBut(int32_t s, TADLLockType kept) {
  for (TADLLockType kind : WaitKinds)
    if (kind != kept) DropWaitMark(s, kind);
}

bool TADLTableLockFile::IsWaitMarked(int32_t s, TADLLockType kind) {
  return Handle().IsRegionLocked(ISByte(s), 1, WaitMarkShift(kind));
}

bool TADLTableLockFile::AnyWaitMarked(TADLLockType kind) {
  return Handle().IsRegionLocked(ISByte(0), Slots(), WaitMarkShift(kind));
}

void TADLTableLockFile::ForgetDeadWaits(uint8_t level) {
  if (ReadOnlyDatabase()) return;
  bool changed = false;
  for (auto [maxWaitLevel, kind] : {std::pair{&FHeader.SMaxWaitLevel, ltS}, std::pair{&FHeader.IRWMaxWaitLevel, ltIRW},
                                    std::pair{&FHeader.RWMaxWaitLevel, ltRW}}) {
    if (*maxWaitLevel <= level || AnyWaitMarked(kind)) continue;
    *maxWaitLevel = 0;
    changed = true;
  }
  if (changed) WriteLockHeader();
}

bool TADLTableLockFile::WaitRecorded(const TADLSessionLockInfo& info) {
  const uint8_t level = RequestLevel(info);
  if (level == 0 || ReadOnlyDatabase()) return true;
  if (!HoldsWaitMark(info.SessionID, info.WaitLockType)) return false;
  ReadLockHeader();
  switch (info.WaitLockType) {
    case ltS: return FHeader.SMaxWaitLevel >= level;
    case ltIRW: return FHeader.IRWMaxWaitLevel >= level;
    case ltRW: return FHeader.RWMaxWaitLevel >= level;
    default: return true;
  }
}

uint8_t TADLTableLockFile::RequestLevel(const TADLSessionLockInfo& info) const {
  const uint8_t level = GetWaitLevel(info.WaitTime, FMaxWaitTime);
  return info.IsWaiting && level == 0 ? 1 : level;
}

bool TADLTableLockFile::IsRegistered(int32_t s) const {
  const int32_t first = Signed(FHeader.MinSessionID);
  const int32_t last = Signed(FHeader.MaxSessionID);
  return first <= s && s <= last && first != -1 && last != -1;
}

bool TADLTableLockFile::IsAlone(int32_t s) const {
  return Signed(FHeader.MinSessionID) == s && Signed(FHeader.MaxSessionID) == s;
}

void TADLTableLockFile::RegisterSession(int32_t s, bool waitDataRead) {
  const int32_t first = Signed(FHeader.MinSessionID);
  const int32_t last = Signed(FHeader.MaxSessionID);
  if (first > last || first == -1) {
    ResetHeader(s, waitDataRead);
    return;
  }
  if (s > last) FHeader.MaxSessionID = static_cast<uint32_t>(s);
  if (s < first) FHeader.MinSessionID = static_cast<uint32_t>(s);
  WriteLockHeader();
}

void TADLTableLockFile::EnsureByteLocked(int32_t byteNo) {
  if (!Handle().IsByteLocked(byteNo)) Handle().LockByte(byteNo);
}

// ---- Lock kinds ------------------------------------------------------------------

bool TADLTableLockFile::LockIS(const TADLSessionLockInfo& info) {
  const int32_t s = info.SessionID;
  if (Handle().IsByteLocked(XByte)) return false;
  if (!Handle().LockByte(ISByte(s))) return false;
  // The wait data comes along in the same read: a first session resets it.
  ReadHeaderAndUData();
  if (!IsRegistered(s)) RegisterSession(s, true);
  return true;
}

bool TADLTableLockFile::LockS(const TADLSessionLockInfo& info) {
  ReadLockHeader();
  const uint8_t level = RequestLevel(info);
  ForgetDeadWaits(level);
  bool granted =
      !MustWait(info, level) && !Handle().IsByteLocked(RWByte) && Handle().LockByte(SByte(info.SessionID));
  // RW may be taken without the file lock (TryLockRWAlone): it is looked at
  // again once the read's byte is held.
  if (granted && Handle().IsByteLocked(RWByte)) {
    Handle().UnlockByte(SByte(info.SessionID));
    granted = false;
  }
  UpdateMaxWaitLevel(FHeader.SMaxWaitLevel, info, granted, level);
  return granted;
}

bool TADLTableLockFile::LockIRW(const TADLSessionLockInfo& info) {
  ReadLockHeader();
  const uint8_t level = RequestLevel(info);
  ForgetDeadWaits(level);
  bool granted = false;
  if (!MustWait(info, level) && !Handle().IsByteLocked(RWByte) && !Handle().IsByteLocked(IRWByte)) {
    granted = info.NumLocksIRW > 0 || Handle().LockByte(IRWByte);
    // As for S: RW's byte is looked at again once IRW's is held.
    if (granted && info.NumLocksIRW == 0 && Handle().IsByteLocked(RWByte)) {
      Handle().UnlockByte(IRWByte);
      granted = false;
    }
  }
  UpdateMaxWaitLevel(FHeader.IRWMaxWaitLevel, info, granted, level);
  return granted;
}

bool TADLTableLockFile::OtherSessionHoldsS(const TADLSessionLockInfo& info) {
  // Only sessions of the registered range can hold S; the session alone
  // in it holds no other's.
  const int32_t s = info.SessionID;
  int32_t first = Signed(FHeader.MinSessionID);
  int32_t last = Signed(FHeader.MaxSessionID);
  if (s != -1 && first == s && last == s) return false;
  // With nobody registered (a request before the session's IS: the open's
  // look at a table left in the middle of a change), every session's byte
  // says.
  if (first == -1) {
    first = 0;
    last = Signed(FLastSessionNo);
  }
  if (info.NumLocksS > 0) return AnySLocked(first, s - 1) || AnySLocked(s + 1, last);
  return AnySLocked(first, last);
}

bool TADLTableLockFile::LockRW(const TADLSessionLockInfo& info) {
  ReadLockHeader();
  const uint8_t level = RequestLevel(info);
  ForgetDeadWaits(level);
  const bool free = !MustWait(info, level) && !Handle().IsByteLocked(RWByte) &&
                    (info.NumLocksIRW > 0 || !Handle().IsByteLocked(IRWByte)) && !OtherSessionHoldsS(info);
  bool granted = free && Handle().LockByte(RWByte);
  // A read or a transaction's first touch may take its byte without the
  // file lock and then look at RW's (TryLockSAlone, TryLockIRWAlone): once
  // RW's byte is held the readers' and IRW's bytes are looked at again, so
  // that of two requests that cross, one sees the other. (RW taken alone
  // does the same: TryLockRWAlone.)
  if (granted && (OtherSessionHoldsS(info) || (info.NumLocksIRW == 0 && Handle().IsByteLocked(IRWByte)))) {
    Handle().UnlockByte(RWByte);
    granted = false;
  }
  UpdateMaxWaitLevel(FHeader.RWMaxWaitLevel, info, granted, level);
  return granted;
}

bool TADLTableLockFile::LockX(const TADLSessionLockInfo& info) {
  const int32_t s = info.SessionID;
  const auto othersHoldIS = [&] {
    return info.NumLocksIS == 0 ? AnyISLocked(0, Signed(FLastSessionNo))
                                : AnyISLocked(0, s - 1) || AnyISLocked(s + 1, Signed(FLastSessionNo));
  };
  if (othersHoldIS() || !Handle().LockByte(XByte)) return false;
  // An IS taken without the file lock (TryLockISAlone) looks at X's byte
  // after it took its own: the IS bytes are looked at again once X's is
  // held, so that of two requests that cross, one sees the other.
  if (othersHoldIS()) {
    Handle().UnlockByte(XByte);
    return false;
  }
  // The holder stays registered while it keeps its IS, so that its later
  // IRW and RW find it in the range.
  ResetHeader(info.NumLocksIS > 0 ? s : -1);
  return true;
}

void TADLTableLockFile::WriteURecordID(const TADLSessionLockInfo& info) {
  std::array<uint8_t, TADLRecordID::StoredSize> bytes{};
  TADLByteWriter writer(bytes, 10651);
  info.LockedRecordID.WriteTo(writer);
  Handle().DirectWriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), RecordIDPos(info.SessionID), Plain);
}

void TADLTableLockFile::ClearUWaitLevel(int32_t s) {
  const uint8_t zero = 0;
  if (UWaitLevel(s) != 0) Handle().DirectWriteBuffer(&zero, 1, UWaitLevelPos(s), Plain);
}

bool TADLTableLockFile::LockU(const TADLSessionLockInfo& info) {
  const int32_t s = info.SessionID;
  ReadHeaderAndUData();
  const uint8_t level = RequestLevel(info);
  ForgetDeadWaits(level);
  const bool granted = !MustWait(info, level) && !OtherUOnRecord(info, false, 0) && Handle().LockByte(UByte(s)) &&
                       KeepByteIfGranted(Handle(), UByte(s), [&] {
                         // Only what differs from the file is written.
                         if (URecordID(s) != info.LockedRecordID) WriteURecordID(info);
                         ClearUWaitLevel(s);
                         return true;
                       });
  if (!granted && level > 0) {
    MarkWait(info);
    if (UWaitLevel(s) < level) Handle().DirectWriteBuffer(&level, 1, UWaitLevelPos(s), Plain);
  }
  return granted;
}

bool TADLTableLockFile::TryLockUAlone(const TADLSessionLockInfo& info) {
  const int32_t s = info.SessionID;
  // Others in the range last read, the attempt would most likely fail after
  // four system calls: the path under the file lock reads the range again.
  if (info.IsWaiting || ReadOnlyDatabase() || !IsAlone(s)) return false;
  // Refused also when this process holds the byte already (a session with a
  // U lock): the byte given up below is always the one taken here.
  if (!Handle().LockByte(UByte(s))) return false;
  return KeepByteIfGranted(Handle(), UByte(s), [&] {
    // The id goes first: what a session registering meanwhile looks at.
    WriteURecordID(info);
    ReadHeaderAndUData();
    // Alone, nobody else can hold or wait for a U lock; a waiting RW holds
    // newcomers back as under the file lock.
    if (!IsAlone(s) || FHeader.RWMaxWaitLevel != 0) return false;
    ClearUWaitLevel(s);
    return true;
  });
}

bool TADLTableLockFile::TryLockISAlone(const TADLSessionLockInfo& info) {
  if (ReadOnlyDatabase()) return false;
  const int32_t byteNo = ISByte(info.SessionID);
  if (!Handle().LockByte(byteNo)) return false;
  if (!Handle().IsByteLocked(XByte)) {
    ReadLockHeader();
    if (IsRegistered(info.SessionID)) return true;
  }
  Handle().UnlockByte(byteNo);
  return false;
}

bool TADLTableLockFile::TryLockSAlone(const TADLSessionLockInfo& info) {
  if (ReadOnlyDatabase()) return false;
  const int32_t byteNo = SByte(info.SessionID);
  if (!Handle().LockByte(byteNo)) return false;
  ReadLockHeader();
  if (FHeader.RWMaxWaitLevel == 0 && FHeader.SMaxWaitLevel == 0 &&
      (IsAlone(info.SessionID) || !Handle().IsByteLocked(RWByte)))
    return true;
  Handle().UnlockByte(byteNo);
  return false;
}

bool TADLTableLockFile::TryLockRWAlone(const TADLSessionLockInfo& info) {
  if (ReadOnlyDatabase()) return false;
  if (!Handle().LockByte(RWByte)) return false;
  ReadLockHeader();
  // Nobody waits (so nothing must wait, and no level changes), and the
  // bytes RW conflicts with are free now that its own is held.
  if (FHeader.RWMaxWaitLevel == 0 && FHeader.IRWMaxWaitLevel == 0 && FHeader.SMaxWaitLevel == 0 &&
      (info.NumLocksIRW > 0 || IsAlone(info.SessionID) || !Handle().IsByteLocked(IRWByte)) &&
      !OtherSessionHoldsS(info))
    return true;
  Handle().UnlockByte(RWByte);
  return false;
}

bool TADLTableLockFile::TryLockIRWAlone(const TADLSessionLockInfo& info) {
  // A session holding IRW already has its byte: the path under the file
  // lock answers it as before.
  if (ReadOnlyDatabase() || info.NumLocksIRW > 0) return false;
  if (!Handle().LockByte(IRWByte)) return false;
  ReadLockHeader();
  // Nobody waits for IRW or RW (so nothing must wait, and no level
  // changes), and RW is free now that IRW's byte is held. RW's byte is
  // looked at also by a session alone in the range: a first open takes RW
  // before its IS to look at a table left in the middle of a change.
  if (FHeader.RWMaxWaitLevel == 0 && FHeader.IRWMaxWaitLevel == 0 && !Handle().IsByteLocked(RWByte)) return true;
  Handle().UnlockByte(IRWByte);
  return false;
}

bool TADLTableLockFile::StillRefused(const TADLSessionLockInfo& info) {
  switch (info.WaitLockType) {
    case ltS:
    case ltIRW:
      return Handle().IsByteLocked(RWByte);
    case ltRW: {
      // The range as last read; a byte lock of this process is not seen.
      const int32_t first = Signed(FHeader.MinSessionID);
      return Handle().IsByteLocked(RWByte) || (first != -1 && AnySLocked(first, Signed(FHeader.MaxSessionID)));
    }
    default:
      return false;
  }
}

bool TADLTableLockFile::LockTable(const TADLSessionLockInfo& info) {
  // A waiter retries under the file lock only once what refused it is gone
  // or its level is no longer in the file: each retry there would hold up
  // the holder's own lock-file work (its unlocks and the next requests) for
  // a refusal known in advance. Its level keeps newcomers behind it.
  if (info.IsWaiting && StillRefused(info) && WaitRecorded(info)) return false;
  // A session waits for one kind at a time: a mark of another kind is left
  // from a wait the lock manager ended without a word (a commit that gave
  // up its RW, whose transaction then ended).
  DropWaitMarksBut(info.SessionID, info.WaitLockType);
  const bool granted = LockKind(info);
  if (granted) DropWaitMark(info.SessionID, info.WaitLockType);
  return granted;
}

bool TADLTableLockFile::LockKind(const TADLSessionLockInfo& info) {
  if (info.WaitLockType == ltIS && TryLockISAlone(info)) return true;
  if (info.WaitLockType == ltS && TryLockSAlone(info)) return true;
  if (info.WaitLockType == ltRW && TryLockRWAlone(info)) return true;
  if (info.WaitLockType == ltIRW && TryLockIRWAlone(info)) return true;
  if (info.WaitLockType == ltU && TryLockUAlone(info)) return true;
  TFileLockHold hold(Handle());
  switch (info.WaitLockType) {
    case ltIS:
      return LockIS(info);
    case ltS:
      return LockS(info);
    case ltIRW:
      return LockIRW(info);
    case ltRW:
      return LockRW(info);
    case ltU:
      return LockU(info);
    case ltX:
      return LockX(info);
  }
  return false;
}

bool TADLTableLockFile::UnlockIS(int32_t s) {
  // A session that leaves the table waits for nothing on it.
  DropWaitMarksBut(s, ltIS);
  // The session stays in the range: its next IS, mostly the next
  // statement's, finds itself there and writes nothing (TryLockISAlone).
  return Handle().UnlockByte(ISByte(s));
}

bool TADLTableLockFile::UnlockTable(const TADLSessionLockInfo& info) {
  const int32_t s = info.SessionID;
  // Giving up one byte needs no file lock: every grant tests the bytes it
  // conflicts with under the file lock, and a byte that goes meanwhile can
  // only make such a test refuse what it could have granted. X puts bytes
  // back, so it runs under the file lock.
  std::optional<TFileLockHold> hold;
  if (info.WaitLockType == ltX) hold.emplace(Handle());
  switch (info.WaitLockType) {
    case ltIS:
      return UnlockIS(s);
    case ltS:
      return Handle().UnlockByte(SByte(s));
    case ltU:
      return Handle().UnlockByte(UByte(s));
    case ltIRW:
      return Handle().UnlockByte(IRWByte);
    case ltRW:
      // IRW's byte lies next to RW's: one system call gives up both.
      static_assert(RWByte == IRWByte + 1);
      return info.WithIRW ? Handle().UnlockBytes(IRWByte, 2) : Handle().UnlockByte(RWByte);
    case ltX:
      break;
  }
  // The kinds granted in-process under X reach the file before X goes, so
  // that no other process slips in between (nobody else can hold them now).
  if (info.NumLocksIS > 0) {
    EnsureByteLocked(ISByte(s));
    ReadLockHeader();
    if (!IsRegistered(s)) RegisterSession(s);
  }
  if (info.NumLocksIRW > 0) EnsureByteLocked(IRWByte);
  if (info.NumLocksS > 0) EnsureByteLocked(SByte(s));
  return Handle().UnlockByte(XByte);
}

void TADLTableLockFile::ClearWaitLevel(const TADLSessionLockInfo& info) {
  // A wait that never reached the file left no level to forget (its level
  // stayed 0, or the lock manager refused it in-process).
  if (!HoldsWaitMark(info.SessionID, info.WaitLockType)) return;
  TFileLockHold hold(Handle());
  DropWaitMark(info.SessionID, info.WaitLockType);
  uint8_t* maxWaitLevel = nullptr;
  switch (info.WaitLockType) {
    case ltS:
      maxWaitLevel = &FHeader.SMaxWaitLevel;
      break;
    case ltIRW:
      maxWaitLevel = &FHeader.IRWMaxWaitLevel;
      break;
    case ltRW:
      maxWaitLevel = &FHeader.RWMaxWaitLevel;
      break;
    case ltU: {
      const uint8_t zero = 0;
      Handle().DirectWriteBuffer(&zero, 1, UWaitLevelPos(info.SessionID), Plain);
      return;
    }
    case ltIS:
    case ltX:
      return;
  }
  ReadLockHeader();
  *maxWaitLevel = 0;
  WriteLockHeader();
}

bool TADLTableLockFile::IsIRWHeld() { return Handle().IsByteLocked(IRWByte); }

void TADLTableLockFile::CheckInvariants() const {
  if (!FHandle) return;
  FHandle->CheckInvariants();
  if (FMaxSessionCount == 0) return;
  ADL_ASSERT(FLastSessionNo == FMaxSessionCount - 1);
  ADL_ASSERT(FHandle->Size() == LockFileSize(FMaxSessionCount));
}

}  // namespace adl
