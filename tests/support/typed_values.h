// Builders of typed values for the tests of the value operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/value/variant.h"
#include "engine/core/value/conversion.h"

namespace typed_values {

using adl::TADLBaseFieldType;
using adl::TADLVariant;
using Value = std::unique_ptr<TADLVariant>;

inline Value Null(TADLBaseFieldType type) { return std::make_unique<TADLVariant>(type); }

// `v` stored in a value of `type` (converted as every typed write is).
inline Value Int(TADLBaseFieldType type, int64_t v) {
  Value x = Null(type);
  x->SetAsInt64(v);
  return x;
}

inline Value Float(TADLBaseFieldType type, long double v) {
  Value x = Null(type);
  x->SetAsExtended(v);
  return x;
}

inline Value Text(std::string_view s, TADLBaseFieldType type = adl::bftVarchar) {
  Value x = Null(type);
  x->SetAsString(s);
  return x;
}

inline Value Wide(std::u16string_view s, TADLBaseFieldType type = adl::bftWideVarchar) {
  Value x = Null(type);
  x->SetAsWideString(s);
  return x;
}

// A BLOB value holding the bytes of `data` (bftBlob, bftClob or bftWideClob).
inline Value Blob(TADLBaseFieldType type, const void* data, int32_t size) {
  Value x = Null(type);
  x->SetData(const_cast<void*>(data), size, type, true, false);
  return x;
}

inline Value Logical(bool v) {
  Value x = Null(adl::bftLogical);
  x->SetAsBoolean(v);
  return x;
}

inline Value DateTime(int32_t date, int32_t time) {
  Value x = Null(adl::bftDateTime);
  x->SetAsADLDateTime({date, time});
  return x;
}

// Sets the engine's locale for one test and restores English after it.
class ScopedValueLocale {
public:
  explicit ScopedValueLocale(const rtl::FormatSettings& settings) {
    adl::SetValueFormatSettings(settings);
  }
  ~ScopedValueLocale() { adl::SetValueFormatSettings(rtl::FormatSettings::English()); }
  ScopedValueLocale(const ScopedValueLocale&) = delete;
  ScopedValueLocale& operator=(const ScopedValueLocale&) = delete;
};

}  // namespace typed_values
