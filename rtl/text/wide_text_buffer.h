// TWideTextBuffer: UTF-16 text for the length of one call, on the stack
// when it is short.
//
// Comparisons in the engine's inner loops (filters, sorts, index keys) widen
// ANSI text or copy text out of unaligned value blocks on every call; this
// keeps them off the heap for texts of up to InlineLength code units.
// Not thread-safe; neither copyable nor movable.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "rtl/text/stored_text.h"

namespace rtl {

class TWideTextBuffer {
public:
  static constexpr std::size_t InlineLength = 128;

  TWideTextBuffer() = default;
  TWideTextBuffer(const TWideTextBuffer&) = delete;
  TWideTextBuffer& operator=(const TWideTextBuffer&) = delete;

  // Room for `length` code units, replacing what the buffer held; View()
  // then shows them.
  char16_t* Reserve(std::size_t length) {
    FData = length <= InlineLength ? FInline.data() : HeapRoom(length);
    FLength = length;
    return FData;
  }
  // Holds `ansi` converted from the ANSI code page.
  std::u16string_view AssignAnsi(std::string_view ansi);
  // Holds the UTF-16 form of a stored text of either width.
  std::u16string_view Assign(const TStoredText& text);
  std::u16string_view View() const { return {FData, FLength}; }

private:
  char16_t* HeapRoom(std::size_t length);

  std::array<char16_t, InlineLength> FInline;
  // Kept for the next longer text: a buffer kept across calls (a filter's,
  // per row) allocates once for its longest text.
  std::unique_ptr<char16_t[]> FHeap;
  std::size_t FHeapLength = 0;
  char16_t* FData = FInline.data();
  std::size_t FLength = 0;
};

}  // namespace rtl
