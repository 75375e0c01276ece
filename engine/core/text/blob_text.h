// BLOB values as text: a table's BLOB becomes TOBLOB('<Base64>', MIME64) when
// it is written out as SQL, and the BLOB literal turns such text back into
// bytes. Through the hexadecimal and Base64 codec of text/binary_text.h, with
// its rules; decoding failures (ECryptException for hexadecimal text the
// format cannot read) pass to the caller. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/value/block.h"

namespace adl {

std::u16string BinaryToMIME64(const void* buffer, int32_t size);

// The text is taken in the ANSI code page and decoded into a new BLOB block:
// the decoded bytes (`size` of them) and two zero bytes behind. No block and
// size 0 when nothing was decoded.
ValueBlockPtr HexToBLOB(std::u16string_view text, int32_t& size);
ValueBlockPtr MIME64ToBLOB(std::u16string_view text, int32_t& size);

}  // namespace adl
