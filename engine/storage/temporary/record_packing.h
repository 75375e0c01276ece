// The packed form of a temporary record: its runs of zero bytes left out
// (the unused ends of fixed-width text fields are most of a wide result
// row).
//
// Packed form: pairs of a zero run's length and a literal's length, each a
// base-128 number (low 7 bits first), the literal's bytes after the pair,
// until the record's size is reached. A literal ends at the first run of
// MinPackedZeroRun or more zero bytes, or at a run that reaches the end;
// shorter runs stay inside it.
//
// The records are scanned 64 bytes at a time as a mask of their zero
// bytes, so wide text (a zero byte in nearly every character) costs the
// same as any other.
#pragma once

#include <cstdint>

namespace adl {

// Zero runs shorter than this stay in the literal around them: a pair of
// lengths costs at least two bytes.
inline constexpr int64_t MinPackedZeroRun = 4;

// Packs the size bytes of record into packed, which has room for size
// bytes; the packed length, or 0 when the packed form would not be
// shorter than the record (packed then holds no meaning).
int64_t PackRecordBytes(const uint8_t* record, int64_t size, uint8_t* packed);
// Unpacks packed into the size bytes of record.
void UnpackRecordBytes(const uint8_t* packed, uint8_t* record, int64_t size);

}  // namespace adl
