// Font families the forms were designed with, mapped to those this platform
// ships (fonts-dejavu-core); other names pass unchanged.
#pragma once

#include <QFont>
#include <string_view>

namespace ui {

QString MapFontFamily(std::u16string_view family);
// A font of the mapped family with its size in points, so that text keeps
// its size on screens of any density and follows the desktop's scaling.
QFont MakeFont(std::u16string_view family, double pointSize);

}  // namespace ui
