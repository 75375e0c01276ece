#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include "support/form_driver.h"
#include "support/temp_dir.h"
#include "ui/controls/image_view.h"

namespace {

std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes.toStdString();
}

QImage Filled(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// The view keeps its bounds whatever it shows, takes .png and .ico files
// and refuses anything else without losing its picture.
TEST(ImageView, ShowsPngAndIcoAtItsFixedSize) {
  TempDir folder;
  WriteFileBytes(folder.File("logo.png"), Encoded(Filled(200, 100, Qt::blue), "PNG"));
  WriteFileBytes(folder.File("TalvoWQ.ico"), Encoded(Filled(48, 48, Qt::red), "ICO"));
  WriteFileBytes(folder.File("logo.jpg"), Encoded(Filled(10, 10, Qt::green), "JPG"));
  WriteFileBytes(folder.File("broken.png"), "not a picture");

  ui::TForm form(nullptr);
  form.SetClientSize(300, 200);
  auto* view = rtl::TComponent::Create<ui::TImageView>(&form);
  view->SetParent(&form);
  view->SetBounds(10, 10, 100, 50);
  EXPECT_FALSE(view->HasPicture());

  ASSERT_TRUE(view->LoadFromFile(folder.File("logo.png")));
  EXPECT_EQ(view->PictureSize(), QSize(200, 100));
  ui::test::ShowActive(form);
  EXPECT_EQ(QSize(view->Width(), view->Height()), QSize(100, 50));
  const QPixmap shown = static_cast<QLabel*>(view->Widget())->pixmap();
  EXPECT_EQ(shown.size(), QSize(100, 50)) << "scaled into the bounds";

  ASSERT_TRUE(view->LoadFromFile(folder.File("TalvoWQ.ico")));
  EXPECT_EQ(view->PictureSize(), QSize(48, 48));
  EXPECT_EQ(static_cast<QLabel*>(view->Widget())->pixmap().toImage().pixelColor(25, 25), QColor(Qt::red));

  for (const char* refused : {"logo.jpg", "broken.png", "missing.png"}) {
    EXPECT_FALSE(view->LoadFromFile(folder.File(refused))) << refused;
    EXPECT_EQ(view->PictureSize(), QSize(48, 48)) << refused;
  }
  EXPECT_EQ(QSize(view->Width(), view->Height()), QSize(100, 50));
  view->Clear();
  EXPECT_FALSE(view->HasPicture());
}

}  // namespace
