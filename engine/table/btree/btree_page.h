// TADLBTreePage: a held B-tree page of an index and the view that reads and
// writes its stored form. The B-tree uses the whole page buffer from byte 0:
//
//   0  IsRoot (1)        1 IsLeaf (1)       2 LeftPageNo (4, -1: none)
//   6  RightPageNo (4)   10 HasKeys (1)     11 HasSuffixes (1)
//   12 KeyPrefixSize (2) 14 EntryCount (2)  16 PagePrefixSize (2)
//   18 page prefix, then EntryCount entries sorted ascending by key
//
// An entry is KeyPrefixSize key bytes, the reference (a leaf's 6-byte
// record id, a node's 4-byte child page number), then a 6-byte suffix
// pointer when HasSuffixes. Node entry i points to child i; entries 1 and
// up carry a lower bound of their child's keys (a separator), entry 0's key
// is never searched. Integers are little-endian.
//
// The object holds the page from LoadPage or NewPage of its index and gives
// it back when it goes (or at Release). It caches nothing of the page, so
// that every holder of the same page sees a buffer that another one
// enlarged. Before it changes a loaded page it registers the change
// (BeginChange), which makes the page private to the session. Pages are
// checked when loaded (Damage); a damaged page raises the corruption error.
//
// The tree operations dispatch to the leaf or the node controller by IsLeaf.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/record/search_condition.h"
#include "engine/table/page/page.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"

namespace adl {

class TADLBTreeIndex;
class TADLBTreeKeyProbe;
class TADLBTreeKeyRef;
class TADLKeyPath;
enum class TADLInsertPlace;

class TADLBTreePage {
public:
  static constexpr int32_t HeaderSize = 18;
  static constexpr int32_t SuffixPtrSize = 6;
  static constexpr int32_t NodeReferenceSize = 4;

  TADLBTreePage() = default;
  // keyRef: the key layout of the operation (the index's own, or a copy
  // that compares fewer parts for a partial-key search).
  TADLBTreePage(TADLBTreeIndex* index, const TADLBTreeKeyRef* keyRef, int32_t sessionID, TADLPage* page)
      : LBTreeIndex(index), LKeyRef(keyRef), FSessionID(sessionID), FPage(page) {}
  TADLBTreePage(TADLBTreePage&& other) noexcept { Take(other); }
  TADLBTreePage& operator=(TADLBTreePage&& other) noexcept;
  ~TADLBTreePage() { Release(); }

  // Gives the page back to the index now.
  void Release() noexcept;
  explicit operator bool() const { return FPage != nullptr; }
  TADLPage* Page() const { return FPage; }
  int32_t PageNo() const;
  int32_t PageSize() const;
  int32_t SessionID() const { return FSessionID; }
  TADLBTreeIndex& BTreeIndex() const { return *LBTreeIndex; }
  const TADLBTreeKeyRef& KeyRef() const { return *LKeyRef; }
  // Another page of the index, or a new one, for the same session and key
  // layout.
  TADLBTreePage Load(int32_t pageNo) const;
  TADLBTreePage New() const;
  // Gives a page number back to the table (the page may still be held).
  void Free(int32_t pageNo) const;

  // Header fields.
  bool IsRoot() const { return Byte(0) != 0; }
  void SetIsRoot(bool value) { SetByte(0, value ? 1 : 0); }
  bool IsLeaf() const { return Byte(1) != 0; }
  void SetIsLeaf(bool value) { SetByte(1, value ? 1 : 0); }
  int32_t LeftPageNo() const { return Int32At(2); }
  void SetLeftPageNo(int32_t value) { SetInt32At(2, value); }
  int32_t RightPageNo() const { return Int32At(6); }
  void SetRightPageNo(int32_t value) { SetInt32At(6, value); }
  bool HasKeys() const { return Byte(10) != 0; }
  bool HasSuffixes() const { return Byte(11) != 0; }
  int32_t KeyPrefixSize() const { return UInt16At(12); }
  int32_t EntryCount() const { return UInt16At(14); }
  void SetEntryCount(int32_t value) { SetUInt16At(14, static_cast<uint16_t>(value)); }
  int32_t PagePrefixSize() const { return UInt16At(16); }

  int32_t ReferenceSize() const;
  int32_t EntrySize() const { return KeyPrefixSize() + ReferenceSize() + (HasSuffixes() ? SuffixPtrSize : 0); }
  int32_t EntriesOffset() const { return HeaderSize + PagePrefixSize(); }
  // Holds more entries than PageSize bytes take (only between an insertion
  // and its split).
  bool Overflows() const { return EntriesOffset() + EntryCount() * EntrySize() > PageSize(); }
  // One more entry fits without a split.
  bool HasRoom() const { return EntriesOffset() + (EntryCount() + 1) * EntrySize() <= PageSize(); }
  // Less than half full; never the root.
  bool Underflows(int32_t removed = 0) const;

  // Empty header; InitAsRoot: an empty root leaf for keys of keySize bytes.
  void Init();
  void InitAsRoot(int32_t keySize);

  // Entry access; positions are not checked beyond the assertion.
  uint8_t* GetPKey(int32_t keyPosition) const {
    const std::size_t offset = static_cast<std::size_t>(EntriesOffset() + keyPosition * EntrySize());
    ADL_ASSERT(keyPosition >= 0 && offset + EntrySize() <= Buffer().size());
    return FPage->PageBuffer() + offset;
  }
  uint8_t* GetPReference(int32_t refPosition) const { return GetPKey(refPosition) + KeyPrefixSize(); }
  std::span<const uint8_t> Key(int32_t position) const;
  void UpdateKey(int32_t position, std::span<const uint8_t> key);
  // A node's child page number at entry position; a number outside the
  // pages of the store raises the corruption error.
  int32_t ChildPageNo(int32_t position) const;
  // Inserts one entry (the key zeroed, then copied; the reference copied),
  // enlarging the buffer by one entry when the page is full.
  void InsertEntry(int32_t position, std::span<const uint8_t> key, const uint8_t* reference);
  void DeleteEntry(int32_t position);
  // Deletes count entries from position on, leaving the page's bytes as
  // that many DeleteEntry(position) calls do: the slots freed at the end
  // hold the old last entry.
  void DeleteEntries(int32_t position, int32_t count);
  // Header and prefix of source and its entries startNo .. startNo+count-1.
  void CopyFrom(const TADLBTreePage& source, int32_t startNo, int32_t count);
  // Source's entries appended after, or put in front of, this page's own.
  void AppendFrom(const TADLBTreePage& source, int32_t startNo, int32_t count);
  void InsertFrom(const TADLBTreePage& source, int32_t startNo, int32_t count);

  // Registers the page as changed by the session (private to it).
  void BeginChange();

  // What is wrong with a loaded page, empty when it is sound: the header
  // must match the key layout and the entries fit the page (one more only
  // in an enlarged buffer), links must name pages of the store (below
  // pageBound), and only the root leaf of an empty tree may be empty.
  std::u16string_view Damage(int32_t keySize, int32_t pageBound) const;
  // The same as assertions.
  void CheckInvariants(int32_t keySize, int32_t pageBound) const;

  // The controller operations (see TADLBTreePageController).
  void InsertLeafEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& keyPath);
  bool DeleteLeafEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& keyPath);
  void InsertNodeEntry(std::span<const uint8_t> key, int32_t childPageNo, TADLKeyPath& keyPath);
  void DeleteNodeEntry(TADLKeyPath& keyPath, bool mergeWithLeft);
  bool FindEntry(std::span<const uint8_t> key, const uint8_t* reference, TADLKeyPath& position);
  bool GetFirstPosition(TADLKeyPath& position);
  bool GetLastPosition(TADLKeyPath& position);
  bool FindByCondition(bool first, const TADLBTreeKeyProbe& key, TADLSearchCondition condition,
                       TADLKeyPath& position, uint8_t* reference = nullptr);
  void FreeAllPages(int32_t rootPageNo, TADLKeyPath& keyPath);
  void CheckIntegrity(TADLKeyPath& keyPath);
  void GetFirstKey(std::span<uint8_t> key);
  void GetLastKey(std::span<uint8_t> key);
  TADLInsertPlace FindInsertPlace(std::span<const uint8_t> key, TADLKeyPath& keyPath, int32_t& leafPageNo);

private:
  template <typename Operation>
  auto Dispatch(Operation operation);
  void Take(TADLBTreePage& other) noexcept;
  // The header accessors run on every step of a search: inline.
  std::span<uint8_t> Buffer() const { return FPage->Buffer(); }
  uint8_t Byte(int32_t offset) const { return Buffer()[static_cast<std::size_t>(offset)]; }
  void SetByte(int32_t offset, uint8_t value) { Buffer()[static_cast<std::size_t>(offset)] = value; }
  int32_t Int32At(int32_t offset) const { return rtl::ReadLE<int32_t>(Buffer(), offset); }
  void SetInt32At(int32_t offset, int32_t value) { rtl::WriteLE<int32_t>(Buffer(), offset, value); }
  int32_t UInt16At(int32_t offset) const { return rtl::ReadLE<uint16_t>(Buffer(), offset); }
  void SetUInt16At(int32_t offset, uint16_t value) { rtl::WriteLE<uint16_t>(Buffer(), offset, value); }
  // Makes room for count entries at the end of the buffer.
  void EnsureRoom(int32_t count);

  TADLBTreeIndex* LBTreeIndex = nullptr;
  const TADLBTreeKeyRef* LKeyRef = nullptr;
  int32_t FSessionID = -1;
  TADLPage* FPage = nullptr;
};

}  // namespace adl
