// The Linux machine the platform runs on, as a device. Every query reads its sources afresh
// (they are small kernel files, and a cached answer would only be a staler one), except the
// processor's model, which cannot change.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "device/device.h"

namespace kv {

class HostDevice final : public Device {
 public:
  explicit HostDevice(const ScreenInfo& screen, HostPaths paths = {})
      : screen_(screen), paths_(std::move(paths)) {}
  // The machine's host name.
  std::string Name() const override;
  ScreenInfo Screen() const override { return screen_; }
  PowerStatus Power() const override;   // host_power.cpp
  SystemFacts System() const override;  // host_system.cpp
  MemoryFacts Memory() const override;  // host_memory.cpp
  std::optional<StoreFacts> ObjectStore(const std::string& rootHostPath) const override;
  std::vector<StorageMedium> Media() const override;  // host_media.cpp
  std::optional<DiskSpace> MediumSpace(const StorageMedium& medium) const override;
  LocaleFacts Locale() const override;  // host_locale.cpp
  std::vector<ProcessInfo> Processes() const override;  // host_processes.cpp
  std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t id, std::uint64_t startTime) override;

 private:
  // The processor's level and revision, from /proc/cpuinfo: the hardware does not change
  // while the system runs, and on x86 the kernel samples every processor's clock to answer.
  struct ProcessorModel {
    std::uint16_t level = 0;
    std::uint16_t revision = 0;
  };
  ProcessorModel Model() const;

  ScreenInfo screen_;
  HostPaths paths_;
  mutable std::once_flag modelRead_;
  mutable ProcessorModel model_;
};

}  // namespace kv
