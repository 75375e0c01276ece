/*
 * Holds one operator's re-run state, creating the parameter node list only when first asked for.
 */
#include "engine/sql/operators/re_execution.h"

#include "engine/core/collections/pointer_list.h"

namespace adl {

TADLReExecution::TADLReExecution() = default;

TADLReExecution::~TADLReExecution() = default;

TADLList& TADLReExecution::CollectedParamNodes() {
  if (!FParamNodes) FParamNodes = std::make_unique<TADLList>(0, 16, 1024);
  return *FParamNodes;
}

// Moving drops the list itself, so a second call adds nothing until CollectedParamNodes has made a
// new one.
void TADLReExecution::MoveParamNodesTo(TADLList& nodeList) {
  if (!FParamNodes) return;
  for (int32_t i = 0; i < FParamNodes->Count(); ++i) nodeList.Add(FParamNodes->GetItem(i));
  FParamNodes.reset();
}

void TADLReExecution::SaveLinks(const std::vector<TADLFieldLink>& links) {
  FLinksSaved = true;
  FSavedLinks = links;
}

}  // namespace adl
