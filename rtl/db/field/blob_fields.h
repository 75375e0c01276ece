// BLOB fields: values too large for the record buffer, read and written
// through the dataset's BLOB streams (CreateBlobStream). DataSize is 0;
// GetData only tells whether there is a value. TBlobField and TGraphicField
// hold bytes, TMemoField ANSI text, TWideMemoField UTF-16 text (two bytes per
// code unit, little-endian, no terminator).
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "rtl/db/field/field.h"
#include "rtl/stream/stream.h"

namespace rtl {

class TBlobField : public TField {
public:
  // `blobType` is the BLOB kind (ftBlob, ftFmtMemo, ftTypedBinary, ...).
  explicit TBlobField(TFieldType blobType = ftBlob) : TField(blobType, 0) {}
  const char* ClassName() const override { return "TBlobField"; }

  int32_t DataSize() const override { return 0; }
  bool IsBlob() const override { return true; }
  void SetAsBytes(const std::vector<uint8_t>& value) override;
  void SetAsAnsiString(const AnsiString& value) override;
  void SetAsString(const std::u16string& value) override { SetAsAnsiString(WideToAnsi(value)); }
  // The field's whole value as bytes: written by the dataset without a
  // stream where it can, else through a write stream. Every setter ends
  // here, and so do writers that hold the bytes already.
  void SetBlobBytes(std::span<const uint8_t> bytes);
  // Set by the dataset's BLOB stream when it changed the value; cleared
  // when the field is bound or unbound.
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }

protected:
  void Bind(bool binding) override;
  std::vector<uint8_t> GetAsBytes() override;
  AnsiString GetAsAnsiString() override;
  std::u16string GetAsString() override { return AnsiToWide(GetAsAnsiString()); }
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;

  // The dataset hands the value to `take` without a stream; false when
  // only a stream reads it.
  bool ReadInPlace(const std::function<void(std::span<const uint8_t>)>& take);

private:
  std::unique_ptr<TStream> OpenStream(TBlobStreamMode mode);

  bool FModified = false;
};

class TMemoField : public TBlobField {
public:
  TMemoField();
  const char* ClassName() const override { return "TMemoField"; }

protected:
  Variant GetAsVariant() override;
};

class TWideMemoField : public TBlobField {
public:
  TWideMemoField();
  const char* ClassName() const override { return "TWideMemoField"; }

  void SetAsString(const std::u16string& value) override;
  void SetAsAnsiString(const AnsiString& value) override { SetAsString(AnsiToWide(value)); }

protected:
  std::u16string GetAsString() override;
  AnsiString GetAsAnsiString() override { return WideToAnsi(GetAsString()); }
  Variant GetAsVariant() override;
};

class TGraphicField : public TBlobField {
public:
  TGraphicField();
  const char* ClassName() const override { return "TGraphicField"; }
};

}  // namespace rtl
