/*
 * Combines the rows of two child operators as UNION, INTERSECT or EXCEPT. The constructor pairs
 * the children's columns and makes one result link per pair, and those links are later pointed at
 * whichever child supplies the current row. A union walks the left child and then the right
 * without storing rows. The other two read one child whole into a hashed set in memory, then scan
 * the other and stop only on rows whose presence in that set fits the operation. InternalFirst has
 * to run before the rows are walked, since it positions both children, picks their roles and
 * builds the set.
 */
#include "engine/sql/operators/ao_union.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/variant.h"
#include "engine/sql/operators/child_field.h"
#include "engine/sql/operators/fields.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// A stable diagnostic identity of an operator object, in 8 hex digits.
std::u16string ObjectIdentity(const void* object) {
  const auto bits = reinterpret_cast<uintptr_t>(object);
  char text[9];
  // The upper half is folded into the lower by XOR, so a 64-bit address fits eight digits and the
  // terminator: 0x0000000100000020 gives 00000021. Widening first keeps the shift by 32 defined
  // where pointers have 32 bits.
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(bits ^ (static_cast<uint64_t>(bits) >> 32)));
  return rtl::AnsiToWide(text);
}

// The first result column of child whose result name equals name; -1 when
// none.
int32_t ResultColumnNamed(const TADLAO& child, std::u16string_view name, bool ignoreCase) {
  // Returns the child's field number, not the position in its result order; FFields1 and FFields2
  // hold such numbers.
  const TADLIntegerArray& order = child.ResultFieldsOrder();
  for (int32_t i = 0; i < order.ItemCount; ++i) {
    const int32_t fieldNo = order.Items[static_cast<std::size_t>(i)];
    const std::u16string resultName = child.GetResultFieldName(fieldNo);
    if (ignoreCase ? rtl::SameText(resultName, name) : resultName == name) return fieldNo;
  }
  return -1;
}

}  // namespace

TADLAOUnion::TADLAOUnion(TADLBaseSession* session, TADLSQLParams* params, std::unique_ptr<TADLAO> leftAO,
                         std::unique_ptr<TADLAO> rightAO, TADLUnionType unionType, bool isCorresponding,
                         bool distinct, const TADLFields* fieldList)
    : TADLAO(session, params, std::move(leftAO), std::move(rightAO), u"", u"", u""),
      FUnionType(unionType),
      FValue(std::make_unique<TADLVariant>()) {
  TADLAO& left = *Left();
  TADLAO& right = *Right();
  const TADLIntegerArray& leftOrder = left.ResultFieldsOrder();
  const TADLIntegerArray& rightOrder = right.ResultFieldsOrder();
  if (fieldList != nullptr) {
    if (fieldList->ItemCount() == 0) throw EADLException(10337, msg::SEmptyFieldList, {0});
    for (const TADLSelectListItem& item : fieldList->Items()) {
      const int32_t l = ResultColumnNamed(left, item.FieldName, true);
      const int32_t r = ResultColumnNamed(right, item.FieldName, true);
      // A listed name that either child lacks is passed over; only when no name pairs at all does
      // the check for an empty pairing below throw 10339.
      if (l < 0 || r < 0) continue;
      FFields1.Append(l);
      FFields2.Append(r);
    }
  } else {
    const int32_t leftCount = leftOrder.ItemCount;
    const int32_t rightCount = rightOrder.ItemCount;
    if (leftCount == 0)
      throw EADLException(11985, msg::SUnionLeftWithoutColumns,
                          {static_cast<int32_t>(unionType), ClassName(), left.ClassName(), ObjectIdentity(&left)});
    if (rightCount == 0)
      throw EADLException(11986, msg::SUnionRightWithoutColumns,
                          {static_cast<int32_t>(unionType), ClassName(), right.ClassName(), ObjectIdentity(&right)});
    // Columns paired by position must all pair: a surplus column would be
    // lost without notice.
    if (!isCorresponding && leftCount != rightCount)
      throw EADLException(10338, msg::SDifferentListsLength, {leftCount, rightCount});
    for (int32_t i = 0; i < std::min(leftCount, rightCount); ++i) {
      const int32_t l = leftOrder.Items[static_cast<std::size_t>(i)];
      // Pairing by name follows the left child's columns and, unlike an explicit field list, is
      // case-sensitive.
      const int32_t r =
          isCorresponding ? ResultColumnNamed(right, left.GetResultFieldName(l), false) : rightOrder.Items[static_cast<std::size_t>(i)];
      if (r < 0) continue;
      FFields1.Append(l);
      FFields2.Append(r);
    }
  }
  if (FFields1.ItemCount != FFields2.ItemCount)
    throw EADLException(10338, msg::SDifferentListsLength, {FFields1.ItemCount, FFields2.ItemCount});
  if (FFields1.ItemCount == 0) throw EADLException(10339, msg::SEmptyFieldList, {0});
  const bool compares = unionType != autUnion;
  for (int32_t k = 0; k < FFields1.ItemCount; ++k) {
    const TADLFieldLink& l = left.FieldLink(FFields1.Items[static_cast<std::size_t>(k)]);
    const TADLFieldLink& r = right.FieldLink(FFields2.Items[static_cast<std::size_t>(k)]);
    // Two BLOBs of one storage type pair as that type.
    const TADLAdvancedFieldType type =
        AdvancedFieldTypeToBaseFieldType(l.FieldType) == AdvancedFieldTypeToBaseFieldType(r.FieldType)
            ? l.FieldType
            : GetCompatibleAdvancedFieldType(l.FieldType, r.FieldType);
    // A pair without a common type has no column to go to; INTERSECT and
    // EXCEPT compare values, which BLOBs have no order for.
    if (type == aftUnknown || (compares && !IsScalarAdvancedFieldType(type)))
      throw EADLException(10340, msg::SSetOperationColumnTypes,
                          {k + 1, l.ResultName(), r.ResultName()});
    // Names and table come from the left column, while sizes take the larger of the two so that
    // values of both sides fit: sizes 10 and 20 give 20.
    TADLFieldLink link;
    link.FieldName = l.ResultName();
    link.DisplayName = link.FieldName;
    link.Table = l.Table;
    link.FieldType = type;
    link.FieldSize = std::max(l.FieldSize, r.FieldSize);
    link.FieldPrecision = std::max(l.FieldPrecision, r.FieldPrecision);
    link.BLOBBlockSize = std::max(l.BLOBBlockSize, r.BLOBBlockSize);
    link.BLOBCompressionAlgorithm = l.BLOBCompressionAlgorithm;
    link.BLOBCompressionMode = l.BLOBCompressionMode;
    link.AO = &left;
    link.FieldNo = FFields1.Items[static_cast<std::size_t>(k)];
    FResultFieldsOrder->Append(AddFieldLink(std::move(link)));
    // FTypes and FRow grow in step with the column pairs, so one index k serves them, FFields1 and
    // FFields2 alike.
    FTypes.push_back(AdvancedFieldTypeToBaseFieldType(type));
    FRow.push_back(std::make_unique<TADLVariant>());
  }
  FResultFieldCount = FResultFieldsOrder->ItemCount;
  if (distinct) ApplyDistinct();
}

TADLAOUnion::~TADLAOUnion() = default;

// Points every result link at the child that holds the current row, so a read through the links
// needs no knowledge of which side is shown.
void TADLAOUnion::ShowChild(bool left) {
  FShowLeft = left;
  const TADLIntegerArray& fields = left ? FFields1 : FFields2;
  for (int32_t k = 0; k < FFieldCount; ++k) {
    Link(k).AO = left ? Left() : Right();
    Link(k).FieldNo = fields.Items[static_cast<std::size_t>(k)];
  }
}

// Fills row, which must already hold one variant per field, and returns a hash over its values.
// FValue is scratch space here, so its earlier content is lost.
uint64_t TADLAOUnion::ReadRow(TADLAO& child, const TADLIntegerArray& fields,
                              std::vector<std::unique_ptr<TADLVariant>>& row) {
  uint64_t hash = 0;
  for (int32_t k = 0; k < fields.ItemCount; ++k) {
    TADLVariant& value = *row[static_cast<std::size_t>(k)];
    child.GetFieldValue(*FValue, fields.Items[static_cast<std::size_t>(k)], true, true);
    value.Assign(FValue.get(), true);
    // Values of different widths or kinds that are equal as the result
    // column's type hash and compare alike (INTEGER 5 and SMALLINT 5).
    if (!value.IsNull() && value.DataType() != FTypes[static_cast<std::size_t>(k)])
      value.Cast(FTypes[static_cast<std::size_t>(k)]);
    // The hash is taken after the cast; hashing the child's own type could put equal values under
    // different keys.
    hash = CombineRowHash(hash, value.GetBinaryHash());
  }
  return hash;
}

void TADLAOUnion::BuildSearchSet() {
  FSearchRows.clear();
  FSearchIndex.clear();
  const TADLIntegerArray& fields = FSearchAO == Left() ? FFields1 : FFields2;
  for (FSearchAO->First(); !FSearchAO->Eof(); FSearchAO->Next()) {
    std::vector<std::unique_ptr<TADLVariant>> row;
    for (int32_t k = 0; k < fields.ItemCount; ++k) row.push_back(std::make_unique<TADLVariant>());
    const uint64_t hash = ReadRow(*FSearchAO, fields, row);
    // The index entry is made before the row is appended, so size() is the position the row is
    // about to get: 0 for the first.
    FSearchIndex.emplace(hash, FSearchRows.size());
    FSearchRows.push_back(std::move(row));
  }
}

// The hash only narrows the candidates; different rows can share one, so each candidate is
// compared value by value.
bool TADLAOUnion::RowInSearchSet() {
  const uint64_t hash = ReadRow(*FScanAO, FScanAO == Left() ? FFields1 : FFields2, FRow);
  auto [first, last] = FSearchIndex.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    const auto& stored = FSearchRows[it->second];
    bool equal = true;
    for (std::size_t k = 0; equal && k < FRow.size(); ++k) {
      const TADLVariant& a = *stored[k];
      const TADLVariant& b = *FRow[k];
      // NULL matches NULL, as a set operation compares rows.
      equal = a.IsNull() == b.IsNull() && (a.IsNull() || a.Compare(b, false, false, false) == cmprEqual);
    }
    if (equal) return true;
  }
  return false;
}

// Leaves the scanned child on an acceptable row or at its end. For EXCEPT with left rows 1, 2, 3
// and right row 2, it stops at 1, and the next call passes over 2 and stops at 3.
void TADLAOUnion::SkipRejectedRows() {
  const bool wanted = FUnionType == autIntersect;
  while (!FScanAO->Eof() && RowInSearchSet() != wanted) FScanAO->Next();
}

void TADLAOUnion::InternalFirst() {
  Left()->First();
  Right()->First();
  if (FUnionType == autUnion) {
    ShowChild(true);
    // An empty left child would otherwise leave the links on a side without a current row.
    if (Left()->Eof() && !Right()->Eof()) ShowChild(false);
    return;
  }
  // EXCEPT produces the left rows; INTERSECT holds the smaller side.
  const bool searchRight = FUnionType == autExcept || Right()->RecordCount() < Left()->RecordCount();
  // With 10 left and 3 right rows, INTERSECT stores the right side and scans the left; equal
  // counts store the left.
  FSearchAO = searchRight ? Right() : Left();
  FScanAO = searchRight ? Left() : Right();
  ShowChild(FScanAO == Left());
  // The set must be complete before SkipRejectedRows tests the first scanned row.
  BuildSearchSet();
  FScanAO->First();
  SkipRejectedRows();
}

void TADLAOUnion::InternalNext() {
  if (InternalEof()) return;
  if (FUnionType == autUnion) {
    TADLAO& shown = FShowLeft ? *Left() : *Right();
    shown.Next();
    // The right child still stands on the first row InternalFirst gave it, so it is shown without
    // being moved.
    if (FShowLeft && Left()->Eof() && !Right()->Eof()) ShowChild(false);
    return;
  }
  FScanAO->Next();
  SkipRejectedRows();
}

void TADLAOUnion::GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) {
  TADLAO::GetFieldValue(value, fieldNo, copy, accessToHidden);
  if (IsMaterialized() || fieldNo < 0 || fieldNo >= static_cast<int32_t>(FTypes.size()) || value.IsNull()) return;
  const TADLBaseFieldType type = FTypes[static_cast<std::size_t>(fieldNo)];
  // A BLOB value going to a BLOB column is left as it is, even when the two BLOB types differ.
  if (value.DataType() != type && !(IsBLOBFieldType(type) && value.IsBlob())) {
    if (!copy) {
      // A value read without copying may still refer to the child's data, so it gets its own copy
      // before the cast changes it.
      FValue->Assign(&value, true);
      value.Assign(FValue.get(), true);
    }
    value.Cast(type);
  }
}

int64_t TADLAOUnion::InternalRecordCount() {
  if (IsMaterialized()) return TADLAO::InternalRecordCount();
  // Until the result is materialized this is an upper bound: INTERSECT over 10 and 3 rows reports
  // 13.
  return Left()->RecordCount() + Right()->RecordCount();
}

bool TADLAOUnion::InternalEof() {
  if (FUnionType == autUnion) return Left()->Eof() && Right()->Eof();
  // No scanned child has been chosen before InternalFirst, which reads as the end and makes
  // InternalNext do nothing.
  return FScanAO == nullptr || FScanAO->Eof();
}

}  // namespace adl
