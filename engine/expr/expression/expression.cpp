#include "engine/expr/expression/expression.h"

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/node/logical_node.h"
#include "engine/expr/parser/expression_parser.h"
#include "engine/expr/seams/ao.h"
#include "rtl/base/assert.h"
#include "rtl/db/defs/params.h"

namespace adl {

namespace {

bool IsAndNode(const TADLExprNode* node) {
  return node != nullptr && node->Operator() == doAND && dynamic_cast<const TADLExprNodeBoolean*>(node) != nullptr;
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

void TADLExpression::Assign(const TADLExpression& source, bool copyRootExprNode) {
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
  FRootExprNode.reset();
  TToken token;
  if (!lexer.GetCurrentToken(token)) {
    // Past the end: the command's last token tells where it ended.
    const TSQLCommand& command = lexer.CurrentCommand();
    if (command.NumTokens > 0) token = command.Tokens[static_cast<std::size_t>(command.NumTokens - 1)];
    throw EADLException(endCode, msg::SUnexpectedEndOfCommand, {token.LineNum, token.ColumnNum});
  }
  FRootExprNode = TADLExpressionParser(*this, lexer).ParseExpression(true);
  MoveAndNodesToRoot();
  if (LCursor != nullptr && FRootExprNode) FRootExprNode->AdjustConstantTypes();
}

void TADLExpression::ParseForBooleanExpression(TADLLexer& lexer) { ParseFromLexer(lexer, 30118); }

void TADLExpression::ParseForValueExpression(TADLLexer& lexer) { ParseFromLexer(lexer, 30136); }

void TADLExpression::ParseForFilter(TADLCursor* cursor, std::u16string_view filter, bool caseInsensitive,
                                    bool partialKey) {
  LCursor = cursor;
  FCaseInsensitive = caseInsensitive || (cursor != nullptr && cursor->CaseInsensitive());
  FPartialKey = partialKey;
  TADLLexer lexer(filter, nullptr);
  if (!lexer.GetNextCommand()) throw EADLException(30119, msg::SBlankSQLCommand);
  ParseForBooleanExpression(lexer);
}

void TADLExpression::MoveAndNodesToRoot() {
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

// ---- Evaluation ----------------------------------------------------------------

TADLVariant* TADLExpression::GetValue(bool trueFalseNullLogic) {
  if (!FRootExprNode) return nullptr;
  TADLVariant* value = FRootExprNode->GetDataValue();
  if (trueFalseNullLogic || value == nullptr || !value->IsNull()) return value;
  FNullAsFalse.SetAsBoolean(false);
  return &FNullAsFalse;
}

bool TADLExpression::GetResult() {
  if (!FRootExprNode) throw EADLException(30110, msg::SValueIsNull);
  return FRootExprNode->GetBooleanValue();
}

bool TADLExpression::IsAggregated() { return FRootExprNode && FRootExprNode->IsAggregated(); }

bool TADLExpression::IsCountAll() { return FRootExprNode && FRootExprNode->IsCountAll(); }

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

void TADLExpression::AssignAO(TADLAO* ao) {
  FCaseInsensitive = ao->CaseInsensitive();
  LSession = ao->Session();
  LParams = ao->Params();
  if (!FRootExprNode) return;
  FRootExprNode->AssignAO(ao);
  FRootExprNode->AdjustConstantTypes();
}

void TADLExpression::AssignCursor(TADLCursor* cursor) {
  FCaseInsensitive = cursor->CaseInsensitive();
  LSession = cursor->Session();
  if (!FRootExprNode) return;
  FRootExprNode->AssignCursor(cursor);
  FRootExprNode->AdjustConstantTypes();
}

void TADLExpression::AssignCursorBuffer(uint8_t* buffer) {
  if (!FRootExprNode) return;
  FRootExprNode->AssignCursorBuffer(buffer);
  FRootExprNode->AdjustConstantTypes();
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
  ADL_ASSERT(FRootExprNode->ParentExpr() == this);
  FRootExprNode->CheckInvariants();
}

// ---- Passed to the root ----------------------------------------------------------

void TADLExpression::UpdateExpressionParams() {
  if (FRootExprNode) FRootExprNode->UpdateExpressionParams();
}

void TADLExpression::ReplacePseudonyms(std::span<TADLSelectListItem> selectList) {
  if (FRootExprNode) FRootExprNode->ReplacePseudonyms(selectList);
}

void TADLExpression::ExtractAllParameterNodes(TADLList& nodeList) {
  if (FRootExprNode) FRootExprNode->ExtractAllParameterNodes(nodeList);
}

bool TADLExpression::ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodeList,
                                                  std::unique_ptr<TADLList>& constNodeList, TADLAO* ao) {
  return FRootExprNode && FRootExprNode->ExtractAllExternalFieldNodes(fieldNodeList, constNodeList, ao);
}

void TADLExpression::CheckInvalidFieldNames() {
  if (FRootExprNode) FRootExprNode->CheckInvalidFieldNames();
}

bool TADLExpression::IsNodeFieldChildrenLinkedToAOExists(TADLAO* ao) {
  return FRootExprNode && FRootExprNode->FieldLinkedToAOExists(ao);
}

bool TADLExpression::CorrelatedSubQueriesExists() const {
  return FRootExprNode && FRootExprNode->CorrelatedSubQueriesExists();
}

}  // namespace adl
