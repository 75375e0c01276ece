#include "engine/sql/statements/assign_variant_to_field.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/block.h"
#include "engine/core/value/variant.h"
#include "rtl/base/assert.h"
#include "rtl/db/field/blob_fields.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "rtl/text/wide_text_buffer.h"

namespace adl {
namespace {

bool IsTextValue(const TADLVariant& value) { return value.IsStringDataType() || value.IsWideStringDataType(); }

// Writes the bytes a BLOB field receives, whole, as its setters do. A memo
// stores text of its own width, whatever the width of the value: text
// converted, never reinterpreted. A text value that is no BLOB is read
// where it lies and converted at most once.
void WriteBlobValue(const TADLVariant& value, rtl::TBlobField& field) {
  const auto write = [&field](const void* data, std::size_t bytes) {
    field.SetBlobBytes({static_cast<const uint8_t*>(data), bytes});
  };
  const rtl::TFieldType fieldType = field.DataType();
  const bool inPlace = IsTextValue(value) && !value.IsBlob();
  if (fieldType == rtl::ftWideMemo && IsTextValue(value)) {
    if (inPlace) {
      rtl::TWideTextBuffer buffer;
      const std::u16string_view text =
          buffer.Assign(StoredText(value.PData(), value.DataSize(), value.IsWideStringDataType()));
      write(text.data(), text.size() * sizeof(char16_t));
    } else {
      const std::u16string text = value.AsWideString();
      write(text.data(), text.size() * sizeof(char16_t));
    }
    return;
  }
  if ((fieldType == rtl::ftMemo || fieldType == rtl::ftFmtMemo) && IsTextValue(value)) {
    if (inPlace && !value.IsWideStringDataType()) {
      const std::string_view text = AnsiTextView(value.PData(), std::max(value.DataSize() - 1, 0));
      write(text.data(), text.size());
    } else {
      const std::string text = value.AsString();
      write(text.data(), text.size());
    }
    return;
  }
  int32_t size = value.DataSize();
  // A string's bytes go without their terminator.
  if (value.IsWideStringDataType() && !value.IsBlob())
    size = value.StrLen() * static_cast<int32_t>(sizeof(char16_t));
  else if (value.IsStringDataType() && !value.IsBlob())
    size = value.StrLen();
  write(value.PData(), static_cast<std::size_t>(std::max(size, 0)));
}

// A text value that is no BLOB into a character field, as the field's
// setter for the value's width takes it: no platform variant, 8-bit text
// into an 8-bit field without a UTF-16 copy (every byte round-trips through
// UTF-16, so the stored bytes are the same), and into a wide field
// converted once from where it lies.
void AssignText(const TADLVariant& value, rtl::TField& field) {
  if (value.IsWideStringDataType()) {
    field.SetAsString(value.AsWideString());
  } else if (field.DataType() == rtl::ftString) {
    field.SetAsAnsiString(value.AsString());
  } else {
    field.SetAsString(rtl::AnsiToWide(AnsiTextView(value.PData(), std::max(value.DataSize() - 1, 0))));
  }
}

// Whether a text value's block holds a character after a NUL: its text
// ends at the NUL. Zeros after the text's own terminator are none.
bool HasNulInText(const TADLVariant& value) {
  if (value.IsBlob() || (!value.IsStringDataType() && !value.IsWideStringDataType())) return false;
  const auto* data = static_cast<const uint8_t*>(value.PData());
  const auto end = static_cast<std::size_t>(std::max(value.DataSize(), 0));
  const std::size_t width = value.IsWideStringDataType() ? 2 : 1;
  const std::size_t nul = static_cast<std::size_t>(std::max(value.StrLen(), 0)) * width;
  return std::any_of(data + std::min(nul, end), data + end, [](uint8_t byte) { return byte != 0; });
}

bool IsCharacterField(rtl::TFieldType type) {
  return type == rtl::ftString || type == rtl::ftFixedChar || type == rtl::ftWideString ||
         type == rtl::ftFixedWideChar;
}

}  // namespace

void CheckValueFitsField(const TADLVariant& value, const rtl::TField& field) {
  if (value.IsNull()) return;
  if (HasNulInText(value)) throw EADLException(30360, msg::STextHoldsNulCharacter, {field.FieldName()});
  if (!IsCharacterField(field.DataType())) return;
  const int32_t length = value.IsStringDataType() || value.IsWideStringDataType()
                             ? value.StrLen()
                             : static_cast<int32_t>(value.AsWideString().size());
  if (length > field.Size())
    throw EADLException(30358, msg::SValueTooLongForField, {length, field.FieldName(), field.Size()});
}

void AssignVariantToField(const TADLVariant* value, rtl::TField& field) {
  if (value == nullptr) throw EADLException(30359, msg::SValueIsNull);
  if (value->IsNull()) {
    field.Clear();
    return;
  }
  CheckValueFitsField(*value, field);
  switch (field.DataType()) {
    case rtl::ftDate:
      field.SetAsDateTime(value->AsTDate());
      return;
    case rtl::ftTime:
      field.SetAsDateTime(value->AsTTime());
      return;
    case rtl::ftDateTime:
    case rtl::ftTimeStamp:
      field.SetAsDateTime(value->AsTDateTime());
      return;
    case rtl::ftBytes: {
      // Fixed width: the value's bytes, cut or padded with zeros.
      std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max(field.DataSize(), 0)), 0);
      std::copy_n(static_cast<const uint8_t*>(value->PData()),
                  std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(value->DataSize())), bytes.begin());
      field.SetData(bytes.data(), true);
      return;
    }
    case rtl::ftVarBytes: {
      // The value's bytes as they are, cut to the field's size; through a
      // variant they would end at the first zero byte.
      const auto* data = static_cast<const uint8_t*>(value->PData());
      const auto size = static_cast<std::size_t>(std::clamp(value->DataSize(), 0, std::max(field.Size(), 0)));
      field.SetAsBytes(std::vector<uint8_t>(data, data + size));
      return;
    }
    case rtl::ftBlob:
    case rtl::ftMemo:
    case rtl::ftGraphic:
    case rtl::ftFmtMemo:
    case rtl::ftWideMemo:
      // Every field class of these types is a BLOB field.
      ADL_ASSERT(field.IsBlob());
      WriteBlobValue(*value, static_cast<rtl::TBlobField&>(field));
      return;
    case rtl::ftLargeint:
      field.SetAsLargeInt(value->AsInt64());
      return;
    case rtl::ftString:
    case rtl::ftWideString:
      if (IsTextValue(*value) && !value->IsBlob()) {
        AssignText(*value, field);
        return;
      }
      break;
    default:
      break;
  }
  field.SetValue(value->AsVariant());
}

}  // namespace adl
