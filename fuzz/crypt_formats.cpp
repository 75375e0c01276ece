// The crypto library's text formats (hexadecimal, Base64, UU, XX and the
// format classes of digests) decoding any text; any bytes encoded in a
// format must decode to themselves.
#include <initializer_list>
#include <iterator>
#include <string>

#include "engine/crypto/format/format.h"
#include "engine/crypto/format/string_format.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

constexpr int32_t TextFormats[] = {1, 16, 1016, 4196, 21845, 22616};

// Ends only the operation that threw, so the caller goes on to its next check; exceptions of other
// types pass through.
template <typename Operation>
void Try(Operation operation) {
  try {
    operation();
  } catch (const rtl::Exception&) {
  }
}

}  // namespace

int FuzzCryptFormats(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  // The remainder keeps the index inside the table: a byte of 8 gives index 2, format 1016.
  const int32_t format = TextFormats[input.Byte() % std::size(TextFormats)];
  const std::string bytes = input.Text();
  const auto length = static_cast<int32_t>(bytes.size());

  // Here the input plays the encoded text, and refusing it is an accepted outcome.
  Try([&] { (void)adl::TextFormatToBinary(bytes.data(), length, format); });
  // Now the same bytes are the plain data; comparing strings checks length as well as content.
  Try([&] {
    const std::string text = adl::BinaryToTextFormat(bytes.data(), length, format);
    FuzzCheck(adl::TextFormatToBinary(text.data(), static_cast<int32_t>(text.size()), format) == bytes,
              "bytes encoded in a text format decode to themselves");
  });
  // The second argument stays within 1 to 80, never zero: 200 bytes give 1 + 40 = 41.
  Try([&] { (void)adl::RemoveLineBreaks(adl::InsertLineBreaks(bytes, 1 + length % 80)); });

  const adl::TFormat_Copy copy;
  const adl::TFormat_HEX hex;
  const adl::TFormat_MIME64 mime64;
  // The casts give the braced list one element type, without which the loop could not deduce it.
  for (const adl::TCryptFormat* crypt : {static_cast<const adl::TCryptFormat*>(&copy),
                                         static_cast<const adl::TCryptFormat*>(&hex),
                                         static_cast<const adl::TCryptFormat*>(&mime64)}) {
    Try([&] { (void)crypt->IsValid(bytes.data(), length); });
    Try([&] { (void)crypt->Decode(bytes.data(), length); });
    // Runs even when Decode above refused the raw bytes, since each call has its own Try.
    Try([&] {
      const std::string text = crypt->Encode(bytes.data(), length);
      FuzzCheck(crypt->Decode(text.data(), static_cast<int32_t>(text.size())) == bytes,
                "bytes encoded by a format class decode to themselves");
    });
  }
  return 0;
}

}  // namespace fuzz
