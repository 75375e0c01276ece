// The stored form of a table's state record (TADLTableState), as disk
// tables keep it in their table list: 16 bytes, little-endian, field by
// field — TableState 4, TableMetaDataState 1, TableFailureFlags 2,
// LastTableOperation 1, LastModificationDate 8 (a 64-bit float).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/meta/table_info.h"
#include "rtl/base/byte_io.h"

namespace adl {

inline constexpr std::size_t TableStateStoredSize = 16;

constexpr void WriteTableState(const TADLTableState& state, rtl::TByteWriter& writer) {
  writer.Write<uint32_t>(state.TableState);
  writer.Write<uint8_t>(state.TableMetaDataState);
  writer.Write<uint16_t>(state.TableFailureFlags);
  writer.Write<uint8_t>(state.LastTableOperation);
  writer.Write<double>(state.LastModificationDate);
}

// A LastTableOperation byte above ltoCreateView is kept as it is: the
// operation's name then reads "UNKNOWN OPERATION".
inline TADLTableState ReadTableState(rtl::TByteReader& reader) {
  TADLTableState state;
  state.TableState = reader.Read<uint32_t>();
  state.TableMetaDataState = reader.Read<uint8_t>();
  state.TableFailureFlags = reader.Read<uint16_t>();
  state.LastTableOperation = static_cast<TADLLastTableOperation>(reader.Read<uint8_t>());
  state.LastModificationDate = reader.Read<double>();
  return state;
}

static_assert(rtl::StoredSizeOf<32>([](rtl::TByteWriter& w) { WriteTableState(TADLTableState{}, w); }) ==
              TableStateStoredSize);

}  // namespace adl
