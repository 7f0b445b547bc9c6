// Start to first frame, headless: the whole executable from exec to exit with a screenshot
// of the first idle frame (boot, window creation, the first paint, the PNG, the settings save).
// Target: under 200 ms.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

void StartToFirstFrame(benchmark::State& state) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kv-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string root = (dir / "root").string();
  std::string shot = (dir / "shot.png").string();
  const char* argv[] = {KESTROVAN_EXE,  "--root",     root.c_str(),
                        "--screenshot", shot.c_str(), nullptr};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, KESTROVAN_EXE, nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      state.SkipWithError("cannot start kestrovan");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("kestrovan failed");
      break;
    }
    state.SetIterationTime(elapsed.count());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
