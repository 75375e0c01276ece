#include "app/data/icon_module.h"

#include <QIcon>
#include <QPixmap>

#include "app/data/icon_drawings.h"
#include "ui/controls/image_list.h"

namespace app {

TdmImg24Icons* dmImg24Icons = nullptr;

TdmImg24Icons::TdmImg24Icons(rtl::TComponent* owner) : rtl::TComponent(owner) {
  SetName(u"dmImg24Icons");
  sailGoogle = Create<ui::TImageList>(this);
  sailGoogle->SetName(u"sailGoogle");
  for (int index = 0; index < kIconCount; ++index) {
    QPixmap pixmap(kIconSize, kIconSize);
    if (!DrawIcon(index, pixmap)) DrawPlaceholderIcon(pixmap);
    sailGoogle->Add(QIcon(pixmap));
  }
  if (dmImg24Icons == nullptr) dmImg24Icons = this;
}

TdmImg24Icons::~TdmImg24Icons() {
  if (dmImg24Icons == this) dmImg24Icons = nullptr;
}

}  // namespace app
