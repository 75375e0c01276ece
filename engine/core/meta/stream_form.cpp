#include "engine/core/meta/stream_form.h"

#include <limits>

namespace adl {

int32_t LoadCountFromStream(rtl::TStream& stream, int32_t minItemSize, int32_t nativeErrorCode) {
  int32_t count = 0;
  LoadScalarFromStream(count, stream, nativeErrorCode);
  // A negative count asks for more than any stream holds.
  StreamRequireBytes(stream, count < 0 ? std::numeric_limits<int64_t>::max() : int64_t{count} * minItemSize,
                     nativeErrorCode);
  return count;
}

}  // namespace adl
