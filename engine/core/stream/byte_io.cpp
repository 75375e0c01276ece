#include "engine/core/stream/byte_io.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

void TADLByteReader::RaiseOverrun(std::size_t count) const {
  throw EADLException(FNativeErrorCode, msg::SCannotReadFromStream, {Position(), Size(), count, Remaining()});
}

void TADLByteWriter::RaiseOverrun(std::size_t count) const {
  throw EADLException(FNativeErrorCode, msg::SCannotWriteToStream, {Position(), Size(), count, Remaining()});
}

}  // namespace adl
