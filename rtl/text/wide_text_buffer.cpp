#include "rtl/text/wide_text_buffer.h"

#include "rtl/text/code_page.h"

namespace rtl {

char16_t* TWideTextBuffer::HeapRoom(std::size_t length) {
  FHeap = std::make_unique_for_overwrite<char16_t[]>(length);
  return FHeap.get();
}

std::u16string_view TWideTextBuffer::AssignAnsi(std::string_view ansi) {
  AnsiToWide(ansi, Reserve(ansi.size()));
  return View();
}

}  // namespace rtl
