// The Processes page from a host snapshot to the painted list, against its yardstick measured in
// the same run: a bare C pass reading each /proc/N/stat once, timed turn about with the page
// (in alternating order, so that a busy machine slows both alike) and compared by medians; and
// for scale, the same pass reading each executable link too, and `ps -e -o pid,comm,nlwp`.
// The sizes are 1,000, 10,000 and 30,000 processes: sleeping children in a PID namespace of the
// benchmark's own with /proc mounted for it, so that every reader sees the same N (where the
// machine allows no namespace, the host's /proc with children added, which it says). Then the
// memory the program keeps after a 30,000-process list gives way to a 300-process one, against
// where it stood before the long list.
// Targets: the page at most 1.1x the stat pass at every size; resident memory after the long
// list within 1 MB of before.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/state.h"
#include "bench/list_stage.h"
#include "controls/report_list.h"
#include "pages/refresh.h"

namespace {

// --- the processes to list --------------------------------------------------------------

std::size_t CountProcesses() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    n += !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
  }
  return n;
}

// Sleeping children sharing this process's memory (so that thousands cost the kernel little
// more than their task records), each ended with the bench if it dies first. Their stacks are
// mapped apart from the heap, so that the program's own memory can be read beside them.
class Children {
 public:
  ~Children() { EndAll(); }

  // Starts or ends children until /proc shows about `total` processes.
  void Resize(std::size_t total) {
    const std::size_t others = CountProcesses() - pids_.size();
    const std::size_t wanted = total > others ? total - others : 0;
    while (pids_.size() > wanted)
      EndLast();
    while (pids_.size() < wanted) {
      const pid_t pid = Spawn();
      if (pid <= 0)
        throw std::runtime_error("cannot start a child: " + std::string(strerror(errno)));
      pids_.push_back(pid);
    }
  }

 private:
  static constexpr std::size_t kStackBytes = std::size_t{16} * 1024;

  void EndLast() {
    kill(pids_.back(), SIGKILL);
    waitpid(pids_.back(), nullptr, __WALL);
    pids_.pop_back();
    munmap(stacks_.back(), kStackBytes);
    stacks_.pop_back();
  }
  void EndAll() noexcept {
    while (!pids_.empty())
      EndLast();
  }

  static int Sleep(void*) {
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    for (;;)
      syscall(SYS_pause);
  }

  pid_t Spawn() {
    void* stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    const pid_t pid = clone(Sleep, static_cast<char*>(stack) + kStackBytes,
                            CLONE_VM | CLONE_FS | CLONE_FILES | SIGCHLD, nullptr);
    if (pid <= 0) {
      munmap(stack, kStackBytes);
      return pid;
    }
    stacks_.push_back(stack);
    return pid;
  }

  std::vector<pid_t> pids_;
  std::vector<void*> stacks_;
};

Children children;

// --- what is measured -------------------------------------------------------------------

// The yardstick: each stat file read once, the thread count taken from it; with `links`, each
// executable link read too.
std::size_t BarePass(bool links) {
  const int folder = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fdopendir(dup(folder));
  std::size_t listed = 0;
  char stat[1024];
  char link[4096];
  char path[sizeof(dirent::d_name) + 8];
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    std::snprintf(path, sizeof path, "%s/stat", entry->d_name);
    const int file = openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (file < 0) continue;
    const ssize_t got = read(file, stat, sizeof stat);
    close(file);
    if (got <= 0) continue;
    const char* end = static_cast<const char*>(memrchr(stat, ')', static_cast<std::size_t>(got)));
    if (end == nullptr) continue;
    // The thread count is the 18th field after the name.
    int spaces = 0;
    const char* threads = end;
    for (const char* c = end; c < stat + got && spaces < 18; ++c) {
      if (*c == ' ' && ++spaces == 18) threads = c + 1;
    }
    if (links) {
      std::snprintf(path, sizeof path, "%s/exe", entry->d_name);
      benchmark::DoNotOptimize(readlinkat(folder, path, link, sizeof link));
    }
    benchmark::DoNotOptimize(std::atoi(threads));
    ++listed;
  }
  closedir(listing);
  close(folder);
  return listed;
}

// ps, started as a user would start it, its output read to the end.
std::size_t RunPs() {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>("ps"), const_cast<char*>("-e"), const_cast<char*>("-o"),
                  const_cast<char*>("pid,comm,nlwp"), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::size_t lines = 0;
  char buffer[65536];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < got; ++i)
      lines += buffer[i] == '\n';
  }
  close(out[0]);
  if (failed != 0) throw std::runtime_error("cannot start ps");
  waitpid(pid, nullptr, 0);
  return lines;
}

kv::bench::ListStage& Stage() {
  static kv::bench::ListStage stage("/tmp/kestrovan-processes-bench");
  return stage;
}

std::size_t RefreshThePage() {
  RefreshPage(PageProcesses);
  UpdateWindow(MainList.window);
  return static_cast<std::size_t>(SendMessageW(MainList.window, LVM_GETITEMCOUNT, 0, 0));
}

double Milliseconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The page and the stat pass turn about, the page first every other time; the iteration's time
// is the page's. Counters: both medians, their ratio, and the pass with the links beside them.
void Refresh(benchmark::State& state, std::size_t total) {
  children.Resize(total);
  Stage();
  RefreshThePage();  // the first sight of each process reads its executable's link
  std::vector<double> page, bare, withLinks;
  std::size_t rows = 0;
  for (auto _ : state) {
    const bool pageFirst = page.size() % 2 == 0;
    if (!pageFirst) bare.push_back(Milliseconds([] { BarePass(false); }));
    const double ms = Milliseconds([&rows] { rows = RefreshThePage(); });
    page.push_back(ms);
    if (pageFirst) bare.push_back(Milliseconds([] { BarePass(false); }));
    withLinks.push_back(Milliseconds([] { BarePass(true); }));
    state.SetIterationTime(ms / 1000);
  }
  state.counters["processes"] = static_cast<double>(rows);
  state.counters["page_ms"] = Median(page);
  state.counters["stat_pass_ms"] = Median(bare);
  state.counters["ratio"] = Median(page) / Median(bare);
  state.counters["links_pass_ms"] = Median(withLinks);
  state.counters["ratio_links"] = Median(page) / Median(withLinks);
}

void Ps(benchmark::State& state, std::size_t total) {
  children.Resize(total);
  std::vector<double> ps, page;
  for (auto _ : state) {
    const double ms = Milliseconds([] { RunPs(); });
    ps.push_back(ms);
    page.push_back(Milliseconds([] { RefreshThePage(); }));
    state.SetIterationTime(ms / 1000);
  }
  state.counters["ps_ms"] = Median(ps);
  state.counters["page_ms"] = Median(page);
  state.counters["ratio"] = Median(page) / Median(ps);
}

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory with 300 processes listed, after 30,000 were, against before: what a long
// list leaves behind once it has shrunk.
void MemoryAfterALongList(benchmark::State& state) {
  long before = 0, longest = 0, after = 0;
  for (auto _ : state) {
    children.Resize(300);
    Stage();
    for (int i = 0; i < 3; ++i)
      RefreshThePage();
    before = ResidentKb();
    children.Resize(30000);
    RefreshThePage();
    longest = ResidentKb();
    children.Resize(300);
    for (int i = 0; i < 3; ++i)
      RefreshThePage();
    after = ResidentKb();
    state.SetIterationTime(1);
  }
  state.counters["before_kb"] = static_cast<double>(before);
  state.counters["longest_kb"] = static_cast<double>(longest);
  state.counters["after_kb"] = static_cast<double>(after);
  state.counters["kept_kb"] = static_cast<double>(after - before);
}

// --- a namespace of the benchmark's own -------------------------------------------------

// Runs the rest of main as process 1 of a new PID namespace with its own /proc; returns false
// (with why) where the machine allows none, the caller then running on the host's /proc.
// The parent waits and exits with the child's status.
bool EnterOwnNamespace(std::string& why) {
  if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0) {
      why = std::strerror(errno);
      return false;
    }
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  std::fflush(stdout);
  const pid_t first = fork();
  if (first < 0) {
    why = std::strerror(errno);
    return false;
  }
  if (first > 0) {
    int status = 0;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    std::fprintf(stderr, "processes_bench: cannot mount /proc: %s\n", std::strerror(errno));
    std::exit(1);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) try {
  std::string why;
  if (EnterOwnNamespace(why)) {
    std::printf("processes_bench: in a PID namespace of its own, the sizes are all there is\n");
  } else {
    std::printf("processes_bench: no PID namespace here (%s): the host's /proc, children added\n",
                why.c_str());
  }
  // First, while nothing has been listed: where memory stands before the long list.
  benchmark::RegisterBenchmark("MemoryAfterALongList", MemoryAfterALongList)
      ->UseManualTime()
      ->Iterations(1);
  struct Size {
    const char* name;
    std::size_t total;
    int iterations;
  };
  for (const Size& size :
       {Size{"1000", 1000, 40}, Size{"10000", 10000, 12}, Size{"30000", 30000, 7}}) {
    benchmark::RegisterBenchmark((std::string("Refresh/") + size.name).c_str(), Refresh, size.total)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(size.iterations);
    benchmark::RegisterBenchmark((std::string("Ps/") + size.name).c_str(), Ps, size.total)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  children.Resize(0);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "processes_bench: %s\n", e.what());
  return 1;
}
