// The operator tree of one SELECT (or GET TABLES): its FROM items as table
// leaves (a view of the statement's database read as a sub-query of its
// text unless it renames its columns) joined left-deep, the WHERE
// conjuncts moved into the operators that can evaluate them, then grouping,
// TOP, the result columns, HAVING and ORDER BY on the root.
//
// Join keys come from USING (for NATURAL, the column names both inputs
// have), the equalities of ON and, for inner and cross joins outside the
// null-supplying side of an outer join, the equalities of WHERE between
// their two sides (an equality within one side filters that side); comma items are joined on WHERE
// equalities, or crossed. An outer join whose null-supplying side a WHERE
// comparison with a value rejects is built as an inner join; a join that
// the next join of the chain only scans passes its rows on unmaterialised.
// What an inner join's ON says about tables outside it joins WHERE.
//
// Building consumes the described conditions and select-list expressions:
// a statement builds once (re-runs restart the tree). Raises
// 12230 for an ON part no input of its join may take, 12428 for a HAVING
// part and 30144 for a WHERE part no operator can evaluate (after the
// unknown-column check of each) or an aggregate in WHERE.
#pragma once

#include <memory>

namespace adl {

class TADLAO;
class TADLBaseSession;
class TADLSQLParams;
struct TADLSelectDescription;

std::unique_ptr<TADLAO> BuildSelectTree(TADLSelectDescription& select, TADLBaseSession* session,
                                        TADLSQLParams* params);

}  // namespace adl
