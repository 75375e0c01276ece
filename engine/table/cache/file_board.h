// TADLFileBoard: what the processes sharing one database file tell each
// other through a small shared memory segment beside it, so that they need
// neither poll for lock releases nor read every cached page of a table
// again after another process's commit. Nothing in it is needed for
// correctness: a process without the board (the segment could not be made,
// another user's permissions, a writer that died) waits and reloads as it
// would without it.
//
// The segment is named after the file's device and inode, created on
// demand with the file's permission bits and removed by its last user (see
// rtl/thread/shared_segment.h). It has a fixed number of table entries;
// table id modulo that number picks the entry, so two tables may share one;
// and as many release counters for the file's lock bytes.
//
// Releases. Each entry has a release counter and a count of sleepers. A
// process that gives up a table lock (or a lock byte) raises the counter
// and, when someone sleeps, wakes them; a waiter reads the counter before its attempt and
// sleeps only while it is unchanged, at most its pause. A release between
// the attempt and the sleep so ends the sleep at once, and a waiter that
// died leaves the sleeper count high, which costs later releases a wake
// call and nothing else.
//
// Writers. Each entry counts the writers waiting for a lock on its tables,
// so that readers can let them go first; see TWriterQueue.
//
// Commits. Each entry keeps a ring of the last commits of its tables: the
// table id, the table's 16-byte state record before and after the commit,
// and the numbers of the pages the commit wrote or freed (or "too many").
// A slot is a claim about the file: "the table's pages under record After
// are those under record Before but for the listed ones". The writer fills
// its slot after the stored state record says After and before it gives up
// its write lock, so that whoever sees After under a lock finds the slot
// complete. A reader that last saw record R1 and now sees R2 follows the
// slots back from R2 (each slot's Before names the next one to find) until
// it reaches R1; only a whole chain, compared record by record over all 16
// bytes, lets it keep its other pages, and any gap (a commit without a
// slot: a writer killed between its state write and its slot, a writer
// without the board, a ring overwritten by newer commits) or torn slot
// makes it drop everything, as without the board. The records carry the
// commit's date beside its counter, so a counter that comes round again
// does not match an old slot.
//
// Torn slots: a slot carries a sequence number, odd while its writer
// writes it. Readers copy the slot and take it only when the number was
// even and unchanged around the copy. A writer that finds the number odd
// (another writer, or one that died half-way) leaves the slot alone and
// writes no slot at all, which readers see as a gap. The writer's page and
// state writes are system calls that end before the slot is filled, and a
// reader reads the state under a table lock that the writer's release
// (another system call) precedes, so the slot it finds describes writes
// already in the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/meta/table_info.h"

namespace rtl {
class TSharedSegment;
}

namespace adl {

class TADLFileBoard {
public:
  using TStateRecord = std::array<uint8_t, 16>;

  static constexpr uint32_t TableEntries = 64;
  static constexpr uint32_t RingSize = 16;
  static constexpr uint32_t MaxListedPages = 21;

  // The board of the database file fileName; nullptr when there is none.
  static std::unique_ptr<TADLFileBoard> Open(std::u16string_view fileName);
  // The board in the segment of that name, made with mode; an existing one
  // counts only when this process's user or owner owns it (tests).
  static std::unique_ptr<TADLFileBoard> OpenNamed(const std::string& segmentName, uint32_t mode, uint32_t owner);
  ~TADLFileBoard();

  static TStateRecord Record(const TADLTableState& state);

  // Releases: a place to sleep until a lock is given up. Tables have one
  // per entry; lock bytes of the file one per offset modulo ByteEntries.
  class TWaitPoint {
  public:
    uint32_t ReleaseCount() const;
    // all: every sleeper may now succeed (a shared kind became free);
    // else one at a time (an exclusive byte), so they do not crowd in.
    void NoteRelease(bool all) const;
    // Returns after a release that changes the count from seen, or after
    // the pause.
    void WaitForRelease(uint32_t seen, uint32_t microseconds) const;
    // The same without sleeping; true when a release came.
    bool SpinForRelease(uint32_t seen, uint32_t microseconds) const;
    // Waiters asleep now (and any that died asleep).
    uint32_t SleeperCount() const;

  private:
    friend class TADLFileBoard;
    explicit TWaitPoint(uint32_t* words) : FWords(words) {}
    uint32_t* FWords;  // the release count, then the sleeper count
  };
  static constexpr uint32_t ByteEntries = 64;
  TWaitPoint TableWaitPoint(int32_t tableID) const;
  TWaitPoint ByteWaitPoint(int64_t offset) const;

  // Writers waiting for a table's write lock, so that a read about to start
  // lets them go first (see the table lock manager). One word: the number
  // of waiting writers and, above it, a count of their grants. A writer
  // that died waiting leaves its number in; a reader that saw no grant for
  // a while takes the writers for gone (Forget). Processes that keep no
  // queue leave the word alone.
  class TWriterQueue {
  public:
    uint32_t State() const;
    static bool HasWriters(uint32_t state) { return (state & WriterMask) != 0; }
    static uint32_t Grants(uint32_t state) { return state >> WriterBits; }
    void Join() const;
    // Counts a grant besides when granted. Never below no writer.
    void Leave(bool granted) const;
    // No writers any more, unless the state changed since it was read.
    void Forget(uint32_t state) const;

  private:
    friend class TADLFileBoard;
    static constexpr uint32_t WriterBits = 8;
    static constexpr uint32_t WriterMask = (1u << WriterBits) - 1;
    explicit TWriterQueue(uint32_t* word) : FWord(word) {}
    uint32_t* FWord;
  };
  TWriterQueue TableWriterQueue(int32_t tableID) const;

  // Commits. pages nullptr: more than the slot holds.
  void RecordCommit(int32_t tableID, const TStateRecord& before, const TStateRecord& after,
                    const std::vector<int32_t>* pages);
  // The pages the commits from `from` to `to` changed; false when the ring
  // cannot vouch for every commit in between.
  bool ChangedPages(int32_t tableID, const TStateRecord& from, const TStateRecord& to,
                    std::vector<int32_t>& pages) const;

  // For tests: the raw words of a table's ring slot.
  uint32_t* SlotWords(int32_t tableID, uint32_t slot) const;

private:
  explicit TADLFileBoard(std::unique_ptr<rtl::TSharedSegment> segment);
  uint32_t* Entry(int32_t tableID) const;

  std::unique_ptr<rtl::TSharedSegment> FSegment;
};

}  // namespace adl
