/*
 * Orders a constraint's bound value against a field's raw data and returns -1, 0 or 1. When the
 * two base types differ, both sides are first brought to one compatible type, and that type alone
 * selects how the bytes are read. Small helpers load the operands and reduce each comparison to
 * its sign. Incompatible types, a null operand and a type without an ordering raise an exception
 * instead of returning a result.
 */
#include "engine/table/manager/constraint_bound.h"

#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/block.h"
#include "engine/core/value/conversion.h"
#include "engine/core/value/variant.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

template <typename T>
int32_t BoundOrder(T a, T b) {
  // Comparing instead of subtracting avoids overflow and keeps unsigned types right: for uint8_t 3
  // and 7 this gives -1.
  return a < b ? -1 : (a > b ? 1 : 0);
}

template <typename T>
int32_t OrderLE(const void* a, const void* b) {
  return BoundOrder(rtl::GetLE<T>(a), rtl::GetLE<T>(b));
}

// Copies the text out unit by unit; StrByteLen counts bytes, so 6 bytes make 3 units.
std::u16string BoundWideText(const void* p) {
  // Record buffers need not align their wide texts.
  std::u16string text(static_cast<std::size_t>(StrByteLen(p, aftWideChar)) / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(rtl::GetLE<uint16_t>(static_cast<const uint8_t*>(p) + 2 * i));
  return text;
}

// The text comparisons promise only a sign, so a result of -5 becomes -1 here.
int32_t BoundSign(int value) { return BoundOrder(value, 0); }

}  // namespace

// A negative result means the bound orders before the field value, a positive one after it.
int32_t CompareConstraintBound(const TADLVariant& bound, const void* fieldData, TADLBaseFieldType fieldType) {
  const TADLBaseFieldType boundType = bound.DataType();
  TADLBaseFieldType type = fieldType;
  const void* left = bound.PData();
  const void* right = fieldData;
  // Declared outside the branch because left and right may point into these blocks until the
  // comparison returns.
  ValueBlockPtr leftBlock;
  ValueBlockPtr rightBlock;
  if (boundType != fieldType) {
    type = GetCompatibleBaseFieldType(boundType, fieldType);
    if (type == bftUnknown)
      throw EADLException(30044, msg::SIncompatibleCompare,
                          {BaseFieldTypeToSQLName(boundType), BaseFieldTypeToSQLName(fieldType)});
    // A null side skips conversion and is rejected below, so incompatible types are reported
    // before a null value.
    if (left != nullptr && boundType != type && !IsCompatibleStringType(boundType, type)) {
      leftBlock = ConvertValueBuffer(left, boundType, type);
      left = leftBlock.get();
    }
    if (right != nullptr && fieldType != type && !IsCompatibleStringType(fieldType, type)) {
      rightBlock = ConvertValueBuffer(right, fieldType, type);
      right = rightBlock.get();
    }
  }
  if (left == nullptr || right == nullptr) throw EADLException(30140, msg::SValueIsNull);
  switch (type) {
    case bftChar:
    case bftVarchar:
    case bftClob:
      return BoundSign(rtl::AnsiCompareStr(static_cast<const char*>(left), static_cast<const char*>(right)));
    case bftWideChar:
    case bftWideVarchar:
    case bftWideClob:
      return BoundSign(rtl::WideCompareStr(BoundWideText(left), BoundWideText(right)));
    case bftSignedInt8: return OrderLE<int8_t>(left, right);
    case bftSignedInt16: return OrderLE<int16_t>(left, right);
    case bftSignedInt32:
    case bftDate:
    case bftTime: return OrderLE<int32_t>(left, right);
    case bftSignedInt64: return OrderLE<int64_t>(left, right);
    case bftUnsignedInt8: return OrderLE<uint8_t>(left, right);
    case bftUnsignedInt16: return OrderLE<uint16_t>(left, right);
    // Values at or above 2^31 order after the smaller ones, as for the
    // narrower unsigned types.
    case bftUnsignedInt32: return OrderLE<uint32_t>(left, right);
    case bftSingle: return OrderLE<float>(left, right);
    case bftDouble:
    case bftCurrency: return OrderLE<double>(left, right);
    case bftExtended: return BoundOrder(LoadExtended(left), LoadExtended(right));
    case bftDateTime: {
      const TADLDateTime a = LoadADLDateTime(left);
      const TADLDateTime b = LoadADLDateTime(right);
      // The time decides only between equal dates.
      return a.Date != b.Date ? BoundOrder(a.Date, b.Date) : BoundOrder(a.Time, b.Time);
    }
    // Testing against zero first makes every nonzero value the same true, so -1 and 1 compare
    // equal.
    case bftLogical:
      // Stored as -1 for true: false orders first.
      return BoundOrder(rtl::GetLE<int16_t>(left) != 0, rtl::GetLE<int16_t>(right) != 0);
    default:
      throw EADLException(30047, msg::SUnknownDataType, {BaseFieldTypeToSQLName(type)});
  }
}

}  // namespace adl
