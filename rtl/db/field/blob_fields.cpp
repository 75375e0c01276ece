/*
 * Reads and writes whole BLOB values for byte, ANSI and UTF-16 fields. Each access first offers
 * the work to the dataset, through ReadBlobBytes or WriteBlobBytes, and opens a BLOB stream only
 * when that call returns false. Text classes differ just in how they turn bytes into text and
 * back; storing ends in SetBlobBytes whichever setter is used.
 */
#include "rtl/db/field/blob_fields.h"

#include "rtl/db/dataset/data_set.h"
#include "rtl/base/byte_io.h"

namespace rtl {

TMemoField::TMemoField() : TBlobField(ftMemo) {}

TWideMemoField::TWideMemoField() : TBlobField(ftWideMemo) {}

TGraphicField::TGraphicField() : TBlobField(ftGraphic) {}

void TBlobField::Bind(bool binding) {
  TField::Bind(binding);
  FModified = false;
}

std::unique_ptr<TStream> TBlobField::OpenStream(TBlobStreamMode mode) {
  // A field outside a dataset and a dataset that supplies no stream raise the same access error,
  // so callers can use the result without a null check.
  if (DataSet() == nullptr) AccessError(u"Blob");
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(this, mode);
  if (stream == nullptr) AccessError(u"Blob");
  return stream;
}

bool TBlobField::ReadInPlace(const std::function<void(std::span<const uint8_t>)>& take) {
  return DataSet() != nullptr && DataSet()->ReadBlobBytes(this, take);
}

std::vector<uint8_t> TBlobField::GetAsBytes() {
  std::vector<uint8_t> bytes;
  // A true result means the value was delivered, even if it is empty; only false leads to the
  // stream, which is read in one piece at its full size.
  if (ReadInPlace([&](std::span<const uint8_t> value) { bytes.assign(value.begin(), value.end()); })) return bytes;
  std::unique_ptr<TStream> stream = OpenStream(bmRead);
  bytes.resize(static_cast<std::size_t>(stream->Size()));
  stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

void TBlobField::SetAsBytes(const std::vector<uint8_t>& value) { SetBlobBytes(value); }

void TBlobField::SetBlobBytes(std::span<const uint8_t> bytes) {
  if (DataSet() != nullptr && DataSet()->WriteBlobBytes(this, bytes)) return;
  std::unique_ptr<TStream> stream = OpenStream(bmWrite);
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

AnsiString TBlobField::GetAsAnsiString() {
  AnsiString text;
  // Builds the text straight from the dataset's bytes, which spares the intermediate vector that
  // the fallback needs.
  if (ReadInPlace([&](std::span<const uint8_t> value) { text.assign(value.begin(), value.end()); })) return text;
  std::vector<uint8_t> bytes = GetAsBytes();
  return AnsiString(bytes.begin(), bytes.end());
}

void TBlobField::SetAsAnsiString(const AnsiString& value) {
  SetAsBytes(std::vector<uint8_t>(value.begin(), value.end()));
}

Variant TBlobField::GetAsVariant() { return IsNull() ? Variant::Null() : Variant::FromBytes(GetAsBytes()); }

void TBlobField::SetVarValue(const Variant& value) {
  if (value.VarType() == (varArray | varByte)) {
    SetAsBytes(value.Bytes());
  } else {
    // SetAsString is virtual, so the same line stores ANSI bytes for a plain memo and UTF-16 for a
    // wide memo. A byte array skips that conversion and is stored as it is.
    SetAsString(value.AsString(Settings()));
  }
}

Variant TMemoField::GetAsVariant() { return IsNull() ? Variant::Null() : Variant(GetAsAnsiString()); }

std::u16string TWideMemoField::GetAsString() {
  std::u16string text;
  // The count is in code units, so 10 bytes give 5 units, and an odd last byte is left out.
  if (ReadInPlace([&](std::span<const uint8_t> value) { text = TByteReader(value).ReadUTF16(value.size() / 2); }))
    return text;
  std::vector<uint8_t> bytes = GetAsBytes();
  return TByteReader(bytes).ReadUTF16(bytes.size() / 2);
}

void TWideMemoField::SetAsString(const std::u16string& value) {
  std::vector<uint8_t> bytes(value.size() * 2);
  TByteWriter(bytes).WriteUTF16(value);
  SetAsBytes(bytes);
}

Variant TWideMemoField::GetAsVariant() { return IsNull() ? Variant::Null() : Variant(GetAsString()); }

}  // namespace rtl
