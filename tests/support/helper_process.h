// A test's second process: a helper program started with fork and exec
// (never a bare fork of a process that runs engine threads), with its stdin
// and stdout as pipes, one line each way per step. The storage tests' helper
// is the default; the SQL tests name theirs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace adl::test {

class THelperProcess {
public:
#ifdef ADL_STORAGE_HELPER
  explicit THelperProcess(std::vector<std::string> args) : THelperProcess(ADL_STORAGE_HELPER, std::move(args)) {}
#endif
  THelperProcess(std::string program, std::vector<std::string> args) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec, so that a helper started later holds no end of this
    // one's pipes (its stdin would never end); dup2 makes the child's own
    // ends inheritable again.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    args.insert(args.begin(), std::move(program));
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    FPid = fork();
    if (FPid == 0) {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    FIn = toChild[1];
    FOut = fromChild[0];
  }
  ~THelperProcess() {
    Finish();
    if (FOut >= 0) close(FOut);
  }
  THelperProcess(const THelperProcess&) = delete;
  THelperProcess& operator=(const THelperProcess&) = delete;

  void Send(const std::string& line) {
    std::string text = line + "\n";
    ssize_t ignored = write(FIn, text.data(), text.size());
    (void)ignored;
  }
  // The next line, without its end; empty when the helper is gone.
  std::string Receive() {
    std::string line;
    char c = 0;
    while (read(FOut, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  pid_t Pid() const { return FPid; }
  // The helper's stdout, for waiting on several helpers at once (poll).
  int OutputDescriptor() const { return FOut; }
  std::string Ask(const std::string& line) {
    Send(line);
    return Receive();
  }
  // Ends stdin and waits: the helper's exit code.
  int Finish() {
    if (FIn >= 0) {
      close(FIn);
      FIn = -1;
    }
    return Wait();
  }
  void Kill() {
    if (FPid > 0 && !FWaited) kill(FPid, SIGKILL);
    Wait();
  }

private:
  int Wait() {
    if (FPid <= 0 || FWaited) return FStatus;
    int status = 0;
    waitpid(FPid, &status, 0);
    FWaited = true;
    FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return FStatus;
  }

  pid_t FPid = -1;
  int FIn = -1;
  int FOut = -1;
  bool FWaited = false;
  int FStatus = -1;
};

}  // namespace adl::test
