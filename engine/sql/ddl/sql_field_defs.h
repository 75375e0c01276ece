// The parsed form of column definitions in CREATE TABLE and ALTER TABLE.
// Every attribute but the name has a "given" flag (newX) beside its value,
// so that ALTER TABLE ... MODIFY changes only the attributes it names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/variant.h"

namespace adl {

// One column of a key: name, descending, case-insensitive.
struct TADLIndexField {
  std::u16string FieldName;
  bool desc = false;
  bool nocase = false;
};

class TSQLFieldDef {
public:
  TSQLFieldDef();
  TSQLFieldDef(const TSQLFieldDef&) = delete;
  TSQLFieldDef& operator=(const TSQLFieldDef&) = delete;

  // Every field, the three values by value.
  void Assign(const TSQLFieldDef& source);

  std::u16string FieldName;
  bool newFieldType = false;
  TADLAdvancedFieldType FieldType = aftUnknown;
  bool newLength = false;
  int32_t Length = 0;
  bool newRequired = false;
  bool Required = false;
  bool newAutoincIncrement = false;
  int64_t AutoincIncrement = 0;
  bool newAutoincLastValue = false;
  int64_t AutoincLastValue = 0;
  bool newAutoincMinValue = false;
  int64_t AutoincMinValue = 0;
  bool newAutoincMaxValue = false;
  int64_t AutoincMaxValue = 0;
  bool newAutoincCycled = false;
  bool AutoincCycled = false;
  bool newBlobBlockSize = false;
  int32_t BlobBlockSize = 0;
  bool newBlobCompressionAlgorithm = false;
  TADLCompressionAlgorithm BlobCompressionAlgorithm = acaNone;
  bool newBlobCompressionMode = false;
  uint8_t BlobCompressionMode = 0;
  bool newDefaultValue = false;
  TADLVariant DefaultValue;
  bool newMinValue = false;
  TADLVariant MinValue;
  bool newMaxValue = false;
  TADLVariant MaxValue;
  bool newPrimaryKey = false;
  bool PrimaryKey = false;
  bool newUnique = false;
  bool Unique = false;
};

// Owned column definitions in declaration order.
class TSQLFieldDefs {
public:
  int32_t GetCount() const { return static_cast<int32_t>(FList.size()); }
  TSQLFieldDef* GetDef(int32_t index) const { return FList.at(static_cast<size_t>(index)).get(); }
  TSQLFieldDef* AddCreated();
  void Clear() { FList.clear(); }
  void Assign(const TSQLFieldDefs& source);

private:
  std::vector<std::unique_ptr<TSQLFieldDef>> FList;
};

}  // namespace adl
