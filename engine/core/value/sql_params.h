// Named values: TADLSQLParam, and TADLSQLParams, the ordered list that owns
// them. The parameters of an SQL text, of a stored function or an
// expression, and a session's variables.
//
// A parameter is found by the CRC-32 hash of its upper-cased name, so names
// compare case-insensitively and two names with the same hash are one name.
// Names are wiped when they are replaced or the parameter goes. Not thread-
// safe: the owner (a command, a function, a session) serialises use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value/variant.h"
#include "rtl/base/variant.h"

namespace adl {

class TADLSQLParam : public TADLVariant {
public:
  TADLSQLParam() = default;
  ~TADLSQLParam() override;

  // The name (a 32-bit byte count and UTF-16 code units, 11191 / 11193 when
  // short), then the value's stream form.
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;
  // The value's Assign; with assignName also the name of a parameter source.
  void Assign(const TADLVariant* source, bool copyDataFlag, bool assignName = false) override;

  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string_view name);
  uint32_t NameCRC() const { return FNameCRC; }

private:
  std::u16string FName;
  uint32_t FNameCRC = 0;
};

class TADLSQLParams {
public:
  TADLSQLParams() = default;
  TADLSQLParams(const TADLSQLParams&) = delete;
  TADLSQLParams& operator=(const TADLSQLParams&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FParamList.size()); }
  // Index errors raise 11611 (get) and 11610 (set), "Invalid index %d, count = %d".
  TADLSQLParam* GetValue(int32_t index) const;
  // Frees the parameter at `index` and puts `value` there.
  void SetValue(int32_t index, std::unique_ptr<TADLSQLParam> value);
  void Clear();
  // A new null parameter of bftUnknown without a name, appended.
  TADLSQLParam* AddCreated();
  // Copies of source's parameters, data and names (12092 without a source;
  // the list is then unchanged).
  void Assign(const TADLSQLParams* source);

  TADLSQLParam* GetParamByName(std::u16string_view name) const;  // nullptr when none
  int32_t GetParamIndexByName(std::u16string_view name) const;   // -1 when none
  int32_t FindByNameCRC(uint32_t nameCRC) const;                 // -1 when none

  // A 32-bit count (11188 / 11189 when short), then each parameter.
  void LoadFromStream(rtl::TStream& stream);
  void SaveToStream(rtl::TStream& stream) const;

  // The parameters' hashes folded together in list order.
  uint32_t GetHashValue() const;

  // Null for no parameter, the value of a single one, else an array of the
  // parameters' values.
  rtl::Variant AsVariant() const;
  // Null empties the list; an array sets parameter k from element k, adding
  // parameters as needed (never removing any); any other value goes to the
  // first parameter, made when the list is empty.
  void SetAsVariant(const rtl::Variant& value);

private:
  std::vector<std::unique_ptr<TADLSQLParam>> FParamList;
};

}  // namespace adl
