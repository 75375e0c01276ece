// TADLExprNodeField: a column reference. Bound to a cursor it reads the
// column from a record buffer in place (its Value points at the field's
// bytes; BLOBs are read through the cursor); bound to a relational-algebra
// operator it asks the operator for the current row's value. Names are
// matched by their upper-cased name hashes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/cursor/cursor.h"
#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExprNodeField : public TADLExprNode {
public:
  // Binds to cursor when one is given.
  TADLExprNodeField(TADLExpression* parentExpr, TADLCursor* cursor, std::u16string_view fieldName,
                    std::u16string_view tableName);
  // Wipes both names.
  ~TADLExprNodeField() override;

  const char* ClassName() const override { return "TADLExprNodeField"; }

  bool RefersOnlyToSourceDataset(TADLAOBase* ao) override;
  bool FieldLinkedToAOExists(TADLAOBase* ao) override { return CanBeAssigned(ao); }
  // Null of the storage type when the buffer's null bit is set; else the
  // field's bytes in the buffer (linked), a BLOB read through the cursor, or
  // the operator's value. 11300 without cursor, 30196 without buffer and
  // operator.
  TADLVariant* GetDataValue() override;
  // Bound to a cursor, a BLOB column's bytes in the record read, handed to
  // take where the table holds them, without a value; take is not called
  // for NULL or an empty BLOB. False, take not called, when only
  // GetDataValue reads them (bound to an operator, a value the table
  // expands or holds unsaved). 11300 as GetDataValue.
  bool ReadStoredBLOB(const TADLBLOBBytesSink& take);
  // Bound to a cursor, a plain (not BLOB) column's room in the record read,
  // where the buffer holds it, as GetDataValue's value would hold it: its
  // whole stored size, or empty for NULL. nullopt when only GetDataValue
  // reads it (BLOB, bound to an operator). 11300 as GetDataValue.
  std::optional<std::span<const uint8_t>> StoredBytes() const;
  // Resolves the name among the operator's fields: 30197 unless exactly one.
  void AssignAO(TADLAOBase* ao) override;
  // Resolves the name in the cursor's FieldDefs, else through its
  // VisibleFieldDefs' FieldNoReference: 30202 without cursor, 30115 not
  // found. Then reads the cursor's current record buffer.
  void AssignCursor(TADLCursor* cursor) override;
  // Ignored while bound to an operator. Inline: filters call it per record.
  void AssignCursorBuffer(uint8_t* buffer) override {
    if (LAO == nullptr) LRecordBuffer = buffer;
  }
  TADLAdvancedFieldType GetDataType() override { return FFieldType; }
  int32_t GetDataSize() override { return FFieldSize; }
  // Exactly one of ao's fields matches.
  bool CanBeAssigned(TADLAOBase* ao) override;
  // Takes the names of the first non-expression item whose alias is the
  // column's unqualified name.
  void ReplacePseudonyms(std::span<TADLSelectListItem> selectList) override;
  bool ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodes, std::unique_ptr<TADLList>& constNodes,
                                    TADLAOBase* ao) override;
  // 11764 "Field '%s' not found".
  void CheckInvalidFieldNames() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  // Every field, the binding included.
  void Assign(const TADLExprNode* source) override;

  // The item names this column and has no value expression.
  void FillItem(TADLSelectListItem& item) const;

  const std::u16string& TableName() const { return FTableName; }
  const std::u16string& FieldName() const { return FFieldName; }
  int32_t FieldNo() const { return FFieldNo; }
  int32_t FieldOffsetInBuffer() const { return FFieldOffsetInBuffer; }
  int32_t FieldSize() const { return FFieldSize; }
  TADLBaseFieldType BaseFieldType() const { return FBaseFieldType; }
  uint32_t TableNameCRC() const { return FTableNameCRC; }
  uint32_t FieldNameCRC() const { return FFieldNameCRC; }
  TADLCursor* Cursor() const { return LCursor; }
  TADLAOBase* AO() const { return LAO; }
  // The record buffer read while bound to a cursor; nullptr when none.
  uint8_t* RecordBuffer() const { return LRecordBuffer; }
  bool IsBlob() const { return FIsBlob; }

protected:
  void CheckOwnInvariants() const override;
  std::string DescriptionArguments() const override;

private:
  void SetNames(std::u16string_view fieldName, std::u16string_view tableName);
  // "table.column", or the column alone without a table name.
  std::u16string QualifiedName() const;

  TADLCursor* LCursor = nullptr;
  TADLAOBase* LAO = nullptr;
  uint8_t* LRecordBuffer = nullptr;
  std::u16string FTableName;
  uint32_t FTableNameCRC = 0;
  std::u16string FFieldName;
  uint32_t FFieldNameCRC = 0;
  int32_t FFieldNo = -1;
  int32_t FFieldOffsetInBuffer = 0;
  TADLAdvancedFieldType FFieldType = aftUnknown;
  TADLBaseFieldType FBaseFieldType = bftUnknown;
  int32_t FFieldSize = 0;
  int32_t FFieldPrecision = 0;
  bool FIsBlob = false;
};

}  // namespace adl
