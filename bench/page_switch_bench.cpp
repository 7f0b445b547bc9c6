// A page switch through the real program, as a user makes it: a key moves the tree's selection
// between the Power and the System pages, and the program refills and repaints the list. The
// device is a profile, so that the host's queries do not hide the drawing. Measured at the
// handheld's 640 x 240 and at 1920 x 1080, each in a child process of its own (the program's
// state is static, one run per process), and reported together with the allocations of one
// switch and the ratio of the two sizes. Target: the large screen at most twice the small.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/state.h"
#include "controls/category_tree.h"
#include "harness/program_harness.h"

namespace {

std::atomic<std::size_t> allocations{0};

struct Sample {
  double nanoseconds = 0;
  double allocations = 0;
};

constexpr int kSwitches = 400;
constexpr int kPasses = 3;

Sample MeasureIn(int width, int height) {
  kv::test::ProgramHarness harness;
  kv::test::StartOptions options;
  options.profileJson = R"({"name": "Bench handheld", "screen": {"width": )" +
                        std::to_string(width) + R"(, "height": )" + std::to_string(height) +
                        R"(, "bitsPerPixel": 16}})";
  harness.Start(options);
  kv::Driver& driver = harness.driver();
  // The keys go to the tree, as after a tap on it.
  SetFocus(MainTree.window);
  // Onto the System page and back once, so that fonts and glyphs are loaded.
  driver.Key("down");
  driver.Key("up");
  if (CurrentPage != 0) return {};
  const std::size_t allocationsBefore = allocations.load();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kSwitches; ++i)
    driver.Key(i % 2 == 0 ? "down" : "up");
  if (CurrentPage != 0) return {};
  const auto end = std::chrono::steady_clock::now();
  const std::size_t made = allocations.load() - allocationsBefore;
  harness.Finish();
  return {std::chrono::duration<double, std::nano>(end - start).count() / kSwitches,
          static_cast<double>(made) / kSwitches};
}

// Runs the measurement in a child process and reads its sample back through a pipe.
Sample MeasureInChild(int width, int height) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const Sample sample = MeasureIn(width, height);
    const bool written = write(ends[1], &sample, sizeof sample) == sizeof sample;
    _exit(written ? 0 : 1);
  }
  close(ends[1]);
  Sample sample;
  const bool read = child > 0 && ::read(ends[0], &sample, sizeof sample) == sizeof sample;
  close(ends[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return read ? sample : Sample{};
}

void BM_PageSwitch(benchmark::State& state) {
  Sample small;
  Sample large;
  // The sizes take turns, and the fastest pass of each counts: a busy machine slows passes,
  // never speeds them.
  const auto faster = [](const Sample& a, const Sample& b) {
    return a.nanoseconds > 0 && (b.nanoseconds <= 0 || a.nanoseconds < b.nanoseconds) ? a : b;
  };
  while (state.KeepRunning()) {
    for (int pass = 0; pass < kPasses; ++pass) {
      small = faster(MeasureInChild(640, 240), small);
      large = faster(MeasureInChild(1920, 1080), large);
    }
  }
  state.counters["us_640x240"] = small.nanoseconds / 1000;
  state.counters["us_1920x1080"] = large.nanoseconds / 1000;
  state.counters["allocs_640x240"] = small.allocations;
  state.counters["allocs_1920x1080"] = large.allocations;
  state.counters["ratio"] = small.nanoseconds > 0 ? large.nanoseconds / small.nanoseconds : 0;
}
BENCHMARK(BM_PageSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Every allocation of the process is counted, so that a switch's can be reported. The memory
// comes from malloc, which the library's own operator delete hands back to; kept out of line so
// that the compiler pairs no inlined malloc with a delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

BENCHMARK_MAIN();
