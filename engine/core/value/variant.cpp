/*
 * Stores one typed value as raw bytes and converts it between types on reading and writing. FPData
 * points to the object's inline block, to a heap block it owns or to a linked block that belongs
 * to someone else; FreeOwnBlock tells the three apart. Reads use the block directly when the
 * wanted type is the stored one and otherwise work on a converted copy. Typed writes convert the
 * incoming value to the type already held and hand the finished block to TakeBlock, which sets
 * pointer, size, type and flags together. FDataSize counts the terminator of ordinary text but not
 * that of a BLOB.
 */
#include "engine/core/value/variant.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/system/constants.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/value/block.h"
#include "engine/core/value/conversion.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"
#include "rtl/text/unit_search.h"

namespace adl {
namespace {

template <rtl::LittleEndianField T>
FixedValueBytes BytesOf(T value) {
  FixedValueBytes bytes{};
  rtl::PutLE(bytes.data(), value);
  return bytes;
}

// This overload and the next are no templates, so they win for their exact types, whose stored
// forms are written by StoreExtended and StoreADLDateTime and read back by LoadExtended and
// LoadADLDateTime.
FixedValueBytes BytesOf(long double value) {
  FixedValueBytes bytes{};
  StoreExtended(bytes.data(), value);
  return bytes;
}

FixedValueBytes BytesOf(TADLDateTime value) {
  FixedValueBytes bytes{};
  StoreADLDateTime(bytes.data(), value);
  return bytes;
}

bool IsNarrowStringType(TADLBaseFieldType t) {
  return IsStringFieldType(t) && !IsWideStringFieldType(t);
}

// `count` UTF-16 code units, zeros included.
std::u16string WideUnits(const void* p, int32_t count) {
  auto bytes = static_cast<const uint8_t*>(p);
  // A negative count gives an empty text.
  std::u16string text(static_cast<std::size_t>(std::max(count, 0)), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(rtl::GetLE<uint16_t>(bytes + 2 * i));
  return text;
}

// The bytes a block needs beyond FDataSize. Each allocation for a BLOB adds them, while FDataSize
// keeps the plain data length.
int32_t BlockTail(bool blob) { return blob ? BlobTerminatorSize : 0; }

}  // namespace

TADLVariant::TADLVariant(TADLBaseFieldType dataType)
    : FDataType(dataType), FIsBLOB(IsBLOBFieldType(dataType)) {}

TADLVariant::~TADLVariant() { FreeOwnBlock(); }

// Wipes the bytes first when encryption is in use; of a linked block only the pointer is dropped.
// Size, type and the null flag keep their old values, so the caller has to set them afterwards.
void TADLVariant::FreeOwnBlock() {
  if (HasInlineBlock()) {
    if (EncryptionInUse) rtl::SecureZero(FInlineBlock.data(), FInlineBlock.size());
  } else if (FPData != nullptr && !FIsDataLinked) {
    if (EncryptionInUse) rtl::SecureZero(FPData, static_cast<std::size_t>(ValueBlockSize(FPData)));
    FreeValueBlock(FPData);
  }
  FPData = nullptr;
  FIsDataLinked = false;
}

void* TADLVariant::NewOwnBlock(int64_t blockSize) {
  // The inline block is handed out only while it does not hold the current value, so the old bytes
  // stay readable while a new block is filled. A small request made in that state goes to the
  // heap.
  if (blockSize <= InlineBlockSize && !HasInlineBlock()) {
    FInlineBlock.fill(0);
    return FInlineBlock.data();
  }
  return AllocValueBlock(blockSize).release();
}

void* TADLVariant::CopyBlock(const void* source, int32_t bytes, int64_t blockSize) {
  void* block = NewOwnBlock(blockSize);
  if (bytes > 0) std::memcpy(block, source, static_cast<std::size_t>(bytes));
  return block;
}

void TADLVariant::TakeFixedValue(const void* value, int32_t size, TADLBaseFieldType dataType) {
  // Freeing first lets the new value use the inline block even when the old one sat there. `value`
  // must therefore not point into this object's own block.
  FreeOwnBlock();
  TakeBlock(CopyBlock(value, size, size), size, dataType);
}

// Takes ownership of `block`, which must come from NewOwnBlock or AllocValueBlock, since
// FreeOwnBlock later releases it. A null block makes the value NULL with size 0, whatever `size`
// says.
void TADLVariant::TakeBlock(void* block, int32_t size, TADLBaseFieldType dataType) {
  FreeOwnBlock();
  FPData = block;
  FDataSize = block ? size : 0;
  FDataType = dataType;
  FIsBLOB = IsBLOBFieldType(dataType);
  FIsNull = block == nullptr;
}

void TADLVariant::Clear(TADLBaseFieldType dataType) { TakeBlock(nullptr, 0, dataType); }

// Only the flag changes. The block, its size and the type stay, so SetDataSize can still pick up
// the old bytes, whereas SetDataType frees them.
void TADLVariant::SetNull(TADLBaseFieldType) { FIsNull = true; }

void TADLVariant::SetDataSize(int32_t newSize) {
  if (newSize <= 0) {
    FIsNull = true;
    return;
  }
  const int64_t blockSize = int64_t(newSize) + BlockTail(FIsBLOB);
  // The data that survives the resize: going from 10 bytes to 4 keeps 4, going from 4 to 10 keeps
  // 4.
  const int32_t kept = FPData ? std::min(FDataSize, newSize) : 0;
  if (FPData == nullptr || FIsDataLinked) {
    // A linked block is someone else's: carry its data over into an own one.
    FPData = CopyBlock(FPData, kept, blockSize);
    FIsDataLinked = false;
  } else if (HasInlineBlock()) {
    if (blockSize <= InlineBlockSize) {
      // Clears everything behind the kept bytes, so a grown value shows zeros there and a BLOB has
      // its terminator.
      std::fill(FInlineBlock.begin() + kept, FInlineBlock.end(), uint8_t{0});
    } else {
      ValueBlockPtr block = AllocValueBlock(blockSize);
      // The copy has to come before FreeOwnBlock, which may wipe the inline bytes.
      std::memcpy(block.get(), FInlineBlock.data(), static_cast<std::size_t>(kept));
      FreeOwnBlock();
      FPData = block.release();
    }
  } else {
    ValueBlockPtr block(FPData);
    ReallocValueBlock(block, blockSize);
    FPData = block.release();
    // After shrinking, old data still stands where the terminator belongs: cut from 100 bytes to
    // 60, the bytes from offset 60 on would be leftovers.
    if (FIsBLOB) std::memset(static_cast<uint8_t*>(FPData) + newSize, 0, BlobTerminatorSize);
  }
  FDataSize = newSize;
  FIsNull = false;
}

void TADLVariant::SetData(void* buffer, int32_t size, TADLBaseFieldType dataType, bool copyDataFlag,
                          bool notLinkedBuffer) {
  // Without copyDataFlag the buffer itself becomes the block. It is then linked and never freed
  // here, unless notLinkedBuffer is set: in that case this object owns it and releases it with
  // FreeValueBlock, so it must be a value block.
  const bool blob = IsBLOBFieldType(dataType);
  if (!copyDataFlag) {
    Clear(bftUnknown);
    FPData = buffer;
  } else {
    const int64_t blockSize = int64_t(std::max(size, 0)) + BlockTail(blob);
    // The present block is reused when it is our own and suits the new size: any size that fits
    // for the inline block, exactly the same size for a heap block.
    const bool inPlace = FPData != nullptr && !FIsDataLinked &&
                         (HasInlineBlock() ? blockSize <= InlineBlockSize
                                           : ValueBlockSize(FPData) == blockSize);
    if (!inPlace) {
      Clear(bftUnknown);
      if (blockSize > 0) FPData = NewOwnBlock(blockSize);
    }
    if (FPData != nullptr) {
      const auto bytes = static_cast<std::size_t>(std::max(size, 0));
      // A move and not a plain copy, because with a reused block `buffer` may overlap the bytes it
      // is written to.
      std::memmove(FPData, buffer, bytes);
      // Zero what follows: a BLOB's terminator, the rest of the inline block.
      const std::size_t end = HasInlineBlock() ? FInlineBlock.size() : std::size_t(blockSize);
      std::memset(static_cast<uint8_t*>(FPData) + bytes, 0, end - bytes);
    }
  }
  FDataSize = size;
  FDataType = dataType;
  FIsBLOB = blob;
  FIsNull = false;
  FIsDataLinked = !notLinkedBuffer && !copyDataFlag;
}

void TADLVariant::InternalSetBuffer(void* buffer, int32_t bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) {
    Clear(FDataType);
    return;
  }
  if (buffer != FPData) {
    // FreeOwnBlock resets the linked flag, so it is saved around the call and the new buffer is
    // treated like the one it replaces. When `buffer` is already the block, only the size and the
    // null flag change.
    const bool linked = FIsDataLinked;
    FreeOwnBlock();
    FIsDataLinked = linked;
  }
  FPData = buffer;
  FDataSize = bufferSize;
  FIsNull = false;
}

void TADLVariant::Assign(const TADLVariant* source, bool copyDataFlag, bool) {
  // The old value goes before the source is checked, so a missing source leaves a NULL value of
  // bftUnknown behind the error.
  Clear(bftUnknown);
  if (source == nullptr) throw EADLException(12442, msg::SNilPointer);
  FDataType = source->FDataType;
  FIsBLOB = source->FIsBLOB;
  FDataSize = source->FDataSize;
  FIsNull = source->FIsNull;
  // The source's length limit is adopted only when this value has none of its own.
  if (FMaxStrLen == 0) FMaxStrLen = source->FMaxStrLen;
  if (source->IsNull()) return;

  // This branch copies even when copyDataFlag is false, because a link would show the source's
  // uncut text.
  if (FMaxStrLen > 0 && FDataSize > 0 && IsStringFieldType(FDataType)) {
    // Cut to MaxStrLen characters, in an own block.
    const int32_t w = IsWideStringFieldType(FDataType) ? 2 : 1;
    const int64_t limit = int64_t(w) * FMaxStrLen;
    if (FIsBLOB) {
      FDataSize = static_cast<int32_t>(std::min<int64_t>(FDataSize, limit));
      FPData = CopyBlock(source->FPData, FDataSize, int64_t(FDataSize) + BlobTerminatorSize);
    } else {
      // The size of ordinary text includes its terminator, hence the extra w. Wide text of 20
      // characters has 42 bytes; with a limit of 10 characters the size becomes 22, of which 20
      // are copied and 2 are left for the terminator.
      FDataSize = static_cast<int32_t>(std::min<int64_t>(FDataSize, limit + w));
      FPData = CopyBlock(source->FPData, FDataSize - w, FDataSize);
    }
    return;
  }
  if (!copyDataFlag) {
    // A link shares the source's block, inline or heap, so the source must neither change nor go
    // away while this value is in use.
    FPData = source->FPData;
    FIsDataLinked = true;
  } else {
    FPData = CopyBlock(source->FPData, FDataSize, int64_t(FDataSize) + BlockTail(FIsBLOB));
  }
}

bool TADLVariant::CopyDataToAddress(void* buffer, int32_t maxSize) const {
  if (IsNull()) return false;
  // A maxSize of -1 means the whole value. Other sizes are held within 0 and FDataSize, so the
  // caller's buffer needs at most FDataSize bytes; a text cut this way arrives without a
  // terminator.
  const int32_t bytes = maxSize == -1 ? FDataSize : std::clamp(maxSize, 0, FDataSize);
  std::memcpy(buffer, FPData, static_cast<std::size_t>(bytes));
  return true;
}

void TADLVariant::Cast(TADLBaseFieldType newDataType) {
  if (newDataType == FDataType) return;
  if (IsNull()) {
    Clear(newDataType);
    return;
  }
  // Types that share a text form differ only in their label, so the block stays where it is.
  if (IsSameTextForm(FDataType, newDataType)) {
    FDataType = newDataType;
    return;
  }
  int32_t size = 0;
  if (FixedValueSize(newDataType) > 0) {
    // The conversion writes to a local buffer and the old block is replaced afterwards, so a
    // conversion that raises leaves the value unchanged. The general path below keeps the same
    // order.
    FixedValueBytes value{};
    size = ConvertFixedValue(FPData, FDataType, newDataType, value, FDataSize);
    TakeFixedValue(value.data(), size, newDataType);
    return;
  }
  ValueBlockPtr block = ConvertValue(FPData, FDataType, newDataType, size, FDataSize);
  TakeBlock(block.release(), size, newDataType);
}

void TADLVariant::SetDataType(TADLBaseFieldType dataType) {
  if (IsNull()) {
    if (FPData != nullptr) {
      Clear(dataType);
    } else {
      FDataType = dataType;
      FIsBLOB = IsBLOBFieldType(dataType);
    }
    return;
  }
  try {
    Cast(dataType);
  } catch (const rtl::Exception&) {
    // A value that cannot be converted becomes NULL in the new type; the conversion error does not
    // reach the caller.
    Clear(dataType);
  }
}

int32_t TADLVariant::StrLen() const {
  if (IsNull()) return -1;
  // A BLOB gives its length in bytes, even when it holds wide text. Other text gives characters,
  // and NULL or a value that is not text gives -1.
  if (FIsBLOB) return FDataSize;
  if (!IsStringFieldType(FDataType)) return -1;
  const int32_t bytes = StrByteLen(FPData, AdvDataType(), FDataSize);
  return IsWideStringFieldType(FDataType) ? bytes / 2 : bytes;
}

// Stores `text` as bftChar with one byte per UTF-16 unit plus the terminator, so "abc" takes 4
// bytes. False for an empty text or one that the ANSI code page cannot hold, with the value
// untouched. The old block goes only after the conversion, so `text` may be a view of it.
bool TADLVariant::TakeNarrowText(std::u16string_view text) {
  if (text.empty()) return false;
  ValueBlockPtr block = AllocValueBlock(static_cast<int64_t>(text.size()) + 1);
  if (!rtl::TryWideToAnsi(text, static_cast<char*>(block.get()))) return false;
  TakeBlock(block.release(), static_cast<int32_t>(text.size()) + 1, bftChar);
  return true;
}

void TADLVariant::ConvertWideStringToAnsiStringIfNotUnicode() {
  if (IsNull() || !IsWideStringFieldType(FDataType)) return;
  if (FIsBLOB) {
    const std::u16string text = WideUnits(FPData, FDataSize / 2);
    // A BLOB is tested over all its units, zeros included, and stays wide when it is empty or when
    // any of it does not fit.
    if (!text.empty() && rtl::FitsAnsiCodePage(text)) Cast(bftClob);
    return;
  }
  rtl::TWideTextBuffer buffer;
  const std::u16string_view text = LoadWideText(FPData, FDataSize, buffer);
  // Characters after a NUL inside the text would be lost by the narrow copy,
  // which ends at the NUL; the value stays whole.
  const auto* bytes = static_cast<const uint8_t*>(FPData);
  // For the units a, b, NUL, c, NUL the size is 10 and the text has 2 characters, so bytes 4 to 9
  // are looked at; the c at byte 6 keeps the value wide. With only a, b, NUL the two bytes left
  // are zero and the narrowing goes on.
  if (std::any_of(bytes + 2 * text.size(), bytes + 2 * (FDataSize / 2), [](uint8_t b) { return b != 0; })) return;
  TakeNarrowText(text);
}

void TADLVariant::SetAsNarrowestText(std::u16string_view value) {
  // Only a value that takes the text's own type, and a text without a NUL,
  // can skip the wide form.
  const bool takesText = FIsBLOB || FDataType == bftUnknown || FDataType == bftWideVarchar;
  // An empty text fails in TakeNarrowText and goes on to SetAsWideString, which makes the value
  // NULL.
  if (takesText && rtl::FindUnit(value, u'\0') == std::u16string_view::npos && TakeNarrowText(value)) return;
  SetAsWideString(value);
  ConvertWideStringToAnsiStringIfNotUnicode();
}

void TADLVariant::SaveToStream(rtl::TStream& stream) const {
  const uint8_t type = FDataType;
  const uint8_t nullFlag = FIsNull ? 255 : 0;
  StreamWriteBuffer(&type, 1, stream, 10179);
  StreamWriteBuffer(&nullFlag, 1, stream, 10180);
  if (FIsNull) return;
  // A BLOB's terminator is not written, as FDataSize leaves it out; LoadFromStream makes room for
  // it again. A 4-byte integer takes 10 bytes in all: type, null flag, 4 for the size and 4 of
  // data.
  const int32_t size = FPData ? FDataSize : 0;
  uint8_t sizeBytes[4];
  rtl::WriteLE<int32_t>(sizeBytes, 0, size);
  StreamWriteBuffer(sizeBytes, 4, stream, 10181);
  StreamWriteBuffer(FPData, size, stream, 10182);
}

void TADLVariant::LoadFromStream(rtl::TStream& stream) {
  Clear(bftUnknown);
  uint8_t type = 0, nullFlag = 0;
  StreamReadBuffer(&type, 1, stream, 10183);
  FDataType = static_cast<TADLBaseFieldType>(type);
  FIsBLOB = IsBLOBFieldType(FDataType);
  StreamReadBuffer(&nullFlag, 1, stream, 10184);
  // Any flag other than 0 counts as NULL, although SaveToStream writes 255. The type read before
  // it is kept.
  if (nullFlag != 0) return;
  uint8_t sizeBytes[4];
  StreamReadBuffer(sizeBytes, 4, stream, 10185);
  const int32_t size = rtl::ReadLE<int32_t>(sizeBytes, 0);
  if (size <= 0) return;
  // A stored value is outside input: a fixed-width value must hold its
  // type's bytes and a character value at least its terminator, so that
  // every reader of the block stays inside it.
  const int32_t terminator = IsWideStringFieldType(FDataType) ? 2 : 1;
  if ((IsFixedWidthFieldType(FDataType) && size != GetValueBufferSize(FDataType, 0)) ||
      (IsCharacterFieldType(FDataType) && (size < terminator || size % terminator != 0)))
    throw EADLException(10185, msg::SInvalidDataSize, {size});
  // The size comes from the stream, so the stream is checked for that many bytes before a block of
  // that size is allocated.
  StreamRequireBytes(stream, size, 10186);
  ValueBlockPtr block = AllocValueBlock(int64_t(size) + BlockTail(FIsBLOB));
  StreamReadBuffer(block.get(), size, stream, 10186);
  const auto* end = static_cast<const uint8_t*>(block.get()) + size;
  // For narrow text both tests look at the last byte, for wide text at the last two. The block is
  // taken over only after this, so bad data leaves a NULL value of the type read.
  if (IsCharacterFieldType(FDataType) && (end[-1] != 0 || end[-terminator] != 0))
    throw EADLException(10185, msg::SInvalidDataSize, {size});
  TakeBlock(block.release(), size, FDataType);
}

uint32_t TADLVariant::GetBinaryHash() const {
  if (IsNull()) return NullValueHash;
  const std::span<const uint8_t> bytes = HashedBytes();
  // The type does not enter the hash, only the bytes do. Values of up to ValueHashByteSumLimit
  // bytes also have their byte sum added, wrapping at 32 bits.
  uint32_t hash = CalcCRC32(ValueHashSeed, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (bytes.size() <= static_cast<std::size_t>(ValueHashByteSumLimit))
    for (const uint8_t byte : bytes) hash += byte;
  return hash;
}

std::span<const uint8_t> TADLVariant::HashedBytes() const {
  if (IsNull()) return {};
  int32_t length = FDataSize;
  // Ordinary text counts only up to its terminator, so the same text hashes alike whatever the
  // size of its block. The span points into the block and holds only until the value changes.
  if (!FIsBLOB && IsStringFieldType(FDataType))
    length = StrLen() * (IsWideStringFieldType(FDataType) ? 2 : 1);
  return {static_cast<const uint8_t*>(FPData), static_cast<std::size_t>(length)};
}

// --- typed reads -------------------------------------------------------------

void TADLVariant::CheckNotNull() const {
  if (IsNull()) throw EADLException(30016, msg::SValueIsNull);
}

template <typename Read>
auto TADLVariant::InternalGetValue(TADLBaseFieldType type, Read read) const {
  if (type == FDataType) return read(FPData, FDataSize);
  int32_t size = 0;
  // The converted block lives until this function returns, so `read` must return a copy of what it
  // needs, not a pointer or view into the block.
  const ValueBlockPtr block = ConvertValue(FPData, FDataType, type, size, FDataSize);
  return read(block.get(), size);
}

FixedValueBytes TADLVariant::FixedBytes(TADLBaseFieldType type) const {
  // All the numeric, date and logical accessors below come through here and so raise 30016 for
  // NULL, whereas AsString and AsWideString give an empty text.
  CheckNotNull();
  FixedValueBytes bytes{};
  if (type == FDataType) {
    std::memcpy(bytes.data(), FPData,
                static_cast<std::size_t>(std::clamp(FDataSize, 0, FixedValueSize(type))));
  } else {
    ConvertFixedValue(FPData, FDataType, type, bytes, FDataSize);
  }
  return bytes;
}

int8_t TADLVariant::AsShortint() const {
  return rtl::GetLE<int8_t>(FixedBytes(bftSignedInt8).data());
}
int16_t TADLVariant::AsSmallint() const {
  return rtl::GetLE<int16_t>(FixedBytes(bftSignedInt16).data());
}
int32_t TADLVariant::AsInteger() const {
  return rtl::GetLE<int32_t>(FixedBytes(bftSignedInt32).data());
}
int64_t TADLVariant::AsInt64() const {
  return rtl::GetLE<int64_t>(FixedBytes(bftSignedInt64).data());
}
uint8_t TADLVariant::AsByte() const {
  return rtl::GetLE<uint8_t>(FixedBytes(bftUnsignedInt8).data());
}
uint16_t TADLVariant::AsWord() const {
  return rtl::GetLE<uint16_t>(FixedBytes(bftUnsignedInt16).data());
}
uint32_t TADLVariant::AsCardinal() const {
  return rtl::GetLE<uint32_t>(FixedBytes(bftUnsignedInt32).data());
}
float TADLVariant::AsSingle() const { return rtl::GetLE<float>(FixedBytes(bftSingle).data()); }
double TADLVariant::AsDouble() const { return rtl::GetLE<double>(FixedBytes(bftDouble).data()); }
long double TADLVariant::AsExtended() const { return LoadExtended(FixedBytes(bftExtended).data()); }
int32_t TADLVariant::AsADLDate() const { return rtl::GetLE<int32_t>(FixedBytes(bftDate).data()); }
int32_t TADLVariant::AsADLTime() const { return rtl::GetLE<int32_t>(FixedBytes(bftTime).data()); }
TADLDateTime TADLVariant::AsADLDateTime() const {
  return LoadADLDateTime(FixedBytes(bftDateTime).data());
}
rtl::TDateTime TADLVariant::AsTDate() const { return ADLDateToDateTime(AsADLDate()); }
rtl::TDateTime TADLVariant::AsTTime() const { return ADLTimeToDateTime(AsADLTime()); }
rtl::TDateTime TADLVariant::AsTDateTime() const { return ADLDateTimeToDateTime(AsADLDateTime()); }
bool TADLVariant::AsBoolean() const {
  // Any nonzero stored number reads as true; SetAsBoolean writes -1 for it.
  return rtl::GetLE<int16_t>(FixedBytes(bftLogical).data()) != 0;
}
double TADLVariant::AsCurrency() const {
  return rtl::GetLE<double>(FixedBytes(bftCurrency).data());
}

std::string TADLVariant::AsString() const {
  if (IsNull()) return {};
  if (IsNarrowStringType(FDataType)) {
    if (FIsBLOB)
      return std::string(static_cast<const char*>(FPData), static_cast<std::size_t>(FDataSize));
    // The last byte is kept out of the search because it belongs to the terminator. A narrow BLOB,
    // read above, is returned whole with any zeros inside it.
    return LoadAnsiText(FPData, std::max(FDataSize - 1, 0));
  }
  return InternalGetValue(bftVarchar,
                          [](const void* p, int32_t size) { return LoadAnsiText(p, size - 1); });
}

std::u16string TADLVariant::AsWideString() const {
  if (IsNull()) return {};
  if (IsWideStringFieldType(FDataType)) {
    if (FIsBLOB) return WideUnits(FPData, FDataSize / 2);
    return LoadWideText(FPData, FDataSize);
  }
  return InternalGetValue(bftWideVarchar,
                          [](const void* p, int32_t size) { return LoadWideText(p, size - 2); });
}

rtl::Variant TADLVariant::AsVariant() const {
  switch (FDataType) {
    case bftChar:
    case bftVarchar:
    case bftBlob: return rtl::Variant(AsString());
    case bftWideChar:
    case bftWideVarchar: return rtl::Variant(AsWideString());
    case bftSignedInt8: return rtl::Variant(AsShortint());
    case bftSignedInt16: return rtl::Variant(AsSmallint());
    case bftSignedInt32: return rtl::Variant(AsInteger());
    case bftSignedInt64: return rtl::Variant(AsInt64());
    case bftUnsignedInt8: return rtl::Variant(AsByte());
    case bftUnsignedInt16: return rtl::Variant(AsWord());
    case bftUnsignedInt32: return rtl::Variant(AsCardinal());
    case bftSingle:
    case bftDouble:
    case bftExtended:
    // All four types pass through double, so an extended value is handed on only with the
    // precision of a double.
    case bftCurrency: return rtl::Variant(AsDouble());
    case bftDate: return rtl::Variant(AsTDate());
    case bftTime: return rtl::Variant(AsTTime());
    case bftDateTime: return rtl::Variant::FromDate(AsTDateTime());
    case bftLogical: return rtl::Variant(AsBoolean());
    case bftBytes: {
      if (IsNull()) return {};
      auto p = static_cast<const uint8_t*>(FPData);
      return rtl::Variant::FromBytes(std::vector<uint8_t>(p, p + FDataSize));
    }
    default:
      if (IsNull()) return rtl::Variant::Null();
      throw EADLException(30114, msg::SUnsupportedVariantType,
                          {rtl::AnsiToWide(BaseFieldTypeToSQLName(FDataType))});
  }
}

// --- typed writes ------------------------------------------------------------

template <typename Source>
void TADLVariant::InternalSetValue(TADLBaseFieldType type, Source source) {
  // A fixed-width value arrives as a bare pointer and text as a string view. The kind is settled
  // at compile time, since a pointer has no empty() and a view cannot be passed on as the address
  // of a fixed value.
  constexpr bool isText = !std::is_same_v<Source, const void*>;
  int32_t size = 0;
  if constexpr (isText) {
    if (source.empty()) {
      // An empty text is stored as NULL, and the value takes the accessor's type even if it had
      // another one.
      Clear(type);
      return;
    }
  }
  // A BLOB value, like an unknown-typed one, takes the accessor's type.
  const TADLBaseFieldType own = FIsBLOB || FDataType == bftUnknown ? type : FDataType;
  if constexpr (!isText) {
    if (own == type) {
      TakeFixedValue(source, FixedValueSize(type), type);
      return;
    }
    // SetAsInteger(5) on a bftDouble value ends here: the 4 bytes of the integer are converted to
    // the 8 bytes of a double, and the type stays bftDouble.
    if (FixedValueSize(own) > 0) {
      FixedValueBytes value{};
      size = ConvertFixedValue(source, type, own, value, FixedValueSize(type));
      TakeFixedValue(value.data(), size, own);
      return;
    }
  }
  // The text is copied before the old block is released, so it may be a view of this value. For a
  // bftSignedInt32 value the text "12" is first a bftVarchar block and is then converted to the
  // number 12; if that raises, the old value remains.
  ValueBlockPtr block = CopyValueToNewBuffer(type, source, size);
  if (own != type) {
    const ValueBlockPtr incoming = std::move(block);
    block = ConvertValue(incoming.get(), type, own, size, size);
  }
  TakeBlock(block.release(), size, own);
}

void TADLVariant::SetAsShortint(int8_t v) {
  SetFixedValue(bftSignedInt8, BytesOf(v).data());
}
void TADLVariant::SetAsSmallint(int16_t v) {
  SetFixedValue(bftSignedInt16, BytesOf(v).data());
}
void TADLVariant::SetAsInteger(int32_t v) {
  SetFixedValue(bftSignedInt32, BytesOf(v).data());
}
void TADLVariant::SetAsInt64(int64_t v) {
  SetFixedValue(bftSignedInt64, BytesOf(v).data());
}
void TADLVariant::SetAsByte(uint8_t v) {
  SetFixedValue(bftUnsignedInt8, BytesOf(v).data());
}
void TADLVariant::SetAsWord(uint16_t v) {
  SetFixedValue(bftUnsignedInt16, BytesOf(v).data());
}
void TADLVariant::SetAsCardinal(uint32_t v) {
  SetFixedValue(bftUnsignedInt32, BytesOf(v).data());
}
void TADLVariant::SetAsSingle(float v) {
  SetFixedValue(bftSingle, BytesOf(v).data());
}
void TADLVariant::SetAsDouble(double v) {
  SetFixedValue(bftDouble, BytesOf(v).data());
}
void TADLVariant::SetAsExtended(long double v) {
  SetFixedValue(bftExtended, BytesOf(v).data());
}
void TADLVariant::SetAsADLDate(int32_t v) {
  SetFixedValue(bftDate, BytesOf(v).data());
}
void TADLVariant::SetAsADLTime(int32_t v) {
  SetFixedValue(bftTime, BytesOf(v).data());
}
void TADLVariant::SetAsADLDateTime(TADLDateTime v) {
  SetFixedValue(bftDateTime, BytesOf(v).data());
}
void TADLVariant::SetAsTDate(rtl::TDateTime v) { SetAsADLDate(DateTimeToADLDate(v)); }
void TADLVariant::SetAsTTime(rtl::TDateTime v) { SetAsADLTime(DateTimeToADLTime(v)); }
void TADLVariant::SetAsTDateTime(rtl::TDateTime v) { SetAsADLDateTime(DateTimeToADLDateTime(v)); }
void TADLVariant::SetAsBoolean(bool v) {
  SetFixedValue(bftLogical, BytesOf(static_cast<int16_t>(v ? -1 : 0)).data());
}
void TADLVariant::SetAsCurrency(double v) {
  SetFixedValue(bftCurrency, BytesOf(v).data());
}
void TADLVariant::SetAsString(std::string_view v) { InternalSetValue(bftVarchar, v); }
void TADLVariant::SetAsWideString(std::u16string_view v) { InternalSetValue(bftWideVarchar, v); }

// Apart from Add, whose integer path runs per row.
void TADLVariant::AppendText(const TADLVariant& value) {
  // One wide operand makes both be read as wide text, so that no character is lost in a narrow
  // form. NULL reads as empty, so NULL and "ab" give "ab". The joined text is complete before it
  // is stored, which lets a value be appended to itself.
  if (IsWideStringDataType() || value.IsWideStringDataType()) {
    SetAsWideString(AsWideString() + value.AsWideString());
  } else {
    SetAsString(AsString() + value.AsString());
  }
}

void TADLVariant::SetAsVariant(const rtl::Variant& value) {
  switch (value.VarType()) {
    // Keeps the type; the other scalar cases go through the typed setters and are converted to the
    // type this value already has, unless that is a BLOB type or bftUnknown.
    case rtl::varNull: SetNull(FDataType); return;
    case rtl::varSmallint: SetAsSmallint(static_cast<int16_t>(value.AsInteger())); return;
    case rtl::varInteger: SetAsInteger(value.AsInteger()); return;
    case rtl::varSingle: SetAsSingle(static_cast<float>(value.AsDouble())); return;
    case rtl::varDouble: SetAsDouble(value.AsDouble()); return;
    case rtl::varCurrency: SetAsCurrency(value.AsCurrency().ToDouble()); return;
    case rtl::varDate: SetAsTDateTime(value.AsDate()); return;
    case rtl::varUString: SetAsWideString(value.AsString()); return;
    case rtl::varBoolean: SetAsBoolean(value.AsBoolean()); return;
    case rtl::varShortInt: SetAsShortint(static_cast<int8_t>(value.AsInteger())); return;
    case rtl::varByte: SetAsByte(static_cast<uint8_t>(value.AsInteger())); return;
    case rtl::varWord: SetAsWord(static_cast<uint16_t>(value.AsInteger())); return;
    // Read as 64 bits because half the range of an unsigned 32-bit number, such as 4000000000,
    // lies above the largest int32_t.
    case rtl::varLongWord: SetAsCardinal(static_cast<uint32_t>(value.AsInt64())); return;
    case rtl::varInt64: SetAsInt64(value.AsInt64()); return;
    case rtl::varString: SetAsString(value.AsAnsiString()); return;
    case rtl::varArray | rtl::varByte: {
      const std::vector<uint8_t>& bytes = value.Bytes();
      Clear(bftBytes);
      // Makes the block that the copy below fills. An empty array gives size 0, which leaves a
      // NULL value of bftBytes.
      SetDataSize(static_cast<int32_t>(bytes.size()));
      if (!bytes.empty()) std::memcpy(FPData, bytes.data(), bytes.size());
      return;
    }
    default:
      throw EADLException(30113, msg::SUnsupportedVariantType,
                          {rtl::Format(u"%d", {int32_t(value.VarType())})});
  }
}

}  // namespace adl
