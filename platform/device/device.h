// Devices: where the platform's system facts come from. HostDevice answers from the Linux
// machine it runs on; ProfileDevice from a JSON profile of a handheld, for tests and demos.
// Each query the program can make is a method here; missing sources give the CE "unknown"
// values, never an error.
#pragma once

#include <memory>
#include <string>

#include "device/power.h"

namespace kv {

struct ScreenInfo {
  int width = 640;
  int height = 240;
  int bitsPerPixel = 16;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual std::string Name() const = 0;
  // The emulated screen at boot.
  virtual ScreenInfo Screen() const = 0;
  // The power supply and the battery now. Never fails: what the device cannot tell is unknown.
  virtual PowerStatus Power() const = 0;
};

// The Linux host. The screen is the one the executable's options ask for.
std::unique_ptr<Device> MakeHostDevice(const ScreenInfo& screen);

// A device described by a JSON profile. Throws std::runtime_error with a readable message
// when the text is not a valid profile.
std::unique_ptr<Device> MakeProfileDeviceFromJson(const std::string& json);
std::unique_ptr<Device> MakeProfileDeviceFromFile(const std::string& path);

}  // namespace kv
