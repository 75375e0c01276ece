/*
 * Keeps the tables and views of a disk database in memory, lets callers look up, add, rename and
 * drop entries there, and stores the list as a whole. Load fills the copy and rebuilds the map of
 * used state slots; changes to names, items, comments and views stay in the copy until Save, while
 * state records and state pages go through the page manager at once. A change therefore runs as
 * Load, change, Save under one table-list lock. FTableList, FNames and FComments are parallel,
 * joined by index, and FStateMap follows the page order of FStatePages, so each group must change
 * together.
 */
#include "engine/storage/catalog/table_list_file.h"

#include <algorithm>
#include <array>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/byte_io.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/table/data/table_state.h"
#include "engine/table/database/database_data.h"
#include "rtl/base/assert.h"
#include "rtl/text/text_case.h"
#include "rtl/time/date_time.h"

namespace adl {
namespace {

constexpr uint16_t TableListPageType = 7;
constexpr int32_t StateRecordSize = static_cast<int32_t>(TableStateStoredSize);
// Signed forms of the stored sizes, so that they mix with the signed page offsets and stream
// positions without conversions.
constexpr int32_t ItemSize = static_cast<int32_t>(TADLTableListItem::Size);

// The calling thread's statement scope: how deeply nested, and which copy
// (with its State) it found current last.
struct TStatementCheck {
  // Scopes may nest; the note below is kept until the outermost one ends.
  int32_t Depth = 0;
  // Only compared with this, never dereferenced.
  const TADLTableListFile* File = nullptr;
  uint32_t State = 0;
};
// Per thread, because a header read by one thread says nothing about when another thread's
// statement last looked.
thread_local TStatementCheck StatementCheck;

// Decides a match after the hashes agree, since two different names can share a hash. Case is
// ignored: "Orders" and "ORDERS" are the same name.
bool SameListedName(std::u16string_view a, std::u16string_view b) { return rtl::WideUpperCase(a) == rtl::WideUpperCase(b); }

}  // namespace

// Must read in exactly the order WriteFields writes: 4 + 4 + 6 (record address) + 8 + 3 * 4 = 34
// bytes.
void TADLTableListItem::ReadFields(rtl::TByteReader& reader) {
  TableNameCRC = reader.Read<uint32_t>();
  TableID = reader.Read<int32_t>();
  TableStateAddress = TADLRecordID::ReadFrom(reader);
  CreationDate = reader.Read<double>();
  MetaDataFilePageNo = reader.Read<int32_t>();
  MostUpdatedDataFilePageNo = reader.Read<int32_t>();
  LockFilePageNo = reader.Read<int32_t>();
}

TADLTableListFile::TADLTableListFile(TADLDiskPageManager* pageManager) : LPageManager(pageManager) {
  if (pageManager == nullptr) throw EADLException(11857, msg::SNilPointer);
  FHandle = std::make_unique<TADLInternalDBFile>(pageManager, TableListPageType, -1, false, false, nullptr);
  // With a page of 4096 bytes this gives 256 records and a map of 32 bytes. The map is rounded up
  // to whole bytes, so 100 records would take 13 bytes, or 104 bits, and the last 4 bits stand for
  // no slot. Loops over slots must stop at FStatesPerPage, while positions in the map are counted
  // in BitsPerPage().
  FStatesPerPage = static_cast<uint16_t>(pageManager->PageSize() / StateRecordSize);
  FStateMapBytesPerPage = static_cast<uint16_t>((FStatesPerPage + 7) / 8);
}

TADLTableListFile::~TADLTableListFile() = default;

// Resets the header in memory only and leaves FNotLoaded alone, so a fresh object still reads the
// list at its first Load.
int32_t TADLTableListFile::CreateFile() {
  FHandle->CreateFile(0, 0, dbstNone, 0);
  FHeader = TADLTLHeader{};
  return FHandle->StartPageNo();
}

void TADLTableListFile::OpenFile(int32_t aStartPageNo) { FHandle->OpenFile(aStartPageNo); }

// Replaces FTableList with count items from the stream's current position. The code tells the two
// callers apart in errors: 11957 for a normal load, 12338 for a rebuilt header. The size is
// computed in 64 bits because a damaged count such as 200,000,000 needs 6,800,000,000 bytes, which
// would overflow 32.
void TADLTableListFile::ReadItems(rtl::TStream& stream, uint32_t count, int32_t code) {
  // The count comes from the file: the bytes must be there before anything
  // is allocated for them.
  StreamRequireBytes(stream, int64_t{count} * ItemSize, code);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count) * TADLTableListItem::Size);
  StreamReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), stream, code);
  TADLByteReader reader(bytes, code);
  FTableList.assign(count, {});
  for (TADLTableListItem& item : FTableList) item.ReadFields(reader);
}

TADLTableListFile::TStatementScope::TStatementScope() { ++StatementCheck.Depth; }

// Leaving the outermost scope clears the note, so the next statement on this thread starts with a
// header read.
TADLTableListFile::TStatementScope::~TStatementScope() {
  if (--StatementCheck.Depth == 0) StatementCheck = {};
}

// Outside a statement scope nothing is noted, and each question then costs its own header read.
void TADLTableListFile::NoteCopyCurrent() {
  if (StatementCheck.Depth == 0) return;
  StatementCheck.File = this;
  StatementCheck.State = FState;
}

// Answers from the thread's note when it can, otherwise compares the stored State with FState.
// Does not reload: on false the caller has to call Load.
bool TADLTableListFile::IsCopyCurrent() {
  TADLThreadSyncGuard guard(FThreadSync, true);
  if (FNotLoaded) return false;
  // Comparing State with FState voids the note once this copy was saved or loaded with a new State
  // after it was made.
  if (StatementCheck.Depth > 0 && StatementCheck.File == this && StatementCheck.State == FState) {
    // Once: a further question (an open that found the table changed under
    // its lock and looks again) reads the header anew.
    StatementCheck.File = nullptr;
    return true;
  }
  TADLTLHeader header;
  LPageManager->ReadTLHeader(header);
  if (header.State != FState) return false;
  NoteCopyCurrent();
  return true;
}

void TADLTableListFile::Load() {
  TADLThreadSyncGuard guard(FThreadSync, true);
  LPageManager->ReadTLHeader(FHeader);
  // FHeader is refreshed even when the copy is current, so that a following Save raises the State
  // that is really stored.
  if (FNotLoaded || FState != FHeader.State) {
    FHandle->ReadFile(0, dbstNone, 0);
    TADLMemoryStream& stream = *FHandle->DataStream();
    if (FHeader.TableCount > 0) {
      // Names, comments, items and views have to be read in the order Save writes them, as each
      // part starts where the one before it ended.
      FNames.LoadFromStream(stream);
      FComments.LoadFromStream(stream);
    } else {
      FNames.Clear();
      FComments.Clear();
    }
    const int64_t wholeItems = (stream.Size() - stream.Position()) / ItemSize;
    if (wholeItems * ItemSize < LPageManager->DatabaseFile().Size()) {
      ReadItems(stream, FHeader.TableCount, 11957);
      FViews.Clear();
      // With fewer than 4 bytes left after the items, the list is taken to have no views.
      if (stream.Size() - stream.Position() >= 4) {
        try {
          FViews.LoadFromStream(stream);
        } catch (const rtl::Exception&) {
          // Views that cannot be read are dropped; the tables stay usable.
          FViews.Clear();
        }
      }
      BuildStateMap(false);
    } else {
      // The items fill more than the file could hold: rebuild the header
      // from the items present.
      FHeader.TableCount = static_cast<uint32_t>(wholeItems);
      FHeader.State = 0;
      FHeader.StatePageCount = 0;
      ReadItems(stream, FHeader.TableCount, 12338);
      BuildStateMap(true);
    }
    // Set last: if reading throws earlier, the copy still counts as stale and the next Load reads
    // the list again.
    FState = FHeader.State;
    FNotLoaded = false;
  }
  FHandle->SetFileRead(true);
  NoteCopyCurrent();
}

// Needs a header from a Load under the same table-list lock. If another process had raised State
// from 5 to 6 and this copy still held 5, it would store 6 again, and that process would take its
// old copy for current.
void TADLTableListFile::Save() {
  TADLThreadSyncGuard guard(FThreadSync, true);
  if (FHeader.TableCount > 0) {
    TADLMemoryStream& stream = *FHandle->DataStream();
    stream.Reset();
    FNames.SaveToStream(stream, false);
    FComments.SaveToStream(stream, false);
    std::vector<uint8_t> bytes(FTableList.size() * TADLTableListItem::Size);
    TADLByteWriter writer(bytes, 11958);
    for (const TADLTableListItem& item : FTableList) item.WriteFields(writer);
    StreamWriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), stream, 11958);
    FViews.SaveToStream(stream);
    FHandle->WriteFile(0, dbstNone, 0);
  } else {
    FHandle->EmptyFile(0, dbstNone, 0);
  }
  // Written after the list itself, so that a failed write of the file leaves the stored State as
  // it was. State is only compared for equality, so wrapping round to 0 does no harm by itself.
  ++FHeader.State;
  FState = FHeader.State;
  LPageManager->WriteTLHeader(FHeader);
}

// ---- Lookup ------------------------------------------------------------------

int32_t TADLTableListFile::FindViewIndex(uint32_t viewNameCRC, std::u16string_view viewName) const {
  for (int32_t i = 0; i < FViews.Count(); ++i) {
    const TADLViewDef* view = FViews.GetDef(i);
    if (view->NameCRC() == viewNameCRC && SameListedName(view->Name(), viewName)) return i;
  }
  return -1;
}

// Linear search, with the cheap hash comparison first. With includeViews the result may be an
// index into FViews instead of FTableList and nothing tells which, so such callers may only test
// it for being negative.
int32_t TADLTableListFile::FindTableItem(uint32_t tableNameCRC, std::u16string_view tableName,
                                         bool includeViews) const {
  for (std::size_t i = 0; i < FTableList.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    if (FTableList[i].TableNameCRC == tableNameCRC && SameListedName(FNames.GetString(index), tableName)) return index;
  }
  return includeViews ? FindViewIndex(tableNameCRC, tableName) : -1;
}

// tableItem receives a copy; to change the entry, pass it back with itemIndex to UpdateTableItem.
// When the table is missing, itemIndex is -1 and tableItem keeps its old value.
bool TADLTableListFile::GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName,
                                             TADLTableListItem& tableItem, int32_t& itemIndex) {
  itemIndex = FindTableItem(tableNameCRC, tableName, false);
  if (itemIndex < 0) return false;
  tableItem = FTableList[static_cast<std::size_t>(itemIndex)];
  return true;
}

bool TADLTableListFile::GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName,
                                             TADLTableListItem& tableItem) {
  int32_t itemIndex = -1;
  return GetTableItemIfExists(tableNameCRC, tableName, tableItem, itemIndex);
}

bool TADLTableListFile::GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName,
                                             TADLTableListItem& tableItem, std::u16string& comment) {
  int32_t itemIndex = -1;
  bool found = GetTableItemIfExists(tableNameCRC, tableName, tableItem, itemIndex);
  // The comment is emptied when the table is missing, unlike tableItem, which is left alone.
  comment = found ? FComments.GetString(itemIndex) : std::u16string();
  return found;
}

bool TADLTableListFile::TableExists(std::u16string_view tableName) const {
  return FindTableItem(GetNameHashW(tableName, true), tableName, true) >= 0;
}

// ---- Tables ------------------------------------------------------------------

void TADLTableListFile::UpdateTableItem(int32_t itemIndex, const TADLTableListItem& tableItem,
                                        std::u16string_view comment) {
  if (itemIndex < 0 || itemIndex >= static_cast<int32_t>(FTableList.size())) return;
  FTableList[static_cast<std::size_t>(itemIndex)] = tableItem;
  FComments.SetString(itemIndex, comment);
}

void TADLTableListFile::CreateTable(TADLTableListItem& tableItem, std::u16string_view tableName,
                                    std::u16string_view comment) {
  // Tables and views share one set of names, so the search covers both.
  const uint32_t nameCRC = GetNameHashW(tableName, true);
  if (FindTableItem(nameCRC, tableName, true) >= 0)
    throw EADLException(30394, msg::STableAlreadyExists, {std::u16string(tableName)});
  // Raised before the slot is allocated, because AllocTableState refuses a TableCount of 0, which
  // the first table would otherwise hit. The catch block takes back both the count and the
  // placeholder item.
  ++FHeader.TableCount;
  FTableList.emplace_back();
  try {
    AllocTableState(tableItem);
  } catch (...) {
    --FHeader.TableCount;
    FTableList.pop_back();
    throw;
  }
  tableItem.TableNameCRC = nameCRC;
  // Copied only now, when tableItem holds its state address and hash; the caller's item gets the
  // same values.
  FTableList.back() = tableItem;
  FNames.Add(tableName);
  FComments.Add(comment);
}

void TADLTableListFile::DeleteTable(uint32_t tableNameCRC, std::u16string_view tableName) {
  const int32_t index = FindTableItem(tableNameCRC, tableName, false);
  if (index < 0) throw EADLException(40003, msg::STableDoesNotExist, {std::u16string(tableName)});
  // Done first, while the item still exists: a bad state address throws here before any of the
  // three lists is touched.
  FreeTableState(FTableList[static_cast<std::size_t>(index)]);
  // Later tables move down by one in all three lists, so indexes obtained earlier are no longer
  // valid.
  FTableList.erase(FTableList.begin() + index);
  FNames.Delete(index);
  FComments.Delete(index);
  --FHeader.TableCount;
}

// Name and hash change together, since FindTableItem needs both to match. The item keeps its
// index, id and state slot.
void TADLTableListFile::RenameTable(std::u16string_view oldTableName, std::u16string_view newTableName) {
  const int32_t index = FindTableItem(GetNameHashW(oldTableName, true), oldTableName, false);
  if (index < 0) throw EADLException(40003, msg::STableDoesNotExist, {std::u16string(oldTableName)});
  FNames.SetString(index, newTableName);
  FTableList[static_cast<std::size_t>(index)].TableNameCRC = GetNameHashW(newTableName, true);
}

// Draws again until no listed table has the id. The id is not reserved: it counts as taken only
// once its item is in the list.
int32_t TADLTableListFile::GetNewTableID() const {
  for (;;) {
    const auto id = static_cast<int32_t>(GetRandomStateValue());
    if (std::none_of(FTableList.begin(), FTableList.end(),
                     [id](const TADLTableListItem& item) { return item.TableID == id; }))
      return id;
  }
}

void TADLTableListFile::GetTablesList(TADLWideStringList& list) const {
  for (int32_t i = 0; i < static_cast<int32_t>(FTableList.size()); ++i) list.Add(FNames.GetString(i));
  for (const TADLViewDef* view : FViews) list.Add(view->Name());
}

// Reads one state record through the page manager per table, so a table whose state page is
// unknown ends the whole call with 11861. Views have no state record; theirs is made up from the
// creation date.
TADLTableInfoArray TADLTableListFile::GetTablesInfo(bool sortByTableName) {
  TADLTableInfoArray infos;
  for (std::size_t i = 0; i < FTableList.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    infos.push_back({FNames.GetString(index), FComments.GetString(index), LoadTableState(FTableList[i]),
                     FTableList[i].CreationDate});
  }
  for (const TADLViewDef* view : FViews) {
    TADLTableState state;
    state.LastTableOperation = ltoCreateView;
    state.LastModificationDate = view->CreationDate();
    infos.push_back({view->Name(), view->Comment(), state, view->CreationDate()});
  }
  // An empty list must not reach the sort, whose upper bound would be -1.
  if (!infos.empty() && sortByTableName)
    QuickSortTableInfoArray(infos, 0, static_cast<int32_t>(infos.size()) - 1);
  return infos;
}

std::u16string TADLTableListFile::GetTableComment(std::u16string_view tableName) const {
  const uint32_t nameCRC = GetNameHashW(tableName, true);
  const int32_t index = FindTableItem(nameCRC, tableName, false);
  if (index >= 0) return FComments.GetString(index);
  const int32_t view = FindViewIndex(nameCRC, tableName);
  return view >= 0 ? FViews.GetDef(view)->Comment() : std::u16string();
}

// A table is tried before a view. The new comment is in the copy only, until Save.
void TADLTableListFile::SetTableComment(std::u16string_view tableName, std::u16string_view comment) {
  const uint32_t nameCRC = GetNameHashW(tableName, true);
  const int32_t index = FindTableItem(nameCRC, tableName, false);
  if (index >= 0) {
    FComments.SetString(index, comment);
    return;
  }
  const int32_t view = FindViewIndex(nameCRC, tableName);
  if (view < 0) throw EADLException(11964, msg::STableDoesNotExist, {std::u16string(tableName)});
  FViews.GetDef(view)->SetComment(comment);
}

// ---- Views -------------------------------------------------------------------

void TADLTableListFile::CreateView(std::unique_ptr<TADLViewDef> viewDef) {
  // viewDef must not be null; it is stamped before the list takes it over.
  viewDef->SetCreationDate(rtl::Now());
  FViews.Add(std::move(viewDef));
}

std::unique_ptr<TADLViewDef> TADLTableListFile::FindView(std::u16string_view viewName) const {
  const int32_t index = FindViewIndex(GetNameHashW(viewName, true), viewName);
  if (index < 0) return nullptr;
  // The caller owns the copy, so it outlives a reload of the list, and changing it does not change
  // the list.
  auto copy = std::make_unique<TADLViewDef>();
  copy->Assign(*FViews.GetDef(index));
  return copy;
}

bool TADLTableListFile::ViewExists(std::u16string_view viewName) const {
  return FindViewIndex(GetNameHashW(viewName, true), viewName) >= 0;
}

// Without cascade, dependent views stop the drop before anything changes. A view that does not
// exist is passed over without an error.
void TADLTableListFile::DropView(std::u16string_view viewName, bool cascade) {
  if (cascade) {
    FViews.DeleteChildren(viewName);
  } else if (FViews.FindChildren(viewName)) {
    throw EADLException(12583, msg::SViewReferencedByViews, {std::u16string(viewName)});
  }
  // Looked up after the cascade, because deleting the children can shift the view's position.
  const int32_t index = FindViewIndex(GetNameHashW(viewName, true), viewName);
  if (index >= 0) FViews.Delete(index);
}

// Deals only with the views that read the table; the table's own entry stays until DeleteTable.
void TADLTableListFile::DeleteViewsByTable(std::u16string_view tableName, bool cascade) {
  if (cascade) {
    FViews.DeleteChildren(tableName);
  } else if (FViews.FindChildren(tableName)) {
    throw EADLException(12580, msg::STableReferencedByViews, {std::u16string(tableName)});
  }
}

// ---- State records -------------------------------------------------------------

bool TADLTableListFile::TestBit(int32_t bitNo) const {
  // Bit 13 is in byte 1 (13 / 8) under the mask 1 << 5.
  return (FStateMap[static_cast<std::size_t>(bitNo / 8)] & (1u << (bitNo % 8))) != 0;
}

void TADLTableListFile::SetBit(int32_t bitNo, bool value) {
  uint8_t& byte = FStateMap[static_cast<std::size_t>(bitNo / 8)];
  const auto mask = static_cast<uint8_t>(1u << (bitNo % 8));
  byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// The new page's map bytes are added at the end and zeroed, so the page has to take the last
// position in FStatePages for its bits to line up.
int32_t TADLTableListFile::AddStatePage() {
  const int32_t pageNo = LPageManager->DirectAddPage();
  const int32_t index = FStatePages.Insert(pageNo);
  FStateMap.resize(static_cast<std::size_t>(FStatePages.Count()) * FStateMapBytesPerPage, 0);
  FHeader.StatePageCount = static_cast<uint32_t>(FStatePages.Count());
  return index;
}

// Derives pages and used slots from the table items alone. Pages are placed in the order the items
// first name them, and the header's page count ends as the number of pages met.
void TADLTableListFile::BuildStateMap(bool countPages) {
  FStatePages.SetSize(0);
  FStateMap.clear();
  if (countPages) FHeader.StatePageCount = 0;
  const int32_t totalBits = FStatesPerPage;
  for (const TADLTableListItem& item : FTableList) {
    int32_t index = FStatePages.Find(item.TableStateAddress.PageNo);
    if (index < 0) {
      // The map follows the pages met, whatever the header counted.
      index = FStatePages.Insert(item.TableStateAddress.PageNo);
      FStateMap.resize(static_cast<std::size_t>(FStatePages.Count()) * FStateMapBytesPerPage, 0);
    }
    // PageItemNo is a byte offset: 48 is slot 3.
    const int32_t slot = item.TableStateAddress.PageItemNo / StateRecordSize;
    // An offset past the last record would set a bit belonging to the next page or outside the
    // map, so it is refused.
    if (slot >= totalBits)
      throw EADLException(11862, msg::SInvalidBitNo, {index * BitsPerPage() + slot,
                                                      static_cast<int64_t>(FStateMap.size()) * 8});
    SetBit(index * BitsPerPage() + slot, true);
  }
  FHeader.StatePageCount = static_cast<uint32_t>(FStatePages.Count());
}

// Takes the first free slot in page order and adds a page only when all are full. It sets the
// address and the bit but does not write the record.
void TADLTableListFile::AllocTableState(TADLTableListItem& tableItem) {
  if (FHeader.TableCount == 0) throw EADLException(11858, msg::SInvalidTableCount, {0});
  int32_t bitNo = -1;
  for (int32_t page = 0; page < FStatePages.Count() && bitNo < 0; ++page)
    for (int32_t slot = 0; slot < FStatesPerPage; ++slot)
      if (!TestBit(page * BitsPerPage() + slot)) {
        bitNo = page * BitsPerPage() + slot;
        break;
      }
  if (bitNo < 0) bitNo = AddStatePage() * BitsPerPage();
  // Turns the bit back into an address. With 256 slots a page, bit 259 is position 1 in
  // FStatePages, slot 3, byte offset 48.
  const int32_t page = bitNo / BitsPerPage();
  tableItem.TableStateAddress.PageNo = FStatePages.GetItem(page);
  tableItem.TableStateAddress.PageItemNo = static_cast<uint16_t>((bitNo % BitsPerPage()) * StateRecordSize);
  SetBit(bitNo, true);
}

// Guards against reading, writing or freeing a page that this list does not use for states.
int32_t TADLTableListFile::StatePageIndex(const TADLTableListItem& tableItem) const {
  const int32_t index = FStatePages.Find(tableItem.TableStateAddress.PageNo);
  if (index < 0)
    throw EADLException(11861, msg::SPageNotFound, {tableItem.TableStateAddress.PageNo, FStatePages.Count()});
  return index;
}

void TADLTableListFile::FreeTableState(const TADLTableListItem& tableItem) {
  const int32_t index = StatePageIndex(tableItem);
  const int32_t bits = static_cast<int32_t>(FStateMap.size()) * 8;
  const int32_t firstBit = index * BitsPerPage();
  const int32_t bitNo = firstBit + tableItem.TableStateAddress.PageItemNo / StateRecordSize;
  if (bitNo >= bits) throw EADLException(11862, msg::SInvalidBitNo, {bitNo, bits});
  SetBit(bitNo, false);
  if (firstBit + FStatesPerPage - 1 >= bits)
    throw EADLException(11863, msg::SInvalidBitNo, {firstBit + FStatesPerPage - 1, bits});
  // One slot still in use keeps the page; only an empty page is given back.
  for (int32_t slot = 0; slot < FStatesPerPage; ++slot)
    if (TestBit(firstBit + slot)) return;
  LPageManager->DirectRemovePage(tableItem.TableStateAddress.PageNo);
  // The page's map bytes and its entry in FStatePages go together. Later pages move down one
  // position, so a slot's bit number must be worked out anew from its page each time and never
  // kept.
  const auto from = FStateMap.begin() + static_cast<std::ptrdiff_t>(index) * FStateMapBytesPerPage;
  FStateMap.erase(from, from + FStateMapBytesPerPage);
  FStatePages.DeleteByPosition(index);
  FHeader.StatePageCount = static_cast<uint32_t>(FStatePages.Count());
}

TADLTableState TADLTableListFile::LoadTableState(const TADLTableListItem& tableItem) {
  // Called only for its check: it throws 11861 for a foreign page before anything is read.
  StatePageIndex(tableItem);
  std::array<uint8_t, TableStateStoredSize> bytes{};
  LPageManager->ReadPageBuffer(bytes.data(), tableItem.TableStateAddress.PageNo,
                               tableItem.TableStateAddress.PageItemNo, StateRecordSize, true);
  rtl::TByteReader reader(bytes);
  return ReadTableState(reader);
}

void TADLTableListFile::SaveTableState(const TADLTableListItem& tableItem, const TADLTableState& tableState) {
  // The same check, here before a foreign page could be overwritten.
  StatePageIndex(tableItem);
  std::array<uint8_t, TableStateStoredSize> bytes{};
  rtl::TByteWriter writer(bytes);
  WriteTableState(tableState, writer);
  LPageManager->WritePageBuffer(bytes.data(), tableItem.TableStateAddress.PageNo,
                                tableItem.TableStateAddress.PageItemNo, StateRecordSize, true);
}

// Expects a loaded copy between changes; in the middle of CreateTable or DeleteTable the counts
// differ for a while.
void TADLTableListFile::CheckInvariants() const {
  ADL_ASSERT(FTableList.size() == FHeader.TableCount);
  ADL_ASSERT(FNames.Count() == static_cast<int32_t>(FHeader.TableCount));
  ADL_ASSERT(FComments.Count() == static_cast<int32_t>(FHeader.TableCount));
  FStatePages.CheckInvariants();
  ADL_ASSERT(FHeader.StatePageCount == static_cast<uint32_t>(FStatePages.Count()));
  ADL_ASSERT(FStateMap.size() == static_cast<std::size_t>(FStatePages.Count()) * FStateMapBytesPerPage);
  int32_t setBits = 0;
  for (int32_t bit = 0; bit < static_cast<int32_t>(FStateMap.size()) * 8; ++bit) {
    if (!TestBit(bit)) continue;
    ++setBits;
    // The bits that only round the map up to whole bytes must stay clear.
    ADL_ASSERT(bit % BitsPerPage() < FStatesPerPage);
  }
  // Together with the loop below, this shows that no two tables share a slot: two tables on one
  // slot would give one set bit for two items.
  ADL_ASSERT(setBits == static_cast<int32_t>(FTableList.size()));
  for (const TADLTableListItem& item : FTableList) {
    const int32_t index = FStatePages.Find(item.TableStateAddress.PageNo);
    ADL_ASSERT(index >= 0);
    ADL_ASSERT(TestBit(index * BitsPerPage() + item.TableStateAddress.PageItemNo / StateRecordSize));
  }
}

}  // namespace adl
