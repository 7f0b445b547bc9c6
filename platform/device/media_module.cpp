// The media module's entry: which of the host's mounts are storage cards (host_mounts.h).
#include "device/host_mounts.h"

extern "C" [[gnu::visibility("default")]] std::optional<std::vector<std::string>>
kv_card_mount_points(std::string& mountInfo, const std::string& path, const std::string& sysRoot) {
  static_assert(std::is_same_v<decltype(kv_card_mount_points), kv::host::CardMountPointsFunction>);
  return kv::host::CardMountPoints(mountInfo, path, sysRoot);
}
