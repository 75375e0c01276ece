#include "engine/core/value/block.h"

#include <cstring>

#include "engine/core/system/memory_manager.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/exceptions.h"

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
  void* p = block.release();
  try {
    EngineMemoryManager->ReallocMem(p, newSize, true);
  } catch (...) {
    block.reset(p);
    throw;
  }
  block.reset(p);
}

int64_t ValueBlockSize(const void* block) {
  return EngineMemoryManager->GetMemoryBufferSize(block);
}

void FreeValueBlock(void* block) noexcept {
  if (block != nullptr) EngineMemoryManager->FreeAndNilMem(block);
}

std::string LoadAnsiText(const void* p, int64_t maxBytes) {
  auto chars = static_cast<const char*>(p);
  std::size_t n = 0;
  while ((maxBytes < 0 || int64_t(n) < maxBytes) && chars[n] != 0) ++n;
  return std::string(chars, n);
}

std::u16string LoadWideText(const void* p, int64_t maxBytes) {
  auto bytes = static_cast<const uint8_t*>(p);
  std::u16string text;
  for (int64_t i = 0; maxBytes < 0 || i + 1 < maxBytes; i += 2) {
    const auto c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  return text;
}

ValueBlockPtr NewTextBlock(std::string_view text, bool blob, int32_t& size) {
  ValueBlockPtr block =
      AllocValueBlock(static_cast<int64_t>(text.size()) + (blob ? BlobTerminatorSize : 1));
  std::memcpy(block.get(), text.data(), text.size());
  size = static_cast<int32_t>(text.size()) + (blob ? 0 : 1);
  return block;
}

ValueBlockPtr NewTextBlock(std::u16string_view text, bool blob, int32_t& size) {
  const int64_t bytes = static_cast<int64_t>(text.size()) * 2;
  ValueBlockPtr block = AllocValueBlock(bytes + BlobTerminatorSize);
  rtl::TByteWriter({static_cast<uint8_t*>(block.get()), static_cast<std::size_t>(bytes)}).WriteUTF16(text);
  size = static_cast<int32_t>(bytes) + (blob ? 0 : 2);
  return block;
}

ValueBlockPtr CopyValueToNewBuffer(TADLBaseFieldType type, const void* source, int32_t& size) {
  if (IsCharacterFieldType(type)) return nullptr;
  int32_t bytes;
  try {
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
