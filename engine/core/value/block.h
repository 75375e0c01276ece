// Value blocks: the byte blocks that typed values, conversions and the BLOB
// text helpers hand to each other, and the layout of scalars inside them.
//
// Blocks come from the engine memory manager (the engine must be started);
// whoever holds a ValueBlockPtr owns the block, and release() hands it over
// (to a TADLVariant, say). Blocks carry no alignment guarantee, like slots
// in a record buffer, so scalars are always read and written with the
// helpers below: little-endian, an Extended as its 10 x87 bytes.
// Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/value/date_time.h"
#include "engine/core/value/field_types.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/wide_text_buffer.h"

namespace adl {

struct ValueBlockDeleter {
  void operator()(void* block) const noexcept;
};
using ValueBlockPtr = std::unique_ptr<void, ValueBlockDeleter>;

// `size` zero-filled bytes; size must be above 0.
ValueBlockPtr AllocValueBlock(int64_t size);
// Resizes keeping the content up to the smaller size; added bytes are zero.
void ReallocValueBlock(ValueBlockPtr& block, int64_t newSize);
// The size the block was allocated with; 0 for nullptr.
int64_t ValueBlockSize(const void* block);
// A damaged block (a write past its end) ends the program here: it is
// found while freeing, where nothing can be raised.
void FreeValueBlock(void* block) noexcept;

// Room for any fixed-width value (FixedValueSize); an Extended is the widest.
inline constexpr int32_t MaxFixedValueSize = 10;
using FixedValueBytes = std::array<uint8_t, MaxFixedValueSize>;

// Scalars in a block go through rtl::GetLE / rtl::PutLE unchecked: these
// are the per-row reads of compare, convert and arithmetic, and a block of
// a fixed-width type always holds GetValueBufferSize(type) bytes (values
// loaded from outside are refused when shorter, TADLVariant::LoadFromStream).
// The two compound forms below go through the same runtime fields.
inline long double LoadExtended(const void* p) {
  return rtl::ReadExtended({static_cast<const uint8_t*>(p), rtl::kExtendedSize}, 0);
}

inline void StoreExtended(void* p, long double v) {
  rtl::WriteExtended({static_cast<uint8_t*>(p), rtl::kExtendedSize}, 0, v);
}

inline TADLDateTime LoadADLDateTime(const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  return {rtl::GetLE<int32_t>(b), rtl::GetLE<int32_t>(b + 4)};
}

inline void StoreADLDateTime(void* p, TADLDateTime v) {
  auto b = static_cast<uint8_t*>(p);
  rtl::PutLE(b, v.Date);
  rtl::PutLE(b + 4, v.Time);
}

// Text in a block: the characters before the first zero character, looking
// at no more than `maxBytes` bytes (-1: the text is known to be terminated).
std::string LoadAnsiText(const void* p, int64_t maxBytes);
std::u16string LoadWideText(const void* p, int64_t maxBytes);
// The same texts without a copy to own: 8-bit text as a view of the block,
// UTF-16 text in the caller's buffer (blocks carry no alignment). For the
// per-row comparisons.
std::string_view AnsiTextView(const void* p, int64_t maxBytes);
std::u16string_view LoadWideText(const void* p, int64_t maxBytes, rtl::TWideTextBuffer& buffer);
// The same text where it lies, 8-bit or (`wide`) UTF-16.
rtl::TStoredText StoredText(const void* p, int64_t maxBytes, bool wide);

// New blocks holding a text. A character value's block holds the text and
// its terminator, both counted in `size`; a BLOB's holds the data and the
// zero bytes behind it, `size` counting the data only.
ValueBlockPtr NewTextBlock(std::string_view text, bool blob, int32_t& size);
ValueBlockPtr NewTextBlock(std::u16string_view text, bool blob, int32_t& size);

// A new block holding one value of `type` (CopyValueToNewBuffer). The
// 8-bit character types (bftChar, bftVarchar) take `text`, the wide ones
// (bftWideChar, bftWideVarchar) `wideText`: the block holds the characters
// and a zero terminator, and an empty text gives no block and size 0. Every
// other type copies GetValueBufferSize(type, 0) bytes from `source`. An
// unknown type, or a text of the other width, gives no block and leaves
// `size` alone.
ValueBlockPtr CopyValueToNewBuffer(TADLBaseFieldType type, const void* source, int32_t& size);
ValueBlockPtr CopyValueToNewBuffer(TADLBaseFieldType type, std::string_view text, int32_t& size);
ValueBlockPtr CopyValueToNewBuffer(TADLBaseFieldType type, std::u16string_view wideText,
                                   int32_t& size);

// Zero bytes kept behind the data of every BLOB block (and not counted in
// its size), so that reading the data as text of either width always finds
// a terminator.
inline constexpr int32_t BlobTerminatorSize = 2;

}  // namespace adl
