/*
 * Converts binary values between the program's bytes, text and variants and the buffer the dataset
 * exchanges. The byte, text and variant setters end in SetAsBytes, which lays out DataSize bytes
 * for SetData. The getters start from GetValue, which undoes that layout and returns false when
 * the field has no value.
 */
#include "rtl/db/field/binary_fields.h"

#include <algorithm>
#include <span>

#include "rtl/base/little_endian.h"

namespace rtl {

TBytesField::TBytesField() : TBinaryField(ftBytes, 16) {}

TVarBytesField::TVarBytesField() : TBinaryField(ftVarBytes, 16) {}

bool TBinaryField::GetValue(std::vector<uint8_t>& value) {
  std::vector<uint8_t> buffer(static_cast<std::size_t>(DataSize()));
  if (!GetData(buffer.data())) return false;
  if (DataType() == ftVarBytes) {
    // The stored length is capped at Size, so a prefix of 40 in a 16-byte field yields 16 bytes
    // and the copy stays inside the buffer.
    std::size_t length = std::min<std::size_t>(ReadLE<uint16_t>(buffer, 0), static_cast<std::size_t>(Size()));
    value.assign(buffer.begin() + 2, buffer.begin() + 2 + static_cast<std::ptrdiff_t>(length));
  } else {
    value = std::move(buffer);
  }
  return true;
}

void TBinaryField::SetAsBytes(const std::vector<uint8_t>& value) {
  // With Size 4, the bytes AA BB become AA BB 00 00 in a fixed field and 02 00 AA BB 00 00 in an
  // ftVarBytes one.
  std::vector<uint8_t> buffer(static_cast<std::size_t>(DataSize()), 0);
  std::size_t length = std::min(value.size(), static_cast<std::size_t>(Size()));
  std::size_t start = 0;
  if (DataType() == ftVarBytes) {
    WriteLE<uint16_t>(buffer, 0, static_cast<uint16_t>(length));
    start = 2;
  }
  std::copy_n(value.begin(), length, buffer.begin() + static_cast<std::ptrdiff_t>(start));
  SetData(buffer.data());
}

void TBinaryField::SetAsAnsiString(const AnsiString& value) {
  SetAsBytes(std::vector<uint8_t>(value.begin(), value.end()));
}

std::vector<uint8_t> TBinaryField::GetAsBytes() {
  // Stays empty for a null field; GetAsVariant is the getter that tells null from empty.
  std::vector<uint8_t> value;
  GetValue(value);
  return value;
}

AnsiString TBinaryField::GetAsAnsiString() {
  std::vector<uint8_t> value = GetAsBytes();
  return AnsiString(value.begin(), value.end());
}

Variant TBinaryField::GetAsVariant() {
  std::vector<uint8_t> value;
  return GetValue(value) ? Variant::FromBytes(std::move(value)) : Variant::Null();
}

void TBinaryField::SetVarValue(const Variant& value) {
  if (value.VarType() == (varArray | varByte)) {
    SetAsBytes(value.Bytes());
  } else {
    SetAsString(value.AsString(Settings()));
  }
}

}  // namespace rtl
