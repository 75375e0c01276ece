/*
 * Shares hints between processes that have the same file open, through a shared memory segment
 * named after the file's device and inode. It holds release and sleeper counters to wait on, a
 * packed writer queue, and rings of recent commits with the pages they changed. Table ids and byte
 * offsets are reduced by modulo, so unrelated ones can meet in one entry and a waiter can be woken
 * by another's release. RecordCommit fills a ring slot under a sequence number, and ChangedPages
 * links such slots from a newer state back to an older one, answering false when a link is
 * missing.
 */
#include "engine/table/cache/file_board.h"

#include <sys/stat.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/table/data/table_state.h"
#include "rtl/base/assert.h"
#include "rtl/text/code_page.h"
#include "rtl/thread/shared_segment.h"

namespace adl {
namespace {

// The segment: ByteEntries pairs of release and sleeper counts, then the
// table entries. An entry: the release counter, the sleeper count, the next
// ring slot to fill, the writer queue, then the ring.
constexpr uint32_t ReleasesWord = 0;
constexpr uint32_t SleepersWord = 1;
constexpr uint32_t ByteAreaWords = TADLFileBoard::ByteEntries * 2;
constexpr uint32_t NextSlotWord = 2;
constexpr uint32_t WritersWord = 3;
constexpr uint32_t EntryHeaderWords = 4;
// A slot: sequence, table id, Before (4 words), After (4 words), page
// count, pages.
constexpr uint32_t SeqWord = 0;
constexpr uint32_t TableWord = 1;
constexpr uint32_t BeforeWord = 2;
constexpr uint32_t AfterWord = 6;
constexpr uint32_t CountWord = 10;
constexpr uint32_t PagesWord = 11;
constexpr uint32_t SlotWords = PagesWord + TADLFileBoard::MaxListedPages;
constexpr uint32_t EntryWords = EntryHeaderWords + TADLFileBoard::RingSize * SlotWords;
// Marks a commit whose pages are not listed, as distinct from a count of 0, which says that no
// page changed.
constexpr uint32_t TooMany = 0xFFFFFFFFu;
// The 11 header words leave 21 for pages. Processes sharing a segment must agree on this layout.
static_assert(SlotWords == 32);
// An atomic that fell back on a lock would use one private to each process and protect nothing
// across the segment.
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);

std::atomic_ref<uint32_t> Word(uint32_t* words, uint32_t index) { return std::atomic_ref<uint32_t>(words[index]); }

using TRecordWords = std::array<uint32_t, 4>;

// The record must fit in 16 bytes; a shorter one leaves the remaining bytes zero, so equal records
// give equal words.
TRecordWords Words(const TADLFileBoard::TStateRecord& record) {
  TRecordWords words{};
  std::memcpy(words.data(), record.data(), record.size());
  return words;
}

// A slot as one consistent copy.
struct TSlotCopy {
  uint32_t TableID = 0;
  TRecordWords Before{};
  TRecordWords After{};
  uint32_t Count = 0;
  std::array<uint32_t, TADLFileBoard::MaxListedPages> Pages{};
};

// Reads without locking and answers whether the copy is usable. An odd sequence means a writer is
// inside, and 0 means the slot was never filled. If the sequence is 4 before and 4 after, the copy
// is whole; if it has become 5 or 6, the fields may be mixed and the copy is refused.
bool CopySlot(uint32_t* slot, TSlotCopy& copy) {
  const uint32_t seq = Word(slot, SeqWord).load(std::memory_order_acquire);
  if ((seq & 1) != 0) return false;
  copy.TableID = Word(slot, TableWord).load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < 4; ++i) {
    copy.Before[i] = Word(slot, BeforeWord + i).load(std::memory_order_relaxed);
    copy.After[i] = Word(slot, AfterWord + i).load(std::memory_order_relaxed);
  }
  copy.Count = Word(slot, CountWord).load(std::memory_order_relaxed);
  // The count may be half of an overlapping write, so it is bounded before the sequence check
  // below can reject it.
  const uint32_t listed = copy.Count == TooMany ? 0 : std::min(copy.Count, TADLFileBoard::MaxListedPages);
  for (uint32_t i = 0; i < listed; ++i) copy.Pages[i] = Word(slot, PagesWord + i).load(std::memory_order_relaxed);
  // Keeps the field reads above from moving past the second read of the sequence.
  std::atomic_thread_fence(std::memory_order_acquire);
  return Word(slot, SeqWord).load(std::memory_order_relaxed) == seq && seq != 0;
}

}  // namespace

TADLFileBoard::TADLFileBoard(std::unique_ptr<rtl::TSharedSegment> segment) : FSegment(std::move(segment)) {}

TADLFileBoard::~TADLFileBoard() = default;

std::unique_ptr<TADLFileBoard> TADLFileBoard::Open(std::u16string_view fileName) {
  struct stat st {};
  if (fileName.empty() || stat(rtl::WideToUtf8(fileName).c_str(), &st) != 0) return nullptr;
  // The longest name is 12 + 16 + 1 + 16 = 45 characters, so it is not cut short.
  char name[64];
  std::snprintf(name, sizeof(name), "/adl-board1-%" PRIx64 "-%" PRIx64, static_cast<uint64_t>(st.st_dev),
                static_cast<uint64_t>(st.st_ino));
  // Whoever may write the file may share the board; one the file's owner or
  // this process's user made is trusted.
  return OpenNamed(name, st.st_mode & 0666, st.st_uid);
}

std::unique_ptr<TADLFileBoard> TADLFileBoard::OpenNamed(const std::string& segmentName, uint32_t mode,
                                                        uint32_t owner) {
  std::unique_ptr<rtl::TSharedSegment> segment = rtl::TSharedSegment::Open(
      segmentName, (ByteAreaWords + std::size_t{TableEntries} * EntryWords) * sizeof(uint32_t), mode, owner);
  if (!segment) return nullptr;
  return std::unique_ptr<TADLFileBoard>(new TADLFileBoard(std::move(segment)));
}

TADLFileBoard::TStateRecord TADLFileBoard::Record(const TADLTableState& state) {
  // Zeroed first, so that bytes the writer leaves untouched still compare equal between records.
  TStateRecord record{};
  rtl::TByteWriter writer(record);
  WriteTableState(state, writer);
  return record;
}

// The cast to unsigned keeps a negative id from giving a negative index. Ids that differ by
// TableEntries share an entry, which is why each slot also stores its table id.
uint32_t* TADLFileBoard::Entry(int32_t tableID) const {
  return static_cast<uint32_t*>(FSegment->Data()) + ByteAreaWords +
         (static_cast<uint32_t>(tableID) % TableEntries) * EntryWords;
}

uint32_t* TADLFileBoard::SlotWords(int32_t tableID, uint32_t slot) const {
  // The qualified name is needed because this method hides the constant of the same name.
  return Entry(tableID) + EntryHeaderWords + (slot % RingSize) * ::adl::SlotWords;
}

TADLFileBoard::TWaitPoint TADLFileBoard::TableWaitPoint(int32_t tableID) const { return TWaitPoint(Entry(tableID)); }

TADLFileBoard::TWaitPoint TADLFileBoard::ByteWaitPoint(int64_t offset) const {
  return TWaitPoint(static_cast<uint32_t*>(FSegment->Data()) + (static_cast<uint64_t>(offset) % ByteEntries) * 2);
}

uint32_t TADLFileBoard::TWaitPoint::ReleaseCount() const { return Word(FWords, ReleasesWord).load(); }

uint32_t TADLFileBoard::TWaitPoint::SleeperCount() const { return Word(FWords, SleepersWord).load(); }

void TADLFileBoard::TWaitPoint::NoteRelease(bool all) const {
  // Both sequentially consistent: a sleeper counted after this load reads
  // the raised counter before it sleeps, so the futex refuses to sleep.
  Word(FWords, ReleasesWord).fetch_add(1);
  // The system call is skipped when nobody is counted as asleep.
  if (Word(FWords, SleepersWord).load() != 0) rtl::WakeWord(&FWords[ReleasesWord], all);
}

// The caller must read `seen` from ReleaseCount before testing what it waits for. If it saw 7 and
// a release has since made it 8, the wait does not sleep. A return may also be a timeout, so the
// condition has to be tested again.
void TADLFileBoard::TWaitPoint::WaitForRelease(uint32_t seen, uint32_t microseconds) const {
  Word(FWords, SleepersWord).fetch_add(1);
  rtl::WaitOnWord(&FWords[ReleasesWord], seen, microseconds);
  Word(FWords, SleepersWord).fetch_sub(1);
}

// A spinner does not join the sleeper count, so it causes no wake call in NoteRelease.
bool TADLFileBoard::TWaitPoint::SpinForRelease(uint32_t seen, uint32_t microseconds) const {
  return rtl::SpinOnWord(&FWords[ReleasesWord], seen, microseconds);
}

TADLFileBoard::TWriterQueue TADLFileBoard::TableWriterQueue(int32_t tableID) const {
  return TWriterQueue(Entry(tableID) + WritersWord);
}

// One word packs two counts: waiting writers in the low bits and grants above them, so both can
// change in a single exchange.
uint32_t TADLFileBoard::TWriterQueue::State() const { return Word(FWord, 0).load(); }

void TADLFileBoard::TWriterQueue::Join() const {
  uint32_t state = State();
  // A full count stays full: the writers beyond it are not counted.
  while ((state & WriterMask) != WriterMask && !Word(FWord, 0).compare_exchange_weak(state, state + 1)) {
  }
}

// With 3 writers and 5 grants, a granted writer leaves 2 and 6 behind. A failed exchange reloads
// the state and the sum is redone. With no writers counted and nothing granted, the word is left
// alone.
void TADLFileBoard::TWriterQueue::Leave(bool granted) const {
  uint32_t state = State();
  for (;;) {
    uint32_t next = state;
    if (HasWriters(next)) --next;
    if (granted) next += 1u << WriterBits;
    if (next == state || Word(FWord, 0).compare_exchange_weak(state, next)) return;
  }
}

// Clears the writer count only if the word is still exactly what the caller saw; any join, leave
// or grant in between makes this a no-op.
void TADLFileBoard::TWriterQueue::Forget(uint32_t state) const {
  Word(FWord, 0).compare_exchange_strong(state, state & ~WriterMask);
}

void TADLFileBoard::RecordCommit(int32_t tableID, const TStateRecord& before, const TStateRecord& after,
                                 const std::vector<int32_t>* pages) {
  uint32_t* entry = Entry(tableID);
  // The counter hands out slots in turn, so a new commit overwrites the oldest once the ring is
  // full.
  uint32_t* slot = SlotWords(tableID, Word(entry, NextSlotWord).fetch_add(1));
  uint32_t seq = Word(slot, SeqWord).load(std::memory_order_relaxed);
  // If another writer holds the slot, this commit goes unrecorded. Readers then miss a link and
  // get false, not a wrong list.
  if ((seq & 1) != 0 || !Word(slot, SeqWord).compare_exchange_strong(seq, seq + 1, std::memory_order_relaxed))
    return;
  // Readers that see any field below see the odd number after their fence.
  std::atomic_thread_fence(std::memory_order_release);
  const TRecordWords beforeWords = Words(before);
  const TRecordWords afterWords = Words(after);
  Word(slot, TableWord).store(static_cast<uint32_t>(tableID), std::memory_order_relaxed);
  for (uint32_t i = 0; i < 4; ++i) {
    Word(slot, BeforeWord + i).store(beforeWords[i], std::memory_order_relaxed);
    Word(slot, AfterWord + i).store(afterWords[i], std::memory_order_relaxed);
  }
  const bool listed = pages != nullptr && pages->size() <= MaxListedPages;
  Word(slot, CountWord).store(listed ? static_cast<uint32_t>(pages->size()) : TooMany, std::memory_order_relaxed);
  if (listed) {
    for (std::size_t i = 0; i < pages->size(); ++i)
      Word(slot, PagesWord + static_cast<uint32_t>(i)).store(static_cast<uint32_t>((*pages)[i]), std::memory_order_relaxed);
  }
  // Makes the sequence even again, as in 6, 7, 8, and publishes the fields to a reader that loads
  // it with acquire.
  Word(slot, SeqWord).store(seq + 2, std::memory_order_release);
}

// Walks from `to` back to `from`. With commits A to B changing page 2 and B to C changing 5 and 2,
// asking from A to C gives 5, 2, 2: newest first, duplicates kept. Equal states give true and an
// empty list. After false, `pages` may hold part of the chain and must not be used.
bool TADLFileBoard::ChangedPages(int32_t tableID, const TStateRecord& from, const TStateRecord& to,
                                 std::vector<int32_t>& pages) const {
  pages.clear();
  const TRecordWords first = Words(from);
  TRecordWords current = Words(to);
  // Each step goes one commit further back; more steps than slots means a
  // chain the ring cannot hold.
  for (uint32_t step = 0; current != first; ++step) {
    if (step == RingSize) return false;
    bool found = false;
    for (uint32_t i = 0; i < RingSize && !found; ++i) {
      TSlotCopy copy;
      if (!CopySlot(SlotWords(tableID, i), copy) || copy.TableID != static_cast<uint32_t>(tableID) ||
          copy.After != current)
        continue;
      // The link exists but its pages are unknown, so looking further cannot help.
      if (copy.Count == TooMany || copy.Count > MaxListedPages) return false;
      for (uint32_t p = 0; p < copy.Count; ++p) pages.push_back(static_cast<int32_t>(copy.Pages[p]));
      current = copy.Before;
      found = true;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace adl
