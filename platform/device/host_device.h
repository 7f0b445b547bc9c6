// The Linux machine the platform runs on, as a device.
#pragma once

#include <string>
#include <utility>

#include "device/device.h"

namespace kv {

class HostDevice final : public Device {
 public:
  // powerSupplyRoot is the kernel's power-supply class folder; tests point it at fake trees.
  explicit HostDevice(const ScreenInfo& screen,
                      std::string powerSupplyRoot = "/sys/class/power_supply")
      : screen_(screen), powerSupplyRoot_(std::move(powerSupplyRoot)) {}
  // The machine's host name.
  std::string Name() const override;
  ScreenInfo Screen() const override { return screen_; }
  // Read afresh from sysfs on every call (host_power.cpp).
  PowerStatus Power() const override;

 private:
  ScreenInfo screen_;
  std::string powerSupplyRoot_;
};

}  // namespace kv
