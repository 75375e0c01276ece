// TApplication: the one application object. It owns Qt's application, knows
// every form (the first one created while there is no main form becomes
// the main form), the screen cursor and
// the title (the executable's base name), and runs every event and action
// handler in a guard: an exception a handler lets escape is shown in one
// error box and the event loop goes on (EAbort silently).
//
// Forms created through CreateForm are owned by the application; any form
// registers itself while it lives. User-interface thread only.
#pragma once

#include <exception>
#include <QCursor>
#include <map>
#include <string>
#include <vector>

#include "rtl/component/component.h"

class QApplication;

namespace ui {

class TForm;

// The platform's cursor numbers.
enum TCursor : int { crDefault = 0, crArrow = -2, crHourGlass = -11, crSQLWait = -17, crHandPoint = -21 };

class TApplication : public rtl::TComponent {
public:
  // argc and argv must outlive the object, as Qt requires.
  TApplication(int& argc, char** argv);
  ~TApplication() override;
  const char* ClassName() const override { return "TApplication"; }

  const std::u16string& Title() const { return FTitle; }
  void SetTitle(std::u16string title) { FTitle = std::move(title); }

  // Constructs a form owned by the application and runs its OnCreate.
  template <typename T, typename... Args>
  T* CreateForm(Args&&... args) {
    T* form = rtl::TComponent::Create<T>(this, std::forward<Args>(args)...);
    form->DoCreate();
    return form;
  }

  TForm* MainForm() const { return FMainForm; }
  // The form activated last that still lives.
  TForm* ActiveForm() const { return FActiveForm; }
  bool IsFormAlive(const TForm* form) const;
  int FormCount() const { return int(FForms.size()); }
  TForm* Forms(int index) const { return FForms.at(size_t(index)); }

  // Shows the main form and runs the event loop until it closes.
  int Run();
  void ProcessMessages();
  // Ends Run's event loop once control returns to it (nothing outside Run).
  void Terminate();
  // Frees the form once control returns to the event loop.
  void ReleaseForm(TForm* form);

  TCursor ScreenCursor() const { return FCursor; }
  // Assignment, not a stack: crDefault removes any cursor set before.
  void SetScreenCursor(TCursor cursor);
  // Screen cursors of the program's own under a number of its choice, set
  // with SetScreenCursor like the built-in ones while registered.
  void RegisterCursor(int number, const QCursor& cursor);
  void UnregisterCursor(int number);
  bool CursorRegistered(int number) const { return FCursors.count(number) > 0; }

  // Shows the exception the way a guarded handler does.
  void ShowException(std::exception_ptr error);

  // Called by TForm only.
  void FormCreated(TForm* form);
  void FormActivated(TForm* form);
  void FormDestroyed(TForm* form);

private:
  void FreeReleased();

  QApplication* FQt = nullptr;  // owned; freed after every form
  bool FOwnsQt = false;
  std::u16string FTitle;
  std::vector<TForm*> FForms;  // living forms, not owned
  std::vector<TForm*> FReleased;
  TForm* FMainForm = nullptr;
  TForm* FActiveForm = nullptr;
  TCursor FCursor = crDefault;
  std::map<int, QCursor> FCursors;
  bool FRunning = false;
};

// The application object, nullptr before it is made and after it is freed.
TApplication* Application();

// Runs a handler so that nothing it raises crosses the event loop.
template <typename F>
void Guarded(F&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    if (Application() != nullptr) Application()->ShowException(std::current_exception());
  }
}

}  // namespace ui
