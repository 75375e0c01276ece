#include "engine/core/stream/byte_io.h"

#include <type_traits>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

template <typename Base>
void TADLNativeByteIO<Base>::RaiseOverrun(std::size_t count) const {
  constexpr bool reading = std::is_same_v<Base, rtl::TByteReader>;
  throw EADLException(FNativeErrorCode, reading ? msg::SCannotReadFromStream : msg::SCannotWriteToStream,
                      {this->Position(), this->Size(), count, this->Remaining()});
}

template class TADLNativeByteIO<rtl::TByteReader>;
template class TADLNativeByteIO<rtl::TByteWriter>;

}  // namespace adl
