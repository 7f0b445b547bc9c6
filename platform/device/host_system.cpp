// Placeholder until the host's processor, version and model texts are read.
#include "device/host_device.h"

namespace kv {

SystemFacts HostDevice::System() const {
  return {};
}

}  // namespace kv
