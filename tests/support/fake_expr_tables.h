// Test double of the tables the dataset components open for expression
// nodes (engine/expr/seams/expr_tables.h): value tables held in memory as an
// ordered multiset that follows the index (the engine's collation,
// case-sensitive, ascending or descending; equal values in insertion
// order), and read-only tables with declared columns and last
// auto-increment values. The factory counts the value tables alive, made
// and walked.
#pragma once

#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/value/variant.h"
#include "engine/expr/seams/expr_tables.h"
#include "rtl/text/text_case.h"

namespace adl::test {

// What the factory counts of its value tables.
struct TFakeValueTableCounts {
  int32_t Alive = 0;
  int32_t Created = 0;
  int32_t Walks = 0;  // calls of First
};

class TFakeValueTable : public TADLValueTable {
public:
  TFakeValueTable(TADLAdvancedFieldType dataType, bool descending, TFakeValueTableCounts& counts)
      : FType(AdvancedFieldTypeToBaseFieldType(dataType)), FRecords(TOrder{descending}), FCounts(counts) {
    ++FCounts.Alive;
    ++FCounts.Created;
  }
  ~TFakeValueTable() override { --FCounts.Alive; }

  bool GotoKey(const TADLVariant& value) override {
    const auto found = FRecords.find(value);
    if (found == FRecords.end()) return false;
    FCurrent = found;
    return true;
  }
  void Insert(const TADLVariant& value) override {
    auto record = std::make_unique<TADLVariant>();
    record->Assign(&value, true);
    if (FType != bftUnknown && record->DataType() != FType) record->Cast(FType);
    // Behind its equals; a value that sorts last costs one comparison.
    FCurrent = FRecords.insert(FRecords.end(), std::move(record));
  }
  void First() override {
    ++FCounts.Walks;
    FCurrent = FRecords.begin();
  }
  void Next() override {
    if (FCurrent != FRecords.end()) ++FCurrent;
  }
  bool Eof() override { return FCurrent == FRecords.end(); }
  void GetValue(TADLVariant& value) override { value.Assign(FCurrent->get(), true); }

  int32_t RecordCount() const { return static_cast<int32_t>(FRecords.size()); }

private:
  struct TOrder {
    using is_transparent = void;
    bool Descending;
    bool Less(const TADLVariant& a, const TADLVariant& b) const {
      return (Descending ? b.Compare(a, false, false, false) : a.Compare(b, false, false, false)) == cmprLower;
    }
    bool operator()(const std::unique_ptr<TADLVariant>& a, const std::unique_ptr<TADLVariant>& b) const {
      return Less(*a, *b);
    }
    bool operator()(const TADLVariant& a, const std::unique_ptr<TADLVariant>& b) const { return Less(a, *b); }
    bool operator()(const std::unique_ptr<TADLVariant>& a, const TADLVariant& b) const { return Less(*a, b); }
  };

  TADLBaseFieldType FType;
  std::multiset<std::unique_ptr<TADLVariant>, TOrder> FRecords;
  std::multiset<std::unique_ptr<TADLVariant>, TOrder>::iterator FCurrent = FRecords.end();
  TFakeValueTableCounts& FCounts;
};

// Columns are kept under their upper-case names.
struct TFakeAutoincTable {
  std::map<std::u16string, TADLAdvancedFieldType> Fields;
  std::map<std::u16string, int64_t> LastAutoinc;
};

class TFakeReadOnlyTable : public TADLReadOnlyTable {
public:
  explicit TFakeReadOnlyTable(TFakeAutoincTable& table) : FTable(table) {}

  bool FindField(std::u16string_view name, TADLAdvancedFieldType& dataType) override {
    const auto found = FTable.Fields.find(rtl::WideUpperCase(name));
    if (found == FTable.Fields.end()) return false;
    dataType = found->second;
    return true;
  }
  int64_t LastAutoincValue(std::u16string_view fieldName) override {
    return FTable.LastAutoinc.at(rtl::WideUpperCase(fieldName));
  }

private:
  TFakeAutoincTable& FTable;
};

class TFakeExprTables : public TADLExprTableFactory {
public:
  // Read-only tables by name; opening another raises 1.
  std::map<std::u16string, TFakeAutoincTable> Tables;
  TFakeValueTableCounts ValueTables;
  TADLAdvancedFieldType LastValueType = aftUnknown;
  int32_t LastValueSize = 0;
  std::string LastSessionName;
  std::string LastDatabaseName;
  bool LastInMemory = false;

  std::unique_ptr<TADLValueTable> CreateValueTable(TADLAdvancedFieldType dataType, int32_t size,
                                                   bool descending) override {
    LastValueType = dataType;
    LastValueSize = size;
    return std::make_unique<TFakeValueTable>(dataType, descending, ValueTables);
  }
  std::unique_ptr<TADLReadOnlyTable> OpenReadOnlyTable(std::string_view sessionName, std::string_view databaseName,
                                                       std::u16string_view tableName, bool inMemory) override {
    LastSessionName = sessionName;
    LastDatabaseName = databaseName;
    LastInMemory = inMemory;
    const auto found = Tables.find(std::u16string(tableName));
    if (found == Tables.end()) throw EADLException(1, u"Table not found");
    return std::make_unique<TFakeReadOnlyTable>(found->second);
  }
};

}  // namespace adl::test
