// The looks compiled into the program: the skin manager's two built-in skins
// and the four named visual styles of the style manager. Each is Qt's Fusion
// style with a palette of its own; the built-in skins add a style sheet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/skins/look.h"

namespace ui {

inline constexpr int BuiltInSkinCount = 2;
// 0 "FM (internal)", 1 "Notes Plastic (internal)".
std::u16string BuiltInSkinName(int index);
// -1 when the name is not a built-in skin's.
int BuiltInSkinIndex(std::u16string_view name);
TLook BuiltInSkinLook(int index);

// "Metropolis UI Dark", "Metropolis UI Blue", "Metropolis UI Green",
// "Metropolis UI Black", in this order.
const std::vector<std::u16string>& VisualStyleNames();
std::optional<TLook> VisualStyleLook(std::u16string_view name);

}  // namespace ui
