#include "engine/sql/operators/ao_group_by.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/expr/expression/expression.h"
#include "engine/sql/operators/child_field.h"
#include "engine/sql/operators/fields.h"
#include "rtl/base/assert.h"
#include "rtl/text/text_case.h"

namespace adl {

TADLAOGroupBy::TADLAOGroupBy(TADLBaseSession* session, TADLSQLParams* params, std::unique_ptr<TADLAO> child,
                             const TADLFields* fieldList)
    : TADLAO(session, params, std::move(child), nullptr, u"", u"", u""),
      FAllFields(fieldList == nullptr || fieldList->ItemCount() == 0),
      FRowValue(std::make_unique<TADLVariant>()) {
  FIsAOGroupBy = true;
  TADLAO& input = *Left();
  for (int32_t i = 0; i < input.FieldCount(); ++i) {
    // Hidden until the select list, HAVING or a grouping column names it.
    TADLFieldLink link = LinkToChildField(input, i);
    link.IsHidden = true;
    AddFieldLink(std::move(link));
  }
  if (FAllFields) return;
  // The child delivers its rows sorted by the grouping columns, compared
  // case-sensitively as the groups are.
  std::vector<TADLSortSpecification> order;
  for (int32_t i = 0; i < fieldList->ItemCount(); ++i) {
    const TADLSelectListItem& item = fieldList->Items()[static_cast<std::size_t>(i)];
    TADLIntegerArray matches(0, 10, 100);
    const int32_t found = FieldExists(item.FieldName, item.TableName, true, &matches, false);
    if (found != 1 || matches.ItemCount != 1)
      throw EADLException(10343, msg::SInvalidJoinField, {item.TableName, item.FieldName, i, found});
    const int32_t fieldNo = matches.Items[0];
    FFields.Append(fieldNo);
    FValues.push_back(std::make_unique<TADLVariant>());
    const TADLFieldLink& source = input.FieldLink(fieldNo);
    // By the alias: the table's name may stand for several occurrences.
    order.push_back({source.TableAlias().empty() ? source.TableName() : source.TableAlias(), source.ResultName(), -1,
                     false, false});
  }
  input.SetOrderBy(order, u"");
}

TADLAOGroupBy::~TADLAOGroupBy() = default;

void TADLAOGroupBy::SetResultFields(std::span<TADLSelectListItem> fieldRefs, bool distinct) {
  const bool computedItem = fieldRefs.size() == 1 && fieldRefs[0].IsExpression && fieldRefs[0].ValueExpr != nullptr;
  // The row count serves only where no aggregate but COUNT(*) needs the
  // rows: COUNT(*) + SUM(x) accumulates every row.
  FRecordCountOnly = FAllFields && computedItem && fieldRefs[0].ValueExpr->IsCountAllAggregatesOnly();
  FCountAllOnly = FRecordCountOnly && fieldRefs[0].ValueExpr->IsCountAllOnly();
  for (const TADLSelectListItem& item : fieldRefs) {
    if (item.IsExpression && item.ValueExpr != nullptr) continue;
    const std::u16string name = item.AllFields ? std::u16string(u"*") : item.FieldName;
    const bool grouped = std::any_of(FFields.Items.begin(), FFields.Items.begin() + FFields.ItemCount, [&](int32_t f) {
      const TADLFieldLink& link = FieldLink(f);
      return (rtl::SameText(name, link.FieldName) || rtl::SameText(name, link.DisplayName)) &&
             (item.TableName.empty() || link.NamesTable(item.TableName));
    });
    if (!grouped) throw EADLException(10342, msg::SFieldNotInGroupBy, {item.TableName, name});
  }
  TADLAO::SetResultFields(fieldRefs, distinct);
  // Without a grouping list the child may have no column of its own in
  // use; its result table still needs one, and its count is read.
  if (FAllFields) FieldExists(u"*", u"", true, nullptr, false);
}

void TADLAOGroupBy::InitAggregates() {
  for (int32_t i = 0; i < FFieldCount; ++i)
    if (TADLFieldLink& link = Link(i); link.IsExpression && link.IsAggregate) link.Expr->Init();
  if (FFilterExpr && FFilterExpr->IsAggregated()) FFilterExpr->Init();
}

void TADLAOGroupBy::AccumulateAggregates(int32_t increment) {
  for (int32_t i = 0; i < FFieldCount; ++i)
    if (TADLFieldLink& link = Link(i); link.IsExpression && link.IsAggregate) link.Expr->Accumulate(increment);
  if (FFilterExpr && FFilterExpr->IsAggregated()) FFilterExpr->Accumulate(increment);
}

bool TADLAOGroupBy::StoreGroupValues() {
  bool differs = false;
  for (int32_t i = 0; i < FFields.ItemCount; ++i) {
    TADLVariant& held = *FValues[static_cast<std::size_t>(i)];
    Left()->GetFieldValue(*FRowValue, FFields.Items[static_cast<std::size_t>(i)], true, true);
    // Two NULLs are one group; a NULL and a value are two.
    if (held.IsNull() != FRowValue->IsNull() ||
        (!held.IsNull() && held.Compare(*FRowValue, false, false, false) != cmprEqual)) {
      differs = true;
    }
    held.Assign(FRowValue.get(), true);
  }
  return differs;
}

void TADLAOGroupBy::ReadGroup() {
  InitAggregates();
  StoreGroupValues();
  AccumulateAggregates(1);
  Left()->Next();
  while (!Left()->Eof()) {
    if (StoreGroupValues()) {
      // The row opens the next group: step back so that the group's row
      // reads its own last row.
      ADL_ASSERT(Left()->IsMaterialized());
      Left()->ResultDataset()->Prior();
      return;
    }
    AccumulateAggregates(1);
    Left()->Next();
  }
}

void TADLAOGroupBy::InternalFirst() {
  Left()->First();
  FEof = false;
  FAllFieldsNull = false;
  FCountAccumulated = false;
  if (Left()->Eof()) {
    // No rows: one row of aggregates over nothing, but no group at all
    // when there is a grouping list.
    if (FAllFields && FAggregateExpressionsExists) {
      FAllFieldsNull = true;
      InitAggregates();
    } else {
      FEof = true;
    }
    return;
  }
  if (!FAllFields) {
    ReadGroup();
    return;
  }
  InitAggregates();
  if (UsesRecordCount()) return;
  for (; !Left()->Eof(); Left()->Next()) AccumulateAggregates(1);
}

void TADLAOGroupBy::InternalNext() {
  if (FAllFields) {
    FEof = true;
    return;
  }
  Left()->Next();
  if (Left()->Eof())
    FEof = true;
  else
    ReadGroup();
}

bool TADLAOGroupBy::UsesRecordCount() const {
  // HAVING is tested before the row's fields are read: with a condition
  // the rows are accumulated.
  return FRecordCountOnly && FFilterExpr == nullptr;
}

void TADLAOGroupBy::GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) {
  if (IsMaterialized() || !UsesRecordCount()) {
    TADLAO::GetFieldValue(value, fieldNo, copy, accessToHidden);
    return;
  }
  const int64_t count = Left()->RecordCount();
  if (FCountAllOnly) {
    value.SetAsInteger(static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
    return;
  }
  if (!FCountAccumulated) {
    AccumulateAggregates(static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
    FCountAccumulated = true;
  }
  TADLAO::GetFieldValue(value, fieldNo, true, accessToHidden);
}

}  // namespace adl
