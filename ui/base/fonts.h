// Font families the forms were designed with, mapped to those this platform
// ships (fonts-dejavu-core); other names pass unchanged.
#pragma once

#include <QFont>
#include <string_view>

class QWidget;

namespace ui {

QString MapFontFamily(std::u16string_view family);
// A font of the mapped family with its size in points, so that text keeps
// its size on screens of any density and follows the desktop's scaling.
QFont MakeFont(std::u16string_view family, double pointSize);

// Gives `widget` a font of the mapped family at `scale` times the size of
// the application's font, and keeps that proportion when the application's
// font changes later: a title or a window drawn larger than the rest grows
// and shrinks with it. Setting it again replaces family and scale.
void SetScaledFont(QWidget& widget, std::u16string_view family, double scale);

}  // namespace ui
