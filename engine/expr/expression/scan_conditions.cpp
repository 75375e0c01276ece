#include "engine/expr/expression/scan_conditions.h"

#include <optional>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/record/search_condition.h"
#include "engine/expr/expression/expression.h"

namespace adl {

void ExtractConditionsFromExpressions(TADLScanSearchConditionArray& scanConditions, const TADLIndexDefs& indexDefs,
                                      TADLExtractedConditions& extractedConditionsInfo) {
  // The key conditions appended on the way are not visited. An expression
  // its key conditions answer whole leaves the array once all are made, so
  // that they keep the order a lift would give them.
  const int32_t count = scanConditions.Count;
  int32_t answered = 0;
  for (int32_t i = 0; i < count; ++i) {
    TADLScanSearchCondition& condition = *scanConditions.Items[static_cast<std::size_t>(i)];
    if (condition.Expression == nullptr ||
        !condition.Expression->ExtractIndexScanConditions(indexDefs, scanConditions, extractedConditionsInfo))
      continue;
    condition.Expression = nullptr;
    ++answered;
  }
  for (int32_t i = count - 1; answered > 0 && i >= 0; --i) {
    if (scanConditions.Items[static_cast<std::size_t>(i)]->IsValid()) continue;
    scanConditions.Delete(i);
    --answered;
  }
}

void ReturnConditionsToExpressions(TADLExtractedConditions& extractedConditionsInfo) {
  std::optional<EADLException> firstError;
  for (TADLExtractedCondition& extracted : extractedConditionsInfo) {
    const int32_t code = extracted.Expression == nullptr ? 20060
                         : extracted.Node == nullptr     ? 20061
                         : extracted.KeyRecordBuffer == nullptr ? 20062
                                                                : 0;
    if (code != 0) {
      if (!firstError) firstError.emplace(code, msg::SPointerIsNil);
      continue;
    }
    // A comparison recorded but never taken out (the extraction failed in
    // between) is still in its tree.
    if (extracted.DetachedNode)
      extracted.Expression->InsertNode(std::move(extracted.DetachedNode), extracted.Position);
    extracted.FreeKeyRecordBuffer();
    extracted.Node = nullptr;
    extracted.Expression = nullptr;
  }
  if (firstError) throw *firstError;
}

TADLScanConditionsExtraction::TADLScanConditionsExtraction(TADLScanSearchConditionArray& scanConditions,
                                                           const TADLIndexDefs& indexDefs) {
  try {
    ExtractConditionsFromExpressions(scanConditions, indexDefs, FExtracted);
  } catch (...) {
    FReturned = true;
    try {
      ReturnConditionsToExpressions(FExtracted);
    } catch (...) {
      // The extraction's own error is the one to report.
    }
    throw;
  }
}

TADLScanConditionsExtraction::~TADLScanConditionsExtraction() {
  if (FReturned) return;
  try {
    ReturnConditionsToExpressions(FExtracted);
  } catch (...) {
    // A destructor cannot raise; the scope is left by the scan's own error
    // (which is the one to report) or without Return. What could not go
    // back is freed with the records.
  }
}

void TADLScanConditionsExtraction::Return() {
  FReturned = true;
  ReturnConditionsToExpressions(FExtracted);
}

}  // namespace adl
