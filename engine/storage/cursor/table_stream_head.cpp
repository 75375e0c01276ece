/*
 * Reads the fixed head of a table stream and tests its signature, then its version, before loading
 * the table name that follows. These steps run inside one Finally, whose second part puts the
 * stream back where it stood on success and on failure, so the caller can go on to load the same
 * stream from there.
 */
#include "engine/storage/cursor/table_stream_head.h"

#include <array>
#include <cstdint>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/stream_helpers.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/scope_guard.h"
#include "rtl/stream/stream.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

constexpr std::string_view Signature = "ADS5";
constexpr double CurrentVersion = 16.0;
constexpr int64_t HeadSize = 42;

// The oldest versions that load: below each limit its code is raised.
struct TVersionLimit {
  double Below;
  int32_t Code;
};
constexpr std::array<TVersionLimit, 3> OldVersionLimits = {{{1.0001, 10443}, {1.010001, 10454}, {1.020001, 10455}}};

}  // namespace

std::u16string CheckTableStreamHead(rtl::TStream& stream) {
  const int64_t position = stream.Position();
  std::u16string tableName;
  rtl::Finally(
      [&] {
        uint8_t head[HeadSize];
        StreamReadBuffer(head, HeadSize, stream, 10160);
        const std::string signature(reinterpret_cast<const char*>(head), Signature.size());
        if (signature != Signature)
          throw EADLException(10161, msg::SInvalidSignature, {rtl::AnsiToWide(signature), Signature});
        const double version = rtl::ReadLE<double>(head, 4);
        // The margin absorbs rounding in the stored double: 16.00005 loads, 16.001 raises 10162.
        if (version > CurrentVersion + 0.0001)
          throw EADLException(10162, msg::SInvalidVersion, {version, CurrentVersion});
        // The limits ascend, so the first match picks the code: 1.005 is past 1.0001 but below
        // 1.010001 and raises 10454.
        for (const TVersionLimit& limit : OldVersionLimits) {
          if (version < limit.Below) throw EADLException(limit.Code, msg::SInvalidVersion, {version, CurrentVersion});
        }
        LoadWideStringFromStream(tableName, stream, 10163);
      },
      [&] { stream.SetPosition(position); });
  return tableName;
}

}  // namespace adl
