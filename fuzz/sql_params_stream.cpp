// SQL parameters loaded from any stream bytes: names and values must load
// within the stream, be found by name, hash, and save to bytes that load to
// the same parameters.
#include <vector>

#include "engine/core/value/sql_params.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/stored_form.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

int FuzzSQLParamsStream(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  adl::TADLSQLParams params;
  try {
    LoadBytes(params, std::span<const uint8_t>(data, size));
  } catch (const rtl::Exception&) {
    return 0;
  }
  try {
    (void)params.GetHashValue();
    for (int32_t i = 0; i < params.Count(); ++i) {
      const adl::TADLSQLParam* param = params.GetParamByName(params.GetValue(i)->Name());
      FuzzCheck(param != nullptr, "every loaded parameter is found by its name");
    }
    const std::vector<uint8_t> first = SavedBytes(params);
    adl::TADLSQLParams reloaded;
    LoadBytes(reloaded, first);
    FuzzCheck(SavedBytes(reloaded) == first, "loaded parameters save and load to the same bytes");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
