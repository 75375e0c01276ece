// TImageList: images kept by index for actions, menu items and buttons.
#pragma once

#include <QIcon>
#include <string_view>
#include <vector>

#include "rtl/component/component.h"

namespace ui {

class TImageList : public rtl::TComponent {
public:
  explicit TImageList(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  const char* ClassName() const override { return "TImageList"; }

  int Count() const { return int(FIcons.size()); }
  // Returns the new image's index.
  int Add(const QIcon& icon);
  // Raises EInvalidOperation when the file holds no image.
  int AddFromFile(std::u16string_view fileName);
  void Clear() { FIcons.clear(); }
  // A null icon for an index outside the list (such as -1).
  QIcon Icon(int index) const;

private:
  std::vector<QIcon> FIcons;
};

}  // namespace ui
