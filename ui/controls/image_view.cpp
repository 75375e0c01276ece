/*
 * Shows a picture scaled into a label, keeping the unscaled original in FPicture. Loading and
 * clearing replace FPicture and then call Show, and the label calls Show again whenever it is
 * resized. Each scaling starts from the original, so repeated resizing does not blur the picture.
 */
#include "ui/controls/image_view.h"

#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>

#include "ui/base/qt_text.h"

namespace ui {

namespace {

// Rescales the picture whenever the view's bounds change.
class TPictureLabel : public QLabel {
public:
  std::function<void()> Resized;

protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Empty until the view's constructor sets it.
    if (Resized) Resized();
  }
};

}  // namespace

TImageView::TImageView(rtl::TComponent* owner) : TControl(owner, new TPictureLabel) {
  auto* label = static_cast<TPictureLabel*>(Widget());
  label->setAlignment(Qt::AlignCenter);
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  label->Resized = [this] { Show(); };
}

bool TImageView::LoadFromFile(const std::u16string& path) {
  const QString file = ToQString(path);
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix != u"png" && suffix != u"ico") return false;
  QImageReader reader(file, suffix.toLatin1());
  // An icon file holds several sizes: take the largest.
  QImage best;
  do {
    const QImage image = reader.read();
    // best starts null with an area of 0, so the first decoded image is taken; a 32x32 image
    // (1024) then replaces a 16x16 one (256), and equal areas keep the earlier.
    if (!image.isNull() && image.width() * image.height() > best.width() * best.height()) best = image;
  } while (reader.jumpToNextImage());
  if (best.isNull()) return false;
  FPicture = QPixmap::fromImage(best);
  Show();
  return true;
}

void TImageView::Clear() {
  FPicture = QPixmap();
  Show();
}

void TImageView::Show() {
  auto* label = static_cast<QLabel*>(Widget());
  if (FPicture.isNull()) return label->clear();
  label->setPixmap(FPicture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace ui
