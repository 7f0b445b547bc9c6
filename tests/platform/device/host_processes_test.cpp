// The host's process list: stat lines parsed whatever a process calls itself, a fake /proc
// read in one pass, and real children opened and ended through their pidfds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/host_processes.h"
#include "host_tree.h"

namespace kv {
namespace {

using testing::HostTreeTest;

std::string StatLine(int pid, const std::string& name, char state = 'S', unsigned flags = 0x400000,
                     unsigned threads = 1, unsigned long long start = 4242) {
  char line[512];
  std::snprintf(line, sizeof line,
                "%d (%s) %c 1 1 1 0 -1 %u 10 0 0 0 5 6 0 0 20 0 %u 0 %llu 3133440 410 "
                "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 7 0 0 0 0 0\n",
                pid, name.c_str(), state, flags, threads, start);
  return line;
}

TEST(HostProcStat, TakesTheNameBetweenTheFirstAndLastParenthesis) {
  const struct {
    std::string line;
    std::string name;
    unsigned threads;
  } cases[] = {
      {StatLine(7, "bash", 'S', 0, 1), "bash", 1},
      {StatLine(7, "Web Content", 'S', 0, 31), "Web Content", 31},
      {StatLine(7, ") (x) ((", 'R', 0, 2), ") (x) ((", 2},
      {StatLine(7, "", 'S', 0, 1), "", 1},
      {StatLine(7, "kworker/u16:2-events_unbound", 'I', 0, 1), "kworker/u16:2-events_unbound", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto stat = host::ParseProcStat(c.line);
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->name, c.name);
    EXPECT_EQ(stat->threads, c.threads);
    EXPECT_EQ(stat->startTime, 4242u);
  }
  const auto kernelThread = host::ParseProcStat(StatLine(2, "kthreadd", 'S', 0x208040));
  ASSERT_TRUE(kernelThread.has_value());
  EXPECT_NE(kernelThread->flags & host::kKernelThreadFlag, 0u);
  EXPECT_EQ(host::ParseProcStat(StatLine(9, "gone", 'Z'))->state, 'Z');
}

TEST(HostProcStat, RefusesCutShortOrOddLines) {
  const std::string whole = StatLine(7, "bash");
  const std::string codeEnd = " 18446744073709551615 1 1";
  // Up to the code's range, so that each line below is refused for its own fault alone.
  const std::string rest = " 3133440 410" + codeEnd;
  const std::string cases[] = {
      "",
      "7 bash S 1",                                           // no parentheses
      "7 (bash S 1 1",                                        // no closing one
      whole.substr(0, whole.find(codeEnd) + codeEnd.size()),  // ends right after the code's end
      whole.substr(0, whole.find(" 0 4242")),                 // cut before the start time
      whole.substr(0, whole.find(codeEnd)),                   // cut before the code's range
      StatLine(7, "x", 'S', 0, 1).replace(2, 4, ")(x"),       // the last ')' comes too early
      "7 (bash) SS 1 1 1 0 -1 0 10 0 0 0 5 6 0 0 20 0 1 0 4242" + rest,  // a state of two letters
      "7 (bash) S 1 1 1 0 -1 0 10 0 0 0 5 6 0 0 20 0 -1 0 4242" + rest,  // negative threads
      "7 (bash) S 1 1 1 0 -1 0 10 0 0 0 5 6 0 0 20 0 1 0 42x2" + rest,   // not a number
      "7 (bash) S 1 1 1 0 -1 0 10 0 0 0 5 6 0 0 20 0 99999999999 0 4242" + rest,
      "7 (bash) S  1 1 0 -1 0 10 0 0 0 5 6 0 0 20 0 1 0 4242" + rest,  // an empty field
  };
  // The first cut line still holds every field the list needs, as does a whole one of those
  // the faults were put in.
  EXPECT_TRUE(host::ParseProcStat(cases[3]).has_value());
  EXPECT_TRUE(host::ParseProcStat("7 (bash) S 1 1 1 0 -1 0 10 0 0 0 5 6 0 0 20 0 1 0 4242" + rest));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (i == 3) continue;
    SCOPED_TRACE(cases[i]);
    EXPECT_FALSE(host::ParseProcStat(cases[i]).has_value());
  }
}

TEST(HostExecutableName, IsTheLinksLastComponentUnlessTheFileIsGone) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin/bash", "bash"},
      {"/opt/my app/run (1)", "run (1)"},
      {"/usr/bin/vim (deleted)", ""},
      {"/memfd:jit (deleted)", ""},
      {"anon_inode:[eventpoll]", ""},
      {"", ""},
      {"/", ""},
  };
  for (const auto& [target, name] : cases)
    EXPECT_EQ(host::ExecutableName(target), name) << target;
}

class HostProcessListTest : public HostTreeTest {
 protected:
  void Process(int pid, const std::string& stat, const std::string& exe = {}) const {
    Write("proc/" + std::to_string(pid) + "/stat", stat);
    if (!exe.empty())
      std::filesystem::create_symlink(exe, base_ / "proc" / std::to_string(pid) / "exe");
  }
};

// What a list shows of a process, and its start time.
struct Seen {
  std::uint32_t id;
  std::uint32_t threads;
  std::string name;
  std::uint64_t startTime;
  auto operator<=>(const Seen&) const = default;
};

TEST_F(HostProcessListTest, ListsEachLiveProcessOnceWithItsExecutablesName) {
  Process(1, StatLine(1, "systemd", 'S', 0x400100, 1, 10), "/usr/lib/systemd/systemd");
  Process(2, StatLine(2, "kthreadd", 'S', 0x208040, 1, 11));  // a kernel thread: no exe
  Process(30, StatLine(30, "Web Content", 'S', 0x400000, 31, 12), "/usr/lib/firefox/firefox");
  Process(31, StatLine(31, "vim", 'S', 0x400000, 1, 13), "/usr/bin/vim (deleted)");
  Process(40, StatLine(40, "defunct", 'Z', 0x400000, 1, 14), "/usr/bin/defunct");
  Process(41, StatLine(41, "cut", 'S').substr(0, 20));  // an odd line: skipped
  Write("proc/42/status", "Name: vanished\n");          // ended before its stat was read
  Process(50, StatLine(50, "caf\xC3", 'S', 0, 2, 15));  // the host's bytes, as they are
  Write("proc/meminfo", "MemTotal: 1 kB\n");
  Write("proc/self/stat", StatLine(50, "self"));

  const ProcessList list = Device().Processes();
  EXPECT_TRUE(list.complete);
  std::vector<Seen> processes;
  for (const ProcessInfo& p : list.processes)
    processes.push_back({p.id, p.threads, p.name, p.identity.startTime});
  std::sort(processes.begin(), processes.end());
  const std::vector<Seen> expected = {
      {1, 1, "systemd", 10}, {2, 1, "kthreadd", 11}, {30, 31, "firefox", 12},
      {31, 1, "vim", 13},    {50, 2, "caf\xC3", 15},
  };
  EXPECT_EQ(processes, expected);
}

// With descriptors for /proc and its listing but none to open a process's file, the list says
// it is unfinished rather than passing for a machine without processes.
TEST(HostProcesses, AListThatRunsOutOfDescriptorsSaysItIsUnfinished) {
  HostDevice device({});
  ASSERT_TRUE(device.Processes().complete);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free descriptor and the two after it: /proc and its listing.
  const int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest + 2);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const ProcessList list = device.Processes();
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(list.complete);
  EXPECT_TRUE(list.processes.empty());
}

TEST_F(HostProcessListTest, NoProcFolderListsNothing) {
  const ProcessList list = Device().Processes();
  EXPECT_TRUE(list.processes.empty());
  EXPECT_FALSE(list.complete);
}

// A child that sleeps until it is ended.
class Child {
 public:
  Child() : pid_(fork()) {
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // nothing left running by a test that fails half-way
      for (;;)
        pause();
    }
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      Reap();
    }
  }
  pid_t pid() const { return pid_; }
  // The signal that ended it, once it has ended; 0 while it runs.
  int EndedBy() {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return 0;
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }

 private:
  void Reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
  }
  pid_t pid_;
  bool reaped_ = false;
};

std::optional<ProcessInfo> Find(const std::vector<ProcessInfo>& processes, pid_t pid) {
  for (const ProcessInfo& p : processes) {
    if (p.id == static_cast<std::uint32_t>(pid)) return p;
  }
  return std::nullopt;
}

TEST(HostProcesses, AChildIsEndedOnlyWhileItHasTheStartTimeTheSnapshotSaw) {
  HostDevice device({});
  Child child;
  ASSERT_GT(child.pid(), 0);
  const auto seen = Find(device.Processes().processes, child.pid());
  ASSERT_TRUE(seen.has_value());

  // Another start time: the number belongs to a later process, which must not be touched.
  ProcessIdentity later = seen->identity;
  ++later.startTime;
  EXPECT_EQ(device.OpenProcess(seen->id, later), nullptr);
  EXPECT_EQ(child.EndedBy(), 0);

  auto process = device.OpenProcess(seen->id, seen->identity);
  ASSERT_NE(process, nullptr);
  EXPECT_FALSE(process->IsCurrent());
  EXPECT_TRUE(process->Terminate());
  // Terminate waited for the end, so a new list no longer shows it (it is a zombie now).
  EXPECT_FALSE(Find(device.Processes().processes, child.pid()).has_value());
  EXPECT_EQ(child.EndedBy(), SIGKILL);
  // Once it is gone, the number opens nothing.
  EXPECT_EQ(device.OpenProcess(seen->id, seen->identity), nullptr);
}

// A process that runs another program under the same kernel name (a script of the same name for
// another interpreter) shows the new program's name, not the one read for the first.
TEST(HostProcesses, AProcessThatRunsAnotherProgramUnderTheSameNameShowsTheNewOne) {
  namespace fs = std::filesystem;
  if (!fs::exists("/bin/dash") || !fs::exists("/bin/bash")) GTEST_SKIP() << "needs dash and bash";
  std::string pattern = (fs::temp_directory_path() / "kv-exec-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  fs::create_directories(folder / "a");
  fs::create_directories(folder / "b");
  std::ofstream(folder / "a/worker")
      << "#!/bin/dash\nread line\nexec " << (folder / "b/worker") << "\n";
  std::ofstream(folder / "b/worker") << "#!/bin/bash\nread line\n";
  for (const char* script : {"a/worker", "b/worker"})
    fs::permissions(folder / script, fs::perms::owner_all);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(input[0], STDIN_FILENO);
    execl((folder / "a/worker").c_str(), "worker", nullptr);
    _exit(127);
  }
  close(input[0]);
  // Waits (reading the link alone) until the process runs the interpreter, then lists once.
  HostDevice device({});
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const auto shownAs = [&](const std::string& name) {
    for (int attempt = 0; attempt < 5000; ++attempt) {
      std::error_code ec;
      if (fs::read_symlink(link, ec).filename() == name) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto seen = Find(device.Processes().processes, pid);
    return seen ? seen->name : std::string("(not listed)");
  };
  EXPECT_EQ(shownAs("dash"), "dash");
  EXPECT_EQ(write(input[1], "\n", 1), 1);
  EXPECT_EQ(shownAs("bash"), "bash");
  close(input[1]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  fs::remove_all(folder);
}

// /proc serves a thread under its number as it serves a process, though it lists none: a
// thread never opens as a process, even with every fact its folder shows.
TEST(HostProcesses, AThreadUnderItsNumberIsNoProcess) {
  std::atomic<pid_t> tid = 0;
  std::atomic<bool> done = false;
  std::thread thread([&] {
    tid = gettid();
    while (!done)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::ifstream in("/proc/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto stat = host::ParseProcStat(line);
  HostDevice device({});
  const bool opened =
      stat && device.OpenProcess(static_cast<std::uint32_t>(tid), host::IdentityOf(*stat));
  done = true;
  thread.join();
  ASSERT_TRUE(stat.has_value());
  EXPECT_FALSE(opened);
}

TEST(HostProcesses, ItsOwnProcessAndKernelThreadsAreNeverSignalled) {
  HostDevice device({});
  const auto processes = device.Processes().processes;
  const auto self = Find(processes, getpid());
  ASSERT_TRUE(self.has_value());
  auto own = device.OpenProcess(self->id, self->identity);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->IsCurrent());
  EXPECT_FALSE(own->Terminate());

  // kthreadd, where this machine's process namespace shows the kernel's threads.
  const auto kernelThread = Find(processes, 2);
  if (kernelThread && kernelThread->name == "kthreadd") {
    auto opened = device.OpenProcess(kernelThread->id, kernelThread->identity);
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->Terminate());
  }
}

}  // namespace
}  // namespace kv
