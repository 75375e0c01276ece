// TADLResultMaterialization: how an operator turns its rows into a result
// table, and the state of that fill. The table is defined from the
// operator's result columns (the sort index too, selected only once the
// rows are in, and for a statement's result only when there is more than
// one and its rows, in memory, could not be renumbered into the index's
// order instead), filled row by row with DISTINCT and a TOP without ORDER BY
// applied on the way, sorted, cut to its visible columns, cut by a TOP after
// sorting or copied into the SELECT INTO table; the operator's links then
// read it.
//
// Owned by its operator (TADLAO), whose Materialize runs the steps in the
// order Begin, Prepare, CreateResultTable, Fill, AfterFill, and Finish
// whatever happened (DiscardResult after a failure). A root whose rows need
// no copy of their own before the first is shown streams: Fill puts the
// first rows in, and the result table asks for the others as it is read
// (TADLResultStream); Finish then waits for the last of them. The result table
// itself stays the operator's (TADLAO::ResultDataset); this object holds
// what only the fill needs, and a plain temporary result table kept for a
// re-execution to fill again. Used by one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/operators/field_link.h"
#include "engine/sql/operators/field_path.h"

namespace adl {

class TADLAO;
class TADLCursor;
class TADLResultStream;
class TADLTemporaryTableData;
class TADLDataSet;
class TADLFieldDef;
class TADLRecordComparison;
class TADLRowAppender;
class TADLTable;
class TADLVariant;
struct TADLResultSortKey;
enum class TADLColumnWrite : uint8_t;

class TADLResultMaterialization {
public:
  explicit TADLResultMaterialization(TADLAO& ao);
  ~TADLResultMaterialization();
  TADLResultMaterialization(const TADLResultMaterialization&) = delete;
  TADLResultMaterialization& operator=(const TADLResultMaterialization&) = delete;

  // A new fill: no result table created by it yet.
  void Begin() { FResultTableCreated = false; }
  // The DISTINCT test, the values buffers and where TOP applies.
  void Prepare();
  // Defines, creates and opens the result table: one column per entry of
  // the result order, the sort index for ORDER BY, temporary unless INTO.
  void CreateResultTable();
  // Offers every accepted row of the operator to the result table; a
  // streaming result only its first rows.
  void Fill();
  // The rows of a streaming result are still to come.
  bool Streaming() const { return FStream != nullptr; }
  // Offers rows until count more are added; false once the last row is in
  // (the fill then finishes).
  bool FillMore(int64_t count);
  // The stream is going.
  void ForgetStream() { FStream = nullptr; }
  // The root's cursor went to its query: the tree goes with the rows still
  // to come.
  void HandOverTree(std::unique_ptr<TADLAO> root);
  // Whether a result may stream (the default) or is always filled whole.
  void SetStreamingAllowed(bool value) { FStreamingAllowed = value; }
  // Index, projection and TOP on the filled table; the operator then reads
  // it.
  void AfterFill();
  // Lets go of what the fill needed; runs after every fill.
  void Finish();
  // After a failure: the result table this fill created goes.
  void DiscardResult();

  // The current row's values were handed to the record comparison: whether
  // the row is new.
  bool IsUniqueByRecordHash();
  TADLDistinctAlgorithm DistinctAlgorithm() const { return FDistinctAlgorithm; }
  void SetDistinctAlgorithm(TADLDistinctAlgorithm value) { FDistinctAlgorithm = value; }
  // A re-execution's old result: kept to be emptied and filled again by the
  // next fill when it is a plain temporary table (no sort index,
  // projection or copy of its own), else let go.
  void KeepSpareResultTable(std::unique_ptr<TADLDataSet> result);
  // The statement's result table goes with its tree: one that this fill
  // made or took as new is kept, emptied, for the next statement of its
  // shape (TADLResultTablePool); result is left as it is otherwise.
  void PoolResultTable(std::unique_ptr<TADLDataSet>& result) noexcept;
  // Whether a temporary result table is filled through the table's typed
  // row appends (the default) or row by row through the dataset.
  void SetFastRowPath(bool value) { FFastRowPath = value; }

private:
  // A new result table with no definitions, for the operator's result or a
  // copy of it.
  std::unique_ptr<TADLTable> NewResultTable(bool intoTarget) const;
  bool OfferRow(int64_t& rowsSeen);
  // Offers rows from where the fill stands until limit more are added (all
  // with a negative limit); true when rows remain.
  bool FillRows(int64_t limit);
  // The appender's rows are all in.
  void EndFill();
  // Whether this fill's result may stream.
  bool CanStream() const;
  // The result table takes the rest of the rows from a stream of this fill.
  void StartStream();
  // A stream that has not ended goes, its result ending where it stands.
  void EndStream() noexcept;
  void BeginResultRow();
  void PostResultRow();
  // Writes result column k of the row being appended.
  void AppendValue(int32_t k, const TADLVariant& value);
  // The same for a value of the column's storage type given by its bytes
  // (size of them: a text's may run past its end), on the fast row path.
  void AppendData(int32_t k, const void* data, int32_t size);
  // Each result column's path from the operator, once a fill has started.
  void ResolveColumnPaths();
  // Writes result column k from the operator's field fieldNo: on the fast
  // row path taken from where the value lies when the column's path can
  // tell, else read as a value.
  void AppendField(int32_t k, int32_t fieldNo);
  // Column k from field fieldNo of a source dataset's current record,
  // without a value where the types agree; false when it is to be read
  // through the operator. A BLOB goes from where its table keeps it
  // straight into the result, copied rather than referenced: a result that
  // is not live keeps what it showed, and a later commit of any process may
  // free a stored value and give its page and item number to another
  // value, which a reference could not tell.
  bool AppendDatasetField(int32_t k, TADLDataSet& dataset, int32_t fieldNo);
  // Copies the result from First in index order into a new table (the INTO
  // target or a temporary one), cutting by TOP; the copy replaces it.
  void CopyResult();
  // A new table (the INTO target or a temporary one) with the result's
  // visible columns, filled from the result by fill, replaces the result;
  // a failure deletes it.
  void ReplaceResultByCopy(bool intoTarget, const std::function<void(TADLTable&, TADLTable&)>& fill);
  // The operator's result is the statement's, read by its query, rather
  // than a sub-query's, searched by its index.
  bool StatementResult() const;
  // Puts the rows appended to a temporary result table in the order of its
  // sort index, still to be built, so that the index need not be; false
  // when they cannot be.
  bool SortRowsByIndex();
  // The ORDER BY lists as a sort key.
  TADLResultSortKey SortKey() const;
  // The column name the result table gets for link fieldNo, unique among
  // the columns defined so far.
  std::u16string UniqueColumnName(int32_t fieldNo, const std::vector<std::u16string>& defined);
  // The result table's stored column names, in result order, and the
  // links' display names and sort column names that follow from them.
  void NameColumns();
  // Everything a statement's temporary result table's definitions come
  // from, as a text: equal texts make equal tables.
  std::u16string ResultShape() const;
  // A table kept by an earlier statement of this shape, taken as this
  // fill's result; false when there is none.
  bool TakePooledResultTable();
  // The spare result table emptied as this fill's result; false when there
  // is none or it cannot be emptied in place.
  bool ReuseSpareResultTable();
  // The fast row path's appender on a temporary result table.
  void StartAppending(TADLTable& table);

  TADLAO& FAO;
  TADLDistinctAlgorithm FDistinctAlgorithm = adaNone;
  bool FFastRowPath = true;
  bool FStreamingAllowed = true;
  // Where the fill stands: started, rows seen (for the first row number)
  // and rows added.
  bool FFillStarted = false;
  int64_t FRowsSeen = 0;
  int64_t FRowsAdded = 0;
  // While a streaming result's rows are still to come: the stream (owned by
  // the result table) and that table.
  TADLResultStream* FStream = nullptr;
  TADLTemporaryTableData* FStreamTable = nullptr;
  // The cursor rows are appended through on the fast path.
  TADLCursor* FAppendCursor = nullptr;
  // The result is sorted (ORDER BY): read once a fill, its list being
  // locked at each look.
  bool FOrderBy = false;
  // Where TOP applies: while filling (no ORDER BY) or on a copy after
  // sorting; and whether the INTO table is such a copy.
  bool FTopApplied = false;
  bool FTopInside = false;
  bool FApplyTopWillCopyToResultTable = false;
  // The result table of this fill exists (a failure deletes it).
  bool FResultTableCreated = false;
  // The sort key is too long for an index page: the result is sorted by a
  // copy in key order instead of an index.
  bool FSortWithoutIndex = false;
  // The fill renumbered the result's rows into its sort order.
  bool FRowsInOrder = false;
  // The result table's column names, in result order.
  std::vector<std::u16string> FStoredColumnNames;
  // While filling: one value, or the row's values held for DISTINCT's
  // duplicate test.
  std::unique_ptr<TADLVariant> FFieldValue;
  std::vector<std::unique_ptr<TADLVariant>> FDistinctFieldValues;
  std::unique_ptr<TADLRecordComparison> FRecordComparison;
  // While a temporary result table is filled on the fast path, and a
  // value converted to its column's type there (made when first needed).
  std::unique_ptr<TADLRowAppender> FRowAppender;
  std::unique_ptr<TADLVariant> FCastValue;
  // On the fast row path, where each result column's values lie.
  std::vector<TADLFieldPath> FColumnPaths;
  // The result table's columns, by stored number, and how the appender
  // takes each one's values by their bytes (looked up once a fill).
  std::vector<const TADLFieldDef*> FColumnDefs;
  std::vector<TADLColumnWrite> FColumnWrites;
  // The last fill's temporary result table, while a re-execution waits to
  // fill it again.
  std::unique_ptr<TADLTable> FSpareResultTable;
  // The statement's temporary result table this fill made or took as new,
  // and its shape: kept for reuse when the tree goes, unless the fill
  // replaced it, streamed into it or failed.
  TADLTable* FPoolableTable = nullptr;
  std::u16string FPoolShape;
};

}  // namespace adl
