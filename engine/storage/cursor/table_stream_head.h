// The head of a memory table's table stream as the cursor reads it before
// loading: a stream that is no table stream, or one of a version this
// engine cannot load, must be refused before a table of its name is
// deleted to make room for it.
//
// Head: "ADS5" (4 bytes), the version (IEEE double), then 30 bytes of
// counts, sizes and compression settings; the table name (UTF-16 string
// with its 32-bit byte count) follows right after the 42 bytes.
#pragma once

#include <string>

namespace rtl {
class TStream;
}

namespace adl {

// Checks the signature (10161 "Invalid signature = %s. Should be %s") and
// the version (1.02 to 16.0 load; 10162 above, 10443, 10454 and 10455 for
// the older forms, "Invalid version number = %f. Should be %f") of the
// table stream at the stream's position, and gives the table name stored
// after the head. The position is restored, also on failure; a stream too
// short raises the stream's short-read error (10160, 10163).
std::u16string CheckTableStreamHead(rtl::TStream& stream);

}  // namespace adl
