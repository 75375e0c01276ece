// TADLAdvFieldDef and TADLAdvFieldDefs: the dataset components' column
// definitions, carrying what the dataset framework's field definitions
// cannot: the engine's column types, default, minimum and maximum values,
// auto-increment settings and BLOB compression. A list owns its
// definitions; names compare ignoring case. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/variant.h"

namespace adl {

class TADLAdvFieldDef {
public:
  TADLAdvFieldDef() = default;
  TADLAdvFieldDef(const TADLAdvFieldDef&) = delete;
  TADLAdvFieldDef& operator=(const TADLAdvFieldDef&) = delete;

  // Every field, the three values by value.
  void Assign(const TADLAdvFieldDef& source);

  std::u16string Name;
  TADLAdvancedFieldType DataType = aftUnknown;
  bool Required = false;
  int32_t Size = 0;
  int64_t AutoincIncrement = 1;
  int64_t AutoincInitialValue = 0;
  int64_t AutoincMinValue = 0;
  int64_t AutoincMaxValue = std::numeric_limits<int64_t>::max();
  bool AutoincCycled = false;
  TADLCompressionAlgorithm BlobCompressionAlgorithm = acaNone;
  uint8_t BlobCompressionMode = 0;
  int32_t BlobBlockSize = 102400;

  TADLVariant& DefaultValue() { return FDefaultValue; }
  const TADLVariant& DefaultValue() const { return FDefaultValue; }
  TADLVariant& MinValue() { return FMinValue; }
  const TADLVariant& MinValue() const { return FMinValue; }
  TADLVariant& MaxValue() { return FMaxValue; }
  const TADLVariant& MaxValue() const { return FMaxValue; }

private:
  TADLVariant FDefaultValue;
  TADLVariant FMinValue;
  TADLVariant FMaxValue;
};

class TADLAdvFieldDefs {
public:
  TADLAdvFieldDefs() = default;
  TADLAdvFieldDefs(const TADLAdvFieldDefs&) = delete;
  TADLAdvFieldDefs& operator=(const TADLAdvFieldDefs&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FDefs.size()); }
  // Out of range: std::out_of_range.
  TADLAdvFieldDef* GetDef(int32_t index) const { return FDefs.at(static_cast<size_t>(index)).get(); }
  void SetDef(int32_t index, std::unique_ptr<TADLAdvFieldDef> value);
  TADLAdvFieldDef* AddFieldDef();
  TADLAdvFieldDef* Add(std::u16string_view name, TADLAdvancedFieldType dataType, int32_t size, bool required);
  // Ignoring case; -1 / nullptr when none.
  int32_t IndexOf(std::u16string_view name) const;
  TADLAdvFieldDef* Find(std::u16string_view name) const;
  // 30349 "Field '%s' not found".
  void DeleteFieldDef(std::u16string_view fieldName);
  // Some column is aftString or aftWideString.
  bool IsVarcharExists() const;
  void Clear() { FDefs.clear(); }
  void Assign(const TADLAdvFieldDefs& source);
  // Exchanges the two lists' definitions without copying them.
  void Swap(TADLAdvFieldDefs& other) noexcept { FDefs.swap(other.FDefs); }

private:
  std::vector<std::unique_ptr<TADLAdvFieldDef>> FDefs;
};

}  // namespace adl
