// The SDL window against a bare SDL2 window (bench/bare_window.c: the same size, 1280 x 480,
// and the same renderer settings), each started afresh under a virtual X server of our own,
// taking turns in a shuffled order: from exec to the window mapped and to its first frame with
// content (seen by the X server: the first damage after which the window's centre is no longer
// black), the peak resident memory once it has settled, and the CPU it takes while idle.
// Medians, with each ratio to the yardstick. Targets: the first frame at most 1.2x, the peak
// memory at most 1.15x, no more idle CPU than the yardstick.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 11;
constexpr auto kSettle = std::chrono::milliseconds(700);
constexpr auto kIdle = std::chrono::seconds(10);
constexpr auto kPatience = std::chrono::seconds(20);

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A virtual X server for the bench alone, on the display number it picks.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ends[2];
    if (pipe(ends) != 0) return;
    const std::string fd = std::to_string(ends[1]);
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          "1920x1080x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                      const_cast<char* const*>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    char number[16] = {};
    pollfd wait{ends[0], POLLIN, 0};
    if (started && poll(&wait, 1, 10000) == 1 && read(ends[0], number, sizeof number - 1) > 0)
      name_ = ":" + std::string(number, std::strcspn(number, "\n"));
    close(ends[0]);
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

struct Sample {
  double mappedMs = 0;
  double frameMs = 0;
  double peakKb = 0;
};

long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

// The CPU time of the whole process so far, in nanoseconds (its CPU-time clock, which counts
// every thread; /proc's schedstat reads 0 where the kernel keeps no scheduler statistics).
double CpuNs(pid_t pid) {
  clockid_t clock = 0;
  timespec now{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

class Watcher {
 public:
  explicit Watcher(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    int event = 0, error = 0;
    if (x_ == nullptr || !XDamageQueryExtension(x_, &event, &error)) return;
    damageEvent_ = event + XDamageNotify;
    root_ = DefaultRootWindow(x_);
    XSelectInput(x_, root_, SubstructureNotifyMask);
    damage_ = XDamageCreate(x_, root_, XDamageReportNonEmpty);
    XSync(x_, False);
  }
  ~Watcher() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  bool ready() const { return damage_ != 0; }

  // Starts argv and waits for its window and its first content frame.
  std::optional<Sample> Start(const std::vector<const char*>& argv, pid_t& pid) {
    Drain();
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()),
                    environ) != 0)
      return std::nullopt;
    Sample sample;
    Window window = 0;
    while (Clock::now() - start < kPatience) {
      pollfd wait{ConnectionNumber(x_), POLLIN, 0};
      if (XPending(x_) == 0 && poll(&wait, 1, 100) <= 0) continue;
      XEvent event;
      XNextEvent(x_, &event);
      if (event.type == MapNotify && window == 0 && !event.xmap.override_redirect) {
        window = event.xmap.window;
        sample.mappedMs = Ms(Clock::now() - start);
      } else if (event.type == damageEvent_) {
        XDamageSubtract(x_, damage_, None, None);
        if (window != 0 && ShowsContent(window)) {
          sample.frameMs = Ms(Clock::now() - start);
          return sample;
        }
      }
    }
    return std::nullopt;
  }

 private:
  void Drain() {
    XSync(x_, False);
    while (XPending(x_) > 0) {
      XEvent event;
      XNextEvent(x_, &event);
    }
    XDamageSubtract(x_, damage_, None, None);
  }

  bool ShowsContent(Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x_, window, &attributes) || attributes.map_state != IsViewable)
      return false;
    XImage* image = XGetImage(x_, window, attributes.width / 2, attributes.height / 2, 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const bool content = (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return content;
  }

  Display* x_;
  Window root_ = 0;
  Damage damage_ = 0;
  int damageEvent_ = 0;
};

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

struct Subject {
  std::vector<const char*> argv;
  std::vector<Sample> samples;
  double idleCpuPercent = 0;
};

void WindowAgainstBareSdl(benchmark::State& state) {
  VirtualDisplay display;
  if (display.name().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kv-window-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  setenv("DISPLAY", display.name().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  // Neither window has a session bus, and neither starts one.
  setenv("DBUS_SESSION_BUS_ADDRESS", "none:", 1);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  const std::string root = (dir / "root").string();
  Subject program{{KESTROVAN_EXE, "--root", root.c_str(), "--scale", "2", nullptr}};
  Subject bare{{BARE_WINDOW_EXE, nullptr}};
  Watcher watcher(display.name());
  if (!watcher.ready()) {
    state.SkipWithError("no X server with the DAMAGE extension");
    return;
  }
  std::mt19937 shuffle(std::random_device{}());
  for (auto _ : state) {
    // A first start of each makes the root, the remembered choices and the disk caches warm.
    for (Subject* s : {&program, &bare}) {
      pid_t pid = 0;
      if (!watcher.Start(s->argv, pid)) state.SkipWithError("a window did not show");
      if (pid > 0) Stop(pid);
    }
    for (int round = 0; round < kRounds; ++round) {
      std::vector<Subject*> order = {&program, &bare};
      std::shuffle(order.begin(), order.end(), shuffle);
      for (Subject* s : order) {
        pid_t pid = 0;
        std::optional<Sample> sample = watcher.Start(s->argv, pid);
        if (sample) {
          std::this_thread::sleep_for(kSettle);
          sample->peakKb = static_cast<double>(StatusKb(pid, "VmHWM"));
          s->samples.push_back(*sample);
        }
        // The last round measures the idle window for a while.
        if (sample && round == kRounds - 1) {
          const double before = CpuNs(pid);
          std::this_thread::sleep_for(kIdle);
          s->idleCpuPercent =
              (CpuNs(pid) - before) / std::chrono::duration<double, std::nano>(kIdle).count() * 100;
        }
        if (pid > 0) Stop(pid);
      }
    }
  }
  std::filesystem::remove_all(dir);
  if (program.samples.empty() || bare.samples.empty()) {
    state.SkipWithError("no window showed");
    return;
  }
  const auto median = [](const Subject& s, double Sample::*field) {
    std::vector<double> values;
    for (const Sample& sample : s.samples)
      values.push_back(sample.*field);
    return Median(values);
  };
  const double frame = median(program, &Sample::frameMs);
  const double bareFrame = median(bare, &Sample::frameMs);
  const double mapped = median(program, &Sample::mappedMs);
  const double bareMapped = median(bare, &Sample::mappedMs);
  const double peak = median(program, &Sample::peakKb);
  const double barePeak = median(bare, &Sample::peakKb);
  state.counters["first_frame_ms"] = frame;
  state.counters["bare_first_frame_ms"] = bareFrame;
  state.counters["first_frame_ratio"] = frame / bareFrame;
  state.counters["mapped_ms"] = mapped;
  state.counters["bare_mapped_ms"] = bareMapped;
  state.counters["mapped_ratio"] = mapped / bareMapped;
  state.counters["peak_rss_mb"] = peak / 1024;
  state.counters["bare_peak_rss_mb"] = barePeak / 1024;
  state.counters["peak_rss_ratio"] = peak / barePeak;
  state.counters["idle_cpu_pct"] = program.idleCpuPercent;
  state.counters["bare_idle_cpu_pct"] = bare.idleCpuPercent;
}
BENCHMARK(WindowAgainstBareSdl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
