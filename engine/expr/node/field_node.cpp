/*
 * Reads a column either from a record buffer laid out by a cursor or through an operator (LAO);
 * binding to one drops the other. AssignCursor and AssignAO look the column up by name and keep
 * its number, type and size, so that reading a record needs no further lookup. GetDataValue,
 * ReadStoredBLOB and StoredBytes work from these kept facts and test for NULL before touching
 * record data. The node owns neither the cursor, the operator nor the buffer, and a copy shares
 * them until it is bound again.
 */
#include "engine/expr/node/field_node.h"

#include "engine/core/collections/containers.h"
#include "engine/core/collections/pointer_list.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/strings.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/seams/ao.h"
#include "rtl/base/assert.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl {

namespace {

// Points the cursor at another record buffer for the length of a call.
class TCurrentBufferSwap {
public:
  TCurrentBufferSwap(TADLCursor& cursor, uint8_t* buffer) : FCursor(cursor), FSaved(cursor.CurrentRecordBuffer()) {
    cursor.SetCurrentRecordBuffer(buffer);
  }
  // Restoring in the destructor also covers a BLOB read that raises.
  ~TCurrentBufferSwap() { FCursor.SetCurrentRecordBuffer(FSaved); }
  TCurrentBufferSwap(const TCurrentBufferSwap&) = delete;
  TCurrentBufferSwap& operator=(const TCurrentBufferSwap&) = delete;

private:
  TADLCursor& FCursor;
  uint8_t* FSaved;
};

}  // namespace

TADLExprNodeField::TADLExprNodeField(TADLExpression* parentExpr, TADLCursor* cursor, std::u16string_view fieldName,
                                     std::u16string_view tableName)
    : TADLExprNode(parentExpr, true, false) {
  FKind = nkField;
  SetNames(fieldName, tableName);
  // Without a cursor the node stays unbound, as CreateEmptyCopy needs it, until AssignCursor,
  // AssignAO or Assign is called.
  if (cursor != nullptr) AssignCursor(cursor);
}

TADLExprNodeField::~TADLExprNodeField() {
  WipeWideString(FTableName, false);
  WipeWideString(FFieldName, false);
}

// Name and hash have to change together: AssignCursor searches by the hash alone.
void TADLExprNodeField::SetNames(std::u16string_view fieldName, std::u16string_view tableName) {
  FFieldName = fieldName;
  FFieldNameCRC = GetNameHashW(FFieldName, true);
  FTableName = tableName;
  FTableNameCRC = GetNameHashW(FTableName, true);
}

std::u16string TADLExprNodeField::QualifiedName() const {
  return FTableName.empty() ? FFieldName : FTableName + u"." + FFieldName;
}

// True only for the operator the node is bound to now, and only if that operator's source cursor
// shows the column.
bool TADLExprNodeField::RefersOnlyToSourceDataset(TADLAOBase* ao) {
  if (ao == nullptr || ao != LAO) return false;
  TADLCursor* source = ao->SourceDatasetCursor();
  return source != nullptr && source->VisibleFieldDefs() != nullptr &&
         source->VisibleFieldDefs()->GetDefNumberByName(FFieldName, FFieldNameCRC) >= 0;
}

TADLVariant* TADLExprNodeField::GetDataValue() {
  // The record buffer comes first; the operator is asked only when there is none.
  if (LRecordBuffer != nullptr) {
    // The buffer follows the cursor's layout: without a cursor there is none.
    if (LCursor == nullptr) throw EADLException(11300, msg::SNilPointer);
    if (LCursor->RecordView(LRecordBuffer).IsFieldNull(FFieldNo)) {
      // The field's type is kept on a NULL value, so later type decisions still see it.
      FValue.Clear(FBaseFieldType);
      return &FValue;
    }
    if (FIsBlob) {
      // GetBLOBValue takes only a field number, so the cursor has to stand on this node's buffer
      // while it runs.
      TCurrentBufferSwap swap(*LCursor, LRecordBuffer);
      LCursor->GetBLOBValue(FValue, FFieldNo);
    } else {
      FValue.SetData(LRecordBuffer + FFieldOffsetInBuffer, FFieldSize, FBaseFieldType, false, false);
    }
    return &FValue;
  }
  // Also reached when a cursor is bound but has no record buffer yet: LAO is null then and the
  // call raises.
  if (LAO == nullptr || FFieldNo < 0) throw EADLException(30196, msg::SDatasetAndAONotAssigned);
  LAO->GetFieldValue(FValue, FFieldNo, true, true);
  return &FValue;
}

// False for a column that is not a BLOB or has no record buffer: take was not called and the value
// has to be read another way. True without a call of take is how NULL is answered; empty blocks
// are not passed on either.
bool TADLExprNodeField::ReadStoredBLOB(const TADLBLOBBytesSink& take) {
  if (!FIsBlob || LRecordBuffer == nullptr) return false;
  if (LCursor == nullptr) throw EADLException(11300, msg::SNilPointer);
  if (LCursor->RecordView(LRecordBuffer).IsFieldNull(FFieldNo)) return true;
  TCurrentBufferSwap swap(*LCursor, LRecordBuffer);
  return LCursor->ReadStoredBLOBBytes(FFieldNo, [&](std::span<const uint8_t> bytes) {
    if (!bytes.empty()) take(bytes);
  });
}

// No value means that the bytes cannot be given directly (a BLOB, or no record buffer), while an
// empty span means NULL. Otherwise the span points into the record buffer and holds good only as
// long as that record stays there.
std::optional<std::span<const uint8_t>> TADLExprNodeField::StoredBytes() const {
  if (FIsBlob || LRecordBuffer == nullptr) return std::nullopt;
  if (LCursor == nullptr) throw EADLException(11300, msg::SNilPointer);
  if (LCursor->RecordView(LRecordBuffer).IsFieldNull(FFieldNo)) return std::span<const uint8_t>();
  return std::span<const uint8_t>(LRecordBuffer + FFieldOffsetInBuffer, static_cast<std::size_t>(FFieldSize));
}

void TADLExprNodeField::AssignAO(TADLAOBase* ao) {
  // A pinned node keeps its binding and raises nothing, even if the new operator lacks the column.
  if (FDoNotReassign) return;
  LCursor = nullptr;
  LRecordBuffer = nullptr;
  LAO = ao;
  if (ao == nullptr) return;
  TADLIntegerArray fieldNumbers(0, 16, 1024);
  // The name has to match exactly one column: one found twice, with ItemCount 2, raises 30197 just
  // like one not found.
  if (ao->FieldExists(FFieldName, FTableName, true, &fieldNumbers, true) != 1 || fieldNumbers.ItemCount != 1)
    throw EADLException(30197, msg::SFieldNotFound, {FTableName + u"." + FFieldName});
  FFieldNo = fieldNumbers.Items[0];
  // Values come from the operator by field number, so no offset is needed.
  FFieldOffsetInBuffer = 0;
  FFieldType = ao->GetFieldType(FFieldNo);
  FBaseFieldType = AdvancedFieldTypeToBaseFieldType(FFieldType);
  FIsBlob = IsBLOBFieldType(FBaseFieldType);
  FFieldSize = ao->GetFieldSize(FFieldNo);
  FFieldPrecision = ao->GetFieldPrecision(FFieldNo);
}

// The lookup is finished before a member changes, so a failed one leaves the earlier binding in
// place.
void TADLExprNodeField::AssignCursor(TADLCursor* cursor) {
  if (FDoNotReassign) return;
  if (cursor == nullptr) throw EADLException(30202, msg::SValueIsNull);
  const TADLFieldDefs* fieldDefs = cursor->FieldDefs();
  if (fieldDefs == nullptr) throw EADLException(30115, msg::SFieldNotFound, {FFieldName});
  int32_t fieldNo = fieldDefs->GetDefNumberByCRC(FFieldNameCRC);
  if (fieldNo < 0 && cursor->VisibleFieldDefs() != nullptr) {
    const int32_t visibleNo = cursor->VisibleFieldDefs()->GetDefNumberByCRC(FFieldNameCRC);
    // A visible column may go by another name than the stored field, so its reference is followed:
    // visible column 0 referring to field 3 gives fieldNo 3. Offset and size are then read from
    // the stored field's definition.
    if (visibleNo >= 0) fieldNo = cursor->VisibleFieldDefs()->GetDef(visibleNo)->FieldNoReference();
  }
  // Catches both a name not found (-1) and a reference outside the definitions.
  if (fieldNo < 0 || fieldNo >= fieldDefs->Count()) throw EADLException(30115, msg::SFieldNotFound, {FFieldName});
  const TADLFieldDef& def = *fieldDefs->GetDef(fieldNo);
  FFieldNo = fieldNo;
  FFieldOffsetInBuffer = def.MemoryOffset();
  FFieldType = def.AdvancedFieldType();
  FBaseFieldType = def.BaseFieldType();
  FIsBlob = IsBLOBFieldType(FBaseFieldType);
  FFieldSize = def.MemoryDataSize();
  FFieldPrecision = 0;
  LCursor = cursor;
  LAO = nullptr;
  // Starts on the cursor's present record; a later change of buffer has to be passed on through
  // AssignCursorBuffer.
  AssignCursorBuffer(cursor->CurrentRecordBuffer());
}

bool TADLExprNodeField::CanBeAssigned(TADLAOBase* ao) {
  if (ao == nullptr) return false;
  TADLIntegerArray fieldNumbers(0, 16, 1024);
  return ao->FieldExists(FFieldName, FTableName, false, &fieldNumbers, false) == 1;
}

// Only unqualified names can be pseudonyms: with Price AS P in the list, P becomes Price. Once the
// name has taken a table from the item, the remaining items are skipped.
void TADLExprNodeField::ReplacePseudonyms(std::span<TADLSelectListItem> selectList) {
  for (const TADLSelectListItem& item : selectList) {
    if (item.IsExpression || !FTableName.empty()) continue;
    if (rtl::WideUpperCase(FFieldName) != rtl::WideUpperCase(item.Pseudonym)) continue;
    SetNames(item.FieldName, item.TableName);
  }
}

bool TADLExprNodeField::ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodes,
                                                     std::unique_ptr<TADLList>& constNodes, TADLAOBase* ao) {
  if (CanBeAssigned(ao)) return false;
  if (!fieldNodes) fieldNodes = std::make_unique<TADLList>(0, 16, 1024);
  if (!constNodes) constNodes = std::make_unique<TADLList>(0, 16, 1024);
  // Both lists grow by one here, so the column and its placeholder share a position as long as the
  // lists came in equally long. The placeholder gets its owner when the parent node puts it in the
  // column's slot.
  fieldNodes->Add(this);
  constNodes->Add(new TADLExprNodeConst(LParentExpr, true, false));
  return true;
}

// Being reached is the error: a column raises here whether it is bound or not.
void TADLExprNodeField::CheckInvalidFieldNames() {
  throw EADLException(11764, msg::SFieldNotFound, {QualifiedName()});
}

TADLExprNode::TNodePtr TADLExprNodeField::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeField>(parentExpr, nullptr, u"", u"");
}

void TADLExprNodeField::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  // The cast relies on the base call above, which raises 12192 for another class.
  const auto& field = static_cast<const TADLExprNodeField&>(*source);
  LCursor = field.LCursor;
  LAO = field.LAO;
  LRecordBuffer = field.LRecordBuffer;
  FTableName = field.FTableName;
  FTableNameCRC = field.FTableNameCRC;
  FFieldName = field.FFieldName;
  FFieldNameCRC = field.FFieldNameCRC;
  FFieldNo = field.FFieldNo;
  FFieldOffsetInBuffer = field.FFieldOffsetInBuffer;
  FFieldType = field.FFieldType;
  FBaseFieldType = field.FBaseFieldType;
  FFieldSize = field.FFieldSize;
  FFieldPrecision = field.FFieldPrecision;
  FIsBlob = field.FIsBlob;
}

void TADLExprNodeField::FillItem(TADLSelectListItem& item) const {
  item.TableName = FTableName;
  item.FieldName = FFieldName;
  // A plain column has no value expression; the item's pseudonym and IsExpression are left as they
  // were.
  item.ValueExpr = nullptr;
}

void TADLExprNodeField::CheckOwnInvariants() const {
  ADL_ASSERT(Children.empty());
  ADL_ASSERT(LCursor == nullptr || LAO == nullptr);
  ADL_ASSERT(LRecordBuffer == nullptr || LAO == nullptr);
  // An unbound node may have no field number yet; a bound one must.
  ADL_ASSERT((LCursor == nullptr && LAO == nullptr) || FFieldNo >= 0);
  ADL_ASSERT(FIsBlob == IsBLOBFieldType(FBaseFieldType));
  ADL_ASSERT(FFieldNameCRC == GetNameHashW(FFieldName, true));
}

std::string TADLExprNodeField::DescriptionArguments() const {
  // The dot stays even without a table name, giving ".Price", unlike QualifiedName.
  return rtl::WideToAnsi(FTableName) + "." + rtl::WideToAnsi(FFieldName);
}

}  // namespace adl
