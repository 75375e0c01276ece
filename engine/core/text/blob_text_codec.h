// Hexadecimal and Base64 text of binary data: the seam through which BLOB
// values are written out as SQL text and read back.
//
// The encryption library owns these text formats and registers its codec at
// engine start; until one is registered a built-in codec serves, with the
// same forms. Hex: two upper-case digits per byte, high nibble first; read
// back in either case, a final unpaired digit dropped. MIME64: Base64 with
// the standard alphabet, "=" padding and no line breaks. Decoding text the
// format cannot read raises. Registration is not synchronised: it happens
// before the engine does work on other threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace adl {

enum TBlobTextFormat : uint8_t { btfHex, btfMIME64 };

class TBlobTextCodec {
public:
  virtual ~TBlobTextCodec() = default;
  // The empty text for a size of 0 or less.
  virtual std::string Encode(TBlobTextFormat format, const void* data, int32_t size) const = 0;
  virtual std::string Decode(TBlobTextFormat format, std::string_view text) const = 0;
};

// Takes over `codec`; nullptr returns to the built-in codec.
void RegisterBlobTextCodec(std::unique_ptr<TBlobTextCodec> codec);
const TBlobTextCodec& BlobTextCodec();

}  // namespace adl
