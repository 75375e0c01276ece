// TADLTableLockFile: a table's locks as seen by every process sharing a
// disk database. A direct-access internal file of page type 9 whose bytes
// are lock targets: a session holds a kind by holding the byte lock of that
// kind (and, for the per-session kinds, of its session slot). Content, N the
// number of session slots:
//
//   0 X, 1 IRW, 2 RW lock bytes; 3 the 11-byte header (MinSessionID u32,
//   MaxSessionID u32: the ids that took IS since the last reset, -1 none;
//   IRW, RW and S max wait levels, a byte each); 14 + s IS byte of session
//   s; 14 + N + s S byte; 14 + 2N + s U byte; 14 + 3N + s U wait level;
//   14 + 4N + 6s the record id of s's U lock (PageNo i32, PageItemNo u16).
//
// The file is 14 + 10N bytes, all zero when new. Lock bytes are only
// locked; the rest is read and written in place, plain also in an encrypted
// database. Wait levels make newcomers back off in favour of sessions that
// have waited longer; a session that holds IRW, S or RW never backs off
// (the waiters wait for it).
//
// Wait marks: a session whose refused request is recorded with a level
// above 0 holds a byte lock of its own for that kind until it is granted
// or gives up: the image of its IS byte WaitMarkShift(kind) bytes past the
// IS byte's place in the database file, where no data lies. The locks end
// with the process, the levels do not: a level that no mark of its kind
// backs (a U level: its session's mark) was left by a process that died
// waiting, and is forgotten instead of holding anybody back. A waiter
// whose level a grant of another reset writes it again at its next try.
//
// The table lock manager calls LockTable, UnlockTable and ClearWaitLevel
// after its own in-process checks. They run under the internal file's
// exclusive file lock, which serialises the lock-file work of all
// processes (and threads) on the table, except for the steps that need no
// order: giving up a single byte, an S, IRW or RW request while no wait is
// recorded, which takes its byte before it looks at the bytes it conflicts
// with, an IS request of a session the range holds already, and a first U
// request while its session is the only one registered; every grant of S,
// IRW, RW and X looks at those bytes again after taking its own, so that of
// two requests that cross, one sees the other.
//
// The range only widens, from the first IS after a reset on; X resets it.
// A session that gives up its IS stays in it, so that its next IS (the
// next statement's) writes nothing: a range may name sessions that hold
// nothing, which only makes the others look at more bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/internal/internal_file.h"
#include "engine/table/lock/lock_types.h"
#include "rtl/base/byte_io.h"

namespace adl {

class TADLCache;
class TADLDiskPageManager;

struct TADLTableLockFileHeader {
  static constexpr std::size_t Size = 11;
  uint32_t MinSessionID = 0;
  uint32_t MaxSessionID = 0;
  uint8_t IRWMaxWaitLevel = 0;
  uint8_t RWMaxWaitLevel = 0;
  uint8_t SMaxWaitLevel = 0;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.Write<uint32_t>(MinSessionID);
    writer.Write<uint32_t>(MaxSessionID);
    writer.Write<uint8_t>(IRWMaxWaitLevel);
    writer.Write<uint8_t>(RWMaxWaitLevel);
    writer.Write<uint8_t>(SMaxWaitLevel);
  }
  void ReadFields(rtl::TByteReader& reader);
};

static_assert(rtl::StoredSizeOf<16>([](rtl::TByteWriter& w) { TADLTableLockFileHeader{}.WriteFields(w); }) ==
              TADLTableLockFileHeader::Size);

class TADLTableLockFile {
public:
  // Through the table cache when there is one, else in place.
  TADLTableLockFile(TADLDiskPageManager* pageManager, TADLCache* cache, int32_t tableID, uint32_t maxWaitTime);
  ~TADLTableLockFile();
  TADLTableLockFile(const TADLTableLockFile&) = delete;
  TADLTableLockFile& operator=(const TADLTableLockFile&) = delete;

  // 10483 without an internal file object.
  int32_t StartPageNo() const;
  uint32_t MaxSessionCount() const { return FMaxSessionCount; }
  // The copy of the header last read or written.
  const TADLTableLockFileHeader& Header() const { return FHeader; }

  // A new, zero-filled file for the database header's MaxSessionCount
  // slots (11889 when it has none); returns its first page.
  int32_t CreateFile(int32_t sessionID, uint32_t state);
  // 11890 when the file's size holds no slot.
  void OpenFile(int32_t aStartPageNo);
  void DeleteFile(int32_t aStartPageNo, int32_t sessionID, uint32_t state);

  // True when the kind info.WaitLockType was granted.
  bool LockTable(const TADLSessionLockInfo& info);
  // Releases info.WaitLockType. Releasing X first puts back in the file what
  // the session still counts (IS with its registration, IRW, S): those kinds
  // were granted in-process under the X lock, never reaching the file.
  bool UnlockTable(const TADLSessionLockInfo& info);
  // Forgets the session's given-up wait for info.WaitLockType.
  void ClearWaitLevel(const TADLSessionLockInfo& info);
  // Whether a session of any process, this one included, holds IRW (has
  // the table in a transaction): a look at the byte, without the file lock.
  bool IsIRWHeld();

  // The slot count agrees with the file's size.
  void CheckInvariants() const;

private:
  class TFileLockHold;

  int32_t ISByte(int32_t s) const { return FirstSlotByte + s; }
  int32_t SByte(int32_t s) const { return FirstSlotByte + Slots() + s; }
  int32_t UByte(int32_t s) const { return FirstSlotByte + 2 * Slots() + s; }
  int32_t UWaitLevelPos(int32_t s) const { return FirstSlotByte + 3 * Slots() + s; }
  int32_t RecordIDPos(int32_t s) const { return FirstSlotByte + 4 * Slots() + 6 * s; }
  int32_t Slots() const { return static_cast<int32_t>(FMaxSessionCount); }
  TADLInternalDBFile& Handle() const;
  bool ReadOnlyDatabase() const;

  void ReadLockHeader();
  void WriteLockHeader();
  // waitDataRead: the wait data in FUData was read under the file lock
  // held now (ReadHeaderAndUData), and is not read again.
  void ResetSessionWaitData(bool waitDataRead = false);
  // Both ids -1, wait levels 0, written with the per-session wait data.
  void ResetHeader(int32_t sessionID, bool waitDataRead = false);
  // Whether a byte of the S or IS bytes of sessions from .. to is locked;
  // false for an empty range.
  bool AnySLocked(int32_t from, int32_t to);
  bool AnyISLocked(int32_t from, int32_t to);
  bool MustWait(const TADLSessionLockInfo& info, uint8_t level);
  // Reads the header and every session's U wait level and record id in one
  // go, for a U request under the file lock (which every writer of them
  // holds).
  void ReadHeaderAndUData();
  // Wait marks (see the top of the file). Marking and dropping concern the
  // marks this object holds; IsWaitMarked and AnyWaitMarked see every
  // process's.
  static int64_t WaitMarkShift(TADLLockType kind);
  bool HoldsWaitMark(int32_t s, TADLLockType kind) const;
  void MarkWait(const TADLSessionLockInfo& info);
  void DropWaitMark(int32_t s, TADLLockType kind);
  // Every mark of s but the one of kind kept (ltIS: every mark).
  void DropWaitMarksBut(int32_t s, TADLLockType kept);
  bool IsWaitMarked(int32_t s, TADLLockType kind);
  bool AnyWaitMarked(TADLLockType kind);
  // Zeroes the header's levels above the request's that no waiting session
  // backs, before they could hold it back.
  void ForgetDeadWaits(uint8_t level);
  // Whether the file shows the waiting request's level: it holds its mark
  // and its kind's level is not below its own (a grant of another resets
  // the level). Reads the header without the file lock.
  bool WaitRecorded(const TADLSessionLockInfo& info);
  bool LockKind(const TADLSessionLockInfo& info);
  // From the last ReadHeaderAndUData.
  uint8_t UWaitLevel(int32_t s) const;
  TADLRecordID URecordID(int32_t s) const;
  // Whether a session of the header's range other than info's waits for
  // (withWaitAbove) or holds (else) a U lock on info's record; from the
  // last ReadHeaderAndUData and the U bytes.
  bool OtherUOnRecord(const TADLSessionLockInfo& info, bool withWaitAbove, uint8_t level);
  void WriteURecordID(const TADLSessionLockInfo& info);
  // Writes 0 when the last ReadHeaderAndUData found another level.
  void ClearUWaitLevel(int32_t s);
  // Sets (granted) or raises (refused) a header max wait level and writes
  // the header when it changed; a refused request with a level marks its
  // wait.
  void UpdateMaxWaitLevel(uint8_t& maxWaitLevel, const TADLSessionLockInfo& info, bool granted, uint8_t level);

  // Whether a session other than info's holds S.
  bool OtherSessionHoldsS(const TADLSessionLockInfo& info);
  // A request for S while no wait is recorded: the byte is taken, then the
  // wait levels and, unless the session is alone, RW's byte are looked at,
  // all without the file lock (RW looks at the S bytes again once it holds
  // its byte). False leaves nothing held, for the path under the file lock.
  // A request that waits already may take it too: with every level 0 it
  // has no level of its own to reset, and nobody one to keep it back.
  bool TryLockSAlone(const TADLSessionLockInfo& info);
  // The same for an RW request: its byte is taken, then the wait
  // levels and, unless the session is alone, IRW's byte and the S bytes are
  // looked at. S and IRW under the
  // file lock look at RW's byte again once they hold their own.
  bool TryLockRWAlone(const TADLSessionLockInfo& info);
  // The same for a first IRW request of the session: its byte is taken,
  // then the IRW and RW wait levels and RW's byte are looked at. RW under
  // the file lock looks at IRW's byte again once it holds its own. A
  // transaction's first touch of a table so costs three system calls
  // instead of seven.
  bool TryLockIRWAlone(const TADLSessionLockInfo& info);
  // An IS request of a session the header's range holds: its byte is
  // taken, then X's byte and the header are looked at, all without the
  // file lock (X looks at the IS bytes again once it holds its own). The
  // range only widens while X is free, so a session found in it stays
  // there. A statement's table so costs three system calls for its IS and
  // one to give it up. False leaves the byte free, for the path under the
  // file lock, which registers the session.
  bool TryLockISAlone(const TADLSessionLockInfo& info);
  // A first U request of the only session in the header's range (tried
  // only while the header last read says so): its byte
  // is taken and its record id written, then the header is read, all
  // without the file lock. A session that registers later looks at the
  // byte and the id under the file lock after its registration, so of the
  // two one sees the other. False leaves the byte free, for the path under
  // the file lock.
  bool TryLockUAlone(const TADLSessionLockInfo& info);
  // Whether a request already waiting would surely be refused again: RW's
  // byte held by another process for S, IRW or RW, and for RW also an S
  // byte of another process in the range last read. Looks at bytes only,
  // without the file lock.
  bool StillRefused(const TADLSessionLockInfo& info);
  bool LockIS(const TADLSessionLockInfo& info);
  bool LockS(const TADLSessionLockInfo& info);
  bool LockIRW(const TADLSessionLockInfo& info);
  bool LockRW(const TADLSessionLockInfo& info);
  bool LockX(const TADLSessionLockInfo& info);
  bool LockU(const TADLSessionLockInfo& info);
  // Takes the byte unless this handle holds it already (under X nobody
  // else can).
  void EnsureByteLocked(int32_t byteNo);
  uint8_t RequestLevel(const TADLSessionLockInfo& info) const;
  // Whether the header's range (of the last read) holds s.
  bool IsRegistered(int32_t s) const;
  // Whether the header's range (of the last read) is s alone. Every session
  // holding IS is in the range, and a session registers under the file lock
  // before it asks for any other kind: a session alone, looking after it
  // took its byte, needs not look at the bytes of the kinds only others
  // could hold, since whoever registers later sees its byte.
  bool IsAlone(int32_t s) const;
  // Widens the header's range to s (a new range when there is none).
  void RegisterSession(int32_t s, bool waitDataRead = false);
  bool UnlockIS(int32_t s);

  static constexpr int32_t XByte = 0;
  static constexpr int32_t IRWByte = 1;
  static constexpr int32_t RWByte = 2;
  static constexpr int32_t FirstSlotByte = 14;

  TADLDiskPageManager* LPageManager;
  std::unique_ptr<TADLInternalDBFile> FHandle;
  uint32_t FMaxSessionCount = 0;
  uint32_t FLastSessionNo = 0;
  TADLTableLockFileHeader FHeader;
  // The file from the header on, as ReadHeaderAndUData read it.
  std::vector<uint8_t> FUData;
  uint32_t FHeaderOffset = 3;
  uint32_t FMaxWaitTime;
  // Per session, a bit (1 << kind) for each wait mark this object holds.
  std::vector<uint8_t> FWaitMarks;
};

}  // namespace adl
