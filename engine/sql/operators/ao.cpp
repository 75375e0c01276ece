/*
 * The common part of a query tree's operators: it maps columns through a table of field links,
 * takes its input from up to two children and can store its rows in a result dataset. The setup
 * calls fill the links, the result order and the sort lists; Execute then binds the filter, runs
 * the children and materialises. Once FIsMaterialized is set, the row calls go to the result
 * dataset instead of the Internal methods. A column read follows its link to an expression, a
 * dataset or a child's column, and so on down the tree. SetResultFields has to come before
 * SetOrderBy, whose column numbers are positions in the order list that it builds.
 */
#include "engine/sql/operators/ao.h"

#include "engine/core/collections/pointer_list.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/node/expr_node.h"
#include "engine/expr/node/field_node.h"
#include "engine/sql/operators/result_materialization.h"
#include "rtl/base/assert.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

constexpr std::u16string_view AllFieldsName = u"*";
constexpr int32_t EngineBLOBBlockSize = 102400;

std::unique_ptr<TADLIntegerArray> NewIntegerArray() { return std::make_unique<TADLIntegerArray>(0, 10, 100); }

bool IsBLOBLinkType(TADLAdvancedFieldType type) {
  return type == aftBlob || type == aftGraphic || type == aftMemo || type == aftFormattedMemo || type == aftWideMemo;
}

// The name of a dataset's field by its number among the visible fields.
std::u16string DatasetFieldName(TADLDataSet& dataset, int32_t fieldNo, const std::u16string& fallback) {
  // Links number fields from 0 and FieldByNumber from 1, so link field 0 asks for number 1.
  const rtl::TField* field = dataset.FieldByNumber(fieldNo + 1);
  return field != nullptr ? field->FieldName() : fallback;
}

}  // namespace

TADLAO::TADLAO(TADLBaseSession* session, TADLSQLParams* params, std::unique_ptr<TADLAO> leftAO,
               std::unique_ptr<TADLAO> rightAO, std::u16string_view tableName, std::u16string_view tableAlias,
               std::u16string_view subQuerySQL)
    : FTableName(tableName),
      FTableAlias(tableAlias),
      FResultFieldsOrder(NewIntegerArray()),
      LSession(session),
      LParams(params),
      FLeftAO(std::move(leftAO)),
      FRightAO(std::move(rightAO)),
      FMaterialization(std::make_unique<TADLResultMaterialization>(*this)) {
  // A result table is made when the operator materialises; a sub-query's
  // query exists from the start, since the leaf reads through it.
  if (!subQuerySQL.empty()) {
    auto query = std::make_unique<TADLQuery>(nullptr);
    TADLWideStringList text;
    text.SetText(subQuerySQL);
    query->SetSQL(text);
    // From here on a sub-query leaf has a dataset without having materialised, so FIsMaterialized,
    // not the presence of FResultDataset, tells which state the operator is in.
    FResultDataset = std::move(query);
  }
}

// The body runs before the members are destroyed, so both the materialisation and the result
// dataset still exist for this call.
TADLAO::~TADLAO() {
  // A statement's result table may serve the next statement of its shape.
  FMaterialization->PoolResultTable(FResultDataset);
}

// ---- Row interface ----------------------------------------------------------

int64_t TADLAO::InternalRecordCount() { return FIsMaterialized ? FResultDataset->RecordCount() : 0; }

void TADLAO::First() {
  if (FIsMaterialized)
    FResultDataset->First();
  else
    InternalFirst();
}

void TADLAO::Next() {
  if (FIsMaterialized)
    FResultDataset->Next();
  else
    InternalNext();
}

bool TADLAO::GetEof() { return FIsMaterialized ? FResultDataset->Eof() : InternalEof(); }

int64_t TADLAO::GetRecordCount() { return FIsMaterialized ? FResultDataset->RecordCount() : InternalRecordCount(); }

// Without a filter the row passes. With one, the expression reads the operator that Execute bound
// it to, so the answer has a meaning only after that binding.
bool TADLAO::IsRecordAccepted() { return FFilterExpr == nullptr || FFilterExpr->GetResult(); }

// ---- Materialisation -------------------------------------------------------

bool TADLAO::HasOrderBy() const { return FResultIndexFieldsList && FResultIndexFieldsList->Count() > 0; }

void TADLAO::PrepareMaterialization() {
  // Must come first: until then an outer column's link carries the text type of size 1 that
  // AddOuterColumn gave it, and the result would be prepared with that instead of the enclosing
  // query's type.
  TakeOuterColumnTypes();
  FMaterialization->Prepare();
}

void TADLAO::CreateResultTable() { FMaterialization->CreateResultTable(); }

void TADLAO::Materialize() {
  // A result that already stands is kept; a second call does no work.
  if (FIsMaterialized) return;
  FMaterialization->Begin();
  try {
    PrepareMaterialization();
    CreateResultTable();
    FMaterialization->Fill();
    // Saved once, on the first run of a tree that will run again. Later runs find LinksSaved set,
    // and Execute restores this state instead of collecting parameters and binding the filter
    // anew.
    if (FReExecution.Parametrized() && !FReExecution.LinksSaved()) SaveMaterializationData();
    FMaterialization->AfterFill();
  } catch (...) {
    // The failure path finishes even a streaming result, since no last row will come to do it,
    // then drops the partial result and passes the error on.
    FinishMaterialization();
    FMaterialization->DiscardResult();
    throw;
  }
  // A streaming result finishes with its last row.
  if (!FMaterialization->Streaming()) FinishMaterialization();
}

bool TADLAO::ResultStreaming() const { return FMaterialization->Streaming(); }

void TADLAO::HandTreeToResult(std::unique_ptr<TADLAO> root) {
  // The reference names the operator's object, not the pointer that holds it, so it stays usable
  // while root is moved away in the next statement.
  TADLResultMaterialization& materialization = *root->FMaterialization;
  materialization.HandOverTree(std::move(root));
}

void TADLAO::SetStreamingAllowed(bool value) { FMaterialization->SetStreamingAllowed(value); }

void TADLAO::FinishMaterialization() { FMaterialization->Finish(); }

bool TADLAO::NeedsRecordComparison() {
  const TADLDistinctAlgorithm algorithm = FMaterialization->DistinctAlgorithm();
  return algorithm == adaBySourceIndex || algorithm == adaByRecordHash;
}

void TADLAO::ChooseDistinctAlgorithm() { FMaterialization->SetDistinctAlgorithm(adaByRecordHash); }

bool TADLAO::IsUniqueByRecordHash() { return FMaterialization->IsUniqueByRecordHash(); }

void TADLAO::KeepSpareResultTable(std::unique_ptr<TADLDataSet> result) {
  FMaterialization->KeepSpareResultTable(std::move(result));
}

void TADLAO::SetFastRowPath(bool value) { FMaterialization->SetFastRowPath(value); }

// Cuts the links loose from the children and expressions. With relink, a visible result column
// then reads the result dataset, its field number becoming its position in the order list: for the
// order {4, 2}, link 4 reads result field 0 and link 2 reads field 1. Other links end without a
// source.
void TADLAO::ReleaseSources(bool relink) {
  // FResultFieldCount leaves out the columns that SetOrderBy appended for sorting, so those are
  // not relinked. When it is 0, the whole order list counts as result.
  const int32_t resultColumns = FResultFieldCount > 0 ? FResultFieldCount : FResultFieldsOrder->ItemCount;
  for (int32_t i = 0; i < FFieldCount; ++i) {
    TADLFieldLink& link = Link(i);
    const int32_t position = FResultFieldsOrder->IndexOf(i);
    const bool toResult = relink && !link.IsHidden && position >= 0 && position < resultColumns;
    // A link left without its source reads as an invalid link, never as a
    // freed child's field.
    link.AO = nullptr;
    // The flag has to go together with the expression: GetFieldValue tests it before the dataset
    // and would call an expression that is no longer there.
    link.IsExpression = false;
    link.IsAggregate = false;
    link.Expr.reset();
    link.Dataset = toResult ? FResultDataset.get() : nullptr;
    if (toResult) link.FieldNo = position;
  }
  // A tree that runs again keeps its children; the saved links keep the
  // expressions.
  if (FReExecution.Parametrized()) return;
  // The children go only after the loop above has cleared the links' pointers to them.
  FLeftAO.reset();
  FRightAO.reset();
}

// ---- Execution and configuration -------------------------------------------

void TADLAO::Execute(bool isRootAO) {
  FIsRootAO = isRootAO;
  try {
    // A repeated run takes the saved links back. A first run binds instead: the root collects the
    // parameter nodes, each operator binds its own filter, and BeforeRootExecute follows when both
    // are done.
    if (FReExecution.Parametrized() && FReExecution.LinksSaved()) {
      RestoreMaterializationData();
    } else {
      if (isRootAO) CollectParamNodes();
      if (FFilterExpr) FFilterExpr->AssignAO(this);
      if (isRootAO) BeforeRootExecute();
    }
    // Children run before this operator materialises, because its rows are made from theirs. The
    // restart flag is handed down before the child's Execute, which passes it on to its own
    // children.
    for (TADLAO* child : {FLeftAO.get(), FRightAO.get()}) {
      if (child == nullptr) continue;
      child->SetRestartMaterialization(FReExecution.Restart());
      child->Execute(false);
      // Re-execution spreads upwards: if a child will run again, its parent must keep its links
      // and children too. Materialize, below, already reads this flag when it decides whether to
      // save the links.
      if (child->ReExecution().Parametrized()) FReExecution.SetParametrized();
    }
    Materialize();
  } catch (...) {
    // The sort lists serve a single run unless the tree runs again, so they are released after
    // failure as well as success.
    if (!FReExecution.Parametrized()) FreeOrderByLists();
    throw;
  }
  if (!FReExecution.Parametrized()) FreeOrderByLists();
}

int32_t TADLAO::GetFirstResultFieldNo() const {
  return FResultFieldsOrder->ItemCount > 0 ? FResultFieldsOrder->Items[0] : -1;
}

int32_t TADLAO::GetFirstResultDatasetFieldNo() const {
  const int32_t fieldNo = GetFirstResultFieldNo();
  if (fieldNo < 0) return -1;
  const TADLFieldLink& link = FFieldLinks[static_cast<std::size_t>(fieldNo)];
  // A link that reads the result dataset gives its field number there; otherwise the answer is 0,
  // the place the first result column takes. The null test matters because a link without a
  // dataset would equal a result dataset that does not exist yet.
  return link.Dataset == FResultDataset.get() && link.Dataset != nullptr ? link.FieldNo : 0;
}

// Turns the select list into FResultFieldsOrder, a list of link numbers. A computed item gets a
// new link, a plain column reuses the link it is found under, and a qualified name found nowhere
// here becomes an outer column.
void TADLAO::SetResultFields(std::span<TADLSelectListItem> fieldRefs, bool distinct) {
  if (fieldRefs.empty()) {
    // No items means every field, so FieldExists writes straight into the order list.
    FieldExists(AllFieldsName, u"", true, FResultFieldsOrder.get(), false);
  } else {
    const bool severalItems = fieldRefs.size() >= 2;
    for (TADLSelectListItem& item : fieldRefs) {
      if (item.IsExpression && item.ValueExpr != nullptr) {
        TADLFieldLink link;
        link.Expr.reset(item.ValueExpr);
        // The link owns the expression now; clearing the item's pointer leaves it a single owner.
        item.ValueExpr = nullptr;
        // Bound before its type, size and precision are asked, since these can depend on the
        // columns that the expression finds in this operator.
        link.Expr->AssignAO(this);
        link.FieldName = item.Pseudonym.empty() ? rtl::AnsiToWide(GenerateUniqueName("Expr")) : item.Pseudonym;
        link.DisplayName = link.FieldName;
        link.FieldType = link.Expr->GetDataType();
        link.FieldSize = link.Expr->GetDataSize();
        // A bare NULL (also '' as the dialect reads it) has no type of its
        // own: the column holds text, NULL in every row.
        if (link.FieldType == aftUnknown) {
          link.FieldType = aftString;
          link.FieldSize = 1;
        }
        link.FieldPrecision = link.Expr->GetPrecision();
        if (IsBLOBLinkType(link.FieldType)) link.BLOBBlockSize = EngineBLOBBlockSize;
        link.AO = this;
        link.IsExpression = true;
        link.IsAggregate = link.Expr->IsAggregated();
        if (link.IsAggregate) FAggregateExpressionsExists = true;
        FResultFieldsOrder->Append(AddFieldLink(std::move(link)));
        continue;
      }
      const std::u16string name = item.AllFields ? std::u16string(AllFieldsName) : item.FieldName;
      TADLIntegerArray matches(0, 10, 100);
      FieldExists(name, item.TableName, true, &matches, false);
      if (matches.ItemCount == 0) {
        // "*" and an unqualified name must be found here. A qualified name such as T.A may belong
        // to an enclosing query, so it is recorded and settled later.
        if (item.AllFields || item.TableName.empty()) throw EADLException(10305, msg::SCannotFindField, {name});
        AddOuterColumn(item.TableName, name, item.Pseudonym);
        continue;
      }
      // A plain name can match several links, for example a column A in both inputs of a join.
      // Only the first is taken, and FieldExists lists the left input's match before the right
      // one's.
      const int32_t taken = item.AllFields ? matches.ItemCount : 1;
      for (int32_t i = 0; i < taken; ++i) {
        int32_t fieldNo = matches.Items[static_cast<std::size_t>(i)];
        // Beside other items, "*" passes over computed links, among them those that earlier items
        // of this same list have just added; otherwise they would appear twice. A lone "*" keeps
        // them.
        if (item.AllFields && severalItems && Link(fieldNo).IsExpression) continue;
        // The same field selected twice: a second column of its own.
        if (FResultFieldsOrder->IsValueExists(fieldNo)) {
          // The order list may hold a link number only once, which CheckInvariants asserts. For
          // SELECT A, A with A at link 0 of six links, the second A becomes link 6. The display
          // name is cleared so that the copy does not inherit the first one's pseudonym.
          TADLFieldLink copy = Link(fieldNo);
          copy.DisplayName.clear();
          fieldNo = AddFieldLink(std::move(copy));
        }
        FResultFieldsOrder->Append(fieldNo);
        if (!item.Pseudonym.empty())
          Link(fieldNo).DisplayName = item.Pseudonym;
        else if (!item.AllFields)
          Link(fieldNo).DisplayName = name;
      }
    }
  }
  for (int32_t i = 0; i < FResultFieldsOrder->ItemCount; ++i) {
    // Columns that got no pseudonym or requested name, such as those from "*", show their field
    // name.
    TADLFieldLink& link = Link(FResultFieldsOrder->Items[static_cast<std::size_t>(i)]);
    if (link.DisplayName.empty()) link.DisplayName = link.FieldName;
  }
  if (distinct) FDistinctApplied = true;
  // Fixes the number of visible columns. SetOrderBy may lengthen the order list afterwards but
  // leaves this count alone.
  FResultFieldCount = FResultFieldsOrder->ItemCount;
}

void TADLAO::AddOuterColumn(const std::u16string& tableName, const std::u16string& name, const std::u16string& pseudonym) {
  // Unbound here: the sub-query takes it out as a reference to the outer
  // row (FindExternalFieldNodes), a query of its own refuses it
  // (RefuseOuterColumns).
  TADLFieldLink link;
  link.Expr = std::make_shared<TADLExpression>(LSession, LParams);
  link.Expr->SetRootExprNode(std::make_unique<TADLExprNodeField>(link.Expr.get(), nullptr, name, tableName));
  link.FieldName = rtl::AnsiToWide(GenerateUniqueName("Expr"));
  link.DisplayName = pseudonym.empty() ? name : pseudonym;
  // A provisional type: the real one is known only when the enclosing query's node has replaced
  // this one, and TakeOuterColumnTypes copies it then.
  link.FieldType = aftString;
  link.FieldSize = 1;
  link.AO = this;
  link.IsExpression = true;
  link.IsOuterColumn = true;
  FResultFieldsOrder->Append(AddFieldLink(std::move(link)));
}

void TADLAO::RefuseOuterColumns() {
  for (const TADLFieldLink& link : FFieldLinks)
    if (link.IsOuterColumn) throw EADLException(10305, msg::SCannotFindField, {link.DisplayName});
}

void TADLAO::TakeOuterColumnTypes() {
  for (TADLFieldLink& link : FFieldLinks) {
    if (!link.IsOuterColumn) continue;
    TADLExprNode* outer = FReExecution.OuterReferences().ReplacedBy(link.Expr->RootExprNode());
    // Without a replacement node the link keeps its provisional type.
    if (outer == nullptr) continue;
    link.FieldType = outer->GetDataType();
    link.FieldSize = outer->GetDataSize();
    link.FieldPrecision = outer->GetPrecision();
    if (link.FieldType == aftUnknown) link.FieldType = aftString, link.FieldSize = 1;
    if (IsBLOBLinkType(link.FieldType)) link.BLOBBlockSize = EngineBLOBBlockSize;
  }
}

// Counts the matching fields and, given a list, adds their link numbers. Children answer in their
// own numbers, which FirstLinkTo turns into links of this operator: if link 7 reads the child's
// field 3, the child's answer 3 becomes 7.
int32_t TADLAO::FieldExists(std::u16string_view fieldName, std::u16string_view tableName, bool unhide,
                            TADLIntegerArray* fieldNumbers, bool unhideChildrenOnly) {
  // A table leaf refuses a foreign qualifier at once. It answers to its alias, and to its table
  // name unless that is hidden: for T1 with alias X and FTableNameHidden set, X.A is looked up and
  // T1.A is not.
  if (FIsAOTable && !tableName.empty() && !rtl::SameText(tableName, FTableAlias) &&
      (FTableNameHidden || !rtl::SameText(tableName, FTableName)))
    return 0;
  const bool unhideHere = unhide && !unhideChildrenOnly;
  int32_t count = 0;
  if (fieldName != AllFieldsName) {
    for (TADLAO* child : {FLeftAO.get(), FRightAO.get()}) {
      if (child == nullptr) continue;
      TADLIntegerArray childNumbers(0, 10, 100);
      // Children are told to unhide whenever unhide is set, even if unhideChildrenOnly keeps this
      // operator's own links as they are.
      count += child->FieldExists(fieldName, tableName, unhide, fieldNumbers != nullptr ? &childNumbers : nullptr, false);
      for (int32_t i = 0; fieldNumbers != nullptr && i < childNumbers.ItemCount; ++i) {
        const int32_t j = FirstLinkTo(child, childNumbers.Items[static_cast<std::size_t>(i)]);
        if (j < 0) continue;
        AppendFieldNumber(fieldNumbers, j);
        if (unhideHere) Link(j).IsHidden = false;
      }
    }
    // The operator's own links come next, matched by field name or display name, so a pseudonym is
    // found too. The search stops at the first link that fits both the name and the qualifier.
    for (int32_t j = 0; j < FFieldCount; ++j) {
      TADLFieldLink& link = Link(j);
      if (!rtl::SameText(link.FieldName, fieldName) && !rtl::SameText(link.DisplayName, fieldName)) continue;
      if (!tableName.empty() && !link.NamesTable(tableName)) continue;
      // Without a list the question is only whether the field is here.
      if (fieldNumbers == nullptr || AppendFieldNumber(fieldNumbers, j)) {
        ++count;
        if (unhideHere) link.IsHidden = false;
      }
      break;
    }
    return count;
  }
  // "*": the left input's fields, this operator's computed fields of the
  // named table, then the right input's fields, in link order.
  auto take = [&](TADLFieldLink& link, int32_t fieldNo, bool unhideLink) {
    if (fieldNumbers != nullptr) fieldNumbers->Append(fieldNo);
    ++count;
    if (unhideLink) link.IsHidden = false;
  };
  TADLIntegerArray leftNumbers(0, 10, 100);
  if (FLeftAO) FLeftAO->FieldExists(fieldName, tableName, unhide, &leftNumbers, false);
  // A child's field counts once, by its first link: a field selected twice
  // has a second link to it.
  auto childField = [&](const TADLFieldLink& link, const TADLAO* child, const TADLIntegerArray& numbers, int32_t j) {
    return child != nullptr && link.AO == child && numbers.IsValueExists(link.FieldNo) &&
           FirstLinkTo(child, link.FieldNo) == j;
  };
  // A table leaf takes all its links here. A grouping operator lists its left input's fields but
  // does not unhide them, unlike the right-hand loop below.
  for (int32_t j = 0; j < FFieldCount; ++j) {
    TADLFieldLink& link = Link(j);
    if (FIsAOTable || (rtl::SameText(tableName, FTableName) && link.IsExpression) ||
        childField(link, FLeftAO.get(), leftNumbers, j))
      take(link, j, unhideHere && !FIsAOGroupBy);
  }
  if (FRightAO) {
    TADLIntegerArray rightNumbers(0, 10, 100);
    FRightAO->FieldExists(fieldName, tableName, unhide, &rightNumbers, false);
    for (int32_t j = 0; j < FFieldCount; ++j)
      if (childField(Link(j), FRightAO.get(), rightNumbers, j)) take(Link(j), j, unhideHere);
  }
  return count;
}

void TADLAO::GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) {
  CheckFieldNo(fieldNo, 10307);
  const TADLFieldLink& link = Link(fieldNo);
  // Starting from NULL means that each early return below leaves NULL rather than the previous
  // row's value.
  value.SetNull(value.DataType());
  // The row of aggregates over no rows: the columns are NULL, yet computed
  // items still compute (a constant beside them stays itself).
  if (FAllFieldsNull && !link.IsExpression) return;
  if (!link.IsExpression && link.Dataset == nullptr && link.AO == nullptr)
    throw EADLException(10309, msg::SInvalidFieldLink, {FTableName, fieldNo});
  if (link.IsHidden && !accessToHidden)
    throw EADLException(10310, msg::SCannotAccessHiddenField, {FTableName, link.FieldName, link.DisplayName, fieldNo});
  if (link.IsExpression) {
    // An expression without a result leaves the NULL set above.
    const TADLVariant* result = link.Expr->GetValue(true);
    if (result != nullptr) value.Assign(result, true);
    return;
  }
  // The dataset is tried before the child, so a link that ReleaseSources pointed at the result
  // reads the stored row.
  if (link.Dataset != nullptr) {
    link.Dataset->GetFieldValue(value, link.FieldNo, false, copy);
    return;
  }
  // While a side is flagged as null, its columns stay NULL and the child is not asked.
  if ((FLeftAONull && link.AO == FLeftAO.get()) || (FRightAONull && link.AO == FRightAO.get())) return;
  link.AO->GetFieldValue(value, link.FieldNo, copy, accessToHidden);
}

void TADLAO::ResolveFieldPath(int32_t fieldNo, TADLFieldPath& path) { ResolveLinkPath(fieldNo, {}, path); }

// Records the route that GetFieldValue would take, so that it need not be searched again. Each
// level holds the address of a null flag, not its value, because the flag can change from row to
// row. The path is therefore usable only as long as the operators and their links stay in place.
void TADLAO::ResolveLinkPath(int32_t fieldNo, TADLFieldPath::TLevel level, TADLFieldPath& path) {
  ADL_ASSERT(fieldNo >= 0 && fieldNo < FFieldCount);
  // GetFieldValue's cases, in its order: a computed item's result even in
  // the all-NULL row.
  const TADLFieldLink& link = Link(fieldNo);
  if (link.IsExpression) {
    path.EndAtExpression(level, link.Expr.get());
    return;
  }
  level.AllNull = &FAllFieldsNull;
  if (link.Dataset != nullptr) {
    path.EndAtDataset(level, link.Dataset, link.FieldNo);
    return;
  }
  if (link.AO == nullptr) {
    // GetFieldValue raises 10309 for such a link; here the path is merely marked as unknown.
    path.EndUnknown();
    return;
  }
  if (link.AO == FLeftAO.get())
    level.SideNull = &FLeftAONull;
  else if (link.AO == FRightAO.get())
    level.SideNull = &FRightAONull;
  // This level is added before the child resolves its part, so the path lists the operators from
  // the top down.
  path.Add(level);
  link.AO->ResolveFieldPath(link.FieldNo, path);
}

void TADLAO::LockTable(bool writeMode) {
  if (FLeftAO) FLeftAO->LockTable(writeMode);
  if (FRightAO) FRightAO->LockTable(writeMode);
}

void TADLAO::UnlockTable() {
  if (FLeftAO) FLeftAO->UnlockTable();
  if (FRightAO) FRightAO->UnlockTable();
}

void TADLAO::SetOrderBy(std::span<const TADLSortSpecification> orderBySpecs, std::u16string_view orderByIndex) {
  FActivateIndexAfterMaterialize = true;
  // A named index takes precedence: the sort specifications are ignored and no sort lists are
  // made.
  if (!orderByIndex.empty()) {
    FResultIndexName = orderByIndex;
    return;
  }
  PrepareOrderByLists();
  const auto count = static_cast<int32_t>(orderBySpecs.size());
  // The four lists run in parallel: entry p of each describes sort key p, so they must keep the
  // same length.
  FResultIndexFieldsList->SetSize(count);
  FResultIndexAscDescFieldsList->SetSize(count);
  FResultIndexCaseInsFieldsList->SetSize(count);
  FResultIndexFieldNumbers->SetSize(count);
  for (int32_t p = 0; p < count; ++p) {
    const TADLSortSpecification& orderItem = orderBySpecs[static_cast<std::size_t>(p)];
    int32_t fieldNo;
    if (orderItem.ColumnNumber >= 1) {
      // Column numbers count from 1. With three result columns, ORDER BY 3 reads entry 2 of the
      // order list, while ORDER BY 4 raises 11666.
      if (orderItem.ColumnNumber - 1 >= FResultFieldsOrder->ItemCount)
        throw EADLException(11666, msg::SInvalidOrderByFieldNumber,
                            {orderItem.ColumnNumber - 1, FResultFieldsOrder->ItemCount});
      fieldNo = FResultFieldsOrder->Items[static_cast<std::size_t>(orderItem.ColumnNumber - 1)];
    } else {
      TADLIntegerArray matches(0, 10, 100);
      FieldExists(orderItem.ColumnName, orderItem.TableName, !FIsAOGroupBy, &matches, false);
      if (matches.ItemCount == 0) throw EADLException(30195, msg::SOrderByColumnNotFound, {orderItem.ColumnName});
      // Of several matches the first decides, as for a plain name in the select list.
      fieldNo = matches.Items[0];
    }
    // A column only sorted by follows the visible ones; the projection
    // after sorting removes it.
    if (!FResultFieldsOrder->IsValueExists(fieldNo)) {
      if (!FIsAOGroupBy) Link(fieldNo).IsHidden = false;
      // For SELECT A ORDER BY B the order list grows from {A} to {A, B}, while FResultFieldCount
      // stays at 1.
      FResultFieldsOrder->Append(fieldNo);
    }
    FResultIndexFieldNumbers->Items[static_cast<std::size_t>(p)] = fieldNo;
    FResultIndexFieldsList->SetStrings(p, OrderByFieldName(fieldNo));
    FResultIndexAscDescFieldsList->SetStrings(p, orderItem.Descending ? u"DESC" : u"ASC");
    FResultIndexCaseInsFieldsList->SetStrings(p, orderItem.CaseInsensitive ? u"NO_CASE" : u"CASE");
  }
}

void TADLAO::GetTableNames(TADLBaseSession* session, TADLWideStringList& tableNames) {
  if (FLeftAO) FLeftAO->GetTableNames(session, tableNames);
  if (FRightAO) FRightAO->GetTableNames(session, tableNames);
}

// Only the root gives up its result's cursor; another operator, or a root without a result
// dataset, answers nullptr.
std::unique_ptr<TADLCursor> TADLAO::ResetRootAOCursorInResultDataset() {
  if (!FIsRootAO || !FResultDataset) return nullptr;
  return FResultDataset->ResetHandle();
}

void TADLAO::SetFilter(std::unique_ptr<TADLExpression> filterExpr) {
  FFilterExpr = std::move(filterExpr);
  // The operator's case setting is copied at this moment, so a change to FCaseInsensitive after
  // this call does not reach the filter. Binding to the operator waits for Execute.
  if (FFilterExpr) FFilterExpr->SetCaseInsensitive(FCaseInsensitive);
}

void TADLAO::SetResultTable(bool inMemory, std::u16string_view tableName, std::string_view databaseName) {
  FResultInMemory = inMemory;
  FResultTableName = tableName;
  FResultDatabaseName = databaseName;
}

void TADLAO::SetTopRowCount(int32_t firstRowNo, int32_t topRowCount) {
  FTopRowCount = topRowCount;
  // A negative first row becomes 1; 0 is kept as given.
  FFirstRowNo = firstRowNo < 0 ? 1 : firstRowNo;
}

// ---- Field information --------------------------------------------------------

void TADLAO::CheckFieldNo(int32_t fieldNo, int32_t code) const {
  if (fieldNo < 0 || fieldNo >= FFieldCount) throw EADLException(code, msg::SInvalidFieldNumber, {fieldNo, FFieldCount});
}

std::u16string TADLAO::GetFieldName(int32_t fieldNo, bool applyOrderBy) {
  CheckFieldNo(fieldNo, 10306);
  const TADLFieldLink& link = Link(fieldNo);
  if (link.Dataset != nullptr)
    return link.Dataset == FResultDataset.get() ? link.FieldName
                                                : DatasetFieldName(*link.Dataset, link.FieldNo, link.FieldName);
  // With applyOrderBy the name is the link's own in this operator. Without it, the search goes
  // down through the children until a dataset, an expression or a link without a child supplies
  // the name.
  if (applyOrderBy || link.IsExpression || link.AO == nullptr || link.AO == this) return link.FieldName;
  return link.AO->GetFieldName(link.FieldNo, false);
}

std::u16string TADLAO::GetResultFieldName(int32_t fieldNo) const {
  // A number out of range gives an empty name here, where GetFieldName raises an error.
  if (fieldNo < 0 || fieldNo >= FFieldCount) return {};
  return FFieldLinks[static_cast<std::size_t>(fieldNo)].ResultName();
}

TADLAdvancedFieldType TADLAO::GetFieldType(int32_t fieldNo) {
  CheckFieldNo(fieldNo, 10376);
  return Link(fieldNo).FieldType;
}

int32_t TADLAO::GetFieldSize(int32_t fieldNo) {
  CheckFieldNo(fieldNo, 10377);
  return Link(fieldNo).FieldSize;
}

int32_t TADLAO::GetFieldPrecision(int32_t fieldNo) {
  CheckFieldNo(fieldNo, 10378);
  return Link(fieldNo).FieldPrecision;
}

std::u16string TADLAO::OrderByFieldName(int32_t fieldNo) {
  const TADLFieldLink& link = Link(fieldNo);
  // A column read straight from a source dataset sorts under that dataset's field name; others use
  // the name they carry in the result.
  if (link.Dataset != nullptr && link.Dataset != FResultDataset.get())
    return DatasetFieldName(*link.Dataset, link.FieldNo, link.ResultName());
  return link.ResultName();
}

// ---- Links and lists ----------------------------------------------------------

int32_t TADLAO::AddFieldLink(TADLFieldLink link) {
  // Links are appended at the end, so numbers already handed out stay valid. A reference obtained
  // from Link should not be held across this call, as the storage may move.
  FFieldLinks.push_back(std::move(link));
  FFieldCount = static_cast<int32_t>(FFieldLinks.size());
  return FFieldCount - 1;
}

int32_t TADLAO::FirstLinkTo(const TADLAO* child, int32_t childFieldNo) const {
  for (int32_t j = 0; j < FFieldCount; ++j) {
    const TADLFieldLink& link = FFieldLinks[static_cast<std::size_t>(j)];
    if (link.AO == child && link.FieldNo == childFieldNo) return j;
  }
  return -1;
}

bool TADLAO::AppendFieldNumber(TADLIntegerArray* fieldNumbers, int32_t fieldNo) {
  // The return value tells FieldExists whether to count the link; without a list nothing is added
  // and the answer is false.
  return fieldNumbers != nullptr && fieldNumbers->Add(fieldNo);
}

void TADLAO::PrepareOrderByLists() {
  // Lists that exist are kept, so repeated calls do no harm to a tree that runs again.
  if (!FResultIndexFieldsList) FResultIndexFieldsList = std::make_unique<TADLWideStringList>();
  if (!FResultIndexAscDescFieldsList) FResultIndexAscDescFieldsList = std::make_unique<TADLWideStringList>();
  if (!FResultIndexCaseInsFieldsList) FResultIndexCaseInsFieldsList = std::make_unique<TADLWideStringList>();
  if (!FResultIndexFieldNumbers) FResultIndexFieldNumbers = NewIntegerArray();
}

void TADLAO::FreeOrderByLists() {
  // All four go together, since they are read in parallel; HasOrderBy answers false afterwards.
  FResultIndexFieldsList.reset();
  FResultIndexAscDescFieldsList.reset();
  FResultIndexCaseInsFieldsList.reset();
  FResultIndexFieldNumbers.reset();
}

void TADLAO::CheckInvariants() const {
  ADL_ASSERT(FFieldCount == static_cast<int32_t>(FFieldLinks.size()));
  // Entries beyond FResultFieldCount are the columns added only for sorting.
  ADL_ASSERT(FResultFieldCount <= FResultFieldsOrder->ItemCount);
  for (int32_t i = 0; i < FResultFieldsOrder->ItemCount; ++i) {
    const int32_t fieldNo = FResultFieldsOrder->Items[static_cast<std::size_t>(i)];
    ADL_ASSERT(fieldNo >= 0 && fieldNo < FFieldCount);
    // IndexOf gives the first occurrence, so this fails on a repeated number: in {2, 5, 2} the
    // check at i = 2 finds 0.
    ADL_ASSERT(FResultFieldsOrder->IndexOf(fieldNo) == i);
  }
  for (const TADLFieldLink& link : FFieldLinks) ADL_ASSERT(!link.IsExpression || link.Expr != nullptr);
  if (FResultIndexFieldNumbers) {
    const int32_t n = FResultIndexFieldNumbers->ItemCount;
    ADL_ASSERT(FResultIndexFieldsList->Count() == n && FResultIndexAscDescFieldsList->Count() == n &&
               FResultIndexCaseInsFieldsList->Count() == n);
    // Each sort key must also be a column of the order list, which SetOrderBy ensures by appending
    // the ones not selected.
    for (int32_t p = 0; p < n; ++p)
      ADL_ASSERT(FResultFieldsOrder->IsValueExists(FResultIndexFieldNumbers->Items[static_cast<std::size_t>(p)]));
  }
}

}  // namespace adl
