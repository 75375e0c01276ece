// TADLReExecution: what an operator keeps so that its tree runs more than
// once without being rebuilt (new parameter values, a correlated
// sub-query's next outer row): whether the tree is parametrized or a
// sub-query, whether the next run restarts a fill, the parameter nodes of
// the whole tree (on the root), the links saved after the first fill and a
// correlated sub-query root's references to the outer row.
//
// A tree with a parameter anywhere is parametrized as a whole: every
// operator keeps its children and its links' expressions, so that each run
// reads the tables anew (a child kept materialised would answer with the
// rows of the first run). The walks over the tree stay the operator's
// (ao_reexecution.cpp); this object holds one operator's part.
//
// Owned by its operator. Used by one thread.
#pragma once

#include <memory>
#include <vector>

#include "engine/sql/operators/field_link.h"
#include "engine/sql/operators/outer_references.h"

namespace adl {

class TADLList;

class TADLReExecution {
public:
  TADLReExecution();
  ~TADLReExecution();
  TADLReExecution(const TADLReExecution&) = delete;
  TADLReExecution& operator=(const TADLReExecution&) = delete;

  bool Parametrized() const { return FParametrized; }
  void SetParametrized() { FParametrized = true; }
  // A sub-query runs again for each outer row: parametrized too.
  bool SubQuery() const { return FSubQuery; }
  void SetSubQuery() { FSubQuery = FParametrized = true; }
  // The next run fills again what the last one filled.
  bool Restart() const { return FRestart; }
  void SetRestart(bool value) { FRestart = value; }

  // The parameter nodes of the tree, collected on its root; nullptr before.
  TADLList* ParamNodes() const { return FParamNodes.get(); }
  // The list, made empty at the first ask.
  TADLList& CollectedParamNodes();
  // Appends the collected nodes to nodeList and forgets them.
  void MoveParamNodesTo(TADLList& nodeList);

  // The links as the first fill left them; a later run starts from them.
  bool LinksSaved() const { return FLinksSaved; }
  void SaveLinks(const std::vector<TADLFieldLink>& links);
  const std::vector<TADLFieldLink>& SavedLinks() const { return FSavedLinks; }

  TADLOuterReferences& OuterReferences() { return FOuterReferences; }
  const TADLOuterReferences& OuterReferences() const { return FOuterReferences; }

private:
  bool FParametrized = false;
  bool FSubQuery = false;
  bool FRestart = false;
  std::unique_ptr<TADLList> FParamNodes;
  bool FLinksSaved = false;
  std::vector<TADLFieldLink> FSavedLinks;
  TADLOuterReferences FOuterReferences;
};

}  // namespace adl
