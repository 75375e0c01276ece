#include "engine/core/stream/byte_reader.h"

#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

void TADLByteReader::Require(std::size_t count, int32_t nativeErrorCode) const {
  if (count > Remaining())
    throw EADLException(nativeErrorCode, msg::SCannotReadFromStream,
                        {FPosition, FBytes.size(), count, Remaining()});
}

void TADLByteReader::Read(void* dest, std::size_t count, int32_t nativeErrorCode) {
  Require(count, nativeErrorCode);
  if (count > 0) std::memcpy(dest, FBytes.data() + FPosition, count);
  FPosition += count;
}

}  // namespace adl
