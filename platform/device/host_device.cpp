#include "device/host_device.h"

#include <sys/utsname.h>

#include <cstring>
#include <utility>

#include "device/host_kept.h"

namespace kv {

HostDevice::HostDevice(const ScreenInfo& screen, HostPaths paths)
    : screen_(screen), paths_(std::move(paths)), kept_(std::make_unique<Kept>(paths_)) {}

HostDevice::~HostDevice() = default;

std::string HostDevice::Name() const {
  utsname names{};
  if (uname(&names) != 0 || names.nodename[0] == '\0') return "Linux host";
  return std::string(names.nodename, strnlen(names.nodename, sizeof names.nodename));
}

std::unique_ptr<Device> MakeHostDevice(const ScreenInfo& screen, HostPaths paths) {
  return std::make_unique<HostDevice>(screen, std::move(paths));
}

}  // namespace kv
