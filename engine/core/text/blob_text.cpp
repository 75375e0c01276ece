#include "engine/core/text/blob_text.h"

#include "engine/core/text/blob_text_codec.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

ValueBlockPtr DecodeToBLOB(TBlobTextFormat format, std::u16string_view text, int32_t& size) {
  const std::string bytes = BlobTextCodec().Decode(format, rtl::WideToAnsi(text));
  size = 0;
  return bytes.empty() ? nullptr : NewTextBlock(bytes, true, size);
}

}  // namespace

std::u16string BinaryToMIME64(const void* buffer, int32_t size) {
  return rtl::AnsiToWide(BlobTextCodec().Encode(btfMIME64, buffer, size));
}

ValueBlockPtr HexToBLOB(std::u16string_view text, int32_t& size) {
  return DecodeToBLOB(btfHex, text, size);
}

ValueBlockPtr MIME64ToBLOB(std::u16string_view text, int32_t& size) {
  return DecodeToBLOB(btfMIME64, text, size);
}

}  // namespace adl
