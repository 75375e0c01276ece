// TADLFields: a list of select-list items as the statements hand them to the
// operators (a SELECT's select list, the columns of GROUP BY, of a UNION's
// CORRESPONDING BY and of a join condition). The list owns the items'
// expressions; an operator that takes one over clears the item's reference.
// Used by one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/expr/seams/ao.h"

namespace adl {

class TADLBaseSession;
class TADLSQLParams;
class TADLStoredFunction;

class TADLFields : public TADLFieldsBase {
public:
  TADLFields() = default;
  ~TADLFields() override;
  TADLFields(const TADLFields&) = delete;
  TADLFields& operator=(const TADLFields&) = delete;
  virtual const char* ClassName() const { return "TADLFields"; }

  // Appends a copy of item: the expression reference, not the expression.
  void Append(const TADLSelectListItem& item) override;
  // Frees the expressions and wipes the names.
  void Clear();
  // A deep copy: each expression copied with its tree, taking this list's
  // CaseInsensitive. 12196 for no source, 12197 for a source of another
  // class.
  void Assign(const TADLFields* source);
  // Gives every expression the context the statement runs in.
  void UpdateExpressionParams(TADLStoredFunction* storedFunction, TADLBaseSession* session, TADLSQLParams* params);

  std::vector<TADLSelectListItem>& Items() { return FItems; }
  const std::vector<TADLSelectListItem>& Items() const { return FItems; }
  int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool value) { FCaseInsensitive = value; }

private:
  std::vector<TADLSelectListItem> FItems;
  bool FCaseInsensitive = false;
};

}  // namespace adl
