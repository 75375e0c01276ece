// TImageView: a picture at a fixed size. It loads a .png or .ico file
// (another kind, or a file that does not decode, is refused and the view
// keeps its picture) and shows it scaled into its bounds, keeping its
// proportions; the view never resizes itself to the picture.
#pragma once

#include <string>

#include "ui/controls/control.h"

namespace ui {

class TImageView : public TControl {
public:
  explicit TImageView(rtl::TComponent* owner);
  const char* ClassName() const override { return "TImageView"; }

  bool LoadFromFile(const std::u16string& path);
  bool HasPicture() const { return !FPicture.isNull(); }
  QSize PictureSize() const { return FPicture.size(); }
  void Clear();

private:
  void Show();
  QPixmap FPicture;
};

}  // namespace ui
