// TADLExprNodeSystem: LASTAUTOINC(table, column), the last auto-increment
// value handed out for a column. The node holds a read-only table of the
// dataset components (engine/expr/seams/expr_tables.h) open from its
// construction (or Assign) to its destruction, and reads the value anew on
// every evaluation.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLReadOnlyTable;

class TADLExprNodeSystem : public TADLExprNode {
public:
  // Opens the table; 30337 "Field '%s' not found" when it has no such
  // column. Opening failures pass through.
  TADLExprNodeSystem(TADLExpression* parentExpr, TADLDataOperator op, std::u16string_view tableName,
                     std::u16string_view columnName, bool inMemory, std::string_view sessionName,
                     std::string_view databaseName);
  ~TADLExprNodeSystem() override;

  const char* ClassName() const override { return "TADLExprNodeSystem"; }

  // The value in the column's storage type; 30338 "Unknown operator: '%s'"
  // for another operator.
  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override { return FFieldType; }
  int32_t GetDataSize() override { return 0; }
  // An unnamed node without a table.
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  // Takes the names and the column's type and opens the table itself.
  void Assign(const TADLExprNode* source) override;

  const std::u16string& TableName() const { return FTableName; }
  const std::u16string& ColumnName() const { return FColumnName; }

protected:
  void CheckOwnInvariants() const override;

private:
  TADLExprNodeSystem(TADLExpression* parentExpr);
  void OpenTable();

  std::string FSessionName;
  std::string FDatabaseName;
  std::u16string FTableName;
  std::u16string FColumnName;
  bool FInMemory = false;
  std::unique_ptr<TADLReadOnlyTable> FTable;
  TADLAdvancedFieldType FFieldType = aftUnknown;
};

}  // namespace adl
