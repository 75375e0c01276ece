#include "ui/application/application.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "rtl/base/application_exception.h"
#include "rtl/base/exceptions.h"
#include "ui/actions/key_dispatch.h"
#include "ui/base/fonts.h"
#include "ui/base/qt_text.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/forms/form.h"

namespace ui {

namespace {

TApplication* TheApplication = nullptr;

Qt::CursorShape ShapeOf(TCursor cursor) {
  switch (cursor) {
    case crHourGlass: return Qt::WaitCursor;
    case crSQLWait: return Qt::BusyCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

std::u16string MessageOf(std::exception_ptr error, bool& silent) {
  silent = false;
  try {
    std::rethrow_exception(error);
  } catch (const rtl::EAbort&) {
    silent = true;
  } catch (const rtl::Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return FromQString(QString::fromUtf8(e.what()));
  } catch (...) {
  }
  return u"Unknown exception";
}

}  // namespace

TApplication* Application() { return TheApplication; }

TApplication::TApplication(int& argc, char** argv) : rtl::TComponent(nullptr) {
  if (TheApplication != nullptr) throw rtl::Exception(u"The application object exists already");
  if (QApplication::instance() == nullptr) {
    FQt = new QApplication(argc, argv);
    FOwnsQt = true;
  }
  TheApplication = this;
  FTitle = FromQString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
  QApplication::setFont(MakeFont(u"Tahoma", 10));
  // The main form's closing ends the program, not the last window's.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallKeyDispatch();
  // Exceptions the lower layers must not let escape are shown like those of
  // a guarded handler; one raised off the GUI thread is shown on it.
  rtl::SetApplicationExceptionHandler([this](const void*, std::exception_ptr error) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      ShowException(error);
    } else {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [this, error] { ShowException(error); },
                                Qt::QueuedConnection);
    }
  });
}

TApplication::~TApplication() {
  rtl::SetApplicationExceptionHandler({});
  DestroyComponents();
  SetScreenCursor(crDefault);
  TheApplication = nullptr;
  if (FOwnsQt) delete FQt;
}

bool TApplication::IsFormAlive(const TForm* form) const {
  return std::find(FForms.begin(), FForms.end(), form) != FForms.end();
}

int TApplication::Run() {
  if (FMainForm == nullptr) return 0;
  FMainForm->Show();
  FRunning = true;
  const int result = QApplication::exec();
  FRunning = false;
  return result;
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Terminate() {
  // Quitting leaves every running event loop, so only Run's may be asked to.
  if (!FRunning) return;
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void TApplication::ReleaseForm(TForm* form) {
  if (std::find(FReleased.begin(), FReleased.end(), form) != FReleased.end()) return;
  FReleased.push_back(form);
  QTimer::singleShot(0, qApp, [] {
    if (TheApplication != nullptr) TheApplication->FreeReleased();
  });
}

void TApplication::FreeReleased() {
  while (!FReleased.empty()) {
    TForm* form = FReleased.back();
    FReleased.pop_back();
    if (IsFormAlive(form)) delete form;
  }
}

void TApplication::SetScreenCursor(TCursor cursor) {
  const auto registered = FCursors.find(cursor);
  const QCursor shown = registered != FCursors.end() ? registered->second : QCursor(ShapeOf(cursor));
  if (QGuiApplication::overrideCursor() != nullptr) {
    if (cursor == crDefault) {
      while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    } else {
      QGuiApplication::changeOverrideCursor(shown);
    }
  } else if (cursor != crDefault) {
    QGuiApplication::setOverrideCursor(shown);
  }
  FCursor = cursor;
}

void TApplication::RegisterCursor(int number, const QCursor& cursor) { FCursors[number] = cursor; }

void TApplication::UnregisterCursor(int number) { FCursors.erase(number); }

void TApplication::ShowException(std::exception_ptr error) {
  bool silent = false;
  const std::u16string message = MessageOf(error, silent);
  if (silent) return;
  try {
    MessageDlg(mtError, FTitle, message, mbOK);
  } catch (...) {
    // The box itself failed: nothing may cross the event loop, so the
    // message goes to the error stream instead.
    std::fprintf(stderr, "%s\n", QString::fromStdU16String(message).toLocal8Bit().constData());
  }
}

void TApplication::FormCreated(TForm* form) {
  FForms.push_back(form);
  if (FMainForm == nullptr) FMainForm = form;
}

void TApplication::FormActivated(TForm* form) { FActiveForm = form; }

void TApplication::FormDestroyed(TForm* form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
  FReleased.erase(std::remove(FReleased.begin(), FReleased.end(), form), FReleased.end());
  if (FMainForm == form) FMainForm = nullptr;
  if (FActiveForm == form) FActiveForm = nullptr;
}

}  // namespace ui
