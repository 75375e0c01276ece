// TADLExprNodeBoolean: NOT, AND, OR and the predicates IN, BETWEEN, LIKE and
// IS [NOT] NULL with their negations, and IS TRUE / IS FALSE (the operand
// is that truth value, not NULL). GetDataValue gives the three-valued
// result (NULL for an unknown NOT, AND or OR); GetBooleanValue the
// two-valued one, reading every operand as a condition (NULL is false). The
// predicates never give NULL: a NULL operand makes them false, and their
// negations true.
//
// Children: NOT the operand; AND, OR two or more conditions; IN the tested
// value then the items; BETWEEN the value, lower and upper bound; LIKE the
// value, the pattern and optionally the ESCAPE operand; IS NULL, IS TRUE and
// IS FALSE the operand.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/text/like_pattern.h"
#include "engine/expr/node/expr_node.h"
#include "engine/expr/node/extracted_condition.h"
#include "engine/expr/node/like_key_range.h"
#include "rtl/text/wide_text_buffer.h"

namespace adl {

class TADLExprNodeField;
class TADLIndexDef;
class TADLScanSearchConditionArray;

// The rules of the predicates over evaluated operands (nullptr reads as
// NULL). An IN item matches a non-NULL tested value when it is equal,
// compared case-sensitively and never NULL.
bool InItemMatches(const TADLVariant* tested, const TADLVariant* item);
// value lies between lower and upper, both included; false when any is
// NULL.
bool BetweenHolds(const TADLVariant* value, const TADLVariant* lower, const TADLVariant* upper,
                  bool caseInsensitive);

class TADLExprNodeBoolean : public TADLExprNode {
public:
  using TADLExprNode::TADLExprNode;
  ~TADLExprNodeBoolean() override;

  const char* ClassName() const override { return "TADLExprNodeBoolean"; }

  // 30116 "Unknown operator: '%s'" for an operator of another node.
  TADLVariant* GetDataValue() override;
  bool GetBooleanValue() override;
  TADLAdvancedFieldType GetDataType() override { return aftBoolean; }
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;

  // Children an AND skips when evaluated as a condition (the nodes are not
  // owned); nullptr unless a caller sets it. Not copied by Assign.
  TADLList* IgnoreNodes() const { return FIgnoreNodes.get(); }
  void SetIgnoreNodes(std::unique_ptr<TADLList> nodes);

  // A LIKE or NOT LIKE of a text BLOB column read from a cursor's record
  // (or of LOWER or UPPER of one) against a text constant, with no escape
  // or a constant one: it costs a BLOB read per record, and no record can
  // make it raise an error.
  bool IsMemoLikeOfConstant();
  // A case-sensitive LIKE of a column, or of LOWER or UPPER of one, with a
  // constant pattern whose start bounds the keys of a case-sensitive index
  // led by the column (like_key_range.h); or IS NULL of a column that leads
  // the index, whose NULL keys are exactly its matches (an empty text is
  // stored as NULL, so that "= ''" reads as IS NULL too).
  bool CanBoundIndex(const TADLIndexDef& indexDef);
  // Adds what bounds the index to scanConditions as key conditions (each
  // key in a new buffer of the column's cursor) and records them: a LIKE's
  // range, the LIKE staying in its tree to test each record; IS NULL's
  // equality with the NULL key, which answers it whole, so that it leaves
  // its tree for the scan. 20054 "Pointer is nil" for a column without
  // cursor.
  void AddAsIndexRange(TADLScanSearchConditionArray& scanConditions, const TADLIndexDef& indexDef,
                       TADLExtractedConditions& extractedConditionsInfo, TADLExpression* expression);

protected:
  void CheckOwnInvariants() const override;

private:
  bool EvaluateIn();
  bool EvaluateBetween();
  // LIKE's tested value, and how its characters are to be mapped.
  const TADLVariant* LikeOperand(TLikeTextCase& textCase);
  // LIKE's tested column, or the column under its LOWER or UPPER, when it
  // is text (a BLOB or not) bound to a cursor; nullptr otherwise.
  TADLExprNodeField* TextColumnOperand(TLikeTextCase& textCase);
  // 30120 "Not string argument in function '%s'" unless both are text.
  bool EvaluateLike();
  // The predicates and IS [NOT] NULL, which read the same in both logics.
  bool EvaluatePredicate();
  // The range of keys of the column (set) this LIKE's matches lie in, when
  // it has the form CanBoundIndex asks for, the index aside.
  std::optional<TLikeKeyRange> KeyRange(TADLExprNodeField*& field);
  // The column whose keys that range would bound, the pattern unread;
  // nullptr when the LIKE has another form.
  TADLExprNodeField* KeyRangeColumn(TLikeTextCase& textCase);
  // IS NULL's tested column, bound to a cursor; nullptr for another node.
  TADLExprNodeField* NullTestedColumn() const;

  std::unique_ptr<TADLList> FIgnoreNodes;
  // A LIKE operand as a memo of what was worked out from it last keeps it:
  // its type (bftUnknown: NULL or none), form and stored bytes.
  struct TKeptOperand {
    TADLBaseFieldType Type = bftUnknown;
    bool Blob = false;
    std::string Bytes;
  };
  // LIKE's pattern as last taken apart and the room its texts are read
  // into, kept from row to row.
  struct TLikeState {
    TADLLikeMatcher Matcher;
    rtl::TWideTextBuffer Text;
    // What Matcher was last prepared from: the pattern, the escape, the
    // width and the case setting.
    bool Prepared = false;
    bool Wide = false;
    bool CaseInsensitive = false;
    TKeptOperand Pattern;
    TKeptOperand Escape;
  };
  // Prepares FLike's matcher for the pattern and escape in the width given,
  // unless it was prepared from the same last time.
  void PrepareMatcher(const TADLVariant& pattern, const TADLVariant* escape, bool wide);
  std::unique_ptr<TLikeState> FLike;
  // KeyRange's last answer and what it was worked out from: the pattern,
  // the escape, the column's size and the case mapping.
  struct TKeyRangeMemo {
    bool Valid = false;
    TKeptOperand Pattern;
    TKeptOperand Escape;
    int32_t Size = 0;
    TLikeTextCase TextCase = TLikeTextCase::Same;
    std::optional<TLikeKeyRange> Range;
  };
  std::unique_ptr<TKeyRangeMemo> FRangeMemo;
};

// An AND of conditions: the conjunction whose children the executor takes
// apart.
bool IsAndNode(const TADLExprNode* node);

}  // namespace adl
