// The Linux machine the platform runs on, as a device.
#pragma once

#include "device/device.h"

namespace kv {

class HostDevice final : public Device {
 public:
  explicit HostDevice(const ScreenInfo& screen) : screen_(screen) {}
  // The machine's host name.
  std::string Name() const override;
  ScreenInfo Screen() const override { return screen_; }

 private:
  ScreenInfo screen_;
};

}  // namespace kv
