/*
 * Keeps a list of select items together with the expressions they point to, and copies or frees
 * both as one. Append stores the pointer it is given, and from then on Clear, which the destructor
 * also runs, deletes that expression. Assign is the only way here to get a second, independent set
 * of expressions.
 */
#include "engine/sql/operators/fields.h"

#include <memory>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/strings.h"
#include "engine/expr/expression/expression.h"

namespace adl {

TADLFields::~TADLFields() { Clear(); }

void TADLFields::Append(const TADLSelectListItem& item) { FItems.push_back(item); }

void TADLFields::Clear() {
  for (TADLSelectListItem& item : FItems) {
    delete item.ValueExpr;
    item.ValueExpr = nullptr;
    WipeWideString(item.TableName, false);
    WipeWideString(item.FieldName, false);
    WipeWideString(item.Pseudonym, false);
  }
  FItems.clear();
}

void TADLFields::Assign(const TADLFields* source) {
  if (source == nullptr) throw EADLException(12196, msg::SNilPointer);
  if (std::string_view(source->ClassName()) != ClassName())
    throw EADLException(12197, msg::SInvalidSourceClass, {ClassName(), source->ClassName()});
  // Going on would let Clear free the items about to be copied.
  if (source == this) return;
  // Copies first, so that a failing copy leaves this list as it was.
  std::vector<std::unique_ptr<TADLExpression>> copies;
  for (const TADLSelectListItem& item : source->FItems) {
    if (item.ValueExpr == nullptr) {
      // An empty slot keeps copies in step with the source's items, which the last loop pairs by
      // index.
      copies.emplace_back();
      continue;
    }
    auto copy = std::make_unique<TADLExpression>(item.ValueExpr->Session(), item.ValueExpr->LocalParams());
    copy->SetCaseInsensitive(FCaseInsensitive);
    copy->Assign(*item.ValueExpr, true);
    // Set again so that this list's setting stands whatever Assign took from the source.
    copy->SetCaseInsensitive(FCaseInsensitive);
    copies.push_back(std::move(copy));
  }
  Clear();
  FItems.reserve(source->FItems.size());
  for (std::size_t i = 0; i < source->FItems.size(); ++i) {
    TADLSelectListItem item = source->FItems[i];
    // Replaces the source's pointer that came with the copied item; left in place, both lists
    // would delete the same expression.
    item.ValueExpr = copies[i].release();
    FItems.push_back(std::move(item));
  }
}

void TADLFields::UpdateExpressionParams(TADLStoredFunction* storedFunction, TADLBaseSession* session,
                                        TADLSQLParams* params) {
  for (TADLSelectListItem& item : FItems) {
    if (item.ValueExpr == nullptr) continue;
    item.ValueExpr->SetStoredFunction(storedFunction);
    item.ValueExpr->SetSession(session);
    item.ValueExpr->SetLocalParams(params);
  }
}

}  // namespace adl
