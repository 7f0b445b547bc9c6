// The host: boots one emulated device (the platform with its kernel, GDI, window manager,
// common controls and shell), runs the program on it and shuts it down.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/platform.h"
#include "device/device.h"
#include "gdi/font_files.h"
#include "kernel/kernel.h"
#include "windows.h"

namespace kv {

class Clock;
class Display;

struct BootConfig {
  std::unique_ptr<Device> device;
  kernel::KernelOptions kernel;
  gdi::FontSources fonts;
  std::span<const std::uint8_t> resources;  // the program's compiled resource script
};

class System {
 public:
  // Boots the platform and makes it the current one. display may be set later. Throws
  // std::system_error, its text naming the folder and why, when the device root cannot be
  // used.
  System(BootConfig config, Clock& clock, Display* display);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Platform& platform() { return platform_; }
  void SetDisplay(Display* display) { platform_.display = display; }
  HINSTANCE programModule() const { return module_; }
  // Runs the program's entry with an empty command line; returns its exit code.
  int RunProgram();

 private:
  Platform platform_;
  std::unique_ptr<Device> device_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
  HINSTANCE module_ = nullptr;
};

}  // namespace kv
