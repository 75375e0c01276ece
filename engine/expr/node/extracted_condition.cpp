#include "engine/expr/node/extracted_condition.h"

#include <utility>

#include "engine/core/system/memory_manager.h"

namespace adl {

TADLExtractedCondition::~TADLExtractedCondition() { FreeKeyRecordBuffer(); }

TADLExtractedCondition::TADLExtractedCondition(TADLExtractedCondition&& other) noexcept
    : KeyRecordBuffer(std::exchange(other.KeyRecordBuffer, nullptr)),
      Node(std::exchange(other.Node, nullptr)),
      Expression(std::exchange(other.Expression, nullptr)),
      DetachedNode(std::move(other.DetachedNode)),
      Position(other.Position) {}

TADLExtractedCondition& TADLExtractedCondition::operator=(TADLExtractedCondition&& other) noexcept {
  if (this == &other) return *this;
  FreeKeyRecordBuffer();
  KeyRecordBuffer = std::exchange(other.KeyRecordBuffer, nullptr);
  Node = std::exchange(other.Node, nullptr);
  Expression = std::exchange(other.Expression, nullptr);
  DetachedNode = std::move(other.DetachedNode);
  Position = other.Position;
  return *this;
}

void TADLExtractedCondition::FreeKeyRecordBuffer() {
  if (KeyRecordBuffer == nullptr) return;
  void* block = std::exchange(KeyRecordBuffer, nullptr);
  EngineMemoryManager->FreeAndNilMem(block);
}

}  // namespace adl
