#include "engine/core/compress/codecs.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "engine/core/compress/ppm/compressor.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

enum class TCodecStep { More, Done, Failed };

// The most a decoder's output buffer starts with, whatever size is expected.
constexpr int64_t FirstOutputSize = int64_t{1} << 20;

// zlib: deflate at a level (0 to 9) in the zlib format with a 32 KiB
// window, or inflate.
class TZlib {
public:
  TZlib(bool compress, int level) : FCompress(compress) {
    FReady = (compress ? deflateInit2(&FStream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY)
                       : inflateInit(&FStream)) == Z_OK;
  }
  ~TZlib() {
    if (!FReady) return;
    if (FCompress) {
      deflateEnd(&FStream);
    } else {
      inflateEnd(&FStream);
    }
  }
  bool Ready() const { return FReady; }
  void SetInput(const uint8_t* in, std::size_t size) {
    FStream.next_in = const_cast<Bytef*>(in);
    FStream.avail_in = static_cast<uInt>(size);
  }
  std::size_t InputLeft() const { return FStream.avail_in; }
  TCodecStep Step(uint8_t* out, std::size_t& room) {
    FStream.next_out = out;
    FStream.avail_out = static_cast<uInt>(room);
    int result = FCompress ? deflate(&FStream, Z_FINISH) : inflate(&FStream, Z_NO_FLUSH);
    room = FStream.avail_out;
    if (result == Z_STREAM_END) return TCodecStep::Done;
    // Z_BUF_ERROR: no progress this call; RunCodec tells a full buffer from a stall.
    return result == Z_OK || result == Z_BUF_ERROR ? TCodecStep::More : TCodecStep::Failed;
  }

private:
  z_stream FStream{};
  bool FCompress;
  bool FReady;
};

// bzip2: compression with a block size of 100k units (1 to 9), or
// decompression.
class TBzip2 {
public:
  TBzip2(bool compress, int blockSize100k) : FCompress(compress) {
    FReady = (compress ? BZ2_bzCompressInit(&FStream, blockSize100k, 0, 0)
                        : BZ2_bzDecompressInit(&FStream, 0, 0)) == BZ_OK;
  }
  ~TBzip2() {
    if (!FReady) return;
    if (FCompress) {
      BZ2_bzCompressEnd(&FStream);
    } else {
      BZ2_bzDecompressEnd(&FStream);
    }
  }
  bool Ready() const { return FReady; }
  void SetInput(const uint8_t* in, std::size_t size) {
    FStream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
    FStream.avail_in = static_cast<unsigned>(size);
  }
  std::size_t InputLeft() const { return FStream.avail_in; }
  TCodecStep Step(uint8_t* out, std::size_t& room) {
    FStream.next_out = reinterpret_cast<char*>(out);
    FStream.avail_out = static_cast<unsigned>(room);
    int result = FCompress ? BZ2_bzCompress(&FStream, BZ_FINISH) : BZ2_bzDecompress(&FStream);
    room = FStream.avail_out;
    if (result == BZ_STREAM_END) return TCodecStep::Done;
    return result == BZ_OK || result == BZ_FINISH_OK ? TCodecStep::More : TCodecStep::Failed;
  }

private:
  bz_stream FStream{};
  bool FCompress;
  bool FReady;
};

// Runs a codec over the whole input into out, which starts at startSize
// bytes and grows whenever it is full: doubling up to `expected`, then by
// growBy, then by doubling what lies beyond; cut to the output at the end.
// A call that neither takes input nor gives output ends in failure.
template <typename Codec>
bool RunCodec(Codec& codec, const void* inBuf, int32_t inSize, int64_t startSize, int64_t expected,
              int64_t growBy, std::vector<uint8_t>& out, int32_t& outSize) {
  outSize = 0;
  if (!codec.Ready()) return false;
  codec.SetInput(static_cast<const uint8_t*>(inBuf), static_cast<std::size_t>(inSize));
  out.assign(static_cast<std::size_t>(startSize), 0);
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size()) {
      const auto size = static_cast<int64_t>(out.size());
      const int64_t next = size < expected ? std::min(size + std::max(size, growBy), expected)
                                           : size + std::max(size - expected, growBy);
      if (next > std::numeric_limits<int32_t>::max()) return false;
      out.resize(static_cast<std::size_t>(next));
    }
    std::size_t room = out.size() - produced;
    std::size_t roomBefore = room;
    std::size_t inputBefore = codec.InputLeft();
    TCodecStep step = codec.Step(out.data() + produced, room);
    produced += roomBefore - room;
    if (step == TCodecStep::Failed) return false;
    if (step == TCodecStep::Done) break;
    if (room == roomBefore && codec.InputLeft() == inputBefore) return false;
  }
  out.resize(produced);
  outSize = static_cast<int32_t>(produced);
  return outSize > 0;
}

int64_t RoundUp256(int64_t size) { return (size + 255) & ~int64_t{255}; }

bool PPMCompressBuffer(uint8_t mode, const void* inBuf, int32_t inSize, std::vector<uint8_t>& out,
                       int32_t& outSize) {
  if (mode == 0 || mode > 9) return false;
  out.assign(static_cast<std::size_t>(int64_t{inSize} + inSize / 20 + 50), 0);
  outSize = PPMCompress(static_cast<const uint8_t*>(inBuf), inSize, out.data(), static_cast<int32_t>(out.size()),
                        PPMOrderByMode[mode], PPMMemoryByMode[mode]);
  out.resize(static_cast<std::size_t>(outSize));
  return outSize > 0;
}

bool PPMDecompressBuffer(const void* inBuf, int32_t inSize, int32_t& outSize, std::vector<uint8_t>& out) {
  if (outSize <= 0) {
    outSize = 0;
    return false;
  }
  outSize = PPMDecompress(static_cast<const uint8_t*>(inBuf), inSize, out, outSize);
  return outSize > 0;
}

}  // namespace

bool CompressBuffer(uint8_t compressionAlgorithm, uint8_t compressionMode, const void* inBuf, int32_t inSize,
                    std::vector<uint8_t>& outBuf, int32_t& outSize) {
  outSize = 0;
  if (compressionAlgorithm == acaNone || inSize <= 0) return false;
  int64_t startSize = RoundUp256(int64_t{inSize} + inSize / 10 + 12);
  switch (compressionAlgorithm) {
    case acaZLIB: {
      if (compressionMode > 9) return false;
      TZlib codec(true, compressionMode);
      return RunCodec(codec, inBuf, inSize, startSize, 0, 256, outBuf, outSize);
    }
    case acaBZIP: {
      if (compressionMode == 0 || compressionMode > 9) return false;
      TBzip2 codec(true, compressionMode);
      return RunCodec(codec, inBuf, inSize, startSize, 0, 256, outBuf, outSize);
    }
    case acaPPM:
      return PPMCompressBuffer(compressionMode, inBuf, inSize, outBuf, outSize);
    default:
      return false;
  }
}

bool DecompressBuffer(uint8_t compressionAlgorithm, const void* inBuf, int32_t inSize, int32_t& outSize,
                      std::vector<uint8_t>& outBuf) {
  if (compressionAlgorithm == acaNone || inSize <= 0) {
    outSize = 0;
    return false;
  }
  // An expected size is trusted only as far as output fills it: the buffer
  // starts small and reaches it by doubling, so a size declared beside a
  // few bytes of input never costs its memory at once.
  const int64_t step = RoundUp256(inSize);
  const int64_t expected = std::max(outSize, 0);
  const int64_t startSize = std::clamp<int64_t>(expected, step, std::max(step, FirstOutputSize));
  switch (compressionAlgorithm) {
    case acaZLIB: {
      TZlib codec(false, 0);
      return RunCodec(codec, inBuf, inSize, startSize, expected, step, outBuf, outSize);
    }
    case acaBZIP: {
      TBzip2 codec(false, 0);
      return RunCodec(codec, inBuf, inSize, startSize, expected, step, outBuf, outSize);
    }
    case acaPPM:
      return PPMDecompressBuffer(inBuf, inSize, outSize, outBuf);
    default:
      outSize = 0;
      return false;
  }
}

uint8_t CompressionAlgorithmFromName(std::string_view name) {
  std::string upper = rtl::AnsiUpperCase(name);
  auto it = std::find(CompressionAlgorithmNames.begin(), CompressionAlgorithmNames.end(), upper);
  return it == CompressionAlgorithmNames.end() ? 0 : static_cast<uint8_t>(it - CompressionAlgorithmNames.begin());
}

std::string CompressionAlgorithmToName(uint8_t index) {
  return index < CompressionAlgorithmNames.size() ? std::string(CompressionAlgorithmNames[index]) : std::string();
}

int32_t DefaultBLOBBlockSize(uint8_t compressionMode) {
  if (compressionMode == 0) return 102400;
  if (compressionMode <= 3) return 524288;
  if (compressionMode <= 6) return 1048576;
  return 1572864;
}

}  // namespace adl
