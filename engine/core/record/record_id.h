// TADLRecordID: a record's address (page number, item on the page), also the
// dataset's bookmark; and TADLNavigationInfo, one navigation request and its
// answer between the table engine, its indexes and its record managers.
//
// A record id takes 6 bytes wherever it is stored (record buffers, B-tree
// leaves, bookmarks): PageNo (4, signed) then PageItemNo (2, unsigned),
// little-endian. Memory and temporary tables give the two fields meanings
// of their own; the order of ids is the record-id array's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/base/byte_io.h"

namespace adl {

struct TADLRecordID {
  static constexpr std::size_t StoredSize = 6;

  int32_t PageNo = 0;
  uint16_t PageItemNo = 0;

  friend bool operator==(const TADLRecordID&, const TADLRecordID&) = default;

  constexpr void WriteTo(rtl::TByteWriter& writer) const {
    writer.Write<int32_t>(PageNo);
    writer.Write<uint16_t>(PageItemNo);
  }
  static TADLRecordID ReadFrom(rtl::TByteReader& reader) {
    TADLRecordID id;
    id.PageNo = reader.Read<int32_t>();
    id.PageItemNo = reader.Read<uint16_t>();
    return id;
  }
};

static_assert(rtl::StoredSizeOf<16>([](rtl::TByteWriter& w) { TADLRecordID{}.WriteTo(w); }) ==
              TADLRecordID::StoredSize);

enum TADLGetRecordMode { grmCurrent, grmNext, grmPrior };

enum TADLGetRecordResult { grrOK, grrBOF, grrEOF, grrError, grrReloadCache };

struct TADLNavigationInfo {
  int32_t SessionID = 0;
  TADLGetRecordMode GetRecordMode = grmCurrent;
  int32_t IndexID = -1;  // -1: physical order
  TADLRecordID RecordID;
  uint8_t* RecordBuffer = nullptr;  // filled by the read
  bool FirstPosition = false;       // before the first record
  bool LastPosition = false;        // after the last record
  TADLGetRecordResult GetRecordResult = grrOK;
  // The record buffer holds the current record, read under the table lock
  // this read runs under: a move through an index need not read it again.
  bool CurrentRecordRead = false;
  // When set, the fields the reader looks at, a flag by field number: a
  // read may leave the values of the other varchar fields unread, making
  // them NULL in the record buffer.
  const std::vector<bool>* FieldsRead = nullptr;
};

}  // namespace adl
