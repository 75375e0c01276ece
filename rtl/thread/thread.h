// TThread: a thread whose work is the subclass's Execute.
//
// The thread runs from Start until Execute returns. Terminate only sets a
// flag that Execute polls (Terminated); WaitFor joins the thread and returns
// its ReturnValue. An exception leaving Execute ends the thread and is kept
// in FatalException; it never reaches another thread.
//
// Ownership: whoever frees a started thread must Terminate and WaitFor first
// when Execute uses members of the subclass; the base destructor does so as a
// last resort only, after the subclass's members are gone.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "rtl/base/exceptions.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(EThread, Exception)

class TThread {
public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts Execute on a new thread; raises EThread when already started.
  void Start();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  bool Finished() const { return FFinished; }
  // Blocks until Execute has returned (at once when never started). Raises
  // EThread when called from the thread itself.
  int WaitFor();
  // Valid once WaitFor returned.
  std::exception_ptr FatalException() const { return FFatalException; }

protected:
  virtual void Execute() = 0;
  void SetReturnValue(int value) { FReturnValue = value; }

private:
  void Run();

  std::thread FThread;
  std::atomic<std::thread::id> FThreadId;
  std::mutex FJoinMutex;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  int FReturnValue = 0;
  std::exception_ptr FFatalException;
};

}  // namespace rtl
