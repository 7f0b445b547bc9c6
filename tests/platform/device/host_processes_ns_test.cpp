// The host's processes where numbers mislead: a /proc of another PID namespace than the
// device's, a later process under the number and start time of an ended one, and a process
// whose first thread has ended while the others run. Each runs in namespaces the test makes,
// skipped where the machine allows none.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/host_device.h"
#include "device/host_processes.h"
#include "helpers/pid_namespace.h"

namespace kv {
namespace {

using testing::ForkAt;
using testing::LinePipe;
using testing::NamespaceLink;
using testing::PidNamespace;
using testing::ProcView;

// A child's life: asleep until it is ended, or its parent is, so that a test that fails
// half-way leaves nothing running.
[[noreturn]] void SleepForever() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (;;)
    pause();
}

std::optional<ProcessInfo> Find(const Device& device, std::uint32_t id) {
  for (const ProcessInfo& p : device.Processes().processes) {
    if (p.id == id) return p;
  }
  return std::nullopt;
}

// A child of the test, ended and reaped however the test ends.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  // The status it ended with, waiting for its end; it is reaped.
  int Reap() {
    int status = 0;
    waitpid(std::exchange(pid_, -1), &status, 0);
    return status;
  }

 private:
  pid_t pid_;
};

// The signal that ended a child of this process; 0 while it runs.
int EndedBy(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return 0;
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// The number /proc gives this process.
std::uint32_t NumberInProc() {
  char target[32] = {};
  const ssize_t got = readlink("/proc/self", target, sizeof target - 1);
  return got > 0 ? static_cast<std::uint32_t>(std::stoul(target)) : 0;
}

// A child that tells its number in /proc, then sleeps.
pid_t ForkTellingItsNumber(std::uint32_t& number) {
  LinePipe told;
  const pid_t pid = fork();
  if (pid == 0) {
    told.Send(std::to_string(NumberInProc()));
    SleepForever();
  }
  const std::string line = told.Receive();
  number = line.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(line));
  return pid;
}

// The result of a namespace's body, skipping the test where the namespace could not be made.
#define KV_FINISH(space)                                                  \
  do {                                                                    \
    const std::string result = (space).Finish();                          \
    if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result.substr(6); \
    EXPECT_EQ(result, "");                                                \
  } while (0)

#define KV_REQUIRE_STARTED(space) \
  if (!(space).started()) GTEST_SKIP() << (space).why()

// The device runs in a namespace of its own but reads the /proc of the test's, as in a sandbox
// that leaves /proc as it was: it lists the outer numbers, under which its own namespace may
// hold other processes. Ending a listed process must reach that process or nothing.
TEST(HostProcessesInNamespaces, WithTheOuterProcOnlyTheListedProcessIsEverSignalled) {
  const pid_t outer = fork();
  if (outer == 0) SleepForever();
  ASSERT_GT(outer, 0);
  Child sleeper(outer);
  PidNamespace space(ProcView::Outer, [outer](const NamespaceLink&) -> std::string {
    // Inside, another process takes the outer process's number.
    const pid_t twin = ForkAt(outer, SleepForever);
    if (twin < 0) return "skip: this machine lets no process choose its number (clone3 set_tid)";
    HostDevice device({});
    const auto listed = Find(device, static_cast<std::uint32_t>(outer));
    if (!listed) return "the outer process is not listed";
    auto opened = device.OpenProcess(listed->id, listed->identity);
    if (opened == nullptr) return "the outer process does not open";
    if (opened->IsCurrent()) return "the outer process passes for this one";
    // The kernel lets no signal out of the namespace: refused, and the twin is untouched.
    if (opened->Terminate()) return "a process outside the namespace was reported ended";
    if (EndedBy(twin) != 0) return "the namespace's own process under the number was ended";

    // This process, listed under its outer number, is itself.
    const auto self = Find(device, NumberInProc());
    if (!self) return "this process is not listed";
    auto own = device.OpenProcess(self->id, self->identity);
    if (own == nullptr || !own->IsCurrent()) return "this process does not pass for itself";

    // A child in the namespace, listed under its outer number, is ended.
    std::uint32_t childNumber = 0;
    const pid_t child = ForkTellingItsNumber(childNumber);
    const auto seen = Find(device, childNumber);
    if (!seen) return "the namespace's child is not listed";
    auto ending = device.OpenProcess(seen->id, seen->identity);
    if (ending == nullptr || ending->IsCurrent() || !ending->Terminate())
      return "the namespace's child is not ended";
    if (EndedBy(child) != SIGKILL) return "the namespace's child still runs";
    return "";
  });
  KV_REQUIRE_STARTED(space);
  KV_FINISH(space);
  EXPECT_EQ(EndedBy(outer), 0);
}

// The device reads the /proc of a namespace it is not in (a container's, say), whose small
// numbers belong to other processes here.
TEST(HostProcessesInNamespaces, WithAnInnerProcTheListedProcessIsEndedNotTheOneHereUnderItsNumber) {
  PidNamespace space(ProcView::Own, [](const NamespaceLink& link) -> std::string {
    const pid_t child = fork();
    if (child == 0) SleepForever();
    link.Send(std::to_string(child));
    link.Receive();
    return EndedBy(child) == SIGKILL ? "" : "the child in the namespace still runs";
  });
  KV_REQUIRE_STARTED(space);
  const std::uint32_t child = static_cast<std::uint32_t>(std::stoul(space.Receive()));
  HostDevice device({}, {.procRoot = "/proc/" + std::to_string(space.firstPid()) + "/root/proc"});
  const auto seen = Find(device, child);
  ASSERT_TRUE(seen.has_value());
  auto opened = device.OpenProcess(seen->id, seen->identity);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->IsCurrent());
  EXPECT_TRUE(opened->Terminate());
  // The namespace's first process is its init, which is never signalled.
  const auto first = Find(device, 1);
  ASSERT_TRUE(first.has_value());
  auto init = device.OpenProcess(1, first->identity);
  ASSERT_NE(init, nullptr);
  EXPECT_FALSE(init->Terminate());
  space.Send("check");
  KV_FINISH(space);
}

// Makes a process under the number of one that has just ended, until both have the same start
// time (the kernel counts it in ticks of 10 ms), and reports whether the ended one's identity
// opens it. make(number) forks it and returns its number, or -1. Each attempt takes a number
// of its own, so that none waits for the number of an earlier one to be free.
std::string ALaterProcessAtTheSameTick(const std::function<pid_t(pid_t)>& make) {
  HostDevice device({});
  for (pid_t number = 300; number < 2300; ++number) {
    const pid_t first = ForkAt(number, SleepForever);
    if (first < 0 && (errno == EPERM || errno == ENOSYS))
      return "skip: this machine lets no process choose its number (clone3 set_tid)";
    if (first < 0) return std::string("cannot fork at a number: ") + std::strerror(errno);
    const auto seen = Find(device, static_cast<std::uint32_t>(number));
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    if (!seen) return "the first process is not listed";
    if (make(number) < 0) return "cannot make the later process";
    const auto later = Find(device, static_cast<std::uint32_t>(number));
    if (!later) return "the later process is not listed";
    if (later->identity.startTime != seen->identity.startTime) {
      kill(number, SIGKILL);
      continue;
    }
    if (device.OpenProcess(later->id, seen->identity) != nullptr)
      return "the later process opens for the ended one";
    if (device.OpenProcess(later->id, later->identity) == nullptr)
      return "the later process does not open for itself";
    return "";
  }
  return "skip: no later process started in the same tick as the first";
}

TEST(HostProcessesInNamespaces, ALaterProcessWithTheNumberAndStartTimeButAnotherNameIsNotOpened) {
  PidNamespace space(ProcView::Own, [](const NamespaceLink&) {
    return ALaterProcessAtTheSameTick([](pid_t number) {
      LinePipe named;
      const pid_t pid = ForkAt(number, [&named] {
        prctl(PR_SET_NAME, "impostor");
        named.Send("named");
        SleepForever();
      });
      if (pid > 0) named.Receive();
      return pid;
    });
  });
  KV_REQUIRE_STARTED(space);
  KV_FINISH(space);
}

TEST(HostProcessesInNamespaces, ALaterProcessWithTheNumberAndStartTimeButAnotherParentIsNotOpened) {
  PidNamespace space(ProcView::Own, [](const NamespaceLink&) {
    // The later process is made by a child, which is its parent.
    LinePipe ask, made;
    const pid_t maker = fork();
    if (maker == 0) {
      signal(SIGCHLD, SIG_IGN);  // its children are reaped as they end
      for (;;) {
        const std::string number = ask.Receive();
        if (number.empty()) _exit(0);
        made.Send(std::to_string(ForkAt(static_cast<pid_t>(std::stol(number)), SleepForever)));
      }
    }
    std::string result = ALaterProcessAtTheSameTick([&](pid_t number) {
      ask.Send(std::to_string(number));
      return static_cast<pid_t>(std::stol(made.Receive()));
    });
    kill(maker, SIGKILL);
    return result;
  });
  KV_REQUIRE_STARTED(space);
  KV_FINISH(space);
}

// The first thread ends; the process lives on in its other two, the kernel showing it as a
// zombie that still has threads.
TEST(HostProcessesInNamespaces, AProcessWhoseFirstThreadHasEndedIsListedAndEnded) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int i = 0; i < 2; ++i)
      std::thread(SleepForever).detach();
    syscall(SYS_exit, 0);  // this thread only
  }
  ASSERT_GT(pid, 0);
  Child child(pid);
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::optional<host::ProcStat> stat;
  for (int attempt = 0; attempt < 5000; ++attempt) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    stat = host::ParseProcStat(line);
    if (stat && stat->state == 'Z' && stat->threads == 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(stat && stat->state == 'Z' && stat->threads == 3);
  HostDevice device({});
  const auto seen = Find(device, static_cast<std::uint32_t>(pid));
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->threads, 3u);
  auto opened = device.OpenProcess(seen->id, seen->identity);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->Terminate());
  const int status = child.Reap();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(Find(device, static_cast<std::uint32_t>(pid)).has_value());
}

}  // namespace
}  // namespace kv
