/*
 * Serves the last auto-increment value of a column through a table the node opens for itself. The
 * constructor opens the table and then looks up the column's type, which evaluation relies on.
 * Copying takes two steps, CreateEmptyCopy and then Assign, with no table open in between.
 */
#include "engine/expr/node/system_node.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/seams/expr_tables.h"
#include "rtl/base/assert.h"

namespace adl {

TADLExprNodeSystem::TADLExprNodeSystem(TADLExpression* parentExpr) : TADLExprNode(parentExpr, false, false) {}

TADLExprNodeSystem::TADLExprNodeSystem(TADLExpression* parentExpr, TADLDataOperator op,
                                       std::u16string_view tableName, std::u16string_view columnName,
                                       bool inMemory, std::string_view sessionName, std::string_view databaseName)
    : TADLExprNode(parentExpr, op, false, false),
      FSessionName(sessionName),
      FDatabaseName(databaseName),
      FTableName(tableName),
      FColumnName(columnName),
      FInMemory(inMemory) {
  OpenTable();
  if (!FTable->FindField(FColumnName, FFieldType)) throw EADLException(30337, msg::SFieldNotFound, {FColumnName});
}

// Defined here because deleting FTable needs the complete TADLReadOnlyTable, which the header just
// declares.
TADLExprNodeSystem::~TADLExprNodeSystem() = default;

void TADLExprNodeSystem::OpenTable() {
  // Releases the old table before opening the next; if opening throws, FTable stays null.
  FTable.reset();
  FTable = ExprTableFactory().OpenReadOnlyTable(FSessionName, FDatabaseName, FTableName, FInMemory);
}

TADLVariant* TADLExprNodeSystem::GetDataValue() {
  if (FOperator != doLASTAUTOINC)
    throw EADLException(30338, msg::SUnknownOperator, {std::string(DataOperatorToStr(FOperator))});
  ADL_ASSERT(FTable != nullptr);
  FValue.Clear(AdvancedFieldTypeToBaseFieldType(FFieldType));
  FValue.SetAsInt64(FTable->LastAutoincValue(FColumnName));
  return &FValue;
}

TADLExprNode::TNodePtr TADLExprNodeSystem::CreateEmptyCopy(TADLExpression* parentExpr) const {
  // Plain new, since make_unique cannot reach the private constructor.
  return TNodePtr(new TADLExprNodeSystem(parentExpr));
}

void TADLExprNodeSystem::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  const auto& other = static_cast<const TADLExprNodeSystem&>(*source);
  FSessionName = other.FSessionName;
  FDatabaseName = other.FDatabaseName;
  FTableName = other.FTableName;
  FColumnName = other.FColumnName;
  FInMemory = other.FInMemory;
  FFieldType = other.FFieldType;
  // Comes last because it opens by the names copied above.
  OpenTable();
}

void TADLExprNodeSystem::CheckOwnInvariants() const {
  ADL_ASSERT(Children.empty());
  // A missing table is accepted while the name is empty, as before Assign.
  ADL_ASSERT(FTable != nullptr || FTableName.empty());
}

}  // namespace adl
