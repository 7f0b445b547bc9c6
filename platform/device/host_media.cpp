// Placeholder until the host's removable media are read.
#include "device/host_device.h"

namespace kv {

std::vector<StorageMedium> HostDevice::Media() const {
  return {};
}
std::optional<DiskSpace> HostDevice::MediumSpace(const StorageMedium&) const {
  return {};
}

}  // namespace kv
