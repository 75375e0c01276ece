// Font families the forms were designed with, mapped to those this platform
// ships (fonts-dejavu-core); other names pass unchanged.
#pragma once

#include <QFont>
#include <string_view>

namespace ui {

QString MapFontFamily(std::u16string_view family);
// A font of the mapped family with its size in pixels.
QFont MakeFont(std::u16string_view family, int pixelSize);

}  // namespace ui
