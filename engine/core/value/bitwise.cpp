// Bitwise and logical operators and HEX of TADLVariant (value/variant.h).
// Shifts of 8- and 16-bit integers are computed in 32 bits, as the
// platform's compiler did, and must fit the type again.
#include "engine/core/error/exception.h"
#include "engine/core/value/variant.h"
#include "engine/core/text/binary_text.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/numbers.h"
#include "rtl/text/code_page.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

enum class BitOp { And, Or, Xor, Shl, Shr };

int32_t BitwiseNotNumericCode(BitOp op) {
  switch (op) {
    case BitOp::And: return 11645;
    case BitOp::Or: return 11646;
    case BitOp::Xor: return 11650;
    case BitOp::Shl: return 11648;
    case BitOp::Shr: return 11649;
  }
  return 0;
}

int64_t Shift(BitOp op, TADLBaseFieldType type, int64_t x, int64_t count) {
  if (type == bftSignedInt64) {
    const auto bits = static_cast<uint64_t>(x);
    const auto n = static_cast<unsigned>(count & 63);
    return static_cast<int64_t>(op == BitOp::Shl ? bits << n : bits >> n);
  }
  const auto bits = static_cast<uint32_t>(x);
  const auto n = static_cast<unsigned>(count & 31);
  const uint32_t shifted = op == BitOp::Shl ? bits << n : bits >> n;
  if (type == bftSignedInt32 || type == bftUnsignedInt32) return shifted;  // low bits kept
  // A narrow type reads the 32-bit result as a signed number, which must fit.
  const auto result = static_cast<int32_t>(shifted);
  if (!FitsIntegerType(type, result)) rtl::RaiseRangeError();
  return result;
}

void Bitwise(TADLVariant& v, const TADLVariant& value, BitOp op) {
  if (value.IsNull()) {
    v.Clear(v.DataType());
    return;
  }
  if (v.IsNull()) return;
  const TADLBaseFieldType common = GetCompatibleBaseFieldType(v.DataType(), value.DataType());
  v.Cast(common);
  const bool shift = op == BitOp::Shl || op == BitOp::Shr;
  if (common == bftLogical && !shift) {
    const bool a = v.AsBoolean();
    const bool b = value.AsBoolean();
    v.SetAsBoolean(op == BitOp::And ? a && b : (op == BitOp::Or ? a || b : a != b));
    return;
  }
  if (!IsIntegerFieldType(common))
    throw EADLException(BitwiseNotNumericCode(op), msg::SNotNumericArgument, {u"*"});
  const int64_t a = ReadInteger(v, common);
  const int64_t b = ReadInteger(value, common);
  switch (op) {
    case BitOp::And: v.SetAsInt64(a & b); return;
    case BitOp::Or: v.SetAsInt64(a | b); return;
    case BitOp::Xor: v.SetAsInt64(a ^ b); return;
    default: v.SetAsInt64(Shift(op, common, a, b)); return;
  }
}

// Digits of an integer: 32-bit two's complement for the signed narrow types.
std::u16string IntegerHex(const TADLVariant& v) {
  switch (v.DataType()) {
    case bftSignedInt8: return rtl::IntToHex(v.AsInteger(), 2);
    case bftSignedInt16: return rtl::IntToHex(v.AsInteger(), 4);
    case bftSignedInt32: return rtl::IntToHex(v.AsInteger(), 8);
    case bftUnsignedInt8: return rtl::IntToHex(v.AsCardinal(), 2);
    case bftUnsignedInt16: return rtl::IntToHex(v.AsCardinal(), 4);
    case bftUnsignedInt32: return rtl::IntToHex(v.AsCardinal(), 8);
    default: return rtl::IntToHex(v.AsInt64(), 16);
  }
}

}  // namespace

void TADLVariant::AndData(const TADLVariant& value) { Bitwise(*this, value, BitOp::And); }
void TADLVariant::OrData(const TADLVariant& value) { Bitwise(*this, value, BitOp::Or); }
void TADLVariant::XorData(const TADLVariant& value) { Bitwise(*this, value, BitOp::Xor); }
void TADLVariant::ShlData(const TADLVariant& value) { Bitwise(*this, value, BitOp::Shl); }
void TADLVariant::ShrData(const TADLVariant& value) { Bitwise(*this, value, BitOp::Shr); }

void TADLVariant::NotData() {
  if (IsNull()) return;
  if (IsIntegerDataType()) {
    SetAsInt64(~AsInt64());  // the complement's low-order bits fit the width
  } else if (FDataType == bftLogical) {
    SetAsBoolean(!AsBoolean());
  } else {
    throw EADLException(11647, msg::SNotNumericArgument, {u"*"});
  }
}

void TADLVariant::HexData(TADLHexStringFormat format) {
  if (IsNull()) return;
  std::u16string digits;
  if (IsStringDataType()) {
    // The bytes in memory order, up to the terminator; a BLOB's by its size,
    // as the zero bytes behind an odd-sized one end no wide text.
    const int32_t size = FIsBLOB ? FDataSize : StrByteLen(FPData, AdvDataType());
    digits = rtl::AnsiToWide(textcoding::HexEncode(FPData, size));
  } else if (IsIntegerDataType()) {
    digits = IntegerHex(*this);
  } else {
    Clear(bftChar);
    return;
  }
  std::u16string text = format == ahexfDollar ? u"$" : (format == ahexfZeroX ? u"0x" : u"");
  text += digits;
  if (format == ahexfZeroX) text = rtl::WideLowerCase(text);
  Clear(bftWideChar);
  if (!text.empty()) SetAsWideString(text);
}

}  // namespace adl
