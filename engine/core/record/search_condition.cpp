#include "engine/core/record/search_condition.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

void TADLScanSearchCondition::Assign(const TADLScanSearchCondition& source) {
  Condition = source.Condition;
  KeyRecordBuffer = source.KeyRecordBuffer;
  KeyFieldCount = source.KeyFieldCount;
  IndexID = source.IndexID;
  Expression = source.Expression;
  SkipsNullKeys = source.SkipsNullKeys;
  FindsNullKeys = source.FindsNullKeys;
}

void TADLScanSearchConditionArray::Append(std::unique_ptr<TADLScanSearchCondition> condition) {
  Items.push_back(std::move(condition));
  Count = static_cast<int32_t>(Items.size());
}

void TADLScanSearchConditionArray::AddExpression(TADLExpression* expression) {
  auto condition = std::make_unique<TADLScanSearchCondition>();
  condition->Expression = expression;
  Append(std::move(condition));
}

void TADLScanSearchConditionArray::AddCondition(const TADLScanSearchCondition& scanSearchCondition) {
  if (!scanSearchCondition.IsValid())
    throw EADLException(10388, msg::SInvalidScanCondition, {scanSearchCondition.IndexID, Count});
  auto condition = std::make_unique<TADLScanSearchCondition>();
  condition->Assign(scanSearchCondition);
  Append(std::move(condition));
}

void TADLScanSearchConditionArray::Delete(int32_t itemNo) {
  if (itemNo < 0 || itemNo >= Count) throw EADLException(10413, msg::SInvalidItemNumber, {itemNo, Count});
  if (!Items[static_cast<std::size_t>(itemNo)]) throw EADLException(10414, msg::SNilPointer);
  Items.erase(Items.begin() + itemNo);
  Count = static_cast<int32_t>(Items.size());
}

}  // namespace adl
