// TADLFieldLink: one field an operator offers its parent, and where its value
// comes from: the link's expression when IsExpression, else Dataset's field
// FieldNo when Dataset is set, else field FieldNo of the child operator AO.
// A hidden link is not part of the operator's result until a parent or the
// select list names it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/value/field_types.h"
#include "rtl/text/text_case.h"

namespace adl {

class TADLAO;
class TADLDataSet;
class TADLExpression;

enum TADLDistinctAlgorithm : uint8_t { adaNone, adaBySourceIndex, adaByDestIndex, adaByRecordHash };

// The table a field comes from, held once by its leaf and shared by every
// link that offers one of its fields, at any level of the tree.
struct TADLLinkTable {
  std::u16string Name;
  std::u16string Alias;
};

struct TADLFieldLink {
  std::u16string FieldName;
  std::u16string DisplayName;
  // None for a computed field.
  std::shared_ptr<const TADLLinkTable> Table;
  TADLAdvancedFieldType FieldType = aftUnknown;
  int32_t FieldPrecision = 0;
  int32_t FieldSize = 0;
  uint8_t BLOBCompressionAlgorithm = 0;
  uint8_t BLOBCompressionMode = 0;
  int32_t BLOBBlockSize = 0;
  TADLAO* AO = nullptr;                // not owned
  TADLDataSet* Dataset = nullptr;      // not owned
  bool IsHidden = false;
  // The alias hides the table's own name: the name is in use in the same
  // FROM or an enclosing one, where it means another occurrence.
  bool TableNameHidden = false;
  int32_t FieldNo = 0;
  bool IsExpression = false;
  bool IsAggregate = false;
  // A select item naming the outer query's column in a sub-query: its type
  // is the outer column's, known once the sub-query is bound to its outer
  // query.
  bool IsOuterColumn = false;
  // A link copied from another (a column selected twice, the saved links of
  // a re-executable tree) shares its expression.
  std::shared_ptr<TADLExpression> Expr;

  // The name the result knows the field by.
  const std::u16string& ResultName() const { return DisplayName.empty() ? FieldName : DisplayName; }
  const std::u16string& TableName() const { return Table != nullptr ? Table->Name : NoName(); }
  const std::u16string& TableAlias() const { return Table != nullptr ? Table->Alias : NoName(); }
  // Whether a column reference qualified by tableName names this link's
  // table: by its alias, or by its own name unless the alias hides it.
  bool NamesTable(std::u16string_view tableName) const {
    return rtl::SameText(tableName, TableAlias()) || (!TableNameHidden && rtl::SameText(tableName, TableName()));
  }

private:
  static const std::u16string& NoName() {
    static const std::u16string none;
    return none;
  }
};

}  // namespace adl
