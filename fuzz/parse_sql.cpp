// The runtime's parameter scan of SQL text (names after ":" outside quotes,
// brackets and comments) on any text: the result keeps the text's length
// budget, and every parameter it creates has a name found again by it.
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"
#include "rtl/db/defs/params.h"

namespace fuzz {

int FuzzParseSQL(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const bool doCreate = (input.Byte() & 1) != 0;
  const std::u16string sql = input.WideText();
  try {
    rtl::TParams params;
    const std::u16string parsed = params.ParseSQL(sql, doCreate);
    FuzzCheck(parsed.size() <= sql.size(), "replacing parameters by \"?\" never lengthens the text");
    for (const auto& param : params)
      FuzzCheck(params.FindParam(param->Name()) != nullptr, "every created parameter is found by its name");
    rtl::TParams again;
    FuzzCheck(again.ParseSQL(parsed, true) == parsed, "parsed text holds no more parameters");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
