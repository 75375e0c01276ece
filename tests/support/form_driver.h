// Drives forms in GUI tests: finds controls by component name and sends them
// real key and mouse events through QTest, answers modal forms, and grabs a
// form to a PNG file under the build folder's test-artifacts/.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "ui/base/qt_text.h"
#include "ui/controls/control.h"
#include "ui/forms/form.h"

namespace ui::test {

// Shows the form and waits until it is the active window.
inline void ShowActive(ui::TForm& form) {
  form.Show();
  form.Window()->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form.Window()));
}

template <typename T = ui::TControl>
T& Find(ui::TForm& form, std::u16string_view name) {
  auto* component = dynamic_cast<T*>(form.FindComponent(name));
  if (component == nullptr) throw std::runtime_error("no such control: " + ui::ToQString(name).toStdString());
  return *component;
}

// The widget a control's keys go to once it has the focus.
inline QWidget* FocusTarget(ui::TControl& control) {
  QWidget* widget = control.Widget();
  return widget->focusProxy() != nullptr ? widget->focusProxy() : widget;
}

inline void Click(ui::TForm& form, std::u16string_view name) {
  QTest::mouseClick(Find(form, name).Widget(), Qt::LeftButton);
}

inline void Key(ui::TForm& form, std::u16string_view name, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  ui::TControl& control = Find(form, name);
  control.SetFocus();
  QTest::keyClick(FocusTarget(control), key, modifiers);
}

inline void Type(ui::TForm& form, std::u16string_view name, const QString& text) {
  ui::TControl& control = Find(form, name);
  control.SetFocus();
  QTest::keyClicks(FocusTarget(control), text);
}

// Runs `answer` with the next modal window once it is up, from inside its
// modal loop (so that a test can drive a form shown by ShowModal).
inline void WhenModal(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start(5);
}

#ifdef ADL_TEST_ARTIFACTS
// Saves a picture of the form; returns the file's path.
inline QString Grab(ui::TForm& form, const QString& fileName) {
  QDir().mkpath(QStringLiteral(ADL_TEST_ARTIFACTS));
  const QString path = QStringLiteral(ADL_TEST_ARTIFACTS) + u'/' + fileName;
  EXPECT_TRUE(form.Window()->grab().save(path, "PNG")) << path.toStdString();
  return path;
}
#endif

}  // namespace ui::test
