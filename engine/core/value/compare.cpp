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
#include "engine/core/value/numbers.h"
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
template <typename View>
View Prefix(View text, int32_t n) {
  return n >= 0 ? text.substr(0, static_cast<std::size_t>(n)) : text;
}

rtl::TStoredText Prefix(rtl::TStoredText text, int32_t n) {
  if (n >= 0 && text.Length > static_cast<std::size_t>(n)) text.Length = static_cast<std::size_t>(n);
  return text;
}

TADLCompareResult CompareTexts(std::string_view a, std::string_view b, bool caseInsensitive,
                               int32_t n) {
  const std::string_view l = Prefix(a, n);
  const std::string_view r = Prefix(b, n);
  return Order(caseInsensitive ? rtl::AnsiCompareText(l, r) : rtl::AnsiCompareStr(l, r), 0);
}

TADLCompareResult CompareTexts(std::u16string_view a, std::u16string_view b,
                               bool caseInsensitive, int32_t n) {
  const std::u16string_view l = Prefix(a, n);
  const std::u16string_view r = Prefix(b, n);
  return Order(caseInsensitive ? rtl::WideCompareText(l, r) : rtl::WideCompareStr(l, r), 0);
}

// Texts of either width where they lie, as UTF-16.
TADLCompareResult CompareTexts(const rtl::TStoredText& a, const rtl::TStoredText& b, bool caseInsensitive,
                               int32_t n) {
  return Order(rtl::CompareStoredTexts(Prefix(a, n), Prefix(b, n), !caseInsensitive), 0);
}

bool IsNarrowText(TADLBaseFieldType t) { return IsStringFieldType(t) && !IsWideStringFieldType(t); }

// An operand's data in the common type: its own block, the fixed-width
// value converted into Fixed, or a converted copy of any other kind. 8-bit
// text under a wide common type is kept as it is and widened when read,
// which gives the characters the conversion would.
class Operand {
public:
  Operand(const TADLVariant& v, TADLBaseFieldType common) {
    // A fixed-width block shorter than its type goes through the conversion,
    // which reads it as if zero-filled instead of past its end.
    const bool complete = v.DataSize() >= FixedValueSize(common);
    if ((v.DataType() == common && complete) || IsCompatibleStringType(v.DataType(), common) ||
        (IsNarrowText(v.DataType()) && IsWideStringFieldType(common) &&
         !AnsiTextView(v.PData(), v.DataSize()).empty())) {
      Type = v.DataType();
      Data = v.PData();
      Size = v.DataSize();
      return;
    }
    Type = common;
    if (FixedValueSize(common) > 0) {
      Size = ConvertFixedValue(v.PData(), v.DataType(), common, Fixed, v.DataSize());
      Data = Fixed.data();
      return;
    }
    // Raises where the conversion has no rule, as for an empty text.
    Converted = ConvertValue(v.PData(), v.DataType(), common, Size, v.DataSize());
    Data = Converted.get();
  }
  Operand(const Operand&) = delete;
  Operand& operator=(const Operand&) = delete;

  // The text where it lies, in its own width.
  rtl::TStoredText Text() const { return StoredText(Data, Size, IsWideStringFieldType(Type)); }

  TADLBaseFieldType Type;  // of Data: the common type, unless text is widened on reading
  const void* Data;
  int32_t Size = 0;

private:
  FixedValueBytes Fixed;
  ValueBlockPtr Converted;
};

TADLCompareResult CompareData(TADLBaseFieldType common, const Operand& l, const Operand& r,
                              bool caseInsensitive, int32_t n) {
  const void* a = l.Data;
  const void* b = r.Data;
  switch (common) {
    case bftChar:
    case bftVarchar:
    case bftClob:
    case bftWideChar:
    case bftWideVarchar:
    case bftWideClob: return CompareTexts(l.Text(), r.Text(), caseInsensitive, n);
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
  // Two integers that the common type holds as they are: no conversion.
  int64_t a = 0, b = 0;
  if (StoredInteger(*this, a) && StoredInteger(value, b)) {
    TADLCompareResult r;
    if (OrderIntegersInCommonType(GetCompatibleBaseFieldType(FDataType, value.FDataType), a, b, r)) return r;
  }
  if (!IsNull() && !value.IsNull() && FIsBLOB != value.FIsBLOB) {
    const TADLVariant& blob = FIsBLOB ? *this : value;
    const TADLVariant& str = FIsBLOB ? value : *this;
    if (str.IsStringDataType())
      return blob.CompareMemoAndAnsiString(!FIsBLOB, str, trueFalseNullLogic, caseInsensitive,
                                           partialKey);
  }
  if (IsNull() || value.IsNull())
    return MapNulls(NullOrder(IsNull(), value.IsNull()), trueFalseNullLogic);
  // Two texts compare where they lie, in either width; only an empty 8-bit
  // text against a wide one goes through the conversion, which refuses it.
  if (!FIsBLOB && !value.FIsBLOB && IsStringDataType() && value.IsStringDataType()) {
    const rtl::TStoredText l = StoredText(FPData, FDataSize, IsWideStringDataType());
    const rtl::TStoredText r = StoredText(value.FPData, value.FDataSize, value.IsWideStringDataType());
    if ((l.Length > 0 || l.Wide || !r.Wide) && (r.Length > 0 || r.Wide || !l.Wide))
      return CompareTexts(l, r, caseInsensitive, partialKey ? static_cast<int32_t>(r.Length) : -1);
  }
  const int32_t n = partialKey ? value.StrLen() : -1;
  TADLBaseFieldType common = FDataType;
  if (value.FDataType != FDataType) {
    common = GetCompatibleBaseFieldType(FDataType, value.FDataType);
    if (common == bftUnknown) {
      throw EADLException(30044, msg::SIncompatibleCompare,
                          {rtl::AnsiToWide(BaseFieldTypeToSQLName(FDataType)),
                           rtl::AnsiToWide(BaseFieldTypeToSQLName(value.FDataType))});
    }
  }
  return CompareData(common, Operand(*this, common), Operand(value, common), caseInsensitive, n);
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
