// Comparison of typed values (value/variant.h): the ordering every filter,
// index key, MIN/MAX and ORDER BY of the engine relies on. Strings compare
// by the runtime's pinned collation (rtl/text_case.h), never by the
// machine's locale, because stored indexes are ordered by it.
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/value/variant.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/block.h"
#include "engine/core/value/conversion.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

template <typename T>
TADLCompareResult Order(T a, T b) {
  if (a == b) return cmprEqual;
  return a < b ? cmprLower : cmprGreater;  // NaN compares greater
}

TADLCompareResult NullOrder(bool leftNull, bool rightNull) {
  if (leftNull && rightNull) return cmprBothNull;
  return leftNull ? cmprLeftNull : cmprRightNull;
}

// Without null logic NULL sorts first and equals NULL.
TADLCompareResult MapNulls(TADLCompareResult r, bool trueFalseNullLogic) {
  if (trueFalseNullLogic) return r;
  switch (r) {
    case cmprLeftNull: return cmprLower;
    case cmprRightNull: return cmprGreater;
    case cmprBothNull: return cmprEqual;
    default: return r;
  }
}

// The first `n` characters; all of them when n < 0.
template <typename Text>
Text Prefix(Text text, int32_t n) {
  if (n >= 0 && text.size() > static_cast<std::size_t>(n)) text.resize(static_cast<std::size_t>(n));
  return text;
}

TADLCompareResult CompareTexts(const std::string& a, const std::string& b, bool caseInsensitive,
                               int32_t n) {
  const std::string l = Prefix(a, n);
  const std::string r = Prefix(b, n);
  return Order(caseInsensitive ? rtl::AnsiCompareText(l, r) : rtl::AnsiCompareStr(l, r), 0);
}

TADLCompareResult CompareTexts(const std::u16string& a, const std::u16string& b,
                               bool caseInsensitive, int32_t n) {
  const std::u16string l = Prefix(a, n);
  const std::u16string r = Prefix(b, n);
  return Order(caseInsensitive ? rtl::WideCompareText(l, r) : rtl::WideCompareStr(l, r), 0);
}

// An operand's data in the common type: its own block, or a converted copy.
struct Operand {
  const void* Data;
  int32_t Size;
  ValueBlockPtr Converted;
};

Operand InType(const TADLVariant& v, TADLBaseFieldType common) {
  // A fixed-width block shorter than its type goes through the conversion,
  // which reads it as if zero-filled instead of past its end.
  const bool complete = !IsFixedWidthFieldType(common) || v.DataSize() >= GetValueBufferSize(common, 0);
  if ((v.DataType() == common && complete) || IsCompatibleStringType(v.DataType(), common))
    return {v.PData(), v.DataSize(), nullptr};
  int32_t size = 0;
  ValueBlockPtr block = ConvertValue(v.PData(), v.DataType(), common, size, v.DataSize());
  const void* data = block.get();
  return {data, size, std::move(block)};
}

TADLCompareResult CompareData(TADLBaseFieldType common, const Operand& l, const Operand& r,
                              bool caseInsensitive, int32_t n) {
  const void* a = l.Data;
  const void* b = r.Data;
  switch (common) {
    case bftChar:
    case bftVarchar:
    case bftClob:
      return CompareTexts(LoadAnsiText(a, l.Size), LoadAnsiText(b, r.Size), caseInsensitive, n);
    case bftWideChar:
    case bftWideVarchar:
    case bftWideClob:
      return CompareTexts(LoadWideText(a, l.Size), LoadWideText(b, r.Size), caseInsensitive, n);
    case bftSignedInt8: return Order(rtl::GetLE<int8_t>(a), rtl::GetLE<int8_t>(b));
    case bftSignedInt16: return Order(rtl::GetLE<int16_t>(a), rtl::GetLE<int16_t>(b));
    case bftSignedInt32:
    case bftDate:
    case bftTime: return Order(rtl::GetLE<int32_t>(a), rtl::GetLE<int32_t>(b));
    case bftSignedInt64: return Order(rtl::GetLE<int64_t>(a), rtl::GetLE<int64_t>(b));
    case bftUnsignedInt8: return Order(rtl::GetLE<uint8_t>(a), rtl::GetLE<uint8_t>(b));
    case bftUnsignedInt16: return Order(rtl::GetLE<uint16_t>(a), rtl::GetLE<uint16_t>(b));
    case bftUnsignedInt32: return Order(rtl::GetLE<uint32_t>(a), rtl::GetLE<uint32_t>(b));
    case bftSingle: return Order(rtl::GetLE<float>(a), rtl::GetLE<float>(b));
    case bftDouble:
    case bftCurrency: return Order(rtl::GetLE<double>(a), rtl::GetLE<double>(b));
    case bftExtended: return Order(LoadExtended(a), LoadExtended(b));
    case bftDateTime: {
      const TADLDateTime x = LoadADLDateTime(a);
      const TADLDateTime y = LoadADLDateTime(b);
      return x.Date != y.Date ? Order(x.Date, y.Date) : Order(x.Time, y.Time);
    }
    case bftLogical:  // any non-zero is true
      return Order(rtl::GetLE<int16_t>(a) != 0, rtl::GetLE<int16_t>(b) != 0);
    default:
      throw EADLException(30047, msg::SUnknownDataType,
                          {rtl::AnsiToWide(BaseFieldTypeToSQLName(common))});
  }
}

// A BLOB's data as text in its own width (bftBlob as 8-bit text), up to
// its first zero character.
std::u16string WideTextOf(const TADLVariant& v) {
  if (v.IsWideStringDataType()) return LoadWideText(v.PData(), v.DataSize());
  return rtl::AnsiToWide(LoadAnsiText(v.PData(), v.DataSize()));
}

}  // namespace

TADLCompareResult TADLVariant::Compare(const TADLVariant& value, bool trueFalseNullLogic,
                                       bool caseInsensitive, bool partialKey) const {
  if (!IsNull() && !value.IsNull() && FIsBLOB != value.FIsBLOB) {
    const TADLVariant& blob = FIsBLOB ? *this : value;
    const TADLVariant& str = FIsBLOB ? value : *this;
    if (str.IsStringDataType())
      return blob.CompareMemoAndAnsiString(!FIsBLOB, str, trueFalseNullLogic, caseInsensitive,
                                           partialKey);
  }
  const int32_t n = partialKey ? value.StrLen() : -1;
  if (IsNull() || value.IsNull())
    return MapNulls(NullOrder(IsNull(), value.IsNull()), trueFalseNullLogic);
  TADLBaseFieldType common = FDataType;
  if (value.FDataType != FDataType) {
    common = GetCompatibleBaseFieldType(FDataType, value.FDataType);
    if (common == bftUnknown) {
      throw EADLException(30044, msg::SIncompatibleCompare,
                          {rtl::AnsiToWide(BaseFieldTypeToSQLName(FDataType)),
                           rtl::AnsiToWide(BaseFieldTypeToSQLName(value.FDataType))});
    }
  }
  return CompareData(common, InType(*this, common), InType(value, common), caseInsensitive, n);
}

TADLCompareResult TADLVariant::CompareMemoAndAnsiString(bool reverseResult,
                                                        const TADLVariant& str,
                                                        bool trueFalseNullLogic,
                                                        bool caseInsensitive,
                                                        bool partialKey) const {
  const int32_t n = partialKey ? str.StrLen() : -1;
  if (IsNull() || str.IsNull()) {
    const TADLCompareResult r =
        reverseResult ? NullOrder(str.IsNull(), IsNull()) : NullOrder(IsNull(), str.IsNull());
    return MapNulls(r, trueFalseNullLogic);
  }
  // Both read in their own widths, compared as UTF-16 when either is wide.
  const auto compare = [&](const auto& blobText, const auto& strText) {
    return reverseResult ? CompareTexts(strText, blobText, caseInsensitive, n)
                         : CompareTexts(blobText, strText, caseInsensitive, n);
  };
  const TADLCompareResult r = IsWideStringDataType() || str.IsWideStringDataType()
                                  ? compare(WideTextOf(*this), str.AsWideString())
                                  : compare(LoadAnsiText(FPData, FDataSize), str.AsString());
  return MapNulls(r, trueFalseNullLogic);
}

}  // namespace adl
