/*
 * Owns an expression tree and answers for it: its value, its truth, its type and the fields it
 * reads. A tree is parsed from a lexer, built from the key columns of a Locate or foreign key, or
 * handed in ready-made, and can then be bound to a cursor or AO and evaluated record by record.
 * The first truth question after a change is answered by the tree itself, later ones by a compiled
 * program. That program and the cached field list hold only for the tree they were made from, so
 * code that reshapes the tree must drop them through TreeChanged.
 */
#include "engine/expr/expression/expression.h"

#include <algorithm>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/comparison_node.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/compiled/filter_program.h"
#include "engine/expr/expression/kept_index_conditions.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/node/logical_node.h"
#include "engine/expr/parser/expression_parser.h"
#include "engine/expr/seams/ao.h"
#include "engine/expr/seams/sql_nodes.h"
#include "rtl/base/assert.h"
#include "rtl/db/defs/params.h"

namespace adl {

namespace {

// Key values of a Locate: the elements of a variant array, else the value
// itself (a byte array is one BLOB value, not one value per byte).
bool IsKeyValueArray(const rtl::Variant& keyValues) { return keyValues.VarType() == (rtl::varArray | rtl::varVariant); }

int32_t KeyValueCount(const rtl::Variant& keyValues) {
  return IsKeyValueArray(keyValues) ? static_cast<int32_t>(keyValues.ArrayCount()) : 1;
}

rtl::Variant KeyValue(const rtl::Variant& keyValues, int32_t index) {
  return IsKeyValueArray(keyValues) ? keyValues.Element(static_cast<std::size_t>(index)) : keyValues;
}

std::vector<std::u16string> ListNames(const TADLWideStringList& list) {
  std::vector<std::u16string> names;
  const int32_t count = list.Count();
  names.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) names.push_back(list.Strings(i));
  return names;
}

}  // namespace

TADLExpression::TADLExpression(TADLBaseSession* session, TADLSQLParams* params) : LSession(session), LParams(params) {}

TADLExpression::TADLExpression(TADLBaseSession* session, TADLSQLParams* params, TNodePtr rootNode,
                               TADLSQLCommand* sqlCommand, TADLStoredFunction* storedFunction)
    : LSQLCommand(sqlCommand),
      LStoredFunction(storedFunction),
      LSession(session),
      LParams(params),
      FRootExprNode(std::move(rootNode)) {}

TADLExpression::~TADLExpression() = default;

// Forgets what was derived from the tree: the compiled program, the note that the tree has
// answered once, and the cached field list. It is needed whenever nodes are added, removed or
// rebound. GetResult compares only the root pointer, so it would go on running the old program
// after a change further down.
void TADLExpression::TreeChanged() {
  FProgram.reset();
  FTreeAnswered = false;
  FFieldsRead.reset();
}

void TADLExpression::SetRootExprNode(TNodePtr root) {
  TreeChanged();
  // The lifted conditions belong to the tree being replaced; left here, LocateComparison would
  // count them in with the new one.
  FKeptIndexConditions.reset();
  FRootExprNode = std::move(root);
}

TADLExpression::TNodePtr TADLExpression::ReleaseRootExprNode() {
  TreeChanged();
  return std::move(FRootExprNode);
}

// The session, command, function and LParams pointers are shared with source, while the tree is
// copied for this expression and FParams goes into an object of its own. Without copyRootExprNode
// this expression ends up with no tree.
void TADLExpression::Assign(const TADLExpression& source, bool copyRootExprNode) {
  TreeChanged();
  LSQLCommand = source.LSQLCommand;
  LStoredFunction = source.LStoredFunction;
  LSession = source.LSession;
  FRootExprNode.reset();
  LParams = source.LParams;
  if (copyRootExprNode && source.FRootExprNode) FRootExprNode = source.FRootExprNode->MakeCopy(this);
  FCaseInsensitive = source.FCaseInsensitive;
  FPartialKey = source.FPartialKey;
  F3ValueLogic = source.F3ValueLogic;
  if (source.FParams) {
    if (!FParams) FParams = std::make_unique<rtl::TParams>();
    FParams->Assign(*source.FParams);
  } else {
    FParams.reset();
  }
}

void TADLExpression::SetParams(std::unique_ptr<rtl::TParams> params) { FParams = std::move(params); }

// ---- Parsing -------------------------------------------------------------------

void TADLExpression::ParseFromLexer(TADLLexer& lexer, int32_t endCode) {
  // The old tree goes before parsing starts, so a parse error leaves the expression empty. endCode
  // is the error raised when no token is left, which tells a missing condition (30118) from a
  // missing value (30136).
  TreeChanged();
  FRootExprNode.reset();
  // Only whether a token is left matters here: a copy would copy a long
  // literal's text.
  const TSQLCommand& command = lexer.CurrentCommand();
  if (command.CurrentTokenNo < 0 || command.CurrentTokenNo >= command.NumTokens) {
    // Past the end: the command's last token tells where it ended.
    TToken token;
    if (command.NumTokens > 0) token = command.Tokens[static_cast<std::size_t>(command.NumTokens - 1)];
    throw EADLException(endCode, msg::SUnexpectedEndOfCommand, {token.LineNum, token.ColumnNum});
  }
  FRootExprNode = TADLExpressionParser(*this, lexer).ParseExpression(true);
  MoveAndNodesToRoot();
  // Constants are adjusted here only when a cursor is known; otherwise AssignAO or AssignCursor
  // does it after binding.
  if (LCursor != nullptr && FRootExprNode) FRootExprNode->AdjustConstantTypes();
}

void TADLExpression::ParseForBooleanExpression(TADLLexer& lexer) { ParseFromLexer(lexer, 30118); }

void TADLExpression::ParseForValueExpression(TADLLexer& lexer) { ParseFromLexer(lexer, 30136); }

void TADLExpression::ParseForFilter(TADLCursor* cursor, std::u16string_view filter, bool caseInsensitive,
                                    bool partialKey) {
  // LCursor and the flags must be in place before parsing, as ParseFromLexer looks at LCursor to
  // decide on adjusting constants. A case-insensitive cursor makes the filter so even if the
  // caller did not ask for it.
  LCursor = cursor;
  FCaseInsensitive = caseInsensitive || (cursor != nullptr && cursor->CaseInsensitive());
  FPartialKey = partialKey;
  TADLLexer lexer(filter, nullptr);
  if (!lexer.GetNextCommand()) throw EADLException(30119, msg::SBlankSQLCommand);
  ParseForBooleanExpression(lexer);
}

void TADLExpression::MoveAndNodesToRoot() {
  // Flattens nested ANDs so that the root's children are the separate conditions. (a AND b) AND c
  // starts with the children (a AND b) and c; the first is taken out and its parts go to the end,
  // giving c, a, b. Parts that are ANDs themselves are met later, because ChildrenCount is asked
  // again on each pass. An AND below another operator such as OR stays as it is.
  TreeChanged();
  TADLExprNode* root = FRootExprNode.get();
  if (!IsAndNode(root)) return;
  for (int32_t i = 0; i < root->ChildrenCount();) {
    if (!IsAndNode(root->Child(i))) {
      ++i;
      continue;
    }
    // The next child moves into position i and is examined in turn.
    TNodePtr dissolved = root->DeleteChild(i);
    for (int32_t k = 0; k < dissolved->ChildrenCount(); ++k)
      if (TNodePtr child = dissolved->ReleaseChild(k)) root->AddChild(std::move(child));
  }
}

// ---- Locate and foreign keys ----------------------------------------------------

void TADLExpression::StartLocate(TADLCursor* cursor, bool caseInsensitive, bool partialKey) {
  // Clears what an earlier condition left, the lifted index conditions included, and sets the
  // fields BuildLocateTree reads. The old tree is gone from here on, even if the caller then
  // raises an error.
  TreeChanged();
  FKeptIndexConditions.reset();
  FRootExprNode.reset();
  LCursor = cursor;
  F3ValueLogic = false;
  FCaseInsensitive = caseInsensitive || (cursor != nullptr && cursor->CaseInsensitive());
  FPartialKey = partialKey;
}

void TADLExpression::BuildLocateTree(const std::vector<std::u16string>& names,
                                     const std::function<TNodePtr(int32_t)>& operand) {
  // The comparisons keep the order of names, since ReplaceLocateKeyValues later puts key value i
  // into comparison i. One name gives a bare comparison as root, several give an AND over them. No
  // names would give an AND without children, so both callers refuse an empty list first.
  auto comparison = [&](int32_t i) -> TNodePtr {
    auto column = std::make_unique<TADLExprNodeField>(this, LCursor, names[static_cast<std::size_t>(i)], u"");
    return std::make_unique<TADLExprNodeComparison>(this, doEQ, std::move(column), operand(i), F3ValueLogic,
                                                    FCaseInsensitive, FPartialKey);
  };
  const auto count = static_cast<int32_t>(names.size());
  TNodePtr root;
  if (count == 1) {
    root = comparison(0);
  } else {
    root = std::make_unique<TADLExprNodeBoolean>(this, doAND, FCaseInsensitive, FPartialKey);
    for (int32_t i = 0; i < count; ++i) root->AddChild(comparison(i));
  }
  root->AdjustConstantTypes();
  FRootExprNode = std::move(root);
}

void TADLExpression::ParseForLocate(TADLCursor* cursor, std::u16string_view fieldNames,
                                    const rtl::Variant& keyValues, bool caseInsensitive, bool partialKey) {
  StartLocate(cursor, caseInsensitive, partialKey);
  // Split straight into names: a Locate per row must not build a locked list.
  std::vector<std::u16string> names;
  SplitNameList(fieldNames, names);
  const auto nameCount = static_cast<int32_t>(names.size());
  const int32_t valueCount = KeyValueCount(keyValues);
  // The counts are compared first, so no names with one plain value raises 30112; 12389 is left
  // for no names with an empty array.
  if (nameCount != valueCount) throw EADLException(30112, msg::SLocateCountsDiffer, {nameCount, valueCount});
  if (nameCount == 0) throw EADLException(12389, msg::SEmptyStringPassed);
  BuildLocateTree(names, [&](int32_t i) -> TNodePtr {
    auto constant = std::make_unique<TADLExprNodeConst>(this, FCaseInsensitive, FPartialKey);
    constant->Value().SetAsVariant(KeyValue(keyValues, i));
    constant->Value().ConvertWideStringToAnsiStringIfNotUnicode();
    return constant;
  });
}

void TADLExpression::ParseForLocate(TADLCursor* cursor, const TADLWideStringList& fieldNamesList,
                                    bool caseInsensitive, bool partialKey) {
  StartLocate(cursor, caseInsensitive, partialKey);
  const std::vector<std::u16string> names = ListNames(fieldNamesList);
  if (names.empty()) throw EADLException(12390, msg::SEmptyStringPassed);
  BuildLocateTree(names, [&](int32_t i) { return SQLNodeFactory().CreateVariableNode(this, u"", nullptr, i); });
}

namespace {

// The constant of a Locate's column = constant; nullptr for another node.
TADLExprNode* LocateConstant(TADLExprNode* node) {
  // Callers cast on the strength of this check: a result other than nullptr proves that node is a
  // TADLExprNodeComparison with a field on the left and a constant on the right.
  auto* comparison = dynamic_cast<TADLExprNodeComparison*>(node);
  if (comparison == nullptr || comparison->Operator() != doEQ || comparison->Node1() == nullptr ||
      comparison->Node1()->Kind() != nkField)
    return nullptr;
  TADLExprNode* constant = comparison->Node2();
  return constant != nullptr && constant->Kind() == nkConst ? constant : nullptr;
}

}  // namespace

TADLExprNode* TADLExpression::LocateComparison(int32_t index) const {
  // Finds a comparison by its place in the Locate as built, though some may have been lifted out
  // of the tree. With three comparisons and the one at position 1 lifted, index 0 is conjunct 0,
  // index 1 is the lifted node, and index 2 has heldBefore = 1 and so is conjunct 1.
  int32_t heldBefore = 0;
  if (FKeptIndexConditions)
    for (const TADLExtractedCondition& lifted : FKeptIndexConditions->Lifted) {
      // A lifted root was the only comparison.
      const int32_t position = std::max(lifted.Position, 0);
      if (position == index) return lifted.Node;
      if (position < index) ++heldBefore;
    }
  const int32_t inTree = index - heldBefore;
  return inTree < ConjunctCount() ? Conjunct(inTree) : nullptr;
}

bool TADLExpression::ReplaceLocateKeyValues(const rtl::Variant& keyValues) {
  // Puts new key values into an existing Locate tree so that it need not be rebuilt. The checks
  // finish before the first write, so false means nothing was changed and the caller has to parse
  // afresh. On success the nodes stay where they are, TreeChanged is not called and a compiled
  // program is kept.
  TADLExprNode* root = FRootExprNode.get();
  const int32_t held = FKeptIndexConditions ? static_cast<int32_t>(FKeptIndexConditions->Lifted.size()) : 0;
  if (root == nullptr && held == 0) return false;
  const bool single = root != nullptr && LocateConstant(root) != nullptr;
  if (root != nullptr && !single && !IsAndNode(root)) return false;
  const int32_t count = held + ConjunctCount();
  if (count == 0 || count != KeyValueCount(keyValues)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (LocateConstant(LocateComparison(i)) == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    TADLVariant& value = LocateConstant(LocateComparison(i))->Value();
    value.Clear(bftUnknown);
    value.SetAsVariant(KeyValue(keyValues, i));
    value.ConvertWideStringToAnsiStringIfNotUnicode();
  }
  if (root != nullptr) root->AdjustConstantTypes();
  // Lifted nodes are no longer below the root, so the root's AdjustConstantTypes does not reach
  // them.
  for (int32_t i = 0; i < held; ++i) FKeptIndexConditions->Lifted[static_cast<std::size_t>(i)].Node->AdjustConstantTypes();
  return true;
}

bool TADLExpression::ReplaceForeignKeyActionValues(TADLCursor* referencedCursor, TADLCursor* cursor,
                                                   const TADLConstraintDefForeignKeyAction& constraintDef,
                                                   const TADLIndexDef& primaryIndex) {
  // Refills a tree of the form PrepareForeignKeyActionFilter builds with the key values of cursor.
  // Unlike ReplaceLocateKeyValues it checks and writes in one loop, so after false some constants
  // may already be new and the tree must be rebuilt before use.
  TADLExprNode* root = FRootExprNode.get();
  const bool partialMatch = constraintDef.MatchType() == cfkmtPartial;
  if (root == nullptr || LCursor != referencedCursor || F3ValueLogic != partialMatch || FCaseInsensitive ||
      FPartialKey)
    return false;
  const bool single = LocateConstant(root) != nullptr;
  if (!single && (dynamic_cast<TADLExprNodeBoolean*>(root) == nullptr || root->Operator() != doAND)) return false;
  const int32_t count = single ? 1 : root->ChildrenCount();
  const TADLConstraintColumns& columns = constraintDef.Columns;
  TADLVariant value;
  int32_t compared = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int32_t fieldNo =
        cursor->FieldDefs()->GetDefNumberByName(primaryIndex.GetIndexColumn(static_cast<int32_t>(i)).FieldName());
    cursor->GetFieldValue(value, fieldNo, true, true);
    // NULL columns were left out of the tree too, so i counts columns and compared counts
    // comparisons. With the second of three columns NULL, columns 0 and 2 belong to children 0 and
    // 1.
    if (value.IsNull() && !partialMatch) continue;
    if (compared == count) return false;
    TADLExprNode* comparison = single ? root : root->Child(compared);
    auto* constant = static_cast<TADLExprNodeConst*>(LocateConstant(comparison));
    if (constant == nullptr) return false;
    const auto* column = static_cast<TADLExprNodeField*>(static_cast<TADLExprNodeComparison*>(comparison)->Node1());
    // Catches a NULL that has moved: a tree built for A and C has the right number of comparisons
    // for A and B, but its second one names C.
    if (column->FieldName() != columns[i].ColumnName) return false;
    constant->SetDataValue(value, true);
    ++compared;
  }
  // With fewer values than comparisons, a constant of the earlier record would stay in the
  // condition.
  if (compared != count) return false;
  root->AdjustConstantTypes();
  return true;
}

void TADLExpression::SetLocateParams(const rtl::Variant& keyValues) {
  if (LParams == nullptr) throw EADLException(12391, msg::SNilPointer);
  const int32_t paramCount = LParams->Count();
  const int32_t valueCount = KeyValueCount(keyValues);
  if (paramCount != valueCount) throw EADLException(12392, msg::SLocateCountsDiffer, {paramCount, valueCount});
  for (int32_t i = 0; i < paramCount; ++i) {
    TADLSQLParam* param = LParams->GetValue(i);
    // Asked before the new value is set, since setting it may change the parameter's type.
    const bool wasWide = param->IsWideStringDataType();
    param->SetAsVariant(KeyValue(keyValues, i));
    // A wide value only where it is needed: 8-bit columns compare with
    // 8-bit text, and text outside the ANSI code page stays wide.
    if (!wasWide) param->ConvertWideStringToAnsiStringIfNotUnicode();
  }
}

void TADLExpression::BuildKeyCondition(TADLCursor* cursor, int32_t columnCount,
                                       const std::function<std::u16string(int32_t)>& columnName,
                                       const std::function<int32_t(int32_t)>& valueFieldNo, bool includeNulls) {
  // LCursor and the three flags must be set by the caller beforehand, as the nodes take them on
  // creation. Values are read from cursor, while the column names are looked up for LCursor.
  TreeChanged();
  TNodePtr root;
  TADLVariant value;
  for (int32_t i = 0; i < columnCount; ++i) {
    cursor->GetFieldValue(value, valueFieldNo(i), true, true);
    if (value.IsNull() && !includeNulls) continue;
    auto constant = std::make_unique<TADLExprNodeConst>(this, FCaseInsensitive, FPartialKey);
    constant->SetDataValue(value, true);
    TNodePtr comparison = std::make_unique<TADLExprNodeComparison>(
        this, doEQ, std::make_unique<TADLExprNodeField>(this, LCursor, columnName(i), u""), std::move(constant),
        F3ValueLogic, FCaseInsensitive, FPartialKey);
    // The first comparison becomes the root itself only if no column follows. With two columns and
    // the second NULL the root is therefore an AND with a single child.
    if (root)
      root->AddChild(std::move(comparison));
    else if (i == columnCount - 1)
      root = std::move(comparison);
    else
      root = std::make_unique<TADLExprNodeBoolean>(this, doAND, std::move(comparison), FCaseInsensitive,
                                                   FPartialKey);
  }
  if (root) root->AdjustConstantTypes();
  // If the values were all NULL and NULLs are left out, no tree remains and GetResult would raise
  // 30110, so callers must look for a root first.
  FRootExprNode = std::move(root);
}

void TADLExpression::PrepareForeignKeyCheck(TADLCursor* referencedCursor, TADLCursor* cursor,
                                            const TADLConstraintDefForeignKey& constraintDef,
                                            const TADLIndexDef& primaryIndex) {
  // Builds the condition on the referenced table: column names come from its primary index, values
  // from the constraint's own columns in cursor, found by object ID. NULL columns get no
  // comparison.
  FRootExprNode.reset();
  LCursor = referencedCursor;
  F3ValueLogic = false;
  FCaseInsensitive = cursor->CaseInsensitive();
  FPartialKey = false;
  const TADLConstraintColumns& columns = constraintDef.Columns;
  BuildKeyCondition(
      cursor, static_cast<int32_t>(columns.size()),
      [&](int32_t i) { return primaryIndex.GetIndexColumn(i).FieldName(); },
      [&](int32_t i) {
        return cursor->FieldDefs()->GetDefNumberByObjectId(columns[static_cast<std::size_t>(i)].ColumnObjectID);
      },
      false);
}

void TADLExpression::PrepareForeignKeyActionFilter(TADLCursor* referencedCursor, TADLCursor* cursor,
                                                   const TADLConstraintDefForeignKeyAction& constraintDef,
                                                   const TADLIndexDef& primaryIndex) {
  // The opposite direction to PrepareForeignKeyCheck: names come from the constraint's columns,
  // values from the primary index columns in cursor. With partial matching F3ValueLogic is true
  // and also serves as includeNulls, so NULL columns get a comparison as well.
  FRootExprNode.reset();
  LCursor = referencedCursor;
  F3ValueLogic = constraintDef.MatchType() == cfkmtPartial;
  FCaseInsensitive = false;
  FPartialKey = false;
  const TADLConstraintColumns& columns = constraintDef.Columns;
  BuildKeyCondition(
      cursor, static_cast<int32_t>(columns.size()),
      [&](int32_t i) { return columns[static_cast<std::size_t>(i)].ColumnName; },
      [&](int32_t i) { return cursor->FieldDefs()->GetDefNumberByName(primaryIndex.GetIndexColumn(i).FieldName()); },
      F3ValueLogic);
}

// ---- Evaluation ----------------------------------------------------------------

TADLVariant* TADLExpression::GetValue(bool trueFalseNullLogic) {
  if (!FRootExprNode) return nullptr;
  TADLVariant* value = FRootExprNode->GetDataValue();
  if (trueFalseNullLogic || value == nullptr || !value->IsNull()) return value;
  // The result points into this object and is set anew each time, since a caller may have written
  // to it through the pointer it got before.
  FNullAsFalse.SetAsBoolean(false);
  return &FNullAsFalse;
}

bool TADLExpression::GetResult() {
  if (!FRootExprNode) throw EADLException(30110, msg::SValueIsNull);
  if (FProgram && FProgram->Root() == FRootExprNode.get()) return FProgram->Run();
  // A condition asked once (a key check) is not worth compiling: the tree
  // answers the first time after a change, the program from then on.
  if (!FTreeAnswered) {
    // Set before evaluating, so a call that throws also counts as the first. After a change, call
    // one walks the tree, call two compiles and runs, and later calls only run.
    FTreeAnswered = true;
    return FRootExprNode->GetBooleanValue();
  }
  FProgram = std::make_unique<TADLFilterProgram>(*FRootExprNode);
  return FProgram->Run();
}

bool TADLExpression::ReadsStoredRowsOf(const TADLFieldDefs& defs, const uint8_t* recordBuffer) {
  // A true result is the precondition of GetResultOnStoredRow, which uses FProgram without
  // checking it. A TreeChanged in between makes the answer void.
  return FProgram && FProgram->Root() == FRootExprNode.get() && FProgram->ReadsStoredRowsOf(defs, recordBuffer);
}

bool TADLExpression::GetResultOnStoredRow(const uint8_t* row) { return FProgram->RunOnStoredRow(row); }

bool TADLExpression::MarkFieldsRead(const TADLCursor* cursor, std::vector<bool>& fields) const {
  // Adds to fields without clearing marks already there, so one vector can gather the reads of
  // several expressions. On false it is left untouched.
  const std::vector<bool>* read = FieldsRead(cursor);
  if (read == nullptr) return false;
  if (fields.size() < read->size()) fields.resize(read->size(), false);
  for (std::size_t fieldNo = 0; fieldNo < read->size(); ++fieldNo)
    if ((*read)[fieldNo]) fields[fieldNo] = true;
  return true;
}

const std::vector<bool>* TADLExpression::FieldsRead(const TADLCursor* cursor) const {
  // The cached answer holds for one cursor and one root. Asking for another cursor replaces it, so
  // a pointer returned earlier must not be kept across such a call or a TreeChanged.
  if (FFieldsRead && FFieldsRead->Cursor == cursor && FFieldsRead->Root == FRootExprNode.get())
    return &FFieldsRead->Fields;
  // A no is asked again: a column not yet bound may be bound by then.
  std::vector<bool> fields;
  if (FRootExprNode && !TADLFilterProgram::MarkColumnsRead(*FRootExprNode, cursor, fields)) return nullptr;
  FFieldsRead.emplace(TFieldsRead{.Cursor = cursor, .Root = FRootExprNode.get(), .Fields = std::move(fields)});
  return &FFieldsRead->Fields;
}

bool TADLExpression::IsAggregated() { return FRootExprNode && FRootExprNode->IsAggregated(); }

bool TADLExpression::IsCountAll() { return FRootExprNode && FRootExprNode->IsCountAll(); }

bool TADLExpression::IsCountAllAggregatesOnly() {
  return FRootExprNode && FRootExprNode->IsCountAll() && FRootExprNode->AggregatesAreCountAllOnly();
}

// Looks at the root's own operator, so a tree with the count further down, as in COUNT(*) + 1,
// gives false.
bool TADLExpression::IsCountAllOnly() const { return FRootExprNode && FRootExprNode->Operator() == doCOUNTALL; }

void TADLExpression::Init() {
  if (FRootExprNode) FRootExprNode->Init();
}

void TADLExpression::Accumulate(int32_t increment) {
  if (FRootExprNode) FRootExprNode->Accumulate(increment);
}

TADLAdvancedFieldType TADLExpression::GetDataType() {
  return FRootExprNode ? FRootExprNode->GetDataType() : aftUnknown;
}

int32_t TADLExpression::GetDataSize() { return FRootExprNode ? FRootExprNode->GetDataSize() : 0; }

int32_t TADLExpression::GetPrecision() { return FRootExprNode ? FRootExprNode->GetPrecision() : 0; }

// ---- Binding -------------------------------------------------------------------

void TADLExpression::AssignAO(TADLAOBase* ao) {
  // Session, parameters and case rule are taken over even without a tree. With one, the nodes are
  // bound first and the constants adjusted afterwards.
  TreeChanged();
  FCaseInsensitive = ao->CaseInsensitive();
  LSession = ao->Session();
  LParams = ao->Params();
  if (!FRootExprNode) return;
  FRootExprNode->AssignAO(ao);
  FRootExprNode->AdjustConstantTypes();
}

void TADLExpression::AssignCursor(TADLCursor* cursor) {
  TreeChanged();
  FCaseInsensitive = cursor->CaseInsensitive();
  LSession = cursor->Session();
  if (!FRootExprNode) return;
  FRootExprNode->AssignCursor(cursor);
  FRootExprNode->AdjustConstantTypes();
}

void TADLExpression::AssignCursorBuffer(uint8_t* buffer) {
  if (!FRootExprNode) return;
  // The tree takes the buffer itself until a program exists for this root and can set the buffers.
  if (!FProgram || FProgram->Root() != FRootExprNode.get() || !FProgram->SetsRecordBuffers()) {
    FRootExprNode->AssignCursorBuffer(buffer);
    FRootExprNode->AdjustConstantTypes();
    return;
  }
  // Adjusting constants whose types have not changed since the last time
  // changes nothing: per record only their types are looked at.
  FProgram->SetRecordBuffer(buffer);
  // Once the constants are adjusted, later records return here as long as their types hold. If
  // adjusting did change types, the program no longer fits and is dropped; the tree then answers
  // once more before a new one is compiled.
  if (FProgram->ConstantsAdjusted() && !FProgram->ConstantTypesChanged()) return;
  FRootExprNode->AdjustConstantTypes();
  if (FProgram->ConstantTypesChanged())
    TreeChanged();
  else
    FProgram->SetConstantsAdjusted();
}

// ---- Questions on the tree -------------------------------------------------------

bool TADLExpression::IsNullConst() const { return IsConst() && FRootExprNode->Value().IsNull(); }

bool TADLExpression::IsField() const { return dynamic_cast<const TADLExprNodeField*>(FRootExprNode.get()) != nullptr; }

bool TADLExpression::IsConst() const { return dynamic_cast<const TADLExprNodeConst*>(FRootExprNode.get()) != nullptr; }

void TADLExpression::GetFieldInfo(std::u16string& tableName, std::u16string& fieldName) const {
  const auto* field = dynamic_cast<const TADLExprNodeField*>(FRootExprNode.get());
  if (field == nullptr) throw EADLException(30198, msg::SNodeIsNotField);
  tableName = field->TableName();
  fieldName = field->FieldName();
}

void TADLExpression::CheckInvariants() const {
  if (!FRootExprNode) return;
  // Nodes point back to their expression, so a tree moved here while still tied to another
  // expression fails this check.
  ADL_ASSERT(FRootExprNode->ParentExpr() == this);
  FRootExprNode->CheckInvariants();
}

// ---- Passed to the root ----------------------------------------------------------

void TADLExpression::UpdateExpressionParams() {
  // The nodes may change below the same root, which the root comparison in GetResult would not
  // show, so the program has to go.
  TreeChanged();
  if (FRootExprNode) FRootExprNode->UpdateExpressionParams();
}

void TADLExpression::ReplacePseudonyms(std::span<TADLSelectListItem> selectList) {
  TreeChanged();
  if (FRootExprNode) FRootExprNode->ReplacePseudonyms(selectList);
}

void TADLExpression::ExtractAllParameterNodes(TADLList& nodeList) {
  if (FRootExprNode) FRootExprNode->ExtractAllParameterNodes(nodeList);
}

bool TADLExpression::ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodeList,
                                                  std::unique_ptr<TADLList>& constNodeList, TADLAOBase* ao) {
  TreeChanged();
  return FRootExprNode && FRootExprNode->ExtractAllExternalFieldNodes(fieldNodeList, constNodeList, ao);
}

void TADLExpression::CheckInvalidFieldNames() {
  if (FRootExprNode) FRootExprNode->CheckInvalidFieldNames();
}

bool TADLExpression::IsNodeFieldChildrenLinkedToAOExists(TADLAOBase* ao) {
  return FRootExprNode && FRootExprNode->FieldLinkedToAOExists(ao);
}

bool TADLExpression::CorrelatedSubQueriesExists() const {
  return FRootExprNode && FRootExprNode->CorrelatedSubQueriesExists();
}

}  // namespace adl
