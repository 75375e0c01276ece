/*
 * Carries binary values to and from UTF-16 text by way of 8-bit text, which is what the codec
 * works on; both decoders finish in NewBLOB.
 */
#include "engine/core/text/blob_text.h"

#include "engine/core/text/binary_text.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

ValueBlockPtr NewBLOB(const rtl::AnsiString& bytes, int32_t& size) {
  // Set before the test, so that an empty result does not leave the caller's old size standing.
  size = 0;
  return bytes.empty() ? nullptr : NewTextBlock(bytes, true, size);
}

}  // namespace

std::u16string BinaryToMIME64(const void* buffer, int32_t size) {
  return rtl::AnsiToWide(textcoding::Base64Encode(buffer, size));
}

ValueBlockPtr HexToBLOB(std::u16string_view text, int32_t& size) {
  return NewBLOB(textcoding::HexDecode(rtl::WideToAnsi(text)), size);
}

ValueBlockPtr MIME64ToBLOB(std::u16string_view text, int32_t& size) {
  return NewBLOB(textcoding::Base64Decode(rtl::WideToAnsi(text)), size);
}

}  // namespace adl
