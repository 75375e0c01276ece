/*
 * Allocates, resizes and frees the engine's value blocks through the engine memory manager, and
 * moves text and fixed-width values in and out of them. Reading goes through a view that finds
 * where the text ends, which the loading functions then copy. Writing goes through NewTextBlock
 * for text and a plain byte copy for the other types. The owning pointer returned here frees its
 * block through FreeValueBlock, so the memory manager must outlive it.
 */
#include "engine/core/value/block.h"

#include <cstring>

#include "engine/core/system/memory_manager.h"
#include "engine/core/text/strings.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"

namespace adl {

void ValueBlockDeleter::operator()(void* block) const noexcept { FreeValueBlock(block); }

ValueBlockPtr AllocValueBlock(int64_t size) {
  return ValueBlockPtr(EngineMemoryManager->AllocMem(size));
}

void ReallocValueBlock(ValueBlockPtr& block, int64_t newSize) {
  if (!block) {
    block = AllocValueBlock(newSize);
    return;
  }
  // Ownership is given up first, so the deleter cannot run on an address the resize has replaced;
  // reset then takes back whatever p holds after the call.
  void* p = block.release();
  rtl::Finally([&] { EngineMemoryManager->ReallocMem(p, newSize, true); }, [&] { block.reset(p); });
}

int64_t ValueBlockSize(const void* block) {
  return EngineMemoryManager->GetMemoryBufferSize(block);
}

// The pointer is passed by value, so a caller's own copy still holds the old address afterwards.
void FreeValueBlock(void* block) noexcept {
  if (block != nullptr) EngineMemoryManager->FreeAndNilMem(block);
}

std::string_view AnsiTextView(const void* p, int64_t maxBytes) {
  auto chars = static_cast<const char*>(p);
  if (maxBytes < 0) return {chars, std::strlen(chars)};
  const auto bytes = static_cast<std::size_t>(maxBytes);
  // The search stops at maxBytes; without a zero byte in that range the whole range is the text.
  auto end = static_cast<const char*>(std::memchr(chars, 0, bytes));
  return {chars, end ? static_cast<std::size_t>(end - chars) : bytes};
}

std::string LoadAnsiText(const void* p, int64_t maxBytes) {
  return std::string(AnsiTextView(p, maxBytes));
}

namespace {

// Code units before the first zero one, in whole units within maxBytes.
std::size_t WideTextLength(const uint8_t* bytes, int64_t maxBytes) {
  std::size_t n = 0;
  // Both bytes must be zero to end the text: the letter A is stored as 41 00 and counts as one
  // unit.
  while ((maxBytes < 0 || int64_t(2 * n) + 1 < maxBytes) &&
         (bytes[2 * n] != 0 || bytes[2 * n + 1] != 0))
    ++n;
  return n;
}

}  // namespace

rtl::TStoredText StoredText(const void* p, int64_t maxBytes, bool wide) {
  if (!wide) {
    const std::string_view text = AnsiTextView(p, maxBytes);
    return {text.data(), text.size(), false};
  }
  auto bytes = static_cast<const uint8_t*>(p);
  // Halving drops an odd last byte: 5 bytes offer at most 2 units.
  const std::size_t length = maxBytes < 0 ? WideTextLength(bytes, maxBytes)
                                          : static_cast<std::size_t>(TerminatedTextUnits(bytes, maxBytes / 2, 2));
  return {p, length, true};
}

std::u16string LoadWideText(const void* p, int64_t maxBytes) {
  const rtl::TStoredText stored = StoredText(p, maxBytes, true);
  std::u16string text(stored.Length, u'\0');
  rtl::CopyStoredText(stored, text.data());
  return text;
}

std::u16string_view LoadWideText(const void* p, int64_t maxBytes, rtl::TWideTextBuffer& buffer) {
  return buffer.Assign(StoredText(p, maxBytes, true));
}

ValueBlockPtr NewTextBlock(std::string_view text, bool blob, int32_t& size) {
  // The zero-filled block already supplies the terminator. For "abc" a character value allocates 4
  // bytes and reports 4, a BLOB allocates 5 and reports 3.
  ValueBlockPtr block =
      AllocValueBlock(static_cast<int64_t>(text.size()) + (blob ? BlobTerminatorSize : 1));
  std::memcpy(block.get(), text.data(), text.size());
  size = static_cast<int32_t>(text.size()) + (blob ? 0 : 1);
  return block;
}

ValueBlockPtr NewTextBlock(std::u16string_view text, bool blob, int32_t& size) {
  const int64_t bytes = static_cast<int64_t>(text.size()) * 2;
  ValueBlockPtr block = AllocValueBlock(bytes + BlobTerminatorSize);
  // The writer spans the text bytes only, leaving the last two zero. "abc" allocates 8 bytes and
  // reports 8, or 6 for a BLOB.
  rtl::TByteWriter({static_cast<uint8_t*>(block.get()), static_cast<std::size_t>(bytes)}).WriteUTF16(text);
  size = static_cast<int32_t>(bytes) + (blob ? 0 : 2);
  return block;
}

ValueBlockPtr CopyValueToNewBuffer(TADLBaseFieldType type, const void* source, int32_t& size) {
  if (IsCharacterFieldType(type)) return nullptr;
  int32_t bytes;
  try {
    // Read into a local first, so a type that raises leaves the caller's size unchanged.
    bytes = GetValueBufferSize(type, 0);
  } catch (const rtl::Exception&) {
    return nullptr;
  }
  size = bytes;
  if (bytes == 0) return nullptr;
  ValueBlockPtr block = AllocValueBlock(bytes);
  std::memcpy(block.get(), source, static_cast<std::size_t>(bytes));
  return block;
}

ValueBlockPtr CopyValueToNewBuffer(TADLBaseFieldType type, std::string_view text, int32_t& size) {
  if (type != bftChar && type != bftVarchar) return nullptr;
  if (text.empty()) {
    size = 0;
    return nullptr;
  }
  return NewTextBlock(text, false, size);
}

ValueBlockPtr CopyValueToNewBuffer(TADLBaseFieldType type, std::u16string_view wideText,
                                   int32_t& size) {
  if (type != bftWideChar && type != bftWideVarchar) return nullptr;
  if (wideText.empty()) {
    size = 0;
    return nullptr;
  }
  return NewTextBlock(wideText, false, size);
}

}  // namespace adl
