// The platform's file filter "desc|pat;pat|desc|pat" as Qt name filters
// ("desc (pat pat)"). "*.*" means every file there and becomes "*"; a
// description without its pattern half gets "*".
#pragma once

#include <QStringList>
#include <string_view>

namespace ui {

QStringList ConvertFilter(std::u16string_view filter);

}  // namespace ui
