#include "engine/sql/planner/select_tree.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/session/session.h"
#include "engine/sql/operators/ao_group_by.h"
#include "engine/sql/operators/ao_join.h"
#include "engine/sql/operators/ao_table.h"
#include "engine/sql/operators/fields.h"
#include "engine/sql/planner/query_description.h"
#include "engine/sql/planner/table_reference.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

bool IsOuter(TADLJoinType type) { return type == ajtLeftOuter || type == ajtRightOuter || type == ajtFullOuter; }

// A condition none of whose parts an operator took: an unknown column is
// reported as such, anything else with code.
void RefuseRemainder(TADLExpression* condition, int32_t code) {
  if (condition == nullptr || condition->IsEmpty()) return;
  condition->CheckInvalidFieldNames();
  throw EADLException(code, msg::SSearchConditionNotApplicable);
}

class TSelectTreeBuilder {
public:
  TSelectTreeBuilder(TADLSelectDescription& select, TADLBaseSession* session, TADLSQLParams* params)
      : S(select), LSession(session), LParams(params), FCaseInsensitive(select.CaseInsensitive) {}

  std::unique_ptr<TADLAO> Build() {
    // An aggregate has no value for a single row: WHERE cannot test one.
    if (Where() != nullptr && !Where()->IsEmpty() && Where()->IsAggregated())
      throw EADLException(30144, msg::SSearchConditionNotApplicable);
    std::unique_ptr<TADLAO> root = FromTree();
    TADLExpression* where = Where();
    bool correlated = false;
    if (where != nullptr && !where->IsEmpty()) correlated = where->ApplyFilterParts(root.get(), false, false, S.SubQuery, true);
    const bool grouped = S.Grouped;
    if (grouped) {
      root = std::make_unique<TADLAOGroupBy>(LSession, LParams, std::move(root), S.GroupBy);
      root->SetCaseInsensitive(FCaseInsensitive);
    }
    if (S.TopRowCount >= 0) root->SetTopRowCount(S.FirstRowNo, S.TopRowCount);
    root->SetResultFields(S.AllFields ? std::span<TADLSelectListItem>() : std::span(S.SelectList->Items()),
                          S.Distinct);
    if (!S.SubQuery) root->RefuseOuterColumns();
    TADLExpression* having = S.Having;
    if (grouped && having != nullptr && !having->IsEmpty()) {
      if (correlated)
        having->ApplyFilterParts(root.get(), true, false, true, false);
      else
        correlated = having->ApplyFilterParts(root.get(), true, false, S.SubQuery, true);
      RefuseRemainder(having, 12428);
    }
    S.ApplyOrderBy(*root);
    if (where != nullptr && !where->IsEmpty()) {
      if (correlated)
        where->ApplyFilterParts(root.get(), false, false, true, false);
      else
        correlated = where->ApplyFilterParts(root.get(), false, false, S.SubQuery, false);
      RefuseRemainder(where, 30144);
    }
    S.Correlated = correlated;
    return root;
  }

private:
  // The FROM items joined left-deep. The next input is the first item a
  // WHERE equality connects with those joined so far, so that a chain of
  // equalities is joined along the chain whatever the FROM order, and
  // inputs are crossed only where nothing connects them; a bare * keeps the
  // FROM order, whose columns it lists in that order.
  std::unique_ptr<TADLAO> FromTree() {
    const auto& items = *S.From;
    if (items.size() == 1 && items.front()->TableType == attTable) return Leaf(*items.front());
    std::vector<std::unique_ptr<TADLAO>> inputs;
    for (const auto& item : items) inputs.push_back(ItemTree(*item, true));
    std::unique_ptr<TADLAO> tree = std::move(inputs.front());
    inputs.erase(inputs.begin());
    const bool reorder = !SelectsEveryColumn();
    while (!inputs.empty()) {
      TADLExpression* where = Where();
      auto next = inputs.begin();
      if (reorder && where != nullptr && !where->IsEmpty()) {
        const auto connected = std::find_if(inputs.begin(), inputs.end(), [&](const std::unique_ptr<TADLAO>& input) {
          return where->HasJoinCondition(tree.get(), input.get());
        });
        if (connected != inputs.end()) next = connected;
      }
      std::unique_ptr<TADLAO> right = std::move(*next);
      inputs.erase(next);
      TADLFields keys1, keys2;
      const bool keyed = TakeWhereKeys(*tree, *right, keys1, keys2) > 0;
      tree = NewJoin(std::move(tree), std::move(right), keyed ? ajtInner : ajtCross, false, keys1, keys2);
    }
    return tree;
  }

  // SELECT * or an unqualified * among the items.
  bool SelectsEveryColumn() const {
    if (S.AllFields) return true;
    const auto& list = S.SelectList->Items();
    return std::any_of(list.begin(), list.end(),
                       [](const TADLSelectListItem& item) { return item.AllFields && item.TableName.empty(); });
  }

  void MoveIntoWhere(std::unique_ptr<TADLExpression> condition) {
    if (Where() == nullptr)
      *S.Where = std::move(condition);
    else
      Where()->AddJoinCondition(condition.get());
  }

  // WHERE equalities between the two inputs become join keys.
  int32_t TakeWhereKeys(TADLAO& left, TADLAO& right, TADLFields& keys1, TADLFields& keys2) {
    TADLExpression* where = Where();
    if (where == nullptr || where->IsEmpty()) return 0;
    return where->ExtractJoinConditions(&left, &right, keys1, keys2);
  }

  std::unique_ptr<TADLAO> NewJoin(std::unique_ptr<TADLAO> left, std::unique_ptr<TADLAO> right, TADLJoinType type,
                                  bool isUsing, const TADLFields& keys1, const TADLFields& keys2) {
    // A join on the left of a left-deep chain is only scanned by the next
    // one, which reads it from start to end: its rows need no table.
    auto* leftJoin = dynamic_cast<TADLAOJoin*>(left.get());
    const bool scansLeft = type == ajtLeftOuter || type == ajtInner || type == ajtCross;
    auto join = std::make_unique<TADLAOJoin>(LSession, LParams, std::move(left), std::move(right), type, false,
                                             isUsing, &keys1, &keys2);
    join->SetCaseInsensitive(FCaseInsensitive);
    join->SetSearchRowsCache(FSearchRowsCache);
    if (leftJoin != nullptr && scansLeft && !isUsing) {
      leftJoin->SetStreamed(true);
      join->ForceScanSide(true);
    }
    return join;
  }

  // A view of the statement's own database is read as a sub-query of its
  // text, which the leaf runs only when it is one query expression. A view
  // that renames its columns is opened as a table, which names them.
  // noView tells that the session the leaf opens through has no view of
  // the name, so that the leaf's open need not look again.
  std::u16string ViewText(const TADLTableReference& item, const std::string& database, bool& noView) const {
    noView = false;
    if (item.TableType != attTable || item.SystemTable || LSession == nullptr) return {};
    if (LSession->InMemory() != item.InMemory || LSession->DatabaseName() != database) return {};
    std::unique_ptr<TADLViewDef> view = LSession->FindView(item.TableName);
    noView = !view && LSession->SessionName() == item.SessionName;
    if (!view || view->ColumnNames().Count() > 0) return {};
    return view->SelectStatement();
  }

  std::unique_ptr<TADLAO> Leaf(TADLTableReference& item) {
    const std::string database = item.DatabaseName.empty() ? S.DatabaseName : item.DatabaseName;
    std::u16string subQuerySQL = item.SubQuerySQL;
    bool noView = false;
    if (subQuerySQL.empty()) subQuerySQL = ViewText(item, database, noView);
    auto leaf = std::make_unique<TADLAOTable>(LSession, LParams, database, item.SessionName, item.TableName,
                                              item.Pseudonym, subQuerySQL, item.Params.get(), item.InMemory,
                                              S.RequestLive, item.SystemTable, noView);
    leaf->SetCaseInsensitive(FCaseInsensitive);
    if (item.TableType == attTable && !item.Pseudonym.empty() && NameInScope(item.TableName)) leaf->HideTableName();
    item.Params.reset();
    return leaf;
  }

  // Whether a FROM item of this statement or of an enclosing one is known
  // by name: then an aliased table's own name means that item, and the
  // table answers to its alias only. Otherwise the own name still reaches
  // it, as statements that qualify by it expect.
  bool NameInScope(const std::u16string& tableName) {
    if (!FScopeNamesKnown) {
      FScopeNames = S.ScopeTableNames();
      FScopeNamesKnown = true;
    }
    return std::any_of(FScopeNames.begin(), FScopeNames.end(),
                       [&](const std::u16string& name) { return rtl::SameText(name, tableName); });
  }

  // A USING column as the item on one side names it: by the side's alias
  // or table name, unqualified for a joined side or a sub-query.
  static TADLSelectListItem UsingColumn(const TADLTableReference& side, const std::u16string& name) {
    TADLSelectListItem column;
    if (side.TableType == attTable) column.TableName = side.Pseudonym.empty() ? side.TableName : side.Pseudonym;
    column.FieldName = name;
    return column;
  }

  // The columns NATURAL joins on: the names both inputs have (ignoring
  // case), each once, in the left input's order.
  static std::vector<std::u16string> CommonColumnNames(TADLAO& left, TADLAO& right) {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < left.FieldCount(); ++i) {
      const TADLFieldLink& link = left.FieldLink(i);
      if (link.IsExpression || right.FieldExists(link.FieldName, u"", false, nullptr, false) == 0) continue;
      const auto same = [&](const std::u16string& name) { return rtl::SameText(name, link.FieldName); };
      if (std::none_of(names.begin(), names.end(), same)) names.push_back(link.FieldName);
    }
    return names;
  }

  // The USING names, or for NATURAL the common columns.
  static std::vector<std::u16string> UsingNames(const TADLTableReference& item, TADLAO& left, TADLAO& right) {
    if (item.NaturalJoin) return CommonColumnNames(left, right);
    std::vector<std::u16string> names;
    for (int32_t i = 0; item.UsingFields != nullptr && i < item.UsingFields->Count(); ++i)
      names.push_back(item.UsingFields->Strings(i));
    return names;
  }

  // whereKeys: WHERE equalities may become keys of inner and cross joins
  // here; not below the null-supplying side of an outer join, whose
  // NULL-extended rows WHERE must still see.
  std::unique_ptr<TADLAO> ItemTree(TADLTableReference& item, bool whereKeys) {
    if (item.TableType != attJoinedTable) return Leaf(item);
    TADLJoinType type = item.JoinType;
    std::unique_ptr<TADLAO> left =
        ItemTree(*item.LeftTable, whereKeys && type != ajtRightOuter && type != ajtFullOuter);
    std::unique_ptr<TADLAO> right =
        ItemTree(*item.RightTable, whereKeys && type != ajtLeftOuter && type != ajtFullOuter);
    // NATURAL runs as USING over the common columns; without any it
    // crosses its inputs.
    const std::vector<std::u16string> usingNames = UsingNames(item, *left, *right);
    const bool isUsing = !usingNames.empty();
    if (item.NaturalJoin && !isUsing) type = ajtCross;
    // A WHERE that drops every NULL-extended row makes the outer join an
    // inner one, which may take keys and push its ON into both inputs.
    TADLExpression* where = Where();
    if (whereKeys && where != nullptr && !where->IsEmpty()) {
      if ((type == ajtLeftOuter && where->RejectsNullsOf(right.get(), left.get())) ||
          (type == ajtRightOuter && where->RejectsNullsOf(left.get(), right.get())))
        type = ajtInner;
    }
    TADLFields keys1, keys2;
    if (type != ajtCross) {
      if (isUsing) {
        for (const std::u16string& name : usingNames) {
          keys1.Append(UsingColumn(*item.LeftTable, name));
          keys2.Append(UsingColumn(*item.RightTable, name));
        }
      } else if (item.SearchCondition) {
        item.SearchCondition->ExtractJoinConditions(left.get(), right.get(), keys1, keys2);
      }
    }
    if (whereKeys && !isUsing && !IsOuter(type) && TakeWhereKeys(*left, *right, keys1, keys2) > 0 &&
        type == ajtCross)
      type = ajtInner;
    // An inner join on no equality at all is a cross join filtered by ON;
    // an outer join needs one.
    if (!isUsing && keys1.ItemCount() == 0) {
      if (type == ajtInner) type = ajtCross;
      if (IsOuter(type) && item.SearchCondition && !item.SearchCondition->IsEmpty())
        throw EADLException(12230, msg::SSearchConditionNotApplicable);
    }
    std::unique_ptr<TADLAO> join = NewJoin(std::move(left), std::move(right), type, isUsing, keys1, keys2);
    if (item.SearchCondition && !item.SearchCondition->IsEmpty()) {
      item.SearchCondition->ApplyFilterParts(join.get(), false, true, false, false);
      if (!item.SearchCondition->IsEmpty()) {
        // What an inner join's ON says about tables outside it (a JOIN b
        // JOIN c ON c.k = a.k nests b JOIN c) is a WHERE condition, unless
        // the join lies in the null-supplying side of an outer join.
        if (!whereKeys || IsOuter(type)) throw EADLException(12230, msg::SSearchConditionNotApplicable);
        MoveIntoWhere(std::move(item.SearchCondition));
      }
    }
    item.SearchCondition.reset();
    return join;
  }

  TADLExpression* Where() const { return S.Where->get(); }

  TADLSelectDescription& S;
  TADLBaseSession* LSession;
  TADLSQLParams* LParams;
  bool FCaseInsensitive;
  std::vector<std::u16string> FScopeNames;
  bool FScopeNamesKnown = false;
  // The joins' shared hash tables: a table joined several times alike is
  // read once.
  std::shared_ptr<TADLJoinSearchRowsCache> FSearchRowsCache = std::make_shared<TADLJoinSearchRowsCache>();
};

}  // namespace

std::unique_ptr<TADLAO> BuildSelectTree(TADLSelectDescription& select, TADLBaseSession* session,
                                        TADLSQLParams* params) {
  return TSelectTreeBuilder(select, session, params).Build();
}

}  // namespace adl
