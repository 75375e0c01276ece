/*
 * Fills the buffer in two steps: Reserve picks the storage, then CopyStoredText writes into it.
 */
#include "rtl/text/wide_text_buffer.h"

namespace rtl {

char16_t* TWideTextBuffer::HeapRoom(std::size_t length) {
  if (length > FHeapLength) {
    // The old block is freed uncopied, so earlier views into it dangle.
    FHeap = std::make_unique_for_overwrite<char16_t[]>(length);
    FHeapLength = length;
  }
  return FHeap.get();
}

std::u16string_view TWideTextBuffer::AssignAnsi(std::string_view ansi) {
  return Assign({ansi.data(), ansi.size(), false});
}

std::u16string_view TWideTextBuffer::Assign(const TStoredText& text) {
  CopyStoredText(text, Reserve(text.Length));
  return View();
}

}  // namespace rtl
