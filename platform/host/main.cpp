// kestrovan: boots the emulated handheld and runs the program on it, in an SDL window, or
// headless for a screenshot or a script.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "access/access.h"
#include "base/clock.h"
#include "base/text.h"
#include "gdi/gdi.h"
#include "host/boot.h"
#include "host/data_dir.h"
#include "host/lockstep.h"
#include "host/options.h"
#include "host/profile_save.h"
#include "host/script.h"
#include "host/ui_dump.h"
#include "host/window_icon.h"
#include "host/window_module.h"
#include "res/resources.h"
#include "shell/shell.h"

namespace {

// The executable speaks through stdio: <iostream> would build the C++ locale, every facet of
// it, at each start, for the few lines it may print.
void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// One line of complaint on the standard error.
void Complain(std::string_view what) {
  Print(stderr, "kestrovan: ");
  Print(stderr, what);
  Print(stderr, "\n");
}

kv::BootConfig MakeConfig(const kv::HostOptions& o) {
  kv::BootConfig config;
  kv::ScreenInfo screen;
  screen.width = o.screenWidth;
  screen.height = o.screenHeight;
  config.device =
      o.device == "host"
          ? kv::MakeHostDevice(screen, {.modules = kv::DeviceModuleDir()})
          : kv::MakeProfileDeviceFromFile(kv::ProfilePath(o.device).string(),
                                          o.screenGiven ? std::optional(screen) : std::nullopt);
  config.kernel.rootDir = o.root;
  config.kernel.modulePath = kv::ToUtf16(o.modulePath);
  config.fonts.memory = o.fontMemory;
  config.fonts.modules = kv::FontModuleDir().string();
  // The program's own files (the help documents) lie beneath the root, read-only.
  std::filesystem::path layer = kv::DataDir() / "layer";
  std::error_code ec;
  if (std::filesystem::is_directory(layer, ec)) config.kernel.programLayerDir = layer.string();
  config.resources = kv::ProgramResources();
  return config;
}

// Boots the device; null, with one line saying which folder and why, when its root cannot be
// used (a file, a folder it may not read or write, a read-only file system, a name too long).
std::unique_ptr<kv::System> Boot(kv::BootConfig config, kv::Clock& clock, kv::Display* display) {
  try {
    return std::make_unique<kv::System>(std::move(config), clock, display);
  } catch (const std::system_error& e) {
    Complain(e.what());
    return nullptr;
  }
}

int RunHeadless(const kv::HostOptions& o, kv::BootConfig config) {
  kv::ManualClock clock;
  kv::LockstepDisplay display(clock);
  std::unique_ptr<kv::System> booted = Boot(std::move(config), clock, &display);
  if (!booted) return 2;
  kv::System& system = *booted;
  try {
    display.Start([&] { return system.RunProgram(); });
  } catch (const std::system_error& e) {
    // The program's thread cannot start without room for its stack.
    Complain(std::string("cannot start the program's thread: ") + e.what() +
             " (not enough memory, or too many processes)");
    return 2;
  }
  kv::Driver driver(display);
  std::string error;
  bool ok = true;
  if (!o.script.empty()) {
    std::ifstream script;
    if (!std::filesystem::is_regular_file(o.script) && std::filesystem::is_directory(o.script)) {
      error = "cannot read the script " + o.script + ": it is a folder";
    } else {
      script.open(o.script, std::ios::binary);
      if (!script) error = "cannot read the script " + o.script;
    }
    ok = error.empty() && kv::RunScript(script, driver, system.platform(), error);
  } else {
    driver.Wait(o.afterMs);
    ok = system.platform().gdi->screen().WritePng(o.screenshot, &error);
    if (ok && !o.dumpUi.empty()) ok = kv::WriteUiDump(system.platform(), o.dumpUi, error);
  }
  if (ok && !o.script.empty() && !o.dumpUi.empty()) {
    ok = kv::WriteUiDump(system.platform(), o.dumpUi, error);
  }
  int code = driver.Close();
  if (!ok) {
    Complain(error);
    return 2;
  }
  return code;
}

// The window wears the program's own icon, the one its resources carry, in the sizes a
// desktop shows.
void ShowProgramIcon(kv::System& system, kv::WindowDisplay& display) {
  constexpr WORD kProgramIcon = 101;
  std::vector<kv::WindowIconImage> drawn;
  for (int side : {16, 32}) {
    auto icon = static_cast<HICON>(LoadImageW(system.programModule(), MAKEINTRESOURCE(kProgramIcon),
                                              IMAGE_ICON, side, side, 0));
    if (icon == nullptr) continue;
    if (const kv::gdi::Image* image = system.platform().gdi->IconImage(icon))
      drawn.push_back({image->width, image->height, image->argb});
    DestroyIcon(icon);
  }
  display.SetIcon(kv::WindowIconImages(drawn));
}

// What assistive technology calls the program: its executable's name on the device.
std::string ProgramName(const std::string& modulePath) {
  std::string name = modulePath.substr(modulePath.find_last_of('\\') + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? "kestrovan" : name;
}

int RunWindowed(const kv::HostOptions& o, kv::BootConfig config) {
  kv::RealClock clock;
  std::unique_ptr<kv::System> booted = Boot(std::move(config), clock, nullptr);
  if (!booted) return 2;
  kv::System& system = *booted;
  std::string error;
  const auto& screen = system.platform().gdi->screen();
  auto display = kv::OpenWindow(screen.width(), screen.height(), o.scale, clock, &error);
  if (!display) {
    Complain("cannot open a window (" + error + ").");
    Print(stderr,
          "Run it in a desktop session, or render the screen to a file with\n"
          "  kestrovan --screenshot shot.png\n"
          "or drive it headless with --script FILE (see --help).\n");
    return 1;
  }
  ShowProgramIcon(system, *display);
  kv::WindowDisplay* window = display.get();
  kv::access::PublishOptions publish{kv::AccessBridgeDir(), ProgramName(o.modulePath), [window] {
                                       kv::access::Tree::Placement at;
                                       window->ScreenPlacement(at.x, at.y, at.scale);
                                       return at;
                                     }};
  // The window's wait is shared with the accessibility bus once assistive technology listens.
  kv::access::SharedWait wait(
      system.platform(), *display, clock, [window] { window->Wake(); }, std::move(publish));
  system.SetDisplay(&wait);
  // On a desktop, documents the program opens go to the desktop's browser.
  system.platform().shell->documents().SetLaunching(true);
  return system.RunProgram();
}

// Out of memory wherever it happens (any thread, any allocation through new): one line and the
// status of a run that could not be done, rather than an abort. Nothing here may allocate.
[[noreturn]] void OutOfMemory() {
  constexpr char kLine[] = "kestrovan: not enough memory\n";
  (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  ::_exit(2);
}

// The stack every thread of the run is given, and the least it can run in: the libraries the
// platform calls (fontconfig's XML reader, FreeType, SDL, Xlib) take what a Linux program
// normally has, and a run under 96 KiB ends in a segmentation fault.
constexpr rlim_t kStackWanted = rlim_t{8} << 20;
constexpr rlim_t kStackNeeded = rlim_t{512} << 10;

// A soft stack limit (ulimit -s) below what the run takes is raised, as far as the hard limit
// allows, before any thread starts: the main thread's stack grows up to the soft limit, and
// new threads get it as their size, which glibc took at exec. False where the hard limit leaves
// too little.
bool EnsureStack(std::string& error) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kStackWanted)
    return true;
  limit.rlim_cur = std::min(kStackWanted, limit.rlim_max);  // RLIM_INFINITY is the largest
  if (limit.rlim_cur < kStackNeeded || setrlimit(RLIMIT_STACK, &limit) != 0) {
    error = "the stack size limit (ulimit -s) allows " + std::to_string(limit.rlim_cur / 1024) +
            " KiB, and the program needs " + std::to_string(kStackNeeded / 1024) + " KiB";
    return false;
  }
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_setstacksize(&attributes, limit.rlim_cur);
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(OutOfMemory);
  // A write past the file size limit (ulimit -f) fails and is reported, where the signal would
  // end the run halfway through a file and leave its temporary file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  std::string error;
  if (!EnsureStack(error)) {
    Complain(error);
    return 2;
  }
  kv::HostOptions options;
  if (!kv::ParseOptions(argc, argv, options, error)) {
    Complain(error);
    Print(stderr, "Try 'kestrovan --help'.\n");
    return 2;
  }
  if (options.help) {
    Print(stdout, kv::UsageText() + kv::ShippedProfilesText());
    return 0;
  }
  if (options.version) {
    Print(stdout, kv::VersionText());
    return 0;
  }
  kv::BootConfig config;
  try {
    config = MakeConfig(options);
  } catch (const std::exception& e) {
    Complain(e.what());
    return 2;
  }
  if (!options.saveProfile.empty()) {
    if (!kv::SaveProfile(*config.device, options.root, options.saveProfile, error)) {
      Complain(error);
      return 2;
    }
    return 0;
  }
  bool headless = !options.screenshot.empty() || !options.script.empty();
  return headless ? RunHeadless(options, std::move(config))
                  : RunWindowed(options, std::move(config));
}
