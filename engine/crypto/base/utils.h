// Coding utilities of the cipher library: wiping secrets, xoring buffers and
// reversing byte order.
//
// Wiping overwrites with the pattern 85, 170, 255 and finally 0, in a way the
// optimiser cannot drop (the memory is about to be freed, which is exactly
// when a plain memset would be removed). All routines are thread-safe.
#pragma once

#include <cstdint>

#include "rtl/text/code_page.h"

namespace adl {

// Fills `size` bytes with 85, 170, 255 and finally 0; nothing for size <= 0.
void WipeBuffer(void* buffer, int32_t size);
// Wipes the string's bytes with WipeBuffer and empties it.
void WipeBinary(rtl::AnsiString& s);
// Wipes a string with WipeBinary when the scope ends, however it ends.
class TBinaryWiper {
public:
  explicit TBinaryWiper(rtl::AnsiString& s) : FString(s) {}
  TBinaryWiper(const TBinaryWiper&) = delete;
  TBinaryWiper& operator=(const TBinaryWiper&) = delete;
  ~TBinaryWiper() { WipeBinary(FString); }

private:
  rtl::AnsiString& FString;
};

// dest[i] := a[i] xor b[i] for i below size; dest may be a or b.
void XorBuffers(const void* a, const void* b, int32_t size, void* dest);

uint32_t SwapUInt32(uint32_t x);
uint32_t SwapBytes32(uint32_t x);
// Reverses the bytes of `count` words from source into dest, last word first,
// so that dest may equal source.
void SwapBytes32Buffer(const uint32_t* source, uint32_t* dest, int32_t count);

}  // namespace adl
