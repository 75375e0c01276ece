// Operators for the operator tests: a leaf over rows held in memory (the
// trees' base table) and a pass-through node over one child, offering the
// child's fields as a grouping node does. Values are written as text:
// "NULL" for NULL, otherwise converted into the column's type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/value/variant.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/operators/ao.h"
#include "rtl/text/code_page.h"

namespace adl::test {

// An expression as the statements parse them: a condition, or a value (a
// computed select-list item); columns bound to nothing yet.
inline std::unique_ptr<TADLExpression> ParseExpression(std::u16string_view text, bool condition) {
  auto expression = std::make_unique<TADLExpression>(nullptr, nullptr);
  TADLLexer lexer(text, nullptr);
  lexer.GetNextCommand();
  if (condition)
    expression->ParseForBooleanExpression(lexer);
  else
    expression->ParseForValueExpression(lexer);
  return expression;
}

struct TTestColumn {
  std::u16string Name;
  TADLAdvancedFieldType Type = aftInteger;
  int32_t Size = 0;
};

// A value of the column's storage type from text; "NULL" for NULL. BLOB
// values take the bytes of the text.
inline std::unique_ptr<TADLVariant> TestValue(const TTestColumn& column, const std::string& text) {
  const TADLBaseFieldType type = AdvancedFieldTypeToBaseFieldType(column.Type);
  auto value = std::make_unique<TADLVariant>(type);
  if (text == "NULL") return value;
  if (IsBLOBFieldType(type)) {
    std::string bytes = text;
    value->SetData(bytes.data(), static_cast<int32_t>(bytes.size()), type, true, false);
  } else if (IsWideStringFieldType(type)) {
    value->SetAsWideString(rtl::Utf8ToWide(text));
  } else {
    value->SetAsString(text);
  }
  return value;
}

class TTestLeafAO : public TADLAO {
public:
  TTestLeafAO(std::u16string_view tableName, std::u16string_view tableAlias, std::vector<TTestColumn> columns,
              const std::vector<std::vector<std::string>>& rows)
      : TADLAO(nullptr, nullptr, nullptr, nullptr, tableName, tableAlias, u""), FColumns(std::move(columns)) {
    FIsAOTable = true;
    const auto table = std::make_shared<const TADLLinkTable>(TADLLinkTable{FTableName, FTableAlias});
    for (const TTestColumn& column : FColumns) {
      TADLFieldLink link;
      link.FieldName = column.Name;
      link.Table = table;
      link.FieldType = column.Type;
      link.FieldSize = column.Size;
      link.BLOBBlockSize = IsBLOBAdvancedFieldType(column.Type) ? 102400 : 0;
      link.IsHidden = true;
      AddFieldLink(std::move(link));
    }
    for (const auto& row : rows) {
      std::vector<std::unique_ptr<TADLVariant>> values;
      for (std::size_t c = 0; c < FColumns.size(); ++c) values.push_back(TestValue(FColumns[c], row.at(c)));
      FRows.push_back(std::move(values));
    }
  }
  const char* ClassName() const override { return "TTestLeafAO"; }

  void InternalFirst() override { FRow = 0; }
  void InternalNext() override { ++FRow; }
  bool InternalEof() override { return FRow >= FRows.size(); }
  int64_t InternalRecordCount() override { return static_cast<int64_t>(FRows.size()); }

  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) override {
    if (IsMaterialized() || fieldNo < 0 || fieldNo >= static_cast<int32_t>(FColumns.size()) ||
        (FieldLink(fieldNo).IsHidden && !accessToHidden)) {
      TADLAO::GetFieldValue(value, fieldNo, copy, accessToHidden);
      return;
    }
    if (static_cast<int64_t>(FRow) == FailAtRow) throw EADLException(99999, u"Injected read failure");
    value.Assign(FRows.at(FRow)[static_cast<std::size_t>(fieldNo)].get(), copy);
  }
  void LockTable(bool) override { ++Locks; }
  void UnlockTable() override { --Locks; }

  // Reading any field of this row fails.
  int64_t FailAtRow = -1;
  int32_t Locks = 0;

private:
  std::vector<TTestColumn> FColumns;
  std::vector<std::vector<std::unique_ptr<TADLVariant>>> FRows;
  std::size_t FRow = 0;
};

// Offers its child's fields (hidden until named) and streams its rows.
class TTestPassAO : public TADLAO {
public:
  explicit TTestPassAO(std::unique_ptr<TADLAO> child, bool groupBy = false)
      : TADLAO(nullptr, nullptr, std::move(child), nullptr, u"", u"", u"") {
    FIsAOGroupBy = groupBy;
    for (int32_t i = 0; i < Left()->FieldCount(); ++i) {
      TADLFieldLink link = Left()->FieldLink(i);
      link.AO = Left();
      link.Dataset = nullptr;
      link.FieldNo = i;
      link.DisplayName.clear();
      link.IsHidden = true;
      link.IsExpression = false;
      link.Expr.reset();
      AddFieldLink(std::move(link));
    }
  }
  const char* ClassName() const override { return "TTestPassAO"; }
  void InternalFirst() override { Left()->First(); }
  void InternalNext() override { Left()->Next(); }
  bool InternalEof() override { return Left()->Eof(); }
  int64_t InternalRecordCount() override { return Left()->RecordCount(); }
  // As an outer join marks the absent side of a row.
  using TADLAO::SetLeftAONull;
};

}  // namespace adl::test
