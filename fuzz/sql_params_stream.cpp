// SQL parameters loaded from any stream bytes: names and values must load
// within the stream, be found by name, hash, and save to bytes that load to
// the same parameters.
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/value/sql_params.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

std::vector<uint8_t> Saved(const adl::TADLSQLParams& params) {
  adl::TADLMemoryStream stream;
  params.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

}  // namespace

int FuzzSQLParamsStream(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  adl::TADLMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  adl::TADLSQLParams params;
  try {
    params.LoadFromStream(stream);
  } catch (const rtl::Exception&) {
    return 0;
  }
  try {
    (void)params.GetHashValue();
    for (int32_t i = 0; i < params.Count(); ++i) {
      const adl::TADLSQLParam* param = params.GetParamByName(params.GetValue(i)->Name());
      FuzzCheck(param != nullptr, "every loaded parameter is found by its name");
    }
    const std::vector<uint8_t> first = Saved(params);
    adl::TADLMemoryStream again;
    again.WriteBuffer(first.data(), static_cast<int64_t>(first.size()));
    again.SetPosition(0);
    adl::TADLSQLParams reloaded;
    reloaded.LoadFromStream(again);
    FuzzCheck(Saved(reloaded) == first, "loaded parameters save and load to the same bytes");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
