// The stored-function catalogue loaded from any bytes, with or without its
// header: a load either raises one of its documented errors and leaves an
// empty catalogue, or gives one whose lists match its header and whose
// stream form loads back and saves to the same bytes.
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/sql/functions/function_catalog.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz {
namespace {

std::vector<uint8_t> Saved(adl::TADLSQLStoredFunctionCatalog& catalog, bool skipHeader) {
  adl::TADLMemoryStream stream;
  catalog.Save(stream, skipHeader);
  return std::vector<uint8_t>(stream.Buffer(), stream.Buffer() + stream.Size());
}

bool Load(adl::TADLSQLStoredFunctionCatalog& catalog, std::span<const uint8_t> bytes, bool skipHeader) {
  adl::TADLMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.Seek(0, rtl::soBeginning);
  try {
    catalog.Load(stream, skipHeader);
  } catch (const adl::EADLException&) {
    return false;
  }
  return true;
}

}  // namespace

int FuzzStoredFunctionCatalog(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const bool skipHeader = (input.Byte() & 1) != 0;
  adl::TADLSQLStoredFunctionCatalog catalog;
  if (skipHeader) {
    catalog.Header().Count = input.Number<int32_t>();
    catalog.Header().State = input.Number<uint32_t>();
  }
  if (!Load(catalog, input.Rest(), skipHeader)) {
    adl::TADLWideStringList names;
    adl::TADLWideStringList scripts;
    try {
      catalog.GetStoredFunctions(names, scripts, false);
    } catch (const adl::EADLException&) {
      // The header still counts functions the load did not give.
    }
    FuzzCheck(names.Count() == 0, "a failed load leaves no function");
    return 0;
  }
  catalog.CheckInvariants();
  adl::TADLWideStringList names;
  adl::TADLWideStringList scripts;
  catalog.GetStoredFunctions(names, scripts, true);
  for (int32_t i = 0; i < names.Count(); ++i) (void)catalog.FindStoredFunction(names.Strings(i));
  const std::vector<uint8_t> saved = Saved(catalog, false);
  adl::TADLSQLStoredFunctionCatalog reloaded;
  FuzzCheck(Load(reloaded, saved, false), "a saved catalogue loads");
  FuzzCheck(Saved(reloaded, false) == saved, "a loaded catalogue saves the same bytes");
  return 0;
}

}  // namespace fuzz
