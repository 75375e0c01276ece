#include "engine/sql/operators/ao_join.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/table/table.h"
#include "engine/sql/operators/ao_table.h"
#include "engine/sql/operators/child_field.h"
#include "engine/sql/operators/fields.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/table/data/table_data.h"
#include "rtl/base/assert.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// What one index lookup costs against reading one row of a side whole:
// looking up pays when the scanned rows times this stay below the rows
// both sides hold.
constexpr int64_t LookupCost = 2;

// A join value's hash over the bytes TADLVariant::GetBinaryHash takes,
// eight bytes a step, where that byte-wise CRC looks a table up per byte.
// Both sides of a join hash here, so that equal values meet.
uint32_t KeyHash(const TADLVariant& value) {
  const std::span<const uint8_t> bytes = value.HashedBytes();
  const std::size_t length = bytes.size();
  uint64_t hash = 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(length);
  std::size_t at = 0;
  for (; length - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  }
  if (at < length) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, length - at);
    hash = (hash ^ word) * 0x94D049BB133111EBu;
  }
  hash ^= hash >> 29;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// Whether two join values of one type hold the same bytes: then they are
// equal, and the comparison (which equal values of other bytes still
// need) is spared.
bool SameKeyBytes(const TADLVariant& a, const TADLVariant& b) {
  return a.DataType() == b.DataType() && !a.IsNull() && !b.IsNull() && !a.IsBlob() && !b.IsBlob() &&
         a.DataSize() == b.DataSize() && std::memcmp(a.PData(), b.PData(), static_cast<std::size_t>(a.DataSize())) == 0;
}

// Whether a field's bytes where a record holds it (to the field's end, no
// data for NULL) are a value's bytes in the field's type: then the two are
// equal. A text value counts only when it ends with its terminator, which
// the field's bytes then hold at the same place.
bool FieldHoldsValueBytes(const TADLFieldDef& def, std::span<const uint8_t> bytes, const TADLVariant& value) {
  if (bytes.data() == nullptr || value.IsNull() || value.IsBlob() || def.BaseFieldType() != value.DataType())
    return false;
  const auto size = static_cast<std::size_t>(value.DataSize());
  if (size > bytes.size() || std::memcmp(bytes.data(), value.PData(), size) != 0) return false;
  if (!IsCharacterFieldType(def.BaseFieldType())) return size == bytes.size();
  const std::size_t unit = IsWideStringFieldType(def.BaseFieldType()) ? 2 : 1;
  if (size < unit || size % unit != 0) return false;
  const auto* end = static_cast<const uint8_t*>(value.PData()) + size;
  return std::all_of(end - unit, end, [](uint8_t byte) { return byte == 0; });
}

// The rows a child is expected to deliver, -1 when only a pass over a
// filtered table would tell: an outer join not materialised yields at
// least those of the side it keeps whole; an inner one is taken to be as
// selective as its smaller side.
int64_t ExpectedRows(TADLAO& child) {
  if (auto* leaf = dynamic_cast<TADLAOTable*>(&child)) {
    TADLCursor* cursor = leaf->SourceDatasetCursor();
    if (cursor != nullptr && cursor->SQLFilterExpression() != nullptr) return -1;
  }
  if (child.IsMaterialized() || !child.IsJoin()) return child.RecordCount();
  const int64_t left = ExpectedRows(*child.Left());
  const int64_t right = ExpectedRows(*child.Right());
  switch (child.JoinType()) {
    case ajtLeftOuter:
      return left;
    case ajtRightOuter:
      return right;
    default:
      if (left < 0 || right < 0) return -1;
      if (child.JoinType() == ajtCross) return left * right;
      return child.JoinType() == ajtInner ? std::min(left, right) : std::max(left, right);
  }
}

// The rows a child is expected to deliver when planning lookups, without a
// pass over a filtered table.
int64_t PlannedRows(TADLAO& child) {
  if (auto* leaf = dynamic_cast<TADLAOTable*>(&child)) return leaf->EstimatedRows();
  return child.RecordCount();
}

}  // namespace

TADLAOJoin::TADLAOJoin(TADLBaseSession* session, TADLSQLParams* params, std::unique_ptr<TADLAO> leftAO,
                       std::unique_ptr<TADLAO> rightAO, TADLJoinType joinType, bool isNatural, bool isUsing,
                       const TADLFields* fieldList1, const TADLFields* fieldList2)
    : TADLAO(session, params, std::move(leftAO), std::move(rightAO), u"", u"", u""),
      FDekart(joinType == ajtCross),
      FOuterJoin(joinType == ajtLeftOuter || joinType == ajtRightOuter || joinType == ajtFullOuter),
      FInnerJoin(joinType == ajtInner),
      FIsNatural(isNatural),
      FUsing(isUsing),
      FJoinType(joinType) {
  const int32_t count1 = fieldList1 != nullptr ? fieldList1->ItemCount() : 0;
  const int32_t count2 = fieldList2 != nullptr ? fieldList2->ItemCount() : 0;
  if (!FDekart && !FIsNatural && count1 != count2)
    throw EADLException(10330, msg::SDifferentListsLength, {count1, count2});
  ReserveFieldLinks(static_cast<std::size_t>(Left()->FieldCount() + Right()->FieldCount()));
  for (TADLAO* child : {Left(), Right()})
    for (int32_t i = 0; i < child->FieldCount(); ++i) AddFieldLink(LinkToChildField(*child, i));
  if (FDekart) return;
  const int32_t leftCount = Left()->FieldCount();
  if (FIsNatural) {
    for (int32_t r = leftCount; r < FFieldCount; ++r)
      for (int32_t l = 0; l < leftCount; ++l) {
        if (!rtl::SameText(Link(l).FieldName, Link(r).FieldName)) continue;
        AddPair(l, r);
        Link(l).IsHidden = false;
        Link(r).IsHidden = false;
        TADLIntegerArray scratch(0, 10, 100);
        Left()->FieldExists(Link(l).FieldName, u"", true, &scratch, false);
        Right()->FieldExists(Link(r).FieldName, u"", true, &scratch, false);
      }
  } else {
    TADLIntegerArray fields[2] = {{0, 10, 100}, {0, 10, 100}};
    const TADLFields* lists[2] = {fieldList1, fieldList2};
    for (int32_t side = 0; side < 2; ++side)
      for (int32_t i = 0; i < count1; ++i) {
        const TADLSelectListItem& item = lists[side]->Items()[static_cast<std::size_t>(i)];
        TADLIntegerArray matches(0, 10, 100);
        const int32_t found = FieldExists(item.FieldName, item.TableName, true, &matches, false);
        if (matches.ItemCount == 0)
          throw EADLException(10331 + side, msg::SInvalidJoinField, {item.TableName, item.FieldName, i, found});
        fields[side].Append(matches.Items[0]);
      }
    for (int32_t k = 0; k < count1; ++k) {
      int32_t f1 = fields[0].Items[static_cast<std::size_t>(k)];
      int32_t f2 = fields[1].Items[static_cast<std::size_t>(k)];
      if ((f1 < leftCount) == (f2 < leftCount))
        throw EADLException(10334, msg::SJoinFieldsFromSameTable, {Link(f1).FieldName, Link(f2).FieldName, f1, f2});
      if (f1 >= leftCount) std::swap(f1, f2);
      AddPair(f1, f2);
    }
  }
  if (FFields1.ItemCount < 1) throw EADLException(10333, msg::SEmptyFieldList, {FFields1.ItemCount});
  for (int32_t k = 0; k < FFields1.ItemCount; ++k) {
    FKey.push_back(std::make_unique<TADLVariant>());
    FLookupRowKey.push_back(std::make_unique<TADLVariant>());
  }
}

// A looked-up table left restricted (a TOP ended the scan early) goes with
// its leaf, which materialising may have freed already.
TADLAOJoin::~TADLAOJoin() = default;

void TADLAOJoin::AddPair(int32_t field1, int32_t field2) {
  FFields1.Append(field1);
  FFields2.Append(field2);
  const TADLBaseFieldType common = GetCompatibleBaseFieldType(AdvancedFieldTypeToBaseFieldType(Link(field1).FieldType),
                                                              AdvancedFieldTypeToBaseFieldType(Link(field2).FieldType));
  FKeyTypes.push_back(common);
}

int32_t TADLAOJoin::FieldExists(std::u16string_view fieldName, std::u16string_view tableName, bool unhide,
                                TADLIntegerArray* fieldNumbers, bool unhideChildrenOnly) {
  // Once materialised the children are gone and the links read the result.
  if (!(FIsNatural || FUsing) || fieldName == u"*" || Left() == nullptr || Right() == nullptr)
    return TADLAO::FieldExists(fieldName, tableName, unhide, fieldNumbers, unhideChildrenOnly);
  const bool unhideHere = unhide && !unhideChildrenOnly;
  int32_t count = 0;
  auto take = [&](int32_t j) {
    if (j < 0 || (fieldNumbers != nullptr && !AppendFieldNumber(fieldNumbers, j))) return;
    ++count;
    if (unhideHere) Link(j).IsHidden = false;
  };
  TADLIntegerArray leftNumbers(0, 10, 100);
  Left()->FieldExists(fieldName, tableName, unhide, &leftNumbers, false);
  for (int32_t i = 0; i < leftNumbers.ItemCount; ++i) take(FirstLinkTo(Left(), leftNumbers.Items[static_cast<std::size_t>(i)]));
  // The join's own computed columns (select-list items) by their names.
  for (int32_t j = 0; j < FFieldCount; ++j) {
    const TADLFieldLink& link = Link(j);
    if (link.IsExpression && (tableName.empty() || rtl::SameText(tableName, FTableName)) &&
        (rtl::SameText(link.FieldName, fieldName) || rtl::SameText(link.DisplayName, fieldName)))
      take(j);
  }
  // The right side's columns but those it shares with the left.
  TADLIntegerArray rightNumbers(0, 10, 100);
  Right()->FieldExists(fieldName, tableName, unhide, &rightNumbers, false);
  for (int32_t i = 0; i < rightNumbers.ItemCount; ++i) {
    const int32_t j = FirstLinkTo(Right(), rightNumbers.Items[static_cast<std::size_t>(i)]);
    if (!FFields2.IsValueExists(j)) take(j);
  }
  return count;
}

void TADLAOJoin::GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) {
  if (!IsMaterialized()) {
    // The shared column of NATURAL or USING exists once, on the left; a row
    // of the right side alone takes its value from the right.
    if (FLeftAONull && (FIsNatural || FUsing)) {
      const int32_t k = FFields1.IndexOf(fieldNo);
      if (k >= 0) {
        fieldNo = FFields2.Items[static_cast<std::size_t>(k)];
        accessToHidden = true;
      }
    }
    if (const TADLVariant* held = HeldValue(fieldNo)) {
      value.Assign(held, copy);
      return;
    }
  }
  TADLAO::GetFieldValue(value, fieldNo, copy, accessToHidden);
}

void TADLAOJoin::ResolveFieldPath(int32_t fieldNo, TADLFieldPath& path) {
  if (IsMaterialized()) {
    TADLAO::ResolveFieldPath(fieldNo, path);
    return;
  }
  const TADLFieldLink& link = Link(fieldNo);
  // The side an outer join scans and keeps whole is never absent nor held,
  // and a cross join holds no rows: their values pass as they are (a
  // join's own row is never all NULL).
  const bool keptWhole = (FJoinType == ajtLeftOuter && link.AO == Left()) ||
                         (FJoinType == ajtRightOuter && link.AO == Right()) || (FDekart && link.AO != nullptr);
  if (keptWhole && !link.IsExpression && link.Dataset == nullptr) {
    link.AO->ResolveFieldPath(link.FieldNo, path);
    return;
  }
  TADLFieldPath::TLevel level;
  level.Join = this;
  level.FieldNo = fieldNo;
  level.FromLeft = link.AO == Left();
  // A shared column read from the other side is GetFieldValue's.
  level.SharedColumn = (FIsNatural || FUsing) && FFields1.IndexOf(fieldNo) >= 0;
  ResolveLinkPath(fieldNo, level, path);
}

int32_t TADLAOJoin::HeldSlot(int32_t fieldNo) {
  if (FSearchedRow == NoRow || fieldNo < 0 || static_cast<std::size_t>(fieldNo) >= FHeldSlot.size()) return -1;
  const bool searchedNull = FScanLeft ? FRightAONull : FLeftAONull;
  if (FAllFieldsNull || searchedNull || Link(fieldNo).AO != &Searched()) return -1;
  const int32_t slot = FHeldSlot[static_cast<std::size_t>(fieldNo)];
  if (slot < 0 && FPositionedRow != FSearchedRow) {
    Searched().ResultDataset()->SetRecNo(static_cast<int>(FSearchedRow + 1));
    FPositionedRow = FSearchedRow;
  }
  return slot;
}

const TADLVariant* TADLAOJoin::HeldValue(int32_t fieldNo) {
  const int32_t slot = HeldSlot(fieldNo);
  if (slot < 0) return nullptr;
  return &FSearch->HeldValues[FSearchedRow * FSearch->HeldCount + static_cast<std::size_t>(slot)];
}

int64_t TADLAOJoin::InternalRecordCount() {
  if (IsMaterialized()) return TADLAO::InternalRecordCount();
  const int64_t left = Left()->RecordCount();
  const int64_t right = Right()->RecordCount();
  if (FDekart) return left * right;
  if (FInnerJoin) return left > 0 && right > 0 ? std::max(left, right) : 0;
  if (left == 0) return right;
  if (right == 0) return left;
  return 0;
}

bool TADLAOJoin::ReadKey(TADLAO& child, bool leftSide, std::vector<std::unique_ptr<TADLVariant>>& key,
                         uint64_t* hash) {
  const TADLIntegerArray& fields = leftSide ? FFields1 : FFields2;
  if (hash != nullptr) *hash = 0;
  const std::vector<TADLFieldPath>& paths = FKeyPaths[leftSide ? 0 : 1];
  for (int32_t k = 0; k < fields.ItemCount; ++k) {
    TADLVariant& value = *key[static_cast<std::size_t>(k)];
    // The key refers to the value where it lies while the child's row
    // stays (a searched row's key is copied to be kept); a computed
    // result is copied, as its next evaluation may replace it.
    const TADLRowValueSource source = paths[static_cast<std::size_t>(k)].Locate();
    switch (source.Kind) {
      case TADLRowValueSource::rvsNull: return false;
      case TADLRowValueSource::rvsValue: value.Assign(source.Value, false); break;
      case TADLRowValueSource::rvsResult: value.Assign(source.Value, true); break;
      case TADLRowValueSource::rvsDatasetField: source.Dataset->GetFieldValue(value, source.FieldNo, false, false); break;
      case TADLRowValueSource::rvsUnknown:
        child.GetFieldValue(value, Link(fields.Items[static_cast<std::size_t>(k)]).FieldNo, false, true);
        break;
    }
    if (value.IsNull()) return false;
    // Equal values of different widths hash alike (INTEGER 5, SMALLINT 5).
    const TADLBaseFieldType type = FKeyTypes[static_cast<std::size_t>(k)];
    if (type != bftUnknown && value.DataType() != type) value.Cast(type);
    if (hash != nullptr) *hash = CombineRowHash(*hash, KeyHash(value));
  }
  return true;
}

void TADLAOJoin::ResolveKeyPaths() {
  for (const int side : {0, 1}) {
    TADLAO& child = side == 0 ? *Left() : *Right();
    const TADLIntegerArray& fields = side == 0 ? FFields1 : FFields2;
    std::vector<TADLFieldPath>& paths = FKeyPaths[side];
    paths.resize(static_cast<std::size_t>(fields.ItemCount));
    for (int32_t k = 0; k < fields.ItemCount; ++k) {
      TADLFieldPath& path = paths[static_cast<std::size_t>(k)];
      path.Clear();
      child.ResolveFieldPath(Link(fields.Items[static_cast<std::size_t>(k)]).FieldNo, path);
    }
  }
}

void TADLAOJoin::ChooseHeldFields(TADLAO& searched) {
  FHeldSlot.assign(static_cast<std::size_t>(FFieldCount), -1);
  FHeldFields.clear();
  // BLOB columns stay in the searched result: holding them would copy
  // whole memos.
  for (int32_t i = 0; i < FFieldCount; ++i) {
    const TADLFieldLink& link = Link(i);
    if (link.AO != &searched || link.IsExpression || link.IsHidden ||
        IsBLOBFieldType(AdvancedFieldTypeToBaseFieldType(link.FieldType)))
      continue;
    FHeldSlot[static_cast<std::size_t>(i)] = static_cast<int32_t>(FHeldFields.size());
    FHeldFields.push_back(i);
  }
}

bool TADLAOJoin::SearchShape(TADLAO& searched, TADLJoinSearchShape& shape, uint64_t& changeCount) {
  auto* leaf = dynamic_cast<TADLAOTable*>(&searched);
  TADLTable* table = leaf != nullptr ? leaf->LookupTable() : nullptr;
  TADLCursor* cursor = table != nullptr ? table->Handle() : nullptr;
  auto* local = dynamic_cast<TADLLocalCursor*>(cursor);
  // A filter (a leaf's own or a view's) makes the rows the leaf's alone.
  // The leaf has no range here: lookups end before a build.
  if (local == nullptr || local->TableData() == nullptr || cursor->SQLFilterExpression() != nullptr ||
      leaf->FilterExpr() != nullptr)
    return false;
  const TADLIntegerArray& fields = FScanLeft ? FFields2 : FFields1;
  shape.TableData = local->TableData();
  shape.Session = cursor->Session();
  shape.IndexName = table->IndexName();
  for (int32_t k = 0; k < fields.ItemCount; ++k) {
    const auto pair = static_cast<std::size_t>(k);
    shape.KeyColumns.push_back(leaf->FieldLink(Link(fields.Items[pair]).FieldNo).FieldName);
    shape.KeyTypes.push_back(FKeyTypes[pair]);
  }
  for (const int32_t field : FHeldFields) shape.HeldColumns.push_back(leaf->FieldLink(Link(field).FieldNo).FieldName);
  changeCount = local->TableData()->ChangeCount();
  return true;
}

void TADLAOJoin::BuildSearchTable() {
  TADLAO& searched = Searched();
  ADL_ASSERT(searched.IsMaterialized());
  ChooseHeldFields(searched);
  FSearchRowsShared = false;
  TADLJoinSearchShape shape;
  uint64_t changeCount = 0;
  const bool shareable = FSearchRowsCache != nullptr && SearchShape(searched, shape, changeCount);
  if (shareable) {
    if (auto rows = FSearchRowsCache->Find(shape, changeCount)) {
      FSearch = std::move(rows);
      FSearchRowsShared = true;
      return;
    }
  }
  auto rows = std::make_shared<TADLJoinSearchRows>();
  ReadSearchRows(searched, *rows);
  FSearch = rows;
  // The count from before the read: a change met during it makes the rows
  // serve no other join.
  if (shareable) FSearchRowsCache->Keep(shape, changeCount, std::move(rows));
}

void TADLAOJoin::ReadSearchRows(TADLAO& searched, TADLJoinSearchRows& rows) {
  const bool leftSide = !FScanLeft;
  rows.HeldCount = FHeldFields.size();
  rows.Index.Reserve(static_cast<std::size_t>(std::max<int64_t>(searched.RecordCount(), 0)));
  for (searched.First(); !searched.Eof(); searched.Next()) {
    uint64_t hash = 0;
    // A row whose key has a NULL keeps its place, its key left empty.
    const bool keyed = ReadKey(searched, leftSide, FKey, &hash);
    if (keyed)
      rows.Index.Add(hash);
    else
      rows.Index.AddUnkeyed();
    for (const auto& value : FKey) {
      TADLVariant& stored = rows.Keys.emplace_back();
      if (keyed) stored.Assign(value.get(), true);
    }
    for (const int32_t field : FHeldFields)
      searched.GetFieldValue(rows.HeldValues.emplace_back(), Link(field).FieldNo, true, true);
  }
}

bool TADLAOJoin::FindMatches() {
  uint64_t hash = 0;
  FMatchRow = TADLRowHashIndex::NoRow;
  if (!ReadKey(Scanned(), FScanLeft, FKey, &hash)) return false;
  return NextEqualRow(FSearch->Index.First(hash));
}

bool TADLAOJoin::NextEqualRow(uint32_t row) {
  // Rows of one hash may still differ in their values.
  const std::size_t keys = FKey.size();
  for (; row != TADLRowHashIndex::NoRow; row = FSearch->Index.Next(row)) {
    const std::size_t base = static_cast<std::size_t>(row) * keys;
    bool equal = true;
    for (std::size_t k = 0; equal && k < keys; ++k) {
      const TADLVariant& stored = FSearch->Keys[base + k];
      equal = SameKeyBytes(stored, *FKey[k]) || stored.Compare(*FKey[k], false, false, false) == cmprEqual;
    }
    if (!equal) continue;
    FMatchRow = row;
    ShowSearched(row);
    return true;
  }
  FMatchRow = TADLRowHashIndex::NoRow;
  return false;
}

void TADLAOJoin::CheckInvariants() const {
  TADLAO::CheckInvariants();
  FSearch->Index.CheckInvariants();
  ADL_ASSERT(FSearch->Keys.size() == static_cast<std::size_t>(FSearch->Index.RowCount()) * FKey.size());
  ADL_ASSERT(FSearch->HeldValues.size() == static_cast<std::size_t>(FSearch->Index.RowCount()) * FSearch->HeldCount);
  ADL_ASSERT(FMatchRow == TADLRowHashIndex::NoRow || FMatchRow < FSearch->Index.RowCount());
}

void TADLAOJoin::ShowSearched(std::size_t row) {
  FSearchedRow = row;
  if (FJoinType == ajtFullOuter && !FScanningRestRecords) FMatched[row] = true;
}

void TADLAOJoin::SetScannedNull(bool value) {
  if (FScanLeft)
    SetLeftAONull(value);
  else
    SetRightAONull(value);
}

void TADLAOJoin::SetSearchedNull(bool value) {
  if (FScanLeft)
    SetRightAONull(value);
  else
    SetLeftAONull(value);
}

void TADLAOJoin::Execute(bool isRootAO) {
  for (TADLAO* child : {Left(), Right()}) {
    if (child == nullptr || child->IsMaterialized() || child->FieldCount() == 0) continue;
    bool visible = false;
    for (int32_t i = 0; i < child->FieldCount() && !visible; ++i) visible = !child->FieldLink(i).IsHidden;
    if (visible) continue;
    TADLIntegerArray scratch(0, 10, 100);
    child->FieldExists(child->FieldLink(0).FieldName, child->FieldLink(0).TableName(), true, &scratch, false);
  }
  TADLAO::Execute(isRootAO);
}

void TADLAOJoin::InternalFirst() {
  SetLeftAONull(false);
  SetRightAONull(false);
  FEof = false;
  FScanningRestRecords = false;
  if (FDekart) {
    Left()->First();
    Right()->First();
    FEof = Left()->Eof() || Right()->Eof();
    SkipRejectedRows();
    return;
  }
  // Each side is started once: a streamed child's start is its whole
  // set-up.
  PlanScan();
  // The children are as they stay for the run: materialised or streaming.
  ResolveKeyPaths();
  FSearchedRow = NoRow;
  FPositionedRow = NoRow;
  if (FLookupTable == nullptr) BuildSearchTable();
  FMatched.assign(FJoinType == ajtFullOuter ? FSearch->Index.RowCount() : 0, false);
  Scanned().First();
  Advance(true);
  SkipRejectedRows();
}

void TADLAOJoin::PlanScan() {
  EndLookups();
  FLookedUp = false;
  auto pays = [](int64_t scanned, int64_t searched) {
    return scanned >= 0 && searched >= 0 && scanned * LookupCost < scanned + searched;
  };
  const bool lookups = FIndexLookups && FJoinType != ajtFullOuter;
  FLookupBudget = -1;
  FLookupsDone = 0;
  if (FJoinType == ajtLeftOuter || FJoinType == ajtRightOuter || FForcedScan) {
    if (FJoinType == ajtLeftOuter || FJoinType == ajtRightOuter) FScanLeft = FJoinType == ajtLeftOuter;
    // Counting a filtered side would cost a pass of its own: an estimate
    // decides. A scanned side of unknown size (filtered) is looked up
    // into while that costs less than reading the searched side whole;
    // past that, the hash table takes over.
    const int64_t scanned = ExpectedRows(Scanned()), searched = ExpectedRows(Searched());
    if (scanned < 0 && searched >= 0) FLookupBudget = searched / LookupCost;
    if (!lookups || (FLookupBudget < 0 && !pays(scanned, searched)) || !FindLookup(Searched(), !FScanLeft)) return;
  } else {
    // The smaller side is the one scanned when the other is looked up, or
    // else the one kept in memory. Lookups are planned on estimates, so
    // that a side only looked up is never counted by a pass of its own.
    const int64_t left = PlannedRows(*Left()), right = PlannedRows(*Right());
    const bool scanLeft = left <= right;
    if (!lookups || !pays(scanLeft ? left : right, scanLeft ? right : left) ||
        !FindLookup(scanLeft ? *Right() : *Left(), !scanLeft)) {
      FScanLeft = Left()->RecordCount() >= Right()->RecordCount();
      return;
    }
    FScanLeft = scanLeft;
  }
  FLookedUp = true;
  FLookupPreviousIndex = FLookupTable->IndexName();
  // Each lookup sets a range and moves to its start: the table need not
  // be read in its new order before.
  FLookupTable->SetIndexNameUnread(FLookupIndex);
}

bool TADLAOJoin::FindLookup(TADLAO& searched, bool leftSide) {
  auto* leaf = dynamic_cast<TADLAOTable*>(&searched);
  TADLTable* table = leaf != nullptr ? leaf->LookupTable() : nullptr;
  if (table == nullptr || table->Handle() == nullptr) return false;
  const TADLIntegerArray& fields = leftSide ? FFields1 : FFields2;
  const TADLIntegerArray& others = leftSide ? FFields2 : FFields1;
  for (int32_t k = 0; k < fields.ItemCount; ++k) {
    const auto pair = static_cast<std::size_t>(k);
    const TADLFieldLink& column = searched.FieldLink(Link(fields.Items[pair]).FieldNo);
    const TADLFieldLink& scanned = Link(others.Items[pair]);
    // The scanned value goes into the key as the column holds it: it must
    // fit the column unchanged.
    const TADLBaseFieldType type = AdvancedFieldTypeToBaseFieldType(column.FieldType);
    if (type != FKeyTypes[pair] || AdvancedFieldTypeToBaseFieldType(scanned.FieldType) != type ||
        scanned.FieldSize > column.FieldSize)
      continue;
    TADLWideStringList names, anyOrder;
    names.Add(column.FieldName);
    anyOrder.Add(u"");
    std::u16string index = table->FindIndex(names, &anyOrder, &anyOrder);
    if (index.empty()) continue;
    const TADLIndexDefs* indexDefs = table->Handle()->GetIndexDefs();
    const TADLIndexDef* indexDef = indexDefs != nullptr ? indexDefs->GetIndexDefByName(index) : nullptr;
    FLookupUnique = indexDef != nullptr && indexDef->ColumnCount() == 1 && (indexDef->Unique() || indexDef->Primary());
    FLookupTable = table;
    FLookupIndex = std::move(index);
    FLookupPair = pair;
    return true;
  }
  return false;
}

void TADLAOJoin::EndLookups() {
  if (FLookupTable == nullptr) return;
  TADLTable& table = *std::exchange(FLookupTable, nullptr);
  // Whoever reads the table next starts it with First: neither the range's
  // end nor the index's return reads a row.
  table.CheckBrowseMode();
  table.ResetCursorRange();
  table.SetIndexNameUnread(FLookupPreviousIndex);
}

bool TADLAOJoin::FirstMatch() {
  if (FLookupTable == nullptr) return FindMatches();
  FOnMatch = false;
  // The lookup compares values; it needs no hash of them.
  if (!ReadKey(Scanned(), FScanLeft, FKey, nullptr)) return false;
  const TADLVariant& value = *FKey[FLookupPair];
  if (FLookupUnique) {
    // The row the key search finds is the only candidate; a case-blind
    // index may find one whose value differs in case.
    if (!FLookupTable->LookUpKey(value)) return false;
    FOnMatch = LookedUpRowMatches();
    return FOnMatch;
  }
  // SetRange moves to the range's start only when the range changed.
  if (!FLookupTable->SetRange(value)) FLookupTable->First();
  FOnMatch = SkipToLookedUpMatch();
  return FOnMatch;
}

bool TADLAOJoin::LookedUpRowHoldsKeyBytes() const {
  const std::vector<TADLFieldPath>& paths = FKeyPaths[FScanLeft ? 1 : 0];
  for (std::size_t k = 0; k < FKey.size(); ++k) {
    const TADLRowValueSource source = paths[k].Locate();
    if (source.Kind != TADLRowValueSource::rvsDatasetField) return false;
    std::span<uint8_t> bytes;
    const TADLFieldDef* def = source.Dataset->FieldValueBytes(source.FieldNo, bytes);
    if (def == nullptr || !FieldHoldsValueBytes(*def, bytes, *FKey[k])) return false;
  }
  return true;
}

bool TADLAOJoin::LookedUpRowMatches() {
  // The found row mostly holds the key's very bytes: no value of its own
  // is made for them.
  if (LookedUpRowHoldsKeyBytes()) return true;
  if (!ReadKey(Searched(), !FScanLeft, FLookupRowKey, nullptr)) return false;
  for (std::size_t k = 0; k < FKey.size(); ++k) {
    const TADLVariant& stored = *FLookupRowKey[k];
    if (!SameKeyBytes(stored, *FKey[k]) && stored.Compare(*FKey[k], false, false, false) != cmprEqual) return false;
  }
  return true;
}

bool TADLAOJoin::NextMatch() {
  if (FLookupTable == nullptr)
    return FMatchRow != TADLRowHashIndex::NoRow && NextEqualRow(FSearch->Index.Next(FMatchRow));
  if (!FOnMatch || FLookupUnique) return false;
  FLookupTable->Next();
  FOnMatch = SkipToLookedUpMatch();
  return FOnMatch;
}

bool TADLAOJoin::SkipToLookedUpMatch() {
  // The range holds the rows whose leading index column sorts equal to the
  // key's: a case-blind index admits more, the other pairs may differ.
  for (TADLTable& table = *FLookupTable; !table.Eof(); table.Next())
    if (LookedUpRowMatches()) return true;
  return false;
}

void TADLAOJoin::InternalNext() {
  Step();
  SkipRejectedRows();
}

void TADLAOJoin::SkipRejectedRows() {
  if (!FStreamed || FFilterExpr == nullptr) return;
  while (!FEof && !IsRecordAccepted()) Step();
}

TADLAOTable* TADLAOJoin::OrderingLeaf() {
  // An inner join scans the side the plan picks unless a parent fixed it.
  const bool scansLeft = FJoinType == ajtLeftOuter || FDekart || (FInnerJoin && FForcedScan && FScanLeft);
  if (!scansLeft || IsMaterialized()) return nullptr;
  if (auto* join = dynamic_cast<TADLAOJoin*>(Left())) return join->OrderingLeaf();
  return dynamic_cast<TADLAOTable*>(Left());
}

void TADLAOJoin::BeforeRootExecute() {
  FOrderFromLeaf = false;
  if (FReExecution.Parametrized() || !HasOrderBy() || IsTopSet() || FDistinctApplied || !FResultTableName.empty())
    return;
  TADLAOTable* leaf = OrderingLeaf();
  if (leaf == nullptr || leaf->IsSubQuery() || leaf->SystemTable()) return;
  auto* table = dynamic_cast<TADLTable*>(leaf->ResultDataset());
  if (table == nullptr || table->Handle() == nullptr) return;
  // A filter no index serves reads the whole table: in storage order that
  // pass costs a fraction of one by the index, and the rows it keeps are
  // sorted after.
  TADLExpression* filter = leaf->FilterExpr();
  if (filter != nullptr && !filter->IsEmpty()) {
    const TADLIndexDefs* indexDefs = table->Handle()->GetIndexDefs();
    if (indexDefs != nullptr && !filter->HasIndexServedConjunct(*indexDefs)) return;
  }
  // Each sort column must be a visible column read from the leaf: the
  // sorting would otherwise also drop the columns only sorted by.
  TADLWideStringList names;
  for (int32_t p = 0; p < FResultIndexFieldNumbers->ItemCount; ++p) {
    const int32_t fieldNo = FResultIndexFieldNumbers->Items[static_cast<std::size_t>(p)];
    const int32_t position = FResultFieldsOrder->IndexOf(fieldNo);
    if (position < 0 || (FResultFieldCount > 0 && position >= FResultFieldCount)) return;
    const TADLFieldLink* link = &Link(fieldNo);
    while (!link->IsExpression && link->AO != nullptr && link->AO != leaf) link = &link->AO->FieldLink(link->FieldNo);
    if (link->IsExpression || link->AO != leaf) return;
    names.Add(leaf->FieldLink(link->FieldNo).FieldName);
  }
  const std::u16string index =
      table->FindIndex(names, FResultIndexAscDescFieldsList.get(), FResultIndexCaseInsFieldsList.get());
  if (index.empty()) return;
  leaf->SetOrderBy({}, index);
  FreeOrderByLists();
  FOrderFromLeaf = true;
}

void TADLAOJoin::Materialize() {
  if (FStreamed && !IsRootAO()) return;
  TADLAO::Materialize();
}

void TADLAOJoin::Step() {
  if (FEof) return;
  if (FDekart) {
    Right()->Next();
    if (Right()->Eof()) {
      Left()->Next();
      if (!Left()->Eof()) Right()->First();
    }
    FEof = Left()->Eof() || Right()->Eof();
    return;
  }
  Advance(false);
}

void TADLAOJoin::Advance(bool fresh) {
  while (!FScanningRestRecords) {
    if (!fresh) {
      if (NextMatch()) return;
      Scanned().Next();
    }
    fresh = false;
    if (Scanned().Eof()) {
      if (FJoinType != ajtFullOuter) {
        FEof = true;
        EndLookups();
        return;
      }
      // The searched rows that matched nothing follow, the scanned side NULL.
      FScanningRestRecords = true;
      FRestPos = 0;
      SetSearchedNull(false);
      SetScannedNull(true);
      break;
    }
    SetSearchedNull(false);
    if (FLookupTable != nullptr && FLookupBudget >= 0 && FLookupsDone++ >= FLookupBudget) {
      EndLookups();
      FPositionedRow = NoRow;
      BuildSearchTable();
    }
    if (FirstMatch()) return;
    if (FOuterJoin) {
      SetSearchedNull(true);
      return;
    }
  }
  while (FRestPos < FMatched.size() && FMatched[FRestPos]) ++FRestPos;
  if (FRestPos >= FMatched.size()) {
    FEof = true;
    return;
  }
  ShowSearched(FRestPos);
  ++FRestPos;
}

}  // namespace adl
