// TADLAOBase: a relational-algebra operator of the SQL processor as the
// expression language sees it. Column references bind to an operator's
// result fields, read their values from its current row, and the
// condition-splitting routines move filter parts into operators.
//
// Abstract: the SQL processor's operators (base tables, joins, unions,
// grouping, ...) derive from it and implement it with the contracts written
// here. An operator owns its filter expression. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/collections/containers.h"
#include "engine/core/value/field_types.h"

namespace adl {

class TADLBaseSession;
class TADLCursor;
class TADLExpression;
class TADLSQLParams;
class TADLVariant;

enum TADLJoinType : uint8_t { ajtCross, ajtInner, ajtLeftOuter, ajtRightOuter, ajtFullOuter };

class TADLAOBase {
public:
  virtual ~TADLAOBase() = default;

  // How many result fields the column reference names: an empty table name
  // matches any input; a base table answers 0 when the table name is neither
  // its name nor its alias (case-insensitive); a join asks both inputs. The
  // matching field numbers are appended to fieldNumbers when given. unhide
  // and unhideChildrenOnly make matched hidden fields visible.
  virtual int32_t FieldExists(std::u16string_view fieldName, std::u16string_view tableName, bool unhide,
                              TADLIntegerArray* fieldNumbers, bool unhideChildrenOnly) = 0;
  // The current row's value of result field fieldNo (NULL on the NULL side
  // of an outer join): 10307 outside 0 .. FieldCount - 1, 10309 bad field
  // link, 10310 hidden field without accessToHidden.
  virtual void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) = 0;
  // 10376 for an invalid field number.
  virtual TADLAdvancedFieldType GetFieldType(int32_t fieldNo) = 0;
  virtual int32_t GetFieldSize(int32_t fieldNo) = 0;
  virtual int32_t GetFieldPrecision(int32_t fieldNo) = 0;

  // The operator's filter, nullptr when none.
  virtual TADLExpression* FilterExpr() = 0;
  // Takes the expression as the operator's filter (freeing the one held
  // before) and gives it the operator's case sensitivity; nullptr leaves the
  // operator without filter.
  virtual void SetFilter(std::unique_ptr<TADLExpression> filterExpr) = 0;
  // The input operators; nullptr where there is none.
  virtual TADLAOBase* LeftAO() = 0;
  virtual TADLAOBase* RightAO() = 0;
  // A join's type; joins answer true to IsJoin.
  virtual bool IsJoin() = 0;
  virtual TADLJoinType JoinType() = 0;
  virtual bool CaseInsensitive() = 0;
  virtual TADLBaseSession* Session() = 0;
  virtual TADLSQLParams* Params() = 0;
  // The cursor of the dataset a base-table operator reads; nullptr for
  // every other operator.
  virtual TADLCursor* SourceDatasetCursor() = 0;
};

// One item of a SELECT list, as the column nodes read and fill it.
struct TADLSelectListItem {
  std::u16string TableName;
  std::u16string FieldName;
  bool AllFields = false;
  bool IsExpression = false;
  TADLExpression* ValueExpr = nullptr;  // not owned here
  std::u16string Pseudonym;             // the alias
};

// The select-list items list of the SQL processor (its TADLFields), as the
// join-condition extraction fills it.
class TADLFieldsBase {
public:
  virtual ~TADLFieldsBase() = default;
  // Appends a copy of item (the expression reference, not the expression).
  virtual void Append(const TADLSelectListItem& item) = 0;
};

}  // namespace adl
