// TADLResultStream: the rows of an operator's result table that are still
// to come, produced by the operator tree as the result is read
// (TADLPendingRows). A root whose rows need no copy of their own before
// the first is shown (a join read in its driving table's order, without
// DISTINCT, TOP, a result sort or INTO) fills its temporary result table
// with the first rows only; the table asks for the others as reads pass
// its last row, and for all before a change elsewhere (pending_rows.h).
//
// Owned by the result table. The tree stays its statement's until the
// statement hands the result's cursor to the query; the tree then comes
// along (TakeTree) and goes with the stream, when the last row is in or
// the result is closed; until then the tree's source tables stay
// read-locked. Used by one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/storage/temporary/pending_rows.h"

namespace adl {

class TADLAO;
class TADLCursor;
class TADLResultMaterialization;

class TADLResultStream : public TADLPendingRows {
public:
  // fill: the materialisation in the middle of its fill; cursor: the
  // result table's cursor the rows are appended through.
  TADLResultStream(TADLResultMaterialization& fill, TADLCursor& cursor);
  // Lets go of the fill, then frees the tree when it holds it.
  ~TADLResultStream() override;
  TADLResultStream(const TADLResultStream&) = delete;
  TADLResultStream& operator=(const TADLResultStream&) = delete;

  bool AppendRows(int64_t count) override;
  void TakeTree(std::unique_ptr<TADLAO> root) { FTree = std::move(root); }
  // The fill goes first (its operator is being freed).
  void ForgetFill() { FFill = nullptr; }

private:
  TADLResultMaterialization* FFill;
  TADLCursor& FCursor;
  std::unique_ptr<TADLAO> FTree;
};

}  // namespace adl
