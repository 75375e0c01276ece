/*
 * Moves and frees the key buffer and the lifted comparison so that one record at a time owns them,
 * and files a key condition together with the record that owns its buffer. A move empties the
 * source's pointers, which keeps its destructor from freeing the buffer again.
 */
#include "engine/expr/node/extracted_condition.h"

#include <utility>

#include "engine/core/record/search_condition.h"
#include "engine/core/system/memory_manager.h"

namespace adl {

TADLExtractedCondition::~TADLExtractedCondition() { FreeKeyRecordBuffer(); }

TADLExtractedCondition::TADLExtractedCondition(TADLExtractedCondition&& other) noexcept
    : KeyRecordBuffer(std::exchange(other.KeyRecordBuffer, nullptr)),
      Node(std::exchange(other.Node, nullptr)),
      Expression(std::exchange(other.Expression, nullptr)),
      DetachedNode(std::move(other.DetachedNode)),
      Position(other.Position),
      StaysInTree(other.StaysInTree) {}

TADLExtractedCondition& TADLExtractedCondition::operator=(TADLExtractedCondition&& other) noexcept {
  if (this == &other) return *this;
  FreeKeyRecordBuffer();
  KeyRecordBuffer = std::exchange(other.KeyRecordBuffer, nullptr);
  Node = std::exchange(other.Node, nullptr);
  Expression = std::exchange(other.Expression, nullptr);
  DetachedNode = std::move(other.DetachedNode);
  Position = other.Position;
  StaysInTree = other.StaysInTree;
  return *this;
}

void TADLExtractedCondition::FreeKeyRecordBuffer() {
  if (KeyRecordBuffer == nullptr) return;
  // The member is cleared before the block is freed, so a second call finds null and does nothing.
  void* block = std::exchange(KeyRecordBuffer, nullptr);
  EngineMemoryManager->FreeAndNilMem(block);
}

void AppendExtractedCondition(TADLScanSearchConditionArray& scanConditions, TADLScanSearchCondition condition,
                              int32_t indexID, TADLExtractedCondition extracted,
                              TADLExtractedConditions& extractedConditionsInfo) {
  // The condition only borrows the buffer: it is usable as long as the record stored in
  // extractedConditionsInfo keeps it.
  condition.KeyRecordBuffer = extracted.KeyRecordBuffer;
  condition.KeyFieldCount = 1;
  condition.IndexID = indexID;
  // Capacity grows from 0 to 4, then to 12. The later push_back needs no allocation and moves
  // without throwing.
  if (extractedConditionsInfo.size() == extractedConditionsInfo.capacity())
    extractedConditionsInfo.reserve(extractedConditionsInfo.size() * 2 + 4);
  scanConditions.AddCondition(condition);
  extractedConditionsInfo.push_back(std::move(extracted));
}

}  // namespace adl
