// Boots the emulated device in-process with a profile device, a temporary root, a manual
// clock and a headless screen, runs the real program on it, and gives a test the user's
// hands (taps, holds, keys, the clock) and eyes (windows, files, pixels).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "host/boot.h"
#include "host/lockstep.h"
#include "windows.h"

namespace kv::test {

struct StartOptions {
  std::u16string modulePath = u"\\Windows\\kestrovan.exe";
  std::string profileJson =
      R"({"name": "Test handheld", "screen": {"width": 640, "height": 240, "bitsPerPixel": 16}})";
  // Answer the system queries from this Linux machine instead of the profile (whose screen
  // is still the one emulated).
  bool hostDevice = false;
  // When set, the device the queries go to, made for the profile's screen (a test's own).
  std::function<std::unique_ptr<Device>(const ScreenInfo& screen)> device;
};

class ProgramHarness {
 public:
  ProgramHarness();
  ~ProgramHarness();

  // The device root on the host, and files in it by their CE path ("\Windows\Kestrovan.cfg").
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path HostPath(const std::string& cePath) const;
  void WriteDeviceFile(const std::string& cePath, const std::vector<std::uint8_t>& bytes);
  std::optional<std::vector<std::uint8_t>> ReadDeviceFile(const std::string& cePath) const;

  // Boots the platform and runs the program until it is first idle.
  void Boot(const StartOptions& options = {});  // the platform only; then Start() runs the program
  void Start(const StartOptions& options = {});
  // Switches the device off and waits for the program to end; returns its exit code.
  int Finish();

  Driver& driver() { return *driver_; }
  LockstepDisplay& display() { return *display_; }
  Platform& platform() { return system_->platform(); }
  bool finished() const { return display_ != nullptr && display_->finished(); }

  HWND MainWindow() const;  // the window of the program's class, or null
  std::u16string Text(HWND window) const;
  RECT ScreenRect(HWND window) const;
  HWND FindTopLevel(const std::u16string& className) const;
  std::uint32_t Pixel(int x, int y) const;  // 0x00RRGGBB
  std::size_t Live(HandleKind kind) const;

 private:
  std::filesystem::path root_;
  ManualClock clock_;
  std::unique_ptr<LockstepDisplay> display_;
  std::unique_ptr<System> system_;
  std::unique_ptr<Driver> driver_;
};

// Little-endian helpers for the settings file.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values);
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t offset);

}  // namespace kv::test
