// Lifting index comparisons out of a search's expressions and putting them
// back. Before a table search the table engine gathers what restricts the
// records into one TADLScanSearchConditionArray (engine/core); the
// comparisons an index of the table can answer are taken out of the
// array's expressions and appended as key conditions, so that the index
// bounds the scan, and after the scan they go back into their expressions.
//
// Between the two the expressions lack the lifted comparisons: nothing else
// may evaluate them then, and the return must run however the scan ends.
// TADLScanConditionsExtraction does both for a scope:
//
//   TADLScanConditionsExtraction extraction(scanConditions, indexDefs);
//   ... scan with scanConditions ...
//   extraction.Return();   // raises 20060 to 20062; when the scan raises
//                          // instead, the destructor returns them
//
// The plain routines serve callers that keep the list themselves; they then
// call ReturnConditionsToExpressions in every case, also when the
// extraction or the scan raises. One thread.
#pragma once

#include "engine/expr/node/extracted_condition.h"

namespace adl {

class TADLIndexDefs;
class TADLScanSearchConditionArray;

// For each condition of scanConditions present when the call starts that
// has an expression, the expression lifts out the comparisons that
// indexDefs can serve (TADLExpression::ExtractIndexScanConditions): each
// becomes a key condition appended to scanConditions (its own key buffer
// with the compared value, one key field, the serving index) and a record
// in extractedConditionsInfo. Conditions appended during the call are not
// visited. An expression whose conjuncts (comparisons, IS NULL) indexes
// answer whole, each of them, keeps them in its tree; their key conditions
// are appended the same way and the expression's own condition leaves
// scanConditions, as nothing is left of it to test. On a failure the comparisons already
// lifted are recorded, so returning them restores the expressions.
void ExtractConditionsFromExpressions(TADLScanSearchConditionArray& scanConditions, const TADLIndexDefs& indexDefs,
                                      TADLExtractedConditions& extractedConditionsInfo);

// Puts every lifted comparison back, in list order, at its former place
// in its expression, and frees the key buffers. A record without
// expression, node or key buffer raises "Pointer is nil" (20060, 20061,
// 20062); the other records are returned all the same, and the first such
// error is raised at the end. Afterwards the list holds only empty records.
void ReturnConditionsToExpressions(TADLExtractedConditions& extractedConditionsInfo);

// Extraction for one scope: the constructor extracts (and, should that
// raise, returns what it lifted before passing the error on); Return gives
// the comparisons back; the destructor gives them back when Return was not
// called, without raising.
class TADLScanConditionsExtraction {
public:
  TADLScanConditionsExtraction(TADLScanSearchConditionArray& scanConditions, const TADLIndexDefs& indexDefs);
  ~TADLScanConditionsExtraction();
  TADLScanConditionsExtraction(const TADLScanConditionsExtraction&) = delete;
  TADLScanConditionsExtraction& operator=(const TADLScanConditionsExtraction&) = delete;

  void Return();
  const TADLExtractedConditions& Extracted() const { return FExtracted; }

private:
  TADLExtractedConditions FExtracted;
  bool FReturned = false;
};

}  // namespace adl
