#include "rtl/thread/thread.h"

namespace rtl {

TThread::~TThread() {
  Terminate();
  std::lock_guard lock(FJoinMutex);
  if (FThread.joinable()) FThread.join();
}

void TThread::Start() {
  std::lock_guard lock(FJoinMutex);
  if (FThread.joinable() || FFinished) throw EThread(u"Thread already started");
  FThread = std::thread(&TThread::Run, this);
  FThreadId = FThread.get_id();
}

void TThread::Run() {
  // Start records the id only once the thread runs: set it here too, before
  // Execute, so that a thread waiting for itself is refused rather than
  // blocked behind a WaitFor that joins it.
  FThreadId = std::this_thread::get_id();
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  FFinished = true;
}

int TThread::WaitFor() {
  if (FThreadId.load() == std::this_thread::get_id())
    throw EThread(u"Thread cannot wait for itself");
  std::lock_guard lock(FJoinMutex);
  if (FThread.joinable()) FThread.join();
  return FReturnValue;
}

}  // namespace rtl
