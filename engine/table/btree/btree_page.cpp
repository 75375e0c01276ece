/*
 * Edits the stored bytes of one held index page and starts the tree operations on it. Entry edits
 * find their slot through GetPKey, which works it out from the header each time, so the header
 * must be valid, and the buffer large enough, before a slot is addressed. None of the editing
 * methods registers the change itself: BeginChange has to come first on a loaded page. Tree
 * operations run in a leaf or node controller made for that one call, and hand the caller's key
 * path on to it.
 */
#include "engine/table/btree/btree_page.h"

#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/btree/btree_leaf.h"
#include "engine/table/btree/btree_node.h"
#include "engine/table/btree/key_ref.h"
#include "engine/table/page/page.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"

namespace adl {

// Gives back the page held so far before taking the other's, or it would stay held for good.
// Moving an object onto itself must do nothing: Release would clear FPage and Take would then read
// back the null.
TADLBTreePage& TADLBTreePage::operator=(TADLBTreePage&& other) noexcept {
  if (this != &other) {
    Release();
    Take(other);
  }
  return *this;
}

// Overwrites FPage without releasing it, so the target must hold no page. The source's pointer is
// cleared so that only one of the two objects gives the page back.
void TADLBTreePage::Take(TADLBTreePage& other) noexcept {
  LBTreeIndex = other.LBTreeIndex;
  LKeyRef = other.LKeyRef;
  FSessionID = other.FSessionID;
  FPage = other.FPage;
  other.FPage = nullptr;
}

// Clearing FPage makes a second call, or the destructor after an early release, do nothing.
// PageNo, the header fields and the entries need a held page and must not be used afterwards.
void TADLBTreePage::Release() noexcept {
  if (FPage == nullptr) return;
  LBTreeIndex->ReleasePage(FPage);
  FPage = nullptr;
}

int32_t TADLBTreePage::PageNo() const { return FPage->PageNo(); }
int32_t TADLBTreePage::PageSize() const { return FPage->PageSize(); }

TADLBTreePage TADLBTreePage::Load(int32_t pageNo) const { return LBTreeIndex->LoadPage(FSessionID, pageNo, LKeyRef); }
TADLBTreePage TADLBTreePage::New() const { return LBTreeIndex->NewPage(FSessionID, LKeyRef); }
void TADLBTreePage::Free(int32_t pageNo) const { LBTreeIndex->FreePage(FSessionID, pageNo); }
void TADLBTreePage::BeginChange() { LBTreeIndex->UpdatePage(FSessionID, FPage); }

// The size depends on the IsLeaf flag, so changing that flag on a page with entries changes where
// every entry after the first is looked for.
int32_t TADLBTreePage::ReferenceSize() const { return IsLeaf() ? KeyRef().ReferenceSize() : NodeReferenceSize; }

// Passing removed asks the question before a deletion is made. With a 4096-byte page and no prefix
// the limit is (4096 - 18) / 2 = 2039 bytes: at 20 bytes an entry, 102 entries (2040) are enough,
// and with removed = 1 the remaining 101 (2020) are too few.
bool TADLBTreePage::Underflows(int32_t removed) const {
  return !IsRoot() && (EntryCount() - removed) * EntrySize() < (PageSize() - PagePrefixSize() - HeaderSize) / 2;
}

void TADLBTreePage::Init() {
  std::memset(Buffer().data(), 0, HeaderSize);
  // The zeroed header would name page 0 as a neighbour, which is a valid link, so both links are
  // set to -1.
  SetLeftPageNo(-1);
  SetRightPageNo(-1);
}

// Both flags are needed: Damage accepts a page without entries only when it is root and leaf at
// once. The key size is stored in two bytes and must fit them.
void TADLBTreePage::InitAsRoot(int32_t keySize) {
  Init();
  SetIsRoot(true);
  SetIsLeaf(true);
  SetByte(10, 1);  // HasKeys
  SetUInt16At(12, static_cast<uint16_t>(keySize));
}

// The span points into the page buffer, so it must not be used after the entries have moved or the
// buffer has been enlarged.
std::span<const uint8_t> TADLBTreePage::Key(int32_t position) const {
  return {GetPKey(position), static_cast<std::size_t>(KeyPrefixSize())};
}

// Copies KeyPrefixSize bytes whatever the length of key, so key must hold at least that many;
// InsertEntry, by contrast, pads a short one with zeros.
void TADLBTreePage::UpdateKey(int32_t position, std::span<const uint8_t> key) {
  std::memcpy(GetPKey(position), key.data(), static_cast<std::size_t>(KeyPrefixSize()));
}

int32_t TADLBTreePage::ChildPageNo(int32_t position) const {
  int32_t pageNo = rtl::GetLE<int32_t>(GetPReference(position));
  // A number below either bound is accepted; the second bound is asked for only when the number is
  // not below the first.
  if (pageNo < 0 || (pageNo >= LBTreeIndex->PageBound(true) && pageNo >= LBTreeIndex->PageBound()))
    LBTreeIndex->RaiseCorrupted(PageNo(), msg::SIndexDamageLink);
  return pageNo;
}

// Measures against the buffer, not PageSize, so a full page can take the entry that makes it
// overflow until it is split. With 20-byte entries and a 4096-byte buffer, the 204th needs 18 +
// 204 * 20 = 4098 bytes and enlarges it.
void TADLBTreePage::EnsureRoom(int32_t count) {
  int32_t needed = EntriesOffset() + (EntryCount() + count) * EntrySize();
  if (static_cast<std::size_t>(needed) > Buffer().size()) FPage->EnlargePageBuffer(needed);
}

// A position equal to the entry count appends. Neither key nor reference may point into the
// entries from position on, as those move before the copy.
void TADLBTreePage::InsertEntry(int32_t position, std::span<const uint8_t> key, const uint8_t* reference) {
  // Has to come before GetPKey, since a pointer taken earlier could refer to the buffer as it was
  // before enlarging.
  EnsureRoom(1);
  int32_t count = EntryCount();
  int32_t entrySize = EntrySize();
  uint8_t* entry = GetPKey(position);
  std::memmove(entry + entrySize, entry, static_cast<std::size_t>((count - position) * entrySize));
  // Clears what the shifted entry left behind, so that the rest of a short key and the suffix
  // pointer are zero.
  std::memset(entry, 0, static_cast<std::size_t>(entrySize));
  std::memcpy(entry, key.data(), std::min<std::size_t>(key.size(), KeyPrefixSize()));
  std::memcpy(entry + KeyPrefixSize(), reference, static_cast<std::size_t>(ReferenceSize()));
  SetEntryCount(count + 1);
}

void TADLBTreePage::DeleteEntry(int32_t position) {
  int32_t count = EntryCount();
  ADL_ASSERT(position >= 0 && position < count);
  int32_t entrySize = EntrySize();
  uint8_t* entry = GetPKey(position);
  std::memmove(entry, entry + entrySize, static_cast<std::size_t>((count - position - 1) * entrySize));
  SetEntryCount(count - 1);
}

void TADLBTreePage::DeleteEntries(int32_t position, int32_t count) {
  const int32_t entries = EntryCount();
  ADL_ASSERT(position >= 0 && count >= 1 && position + count <= entries);
  const auto entrySize = static_cast<std::size_t>(EntrySize());
  uint8_t* entry = GetPKey(position);
  std::memmove(entry, entry + count * entrySize, static_cast<std::size_t>(entries - position - count) * entrySize);
  // Each single delete leaves the slot past its new end as it was: the old
  // last entry, moved down or (the last one deleted) left in place.
  const int32_t last = position + count < entries ? entries - count - 1 : entries - 1;
  // Entries A B C D E with B and C deleted become A D E D E after the move; last is slot 2, and
  // slots 3 and 4 are filled from it, giving A D E E E. When the tail itself is deleted, last is
  // among the freed slots and is skipped, as memcpy must not copy a slot onto itself.
  for (int32_t slot = entries - count; slot < entries; ++slot)
    if (slot != last) std::memcpy(GetPKey(slot), GetPKey(last), entrySize);
  SetEntryCount(entries - count);
}

// The copied header brings along the root and leaf flags and the neighbour links of source, so a
// caller that wants others must set them afterwards. Source must be a different page, because the
// count is reset here.
void TADLBTreePage::CopyFrom(const TADLBTreePage& source, int32_t startNo, int32_t count) {
  int32_t headerBytes = source.EntriesOffset();
  if (static_cast<std::size_t>(headerBytes) > Buffer().size()) FPage->EnlargePageBuffer(headerBytes);
  std::memcpy(Buffer().data(), source.Buffer().data(), static_cast<std::size_t>(headerBytes));
  // The copied count describes source's entries; at zero, AppendFrom starts writing at slot 0.
  SetEntryCount(0);
  AppendFrom(source, startNo, count);
}

// Entries are copied as raw bytes, so both pages must have the same entry size. Sort order is not
// checked: the source's entries must belong after this page's own.
void TADLBTreePage::AppendFrom(const TADLBTreePage& source, int32_t startNo, int32_t count) {
  if (count <= 0) return;
  EnsureRoom(count);
  int32_t own = EntryCount();
  std::memcpy(GetPKey(own), source.GetPKey(startNo), static_cast<std::size_t>(count * EntrySize()));
  SetEntryCount(own + count);
}

void TADLBTreePage::InsertFrom(const TADLBTreePage& source, int32_t startNo, int32_t count) {
  if (count <= 0) return;
  EnsureRoom(count);
  int32_t own = EntryCount();
  int32_t entrySize = EntrySize();
  uint8_t* first = GetPKey(0);
  // The old and new places can overlap, hence memmove: three own 20-byte entries making way for
  // two move from bytes 0-59 to 40-99.
  std::memmove(first + count * entrySize, first, static_cast<std::size_t>(own * entrySize));
  std::memcpy(first, source.GetPKey(startNo), static_cast<std::size_t>(count * entrySize));
  SetEntryCount(own + count);
}

// The order of the tests matters: the header can be read only once the buffer is known to hold it,
// and the entry size means something only once the key size matches.
std::u16string_view TADLBTreePage::Damage(int32_t keySize, int32_t pageBound) const {
  if (Buffer().size() < static_cast<std::size_t>(HeaderSize)) return msg::SIndexDamageEntries;
  if (KeyPrefixSize() != keySize) return msg::SIndexDamageKeySize;
  // Computed in 64 bits, since a damaged count times the entry size could exceed 32.
  int64_t needed = EntriesOffset() + static_cast<int64_t>(EntryCount()) * EntrySize();
  bool fits = needed <= PageSize() ||
              (needed - EntrySize() <= PageSize() && needed <= static_cast<int64_t>(Buffer().size()));
  if (!fits) return msg::SIndexDamageEntries;
  for (int32_t link : {LeftPageNo(), RightPageNo()})
    if (link < -1 || link >= pageBound) return msg::SIndexDamageLink;
  // Only the root leaf of an empty tree holds no entries.
  if (EntryCount() == 0 && !(IsRoot() && IsLeaf())) return msg::SIndexDamageEmpty;
  return {};
}

// Stricter than Damage, which lets one entry too many pass in an enlarged buffer: here the page
// must already have been split.
void TADLBTreePage::CheckInvariants(int32_t keySize, int32_t pageBound) const {
  ADL_ASSERT(Damage(keySize, pageBound).empty());
  ADL_ASSERT(!Overflows());
  // A node starts with entries 1 and 2, because the key of entry 0 carries no order. Equal
  // neighbours are allowed.
  for (int32_t i = IsLeaf() ? 1 : 2; i < EntryCount(); ++i) ADL_ASSERT(KeyRef().CompareKeys(Key(i - 1), Key(i)) <= 0);
}

// Both branches pass the base class, so one operation serves either kind of page and its result
// type is the same. The controller lives only for the call, so the operation must not keep a
// reference to it.
template <typename Operation>
auto TADLBTreePage::Dispatch(Operation operation) {
  if (IsLeaf()) {
    TADLBTreeLeafController leaf(*this);
    return operation(static_cast<TADLBTreePageController&>(leaf));
  }
  TADLBTreeNodeController node(*this);
  return operation(static_cast<TADLBTreePageController&>(node));
}

void TADLBTreePage::InsertLeafEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& keyPath) {
  Dispatch([&](TADLBTreePageController& c) { c.InsertLeafEntry(key, reference, keyPath); });
}

TADLInsertPlace TADLBTreePage::FindInsertPlace(std::span<const uint8_t> key, TADLKeyPath& keyPath,
                                               int32_t& leafPageNo) {
  return Dispatch([&](TADLBTreePageController& c) { return c.FindInsertPlace(key, keyPath, leafPageNo); });
}

bool TADLBTreePage::DeleteLeafEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& keyPath) {
  return Dispatch([&](TADLBTreePageController& c) { return c.DeleteLeafEntry(key, reference, keyPath); });
}

void TADLBTreePage::InsertNodeEntry(std::span<const uint8_t> key, int32_t childPageNo, TADLKeyPath& keyPath) {
  // Separators exist only in nodes, so this bypasses Dispatch; a leaf here means the path led to
  // the wrong level, and it raises before anything is changed.
  if (IsLeaf()) throw EADLException(20020, msg::SInternalIndexError);
  TADLBTreeNodeController(*this).InsertNodeEntry(key, childPageNo, keyPath);
}

void TADLBTreePage::DeleteNodeEntry(TADLKeyPath& keyPath, bool mergeWithLeft) {
  if (IsLeaf()) throw EADLException(20024, msg::SInternalIndexError);
  TADLBTreeNodeController(*this).DeleteNodeEntry(keyPath, mergeWithLeft);
}

bool TADLBTreePage::FindEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& position) {
  return Dispatch([&](TADLBTreePageController& c) { return c.FindEntry(key, reference, position); });
}

bool TADLBTreePage::GetFirstPosition(TADLKeyPath& position) {
  return Dispatch([&](TADLBTreePageController& c) { return c.GetFirstPosition(position); });
}

bool TADLBTreePage::GetLastPosition(TADLKeyPath& position) {
  return Dispatch([&](TADLBTreePageController& c) { return c.GetLastPosition(position); });
}

bool TADLBTreePage::FindByCondition(bool first, const TADLBTreeKeyProbe& key, TADLSearchCondition condition,
                                    TADLKeyPath& position, uint8_t* reference) {
  // An empty tree has no match; position and reference are left as they were.
  if (EntryCount() == 0) return false;
  return Dispatch(
      [&](TADLBTreePageController& c) { return c.FindByCondition(first, key, condition, position, reference); });
}

void TADLBTreePage::FreeAllPages(int32_t rootPageNo, TADLKeyPath& keyPath) {
  Dispatch([&](TADLBTreePageController& c) { c.FreeAllPages(rootPageNo, keyPath); });
}

void TADLBTreePage::CheckIntegrity(TADLKeyPath& keyPath) {
  Dispatch([&](TADLBTreePageController& c) { c.CheckIntegrity(keyPath); });
}

void TADLBTreePage::GetFirstKey(std::span<uint8_t> key) {
  Dispatch([&](TADLBTreePageController& c) { c.GetFirstKey(key); });
}

void TADLBTreePage::GetLastKey(std::span<uint8_t> key) {
  Dispatch([&](TADLBTreePageController& c) { c.GetLastKey(key); });
}

}  // namespace adl
