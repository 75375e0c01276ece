// TShortCut: a key with its modifiers as one number (Qt's key combination),
// 0 for none. Text forms are those of QKeySequence ("Ctrl+Shift+Del").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

using TShortCut = uint32_t;

// Raises rtl::EConvertError for a text that is no single key combination;
// the empty text gives 0.
TShortCut TextToShortCut(std::u16string_view text);
std::u16string ShortCutToText(TShortCut shortCut);

}  // namespace ui
