// TADLAOJoin: the cross, inner, left, right and full outer join of its two
// children on equality of column pairs, given by the statement (ON, USING)
// or found by NATURAL. Its links are the left child's fields, then the right
// child's.
//
// The join runs once both children have materialised: the searched side's
// rows are keyed by their join values (converted to the pair's common type)
// in a hash table, and each row of the scanned side looks its matches up
// there, comparing values where hashes agree. The searched side's visible
// columns are held beside the keys, so that a match is read without
// repositioning the searched result; any other column positions it on
// demand. When the searched side is a base table handed
// out live with an index led by one of its join columns, and scanning the
// other side with one index lookup per row is cheaper than reading both
// sides whole, each scanned row instead restricts that table to its value
// by a range and walks it, comparing the remaining pairs (through a unique
// index of that column alone, one key search finds the only row); an inner join then scans the smaller side. When the scanned side's size is unknown (a
// filtered outer join's preserved side), lookups serve its rows until they
// have cost what reading the searched side whole costs, and the hash table
// serves the rest. A NULL join value never matches. A full
// join emits, after the scan, the searched rows that matched nothing.
// Owns its children; used by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/collections/containers.h"
#include "engine/core/collections/row_hash_index.h"
#include "engine/sql/operators/ao.h"
#include "engine/sql/operators/join_search_rows.h"

namespace adl {

class TADLAOTable;
class TADLFields;
class TADLVariant;

class TADLAOJoin : public TADLAO {
public:
  // fieldList1/fieldList2: the join columns, pairwise; ignored for a cross
  // or NATURAL join. Raises 10330 (lists of different lengths), 10331 /
  // 10332 (a column of the first / second list not found), 10333 (no pair)
  // and 10334 (both columns of a pair from one side).
  TADLAOJoin(TADLBaseSession* session, TADLSQLParams* params, std::unique_ptr<TADLAO> leftAO,
             std::unique_ptr<TADLAO> rightAO, TADLJoinType joinType, bool isNatural, bool isUsing,
             const TADLFields* fieldList1, const TADLFields* fieldList2);
  ~TADLAOJoin() override;
  const char* ClassName() const override { return "TADLAOJoin"; }

  // Each child keeps at least one column: a side none of whose columns is
  // selected still gives its rows (a cross join's count).
  void Execute(bool isRootAO) override;
  void InternalFirst() override;
  void InternalNext() override;
  bool InternalEof() override { return FEof; }
  // The estimate the join's DISTINCT sizes its hash list by.
  int64_t InternalRecordCount() override;
  // A column shared through NATURAL or USING is found once.
  int32_t FieldExists(std::u16string_view fieldName, std::u16string_view tableName, bool unhide,
                      TADLIntegerArray* fieldNumbers, bool unhideChildrenOnly) override;
  // A shared column of a row without a left side reads the right value.
  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) override;
  // Not materialised: a level that gives the searched side's held values
  // and knows the shared columns, as GetFieldValue.
  void ResolveFieldPath(int32_t fieldNo, TADLFieldPath& path) override;
  // For a resolved path: field fieldNo read from the left side (fromLeft)
  // or the right one, held for the searched row the join stands on;
  // nullptr when it is not, the searched result then positioned on that
  // row when the field is of the searched side.
  const TADLVariant* SearchedHeldValue(int32_t fieldNo, bool fromLeft) {
    return fromLeft == FScanLeft ? nullptr : HeldValue(fieldNo);
  }
  // The current row has no left side.
  bool LeftSideAbsent() const { return FLeftAONull; }

  bool IsJoin() override { return true; }
  TADLJoinType JoinType() override { return FJoinType; }
  bool OuterJoin() const { return FOuterJoin; }
  // The pairs, as the join's field numbers: the left column, the right one.
  const TADLIntegerArray& Fields1() const { return FFields1; }
  const TADLIntegerArray& Fields2() const { return FFields2; }
  // The side the last run scanned (true: left).
  bool ScanLeft() const { return FScanLeft; }
  // A join its parent only scans from start to end (the left input of a
  // left or inner join scanning its left side, or of a cross join) need not
  // materialise: its rows pass to the parent as they are joined, its filter
  // tested on the way.
  void SetStreamed(bool value) { FStreamed = value; }
  bool Streamed() const { return FStreamed; }
  // Its rows come one at a time from its inputs' cursors.
  bool CanStreamResult() const override { return true; }
  void Materialize() override;
  // A root whose rows come in the order of the table leaf at the start of
  // its left-scanning chain, when that table has an index serving the
  // ORDER BY, reads the leaf by that index and needs no sort of its own.
  void BeforeRootExecute() override;
  // Whether the last run took its order from the leaf's index.
  bool OrderFromLeaf() const { return FOrderFromLeaf; }

  // Chooses the scanned side instead of the plan (tests compare both).
  void ForceScanSide(bool scanLeft) {
    FForcedScan = true;
    FScanLeft = scanLeft;
  }
  // Whether the last run looked the searched rows up by an index; forbidding
  // it keeps the hash table (tests compare both).
  bool LookedUp() const { return FLookedUp; }
  void SetIndexLookups(bool allowed) { FIndexLookups = allowed; }
  // The rows the joins of one tree share: a searched base table read
  // whole by several joins alike is read once per state of the table.
  void SetSearchRowsCache(std::shared_ptr<TADLJoinSearchRowsCache> cache) { FSearchRowsCache = std::move(cache); }
  // Whether the last hash table came from the cache (tests).
  bool SearchRowsShared() const { return FSearchRowsShared; }

  // The operator's, and the hash table's: one key value per pair for each
  // of its rows, every keyed row on its hash's chain.
  void CheckInvariants() const;

private:
  void AddPair(int32_t field1, int32_t field2);
  // Reads the join values of child's current row into key, converted to the
  // pairs' types, and their hash when asked; false when one is NULL (the
  // key then holds nothing of use). A value of its pair's type is referred
  // to where it lies: the key holds until the child's row moves.
  bool ReadKey(TADLAO& child, bool leftSide, std::vector<std::unique_ptr<TADLVariant>>& key, uint64_t* hash);
  // Each side's paths to its join columns, as a run starts.
  void ResolveKeyPaths();
  void BuildSearchTable();
  // Fills rows from the searched side.
  void ReadSearchRows(TADLAO& searched, TADLJoinSearchRows& rows);
  // What a build of the searched side's rows depends on, and the change
  // count of its table; false when the side is no whole base table read
  // live (a copy, a filter, a sub-query), which is never shared.
  bool SearchShape(TADLAO& searched, TADLJoinSearchShape& shape, uint64_t& changeCount);
  // Marks which of the join's fields are held per searched row.
  void ChooseHeldFields(TADLAO& searched);
  // Stands on the scanned row's first match in the hash table, or on the
  // first row from row on whose key equals the scanned row's; false when
  // there is none.
  bool FindMatches();
  bool NextEqualRow(uint32_t row);
  void ShowSearched(std::size_t row);
  // A searched column of the matched row among the held values; nullptr
  // when the field is not one (the searched result is then positioned on
  // the row for the caller to read it there).
  const TADLVariant* HeldValue(int32_t fieldNo);
  // The held slot of a searched column of the matched row; -1 when it is
  // read from the searched result, which then stands on that row.
  int32_t HeldSlot(int32_t fieldNo);
  // The index plan for side searched: its live table with the index chosen
  // and the pair it serves; false when there is none.
  bool FindLookup(TADLAO& searched, bool leftSide);
  // Picks the scanned side and whether the searched one is looked up.
  void PlanScan();
  // Lets the looked-up table go unrestricted.
  void EndLookups();
  // Positions the searched side on the scanned row's first match, or on
  // the next one; false when there is none.
  bool FirstMatch();
  bool NextMatch();
  // Lookup mode: moves the table forward to the first row, from where it
  // stands, whose join values equal the key.
  bool SkipToLookedUpMatch();
  // Whether the looked-up table's row has the scanned row's join values.
  bool LookedUpRowMatches();
  // Each key column of the row looked up holds the bytes of the key's value
  // in the value's type: the row matches without a value read from it.
  bool LookedUpRowHoldsKeyBytes() const;
  // Moves to the next row of the join; fresh: the scanned side stands on a
  // row not yet looked up.
  void Advance(bool fresh);
  void Step();
  // A streamed join moves past the rows its filter rejects.
  void SkipRejectedRows();
  // The leaf whose order this join's rows keep: its left input's when it
  // always scans the left side; nullptr when none.
  TADLAOTable* OrderingLeaf();
  TADLAO& Scanned() { return FScanLeft ? *Left() : *Right(); }
  TADLAO& Searched() { return FScanLeft ? *Right() : *Left(); }
  void SetScannedNull(bool value);
  void SetSearchedNull(bool value);

  bool FDekart;
  bool FOuterJoin;
  bool FInnerJoin;
  bool FIsNatural;
  bool FUsing;
  TADLJoinType FJoinType;
  TADLIntegerArray FFields1{0, 10, 100};
  TADLIntegerArray FFields2{0, 10, 100};
  bool FScanLeft = true;
  bool FForcedScan = false;
  bool FStreamed = false;
  bool FEof = true;
  // The pairs' common storage types.
  std::vector<TADLBaseFieldType> FKeyTypes;
  // The searched side's rows (possibly shared with other joins of the
  // tree); the row of the current match.
  static constexpr std::size_t NoRow = SIZE_MAX;
  std::shared_ptr<const TADLJoinSearchRows> FSearch = std::make_shared<const TADLJoinSearchRows>();
  std::shared_ptr<TADLJoinSearchRowsCache> FSearchRowsCache;
  bool FSearchRowsShared = false;
  uint32_t FMatchRow = TADLRowHashIndex::NoRow;
  std::vector<bool> FMatched;
  // Per join field, its place in a held row (-1: not held), and the held
  // columns in slot order; the searched row the join stands on and the
  // one the searched result stands on.
  std::vector<int32_t> FHeldSlot;
  std::vector<int32_t> FHeldFields;
  std::size_t FSearchedRow = NoRow;
  std::size_t FPositionedRow = NoRow;
  bool FScanningRestRecords = false;
  std::size_t FRestPos = 0;
  std::vector<std::unique_ptr<TADLVariant>> FKey;
  // Per side (left, right), where its join columns' values lie.
  std::vector<TADLFieldPath> FKeyPaths[2];
  bool FOrderFromLeaf = false;
  // Lookup mode: the table, its index's name (and the one it had), the
  // pair whose column leads it, the searched row's key read for
  // comparison, and whether the current scanned row stands on a match.
  bool FIndexLookups = true;
  bool FLookedUp = false;
  // The scanned rows the lookups may serve before the searched side is
  // read into the hash table instead (-1: all), and those served so far.
  int64_t FLookupBudget = -1;
  int64_t FLookupsDone = 0;
  TADLTable* FLookupTable = nullptr;
  // The index holds each key once: a lookup is one key search, with no
  // range set and no row after it to read.
  bool FLookupUnique = false;
  std::u16string FLookupIndex;
  std::u16string FLookupPreviousIndex;
  std::size_t FLookupPair = 0;
  std::vector<std::unique_ptr<TADLVariant>> FLookupRowKey;
  bool FOnMatch = false;
};

}  // namespace adl
