// The drawn images of the icon list: one small line drawing per index the
// program's actions use, in a dark grey on a transparent 24 x 24 pixmap.
#pragma once

#include <QPixmap>

namespace app {

// True when `index` has a drawing of its own; the pixmap is then drawn.
bool DrawIcon(int index, QPixmap& pixmap);
// The image of every other index: a faint rounded square.
void DrawPlaceholderIcon(QPixmap& pixmap);
// The category drag cursor: an arrow with a plus sign (32 x 32, the tip at 0, 0).
void DrawDragCopyCursor(QPixmap& pixmap);

}  // namespace app
