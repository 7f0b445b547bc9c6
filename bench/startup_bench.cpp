// A headless picture against `ps -e`: the whole executable from exec to exit with a screenshot
// of the first idle frame (boot, window creation, the first paint, the PNG, the settings save),
// and `ps -e` listing the processes, each started as a new process from the same place, taking
// turns in a shuffled order so that a busy machine slows both alike. Both run in a PID
// namespace of about 200 processes (a desktop session's count), so that ps has the same work
// however many processes the host runs. The medians are reported with their ratio.
// Target: at most 1.0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/pid_namespace.h"

extern char** environ;

namespace {

constexpr int kRounds = 41;
constexpr int kSleepers = 200;

// Milliseconds from exec to exit of argv, its output thrown away; negative when it fails.
double RunMs(const std::vector<const char*>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The rounds, in the namespace: the program's times, then ps's; empty when one failed.
std::vector<double> Rounds(const std::vector<const char*>& program,
                           const std::vector<const char*>& ps) {
  // The first start makes the root and the remembered font choice; a user's later starts find
  // them.
  if (RunMs(program) < 0 || RunMs(ps) < 0) return {};
  std::vector<double> programMs;
  std::vector<double> psMs;
  std::mt19937 shuffle(std::random_device{}());
  for (int round = 0; round < kRounds; ++round) {
    const bool programFirst = shuffle() % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool ofProgram = (turn == 0) == programFirst;
      const double ms = RunMs(ofProgram ? program : ps);
      if (ms < 0) return {};
      (ofProgram ? programMs : psMs).push_back(ms);
    }
  }
  programMs.insert(programMs.end(), psMs.begin(), psMs.end());
  return programMs;
}

void HeadlessScreenshotAgainstPs(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kv-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string root = (dir / "root").string();
  const std::string shot = (dir / "shot.png").string();
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  const std::vector<const char*> program = {KESTROVAN_EXE,  "--root",     root.c_str(),
                                            "--screenshot", shot.c_str(), nullptr};
  const std::vector<const char*> ps = {"/usr/bin/ps", "-e", nullptr};
  std::vector<double> times;
  for (auto _ : state)
    times = kv::bench::InPidNamespace(kSleepers, [&] { return Rounds(program, ps); });
  std::filesystem::remove_all(dir);
  if (times.size() != 2 * kRounds) {
    state.SkipWithError("no PID namespace here, or kestrovan --screenshot or ps -e failed");
    return;
  }
  const auto half = times.begin() + kRounds;
  const double program50 = Median({times.begin(), half});
  const double ps50 = Median({half, times.end()});
  state.counters["screenshot_ms"] = program50;
  state.counters["ps_e_ms"] = ps50;
  state.counters["ratio"] = ps50 > 0 ? program50 / ps50 : 0;
  state.counters["processes"] = kSleepers + 2;  // with the namespace's first and ps
}
BENCHMARK(HeadlessScreenshotAgainstPs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
