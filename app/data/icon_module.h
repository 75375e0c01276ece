// TdmImg24Icons: the program's one icon list, sailGoogle, 263 images of
// 24 x 24 pixels that actions, menus, title bars and buttons pick by index.
// The images the program shows come from the desktop's freedesktop icon
// theme (Adwaita behind it), mapped by index in one table; where no themed
// icon fits they are drawn (icon_drawings.h), and every other index holds a
// plain placeholder, so indexes stay where the forms expect them.
//
// Made by the program's start before the database module, owned by the
// application object (a Qt application must exist), reached through the
// global dmImg24Icons. User-interface thread only.
#pragma once

#include "rtl/component/component.h"

namespace ui {
class TImageList;
}

namespace app {

class TdmImg24Icons : public rtl::TComponent {
public:
  static constexpr int kIconCount = 263;
  static constexpr int kIconSize = 24;

  explicit TdmImg24Icons(rtl::TComponent* owner);
  ~TdmImg24Icons() override;
  const char* ClassName() const override { return "TdmImg24Icons"; }

  ui::TImageList* sailGoogle;  // owned as a component
};

extern TdmImg24Icons* dmImg24Icons;

}  // namespace app
