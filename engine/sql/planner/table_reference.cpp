/*
 * Holds the operations on FROM items that move, copy or rebind a whole tree of them. MakeJoin
 * grows the tree in place while parsing, Assign duplicates it so that source and copy share no
 * owned part, and UpdateExpressionParams walks it to hand every ON condition a new context. A
 * copied condition starts in its source's context, so running it under another session needs that
 * walk after Assign.
 */
#include "engine/sql/planner/table_reference.h"

#include "engine/core/session/session.h"

namespace adl {

std::unique_ptr<TADLExpression> CopyExpression(const TADLExpression* source) {
  std::unique_ptr<TADLExpression> copy;
  if (source != nullptr) {
    // The copy is created with the source's session and local parameters, not the caller's.
    copy = std::make_unique<TADLExpression>(source->Session(), source->LocalParams());
    copy->Assign(*source, true);
  }
  return copy;
}

std::unique_ptr<rtl::TParams> CopyParams(const rtl::TParams* source) {
  std::unique_ptr<rtl::TParams> copy;
  // An empty list yields nullptr just as a missing one does, so callers have one case to test.
  if (source != nullptr && !source->IsEmpty()) {
    copy = std::make_unique<rtl::TParams>();
    copy->Assign(*source);
  }
  return copy;
}

void TADLTableReference::MakeJoin(std::unique_ptr<TADLTableReference> right, TADLJoinType joinType, bool isNatural,
                                  std::unique_ptr<TADLWideStringList> usingFields,
                                  std::unique_ptr<TADLExpression> onCondition) {
  // The item keeps its address, so whoever owns it sees the join without relinking. Calls nest to
  // the left: for a JOIN b JOIN c, the first makes the item (a, b), the second moves that pair
  // into a new left side and puts c on the right. The old contents must be moved out before the
  // join's own values overwrite them below.
  auto left = std::make_unique<TADLTableReference>();
  left->TableType = TableType;
  left->SessionName = SessionName;
  left->DatabaseName = DatabaseName;
  left->TableName = TableName;
  left->SubQuerySQL = SubQuerySQL;
  left->Params = std::move(Params);
  left->Pseudonym = Pseudonym;
  left->InMemory = InMemory;
  left->NaturalJoin = NaturalJoin;
  left->JoinType = JoinType;
  left->LeftTable = std::move(LeftTable);
  left->RightTable = std::move(RightTable);
  left->UsingFields = std::move(UsingFields);
  left->SearchCondition = std::move(SearchCondition);
  left->SystemTable = SystemTable;
  TableType = attJoinedTable;
  LeftTable = std::move(left);
  RightTable = std::move(right);
  JoinType = joinType;
  NaturalJoin = isNatural;
  UsingFields = std::move(usingFields);
  SearchCondition = std::move(onCondition);
}

void TADLTableReference::Assign(const TADLTableReference& source) {
  TableType = source.TableType;
  SessionName = source.SessionName;
  DatabaseName = source.DatabaseName;
  TableName = source.TableName;
  SubQuerySQL = source.SubQuerySQL;
  Params = CopyParams(source.Params.get());
  Pseudonym = source.Pseudonym;
  InMemory = source.InMemory;
  NaturalJoin = source.NaturalJoin;
  JoinType = source.JoinType;
  SystemTable = source.SystemTable;
  // Recursion ends at an item without sides, whose null pointers are copied as null.
  auto copySide = [](const std::unique_ptr<TADLTableReference>& side) {
    std::unique_ptr<TADLTableReference> copy;
    if (side) {
      copy = std::make_unique<TADLTableReference>();
      copy->Assign(*side);
    }
    return copy;
  };
  LeftTable = copySide(source.LeftTable);
  RightTable = copySide(source.RightTable);
  UsingFields.reset();
  if (source.UsingFields) {
    UsingFields = std::make_unique<TADLWideStringList>();
    UsingFields->Assign(source.UsingFields.get());
  }
  SearchCondition = CopyExpression(source.SearchCondition.get());
}

void TADLTableReference::UpdateExpressionParams(TADLStoredFunction* storedFunction, TADLBaseSession* session,
                                                TADLSQLParams* params) {
  if (LeftTable) LeftTable->UpdateExpressionParams(storedFunction, session, params);
  if (RightTable) RightTable->UpdateExpressionParams(storedFunction, session, params);
  if (SearchCondition) {
    // The context is set first because UpdateExpressionParams takes no arguments and can work only
    // from what the expression already holds.
    SearchCondition->SetStoredFunction(storedFunction);
    SearchCondition->SetSession(session);
    SearchCondition->SetLocalParams(params);
    SearchCondition->UpdateExpressionParams();
  }
  // Without a session there are no defaults to take, so the names stay; the conditions have been
  // given the null session by then.
  if (session == nullptr) return;
  TADLSQLDatabaseParams databaseParams;
  session->SetDatabaseParams(databaseParams);
  SessionName = databaseParams.SessionName;
  if (!InMemory) {
    InMemory = databaseParams.InMemory;
    DatabaseName = databaseParams.DatabaseName;
  }
  if (DatabaseName.empty()) DatabaseName = databaseParams.DatabaseName;
}

}  // namespace adl
