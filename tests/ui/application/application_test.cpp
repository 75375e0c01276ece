#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QFontInfo>

#include <thread>

#include "rtl/base/application_exception.h"
#include "rtl/base/exceptions.h"
#include "support/form_driver.h"
#include "support/scripted_dialogs.h"
#include "ui/application/application.h"
#include "ui/base/fonts.h"
#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/forms/form.h"

namespace {

using ui::Application;

TEST(Application, TitleIsTheExecutablesBaseName) {
  ASSERT_NE(Application(), nullptr);
  EXPECT_EQ(Application()->Title(), ui::FromQString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()));
}

TEST(Application, AHandlersExceptionGivesOneErrorBoxAndTheLoopGoesOn) {
  ui::test::ScriptedDialogs dialogs;
  ui::TForm form(nullptr);
  auto* button = rtl::TComponent::Create<ui::TsButton>(&form);
  button->SetName(u"btnFail");
  button->SetParent(&form);
  button->SetBounds(10, 10, 80, 24);
  int clicks = 0;
  button->OnClick = [&](rtl::TPersistent*) {
    if (++clicks == 1) throw rtl::EConvertError(u"bad number");
  };
  ui::test::ShowActive(form);

  ui::test::Click(form, u"btnFail");
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, ui::mtError);
  EXPECT_EQ(dialogs.Boxes[0].Text, u"bad number");
  EXPECT_EQ(dialogs.Boxes[0].Caption, Application()->Title());

  ui::test::Click(form, u"btnFail");
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(dialogs.Boxes.size(), 1u);
}

TEST(Application, AbortIsSilent) {
  ui::test::ScriptedDialogs dialogs;
  ui::Guarded([] { throw rtl::EAbort(u""); });
  ui::Guarded([] { throw std::runtime_error("plain"); });
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text, u"plain");
}

// Exceptions a lower layer hands on instead of raising reach the same box;
// one from another thread is shown once the GUI thread runs its loop.
TEST(Application, HandedOnExceptionsAreShownOnTheGuiThread) {
  ui::test::ScriptedDialogs dialogs;
  const auto handOn = [](const char16_t* text) {
    try {
      throw rtl::EConvertError(text);
    } catch (...) {
      rtl::HandleApplicationException(nullptr);
    }
  };
  handOn(u"in the loop");
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text, u"in the loop");

  std::thread worker(handOn, u"from a worker");
  worker.join();
  EXPECT_EQ(dialogs.Boxes.size(), 1u);
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.Boxes.size(), 2u);
  EXPECT_EQ(dialogs.Boxes[1].Text, u"from a worker");
}

// The cursor is assigned, not stacked: setting it twice and resetting it
// once leaves the default.
TEST(Application, ScreenCursorHasAssignmentSemantics) {
  Application()->SetScreenCursor(ui::crHourGlass);
  Application()->SetScreenCursor(ui::crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Application()->SetScreenCursor(ui::crHandPoint);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  Application()->SetScreenCursor(ui::crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Application()->ScreenCursor(), ui::crDefault);
}

// A cursor of the program's own is set by its number while registered.
TEST(Application, RegisteredCursorsAreSetByNumber) {
  QPixmap image(16, 16);
  image.fill(Qt::black);
  Application()->RegisterCursor(-23, QCursor(image, 0, 0));
  Application()->SetScreenCursor(static_cast<ui::TCursor>(-23));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
  Application()->SetScreenCursor(ui::crDefault);
  Application()->UnregisterCursor(-23);
  EXPECT_FALSE(Application()->CursorRegistered(-23));
  Application()->SetScreenCursor(static_cast<ui::TCursor>(-23));
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  Application()->SetScreenCursor(ui::crDefault);
}

// The forms name Tahoma; the font that really paints is DejaVu Sans, sized
// in points so that it follows the screen's density.
TEST(Application, DesignFontsMapToInstalledOnes) {
  EXPECT_EQ(QFontInfo(ui::MakeFont(u"Tahoma", 12)).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(ui::MakeFont(u"Tahoma", 10.5).pointSizeF(), 10.5);
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(QApplication::font().pixelSize(), -1);
  EXPECT_EQ(QApplication::font().pointSizeF(), 10.0);
  EXPECT_EQ(ui::MapFontFamily(u"Courier New"), QStringLiteral("Courier New"));
}

// A title set larger than the text around it keeps its proportion when the
// application's font grows, and a second setting replaces the first.
TEST(Application, ScaledFontsFollowTheApplicationFont) {
  const QFont normal = QApplication::font();
  ui::TForm form(nullptr);
  auto* title = rtl::TComponent::Create<ui::TsLabel>(&form);
  title->SetParent(&form);
  title->SetFontScale(u"Segoe UI", 1.5);
  EXPECT_EQ(QFontInfo(title->Widget()->font()).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_DOUBLE_EQ(title->Widget()->font().pointSizeF(), 15.0);
  QApplication::setFont(ui::MakeFont(u"Tahoma", 14));
  EXPECT_DOUBLE_EQ(title->Widget()->font().pointSizeF(), 21.0);
  title->SetFontScale(u"Tahoma", 2.0);
  EXPECT_DOUBLE_EQ(title->Widget()->font().pointSizeF(), 28.0);
  QApplication::setFont(normal);
  EXPECT_DOUBLE_EQ(title->Widget()->font().pointSizeF(), 20.0);
}

}  // namespace
