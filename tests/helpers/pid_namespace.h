// A PID namespace a test makes for itself: a body run as process 1 of a new namespace, in a
// mount namespace of its own with /proc mounted afresh for it or with the /proc of the test's
// namespace left in place, talking to the test by lines. Where this process may not make
// namespaces as it is, a user namespace that maps it to root is tried first; where the machine
// allows none, started() is false and why() says so, for the test to skip.
#pragma once

#include <fcntl.h>
#include <linux/sched.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace kv::testing {

// Lines between the test and the body; each ends at a newline.
class LinePipe {
 public:
  LinePipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~LinePipe() {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  LinePipe(const LinePipe&) = delete;
  LinePipe& operator=(const LinePipe&) = delete;

  void Send(const std::string& line) const {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fds_[1], text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // The next line; empty when the other end has closed.
  std::string Receive() const {
    std::string line;
    char c = 0;
    for (;;) {
      const ssize_t n = read(fds_[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') return line;
      line += c;
    }
  }
  void CloseWriting() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  void CloseReading() {
    if (fds_[0] >= 0) close(fds_[0]);
    fds_[0] = -1;
  }

 private:
  int fds_[2];
};

// The body's side: lines to and from the test.
struct NamespaceLink {
  const LinePipe& toTest;
  const LinePipe& fromTest;
  void Send(const std::string& line) const { toTest.Send(line); }
  std::string Receive() const { return fromTest.Receive(); }
};

// What /proc the namespace's processes see.
enum class ProcView {
  Own,    // mounted afresh: only the namespace's processes, by their numbers in it
  Outer,  // the test's: every process by the number the test's namespace gives it
};

class PidNamespace {
 public:
  // body returns "" when all it checked held, or what failed.
  using Body = std::function<std::string(const NamespaceLink&)>;

  PidNamespace(ProcView view, Body body) {
    const pid_t helper = fork();
    if (helper < 0) {
      why_ = std::string("cannot fork: ") + std::strerror(errno);
      return;
    }
    if (helper == 0) RunHelper(view, body);
    helper_ = helper;
    toTest_.CloseWriting();
    fromTest_.CloseReading();
    const std::string first = toTest_.Receive();
    if (first.rfind("started ", 0) == 0) {
      firstPid_ = static_cast<pid_t>(std::stol(first.substr(8)));
      return;
    }
    why_ = first.empty() ? "the namespace's helper ended" : first;
    Reap();
  }
  ~PidNamespace() {
    if (helper_ > 0) {
      kill(helper_, SIGKILL);
      Reap();
    }
  }
  PidNamespace(const PidNamespace&) = delete;
  PidNamespace& operator=(const PidNamespace&) = delete;

  bool started() const { return firstPid_ > 0; }
  const std::string& why() const { return why_; }
  // The namespace's process 1 as the test's namespace numbers it.
  pid_t firstPid() const { return firstPid_; }

  void Send(const std::string& line) const { fromTest_.Send(line); }
  std::string Receive() const { return toTest_.Receive(); }

  // Waits for the body to end: "" when all it checked held, else what failed.
  std::string Finish() {
    std::string result = toTest_.Receive();
    const std::string prefix = "result ";
    while (!result.empty() && result.rfind(prefix, 0) != 0)
      result = toTest_.Receive();
    Reap();
    if (result.empty()) return "the namespace ended without a result";
    return result.substr(prefix.size());
  }

 private:
  [[noreturn]] void RunHelper(ProcView view, const Body& body) {
    toTest_.CloseReading();
    fromTest_.CloseWriting();
    if (const std::string error = Unshare(); !error.empty()) {
      toTest_.Send(error);
      _exit(0);
    }
    const pid_t first = fork();
    if (first < 0) {
      toTest_.Send(std::string("cannot fork into the namespace: ") + std::strerror(errno));
      _exit(0);
    }
    if (first == 0) RunFirst(view, body);
    toTest_.Send("started " + std::to_string(first));
    int status = 0;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
  }

  [[noreturn]] void RunFirst(ProcView view, const Body& body) {
    // Ends with the helper, whose end the test waits for.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The namespace's mounts stay its own; a /proc of its own shows only its processes.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        (view == ProcView::Own &&
         mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)) {
      toTest_.Send(std::string("result cannot mount /proc: ") + std::strerror(errno));
      _exit(0);
    }
    const std::string result = body(NamespaceLink{toTest_, fromTest_});
    toTest_.Send("result " + result);
    std::fflush(nullptr);
    _exit(0);
  }

  // A PID and mount namespace for the next child; a user namespace first where needed.
  static std::string Unshare() {
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) == 0) return "";
    const int plain = errno;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0) {
      return std::string("this machine allows no PID namespace here (") + std::strerror(plain) +
             ", and with a user namespace: " + std::strerror(errno) + ")";
    }
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    return "";
  }

  void Reap() {
    int status = 0;
    while (waitpid(helper_, &status, 0) < 0 && errno == EINTR) {
    }
    helper_ = -1;
  }

  LinePipe toTest_;
  LinePipe fromTest_;
  pid_t helper_ = -1;
  pid_t firstPid_ = -1;
  std::string why_;
};

// Runs check, which returns "" when all it checked held, where the processes are its own: in
// a PID namespace with a /proc of its own, or here where the machine allows none. A test of
// the host's processes then sees neither the machine's other processes come and go nor their
// number, however busy the machine is.
inline std::string WithOwnProcesses(const std::function<std::string()>& check) {
  PidNamespace space(ProcView::Own, [&check](const NamespaceLink&) { return check(); });
  return space.started() ? space.Finish() : check();
}

// Forks a child that takes the given number in this process's namespace (clone3's set_tid,
// which needs the power to administer the namespace); -1 when it cannot. The child runs
// then(), which should never return.
inline pid_t ForkAt(pid_t number, const std::function<void()>& then) {
  clone_args args{};
  args.exit_signal = SIGCHLD;
  pid_t tid = number;
  args.set_tid = reinterpret_cast<std::uint64_t>(&tid);
  args.set_tid_size = 1;
  const long pid = syscall(SYS_clone3, &args, sizeof args);
  if (pid == 0) {
    then();
    _exit(0);
  }
  return static_cast<pid_t>(pid);
}

}  // namespace kv::testing
