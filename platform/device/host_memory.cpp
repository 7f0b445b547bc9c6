// Placeholder until the host's memory and object store are read.
#include "device/host_device.h"

namespace kv {

MemoryFacts HostDevice::Memory() const {
  return {};
}
std::optional<StoreFacts> HostDevice::ObjectStore(const std::string&) const {
  return {};
}

}  // namespace kv
