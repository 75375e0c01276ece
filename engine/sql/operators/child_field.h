// Helpers the operators over children share: a link that offers a child's
// field as the operator's own, and the hash of a row of keyed values.
#pragma once

#include <cstdint>

#include "engine/sql/operators/ao.h"

namespace adl {

// A hidden-as-the-child's link to field fieldNo of child, named by the
// child's result name, with its type, size and BLOB settings.
inline TADLFieldLink LinkToChildField(TADLAO& child, int32_t fieldNo) {
  const TADLFieldLink& source = child.FieldLink(fieldNo);
  TADLFieldLink link;
  link.FieldName = source.ResultName();
  link.Table = source.Table;
  link.TableNameHidden = source.TableNameHidden;
  link.FieldType = source.FieldType;
  link.FieldSize = source.FieldSize;
  link.FieldPrecision = source.FieldPrecision;
  link.BLOBCompressionAlgorithm = source.BLOBCompressionAlgorithm;
  link.BLOBCompressionMode = source.BLOBCompressionMode;
  link.BLOBBlockSize = source.BLOBBlockSize;
  link.IsHidden = source.IsHidden;
  link.AO = &child;
  link.FieldNo = fieldNo;
  return link;
}

// Folds the value hash of a row's next column into the row's 64-bit hash.
inline uint64_t CombineRowHash(uint64_t hash, uint32_t value) {
  return hash * 0x100000001b3ULL ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}

}  // namespace adl
