// The Processes page from a host snapshot to the painted list, side by side with the floor (a
// bare pass over /proc making the same reads: each stat file once, each executable link once)
// and with `ps -e -o pid,comm,nlwp`, at the machine's own process count, with 1,000 processes
// (real sleeping children) and with 10,000 (a generated /proc-like tree, where ps cannot look;
// KV_BENCH_REAL_10000=1 adds 10,000 real children, for ps too).
// Targets: the page at most 1.2x the floor and at most 0.3x ps, at every size.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "device/host_device.h"
#include "pages/labels.h"
#include "pages/refresh.h"

namespace {

// --- the processes to list --------------------------------------------------------------

std::size_t CountProcesses(const std::string& root) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    n += !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
  }
  return n;
}

// Sleeping children sharing this process's memory (so that thousands cost the kernel little
// more than their task records), each ended with the bench if it dies first.
class Children {
 public:
  ~Children() { EndAll(); }

  // Starts or ends children until /proc shows about `total` processes (0: none of ours).
  void Resize(std::size_t total) {
    const std::size_t others = CountProcesses("/proc") - pids_.size();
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
    stacks_.emplace_back(new char[kStackBytes]);
    char* top = stacks_.back().get() + kStackBytes;
    return clone(Sleep, top, CLONE_VM | CLONE_FS | CLONE_FILES | SIGCHLD, nullptr);
  }

  std::vector<pid_t> pids_;
  std::vector<std::unique_ptr<char[]>> stacks_;
};

Children children;

// A /proc-like tree of `count` processes, each with a stat line and an executable link.
class ProcTree {
 public:
  explicit ProcTree(std::size_t count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-proc-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder");
    root_ = pattern;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string pid = std::to_string(1000 + i);
      const std::filesystem::path folder = root_ / pid;
      std::filesystem::create_directory(folder);
      std::ofstream(folder / "stat")
          << pid << " (worker " << i % 97 << ") S 1 1 1 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 "
          << 1 + i % 9 << " 0 " << 5000 + i << " 8654848 870 18446744073709551615 1 1 0 0 0 0 0 "
          << "0 0 0 0 0 17 3 0 0 0 0 0\n";
      std::filesystem::create_symlink("/usr/lib/app/worker-" + std::to_string(i % 31),
                                      folder / "exe");
    }
  }
  ~ProcTree() { std::filesystem::remove_all(root_); }
  std::string root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

// --- what is measured -------------------------------------------------------------------

// The floor: the reads the page needs and nothing else.
std::size_t FloorPass(const char* root) {
  const int folder = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    // The thread count is the 18th field after the name.
    int spaces = 0;
    const char* threads = end;
    for (const char* c = end; c < stat + got && spaces < 18; ++c) {
      if (*c == ' ' && ++spaces == 18) threads = c + 1;
    }
    std::snprintf(path, sizeof path, "%s/exe", entry->d_name);
    benchmark::DoNotOptimize(readlinkat(folder, path, link, sizeof link));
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

struct Size {
  const char* name;
  std::size_t children;  // total processes to have running; 0 leaves the machine as it is
  std::size_t tree;      // processes of a generated tree instead of /proc; 0 for /proc
};

std::unique_ptr<ProcTree> tree;
std::size_t treeSize = 0;

// Sets the stage for a size: the children running, or the tree generated; gives the root.
std::string Prepare(const Size& size) {
  if (size.tree == 0) {
    children.Resize(size.children);
    return "/proc";
  }
  children.Resize(0);
  if (treeSize != size.tree) {
    tree = std::make_unique<ProcTree>(size.tree);
    treeSize = size.tree;
  }
  return tree->root();
}

void Report(benchmark::State& state, std::size_t processes) {
  state.counters["processes"] = static_cast<double>(processes);
  state.counters["per_process"] =
      benchmark::Counter(static_cast<double>(processes) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Floor(benchmark::State& state, Size size) {
  const std::string root = Prepare(size);
  std::size_t listed = 0;
  for (auto _ : state)
    listed = FloorPass(root.c_str());
  Report(state, listed);
}

void Page(benchmark::State& state, Size size) {
  static kv::bench::ListStage screen("/tmp/kestrovan-processes-bench");
  const std::string root = Prepare(size);
  screen.UseProcRoot(root);
  for (auto _ : state) {
    RefreshPage(PageProcesses);
    UpdateWindow(MainList.window);
  }
  Report(state, static_cast<std::size_t>(SendMessageW(MainList.window, LVM_GETITEMCOUNT, 0, 0)));
}

void Ps(benchmark::State& state, Size size) {
  Prepare(size);
  std::size_t lines = 0;
  for (auto _ : state)
    lines = RunPs();
  Report(state, lines > 0 ? lines - 1 : 0);
}

}  // namespace

int main(int argc, char** argv) try {
  std::vector<Size> sizes = {{"real", 0, 0}, {"1000", 1000, 0}, {"10000_tree", 0, 10000}};
  const char* real10000 = std::getenv("KV_BENCH_REAL_10000");
  if (real10000 != nullptr && std::string(real10000) == "1") sizes.push_back({"10000", 10000, 0});
  for (const Size& size : sizes) {
    const std::string suffix = std::string("/") + size.name;
    benchmark::RegisterBenchmark(("Floor" + suffix).c_str(), Floor, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("ProcessesPage" + suffix).c_str(), Page, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (size.tree == 0)
      benchmark::RegisterBenchmark(("Ps" + suffix).c_str(), Ps, size)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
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
