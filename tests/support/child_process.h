// A forked child process running a test step, with a pipe each way so that
// parent and child can take turns. The child's result is its exit code; it
// leaves through _exit so that nothing of the test runner runs twice.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

class ChildProcess {
public:
  // Exit code the child reports when its body raised.
  static constexpr int kRaised = 99;

  explicit ChildProcess(const std::function<int(ChildProcess&)>& body) {
    if (pipe(FToChild) != 0 || pipe(FToParent) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      close(FToChild[1]);
      close(FToParent[0]);
      FIsChild = true;
      int code = kRaised;
      try {
        code = body(*this);
      } catch (...) {
      }
      _exit(code);
    }
    close(FToChild[0]);
    close(FToParent[1]);
  }
  ~ChildProcess() {
    if (FPid > 0 && !FWaited) Kill();
    for (int fd : {FToChild[1], FToParent[0]}) {
      if (fd >= 0) close(fd);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return FPid > 0; }
  // One byte to the other side; Receive returns 0 when the other side is gone.
  void Send(char c) {
    ssize_t ignored = write(FIsChild ? FToParent[1] : FToChild[1], &c, 1);
    (void)ignored;
  }
  char Receive() {
    char c = 0;
    return read(FIsChild ? FToChild[0] : FToParent[0], &c, 1) == 1 ? c : 0;
  }
  // The child's exit code, or -1 when it did not exit normally.
  int Wait() {
    int status = 0;
    waitpid(FPid, &status, 0);
    FWaited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    kill(FPid, SIGKILL);
    Wait();
  }

private:
  pid_t FPid = -1;
  bool FIsChild = false;
  bool FWaited = false;
  int FToChild[2] = {-1, -1};
  int FToParent[2] = {-1, -1};
};
