// Placeholder until the host's locale is read.
#include "device/host_device.h"

namespace kv {

LocaleFacts HostDevice::Locale() const {
  return {};
}

}  // namespace kv
