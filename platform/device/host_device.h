// The Linux machine the platform runs on, as a device. What can change while the machine runs
// (the battery, memory, free space, the cards, the host name) is read afresh at every query;
// what cannot (the processor, the firmware's names, the process's locale) is read once. The
// kernel files that queries read again and again are held open between queries (host_kept.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/device.h"

namespace kv {

class HostDevice final : public Device {
 public:
  explicit HostDevice(const ScreenInfo& screen, HostPaths paths = {});
  ~HostDevice() override;
  HostDevice(const HostDevice&) = delete;
  HostDevice& operator=(const HostDevice&) = delete;

  // The machine's host name.
  std::string Name() const override;
  ScreenInfo Screen() const override { return screen_; }
  PowerStatus Power() const override;   // host_power.cpp
  SystemFacts System() const override;  // host_system.cpp
  MemoryFacts Memory() const override;  // host_memory.cpp
  std::optional<StoreFacts> ObjectStore(const std::string& rootHostPath) const override;
  std::vector<StorageMedium> Media() const override;  // host_media.cpp
  std::optional<DiskSpace> MediumSpace(const StorageMedium& medium) const override;
  const LocaleFacts& Locale() const override;  // host_locale.cpp
  ProcessList Processes() const override;      // host_processes.cpp
  std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t id,
                                             const ProcessIdentity& identity) override;

  // What the device keeps between queries; complete only inside the device library.
  struct Kept;

 private:
  ScreenInfo screen_;
  HostPaths paths_;
  std::unique_ptr<Kept> kept_;
};

}  // namespace kv
