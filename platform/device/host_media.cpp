// The host's storage cards: which mounts are cards is worked out in the media module
// (host_mounts.h), again whenever the kernel says the mount table has changed; each card's
// space is measured here, at every query.
#include <fcntl.h>
#include <poll.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/module_entry.h"
#include "base/unique_fd.h"
#include "device/host_device.h"
#include "device/host_files.h"
#include "device/host_kept.h"
#include "device/host_mounts.h"

namespace kv {
namespace {

// Containers can have thousands of mounts with long paths; a table beyond this is not read.
constexpr std::size_t kMaxMountTableBytes = std::size_t{8} << 20;

// Whether the kernel's mount table held open in `file` may have changed since it was last
// asked: the kernel marks a mount or an unmount as a priority event on the open table.
bool MountsMayHaveChanged(const host::KernelFile& file) {
  if (file.kept() < 0) return true;
  pollfd watch{file.kept(), POLLPRI, 0};
  // Ready means changed (POLLPRI and POLLERR, which clears the mark); an error counts as a
  // change too.
  return ::poll(&watch, 1, 0) != 0;
}

// The media module's entry, loaded once; null without the module, and then there are no cards.
host::CardMountPointsFunction* CardJudge(const HostPaths& paths) {
  if (paths.modules.empty()) return nullptr;
  std::string error;
  return reinterpret_cast<host::CardMountPointsFunction*>(
      ModuleEntry(std::filesystem::path(paths.modules) / host::kMediaModuleFile,
                  host::kCardMountPointsSymbol, error));
}

std::string CardName(std::size_t place) {
  return place == 0 ? std::string("Storage Card") : "Storage Card" + std::to_string(place + 1);
}

std::uint64_t Bytes(std::uint64_t blocks, std::uint64_t blockSize) {
  std::uint64_t bytes = 0;
  return __builtin_mul_overflow(blocks, blockSize, &bytes)
             ? std::numeric_limits<std::uint64_t>::max()
             : bytes;
}

}  // namespace

std::vector<StorageMedium> HostDevice::Media() const {
  Kept::Media& kept = kept_->media;
  const std::lock_guard<std::mutex> hold(kept.lock);
  if (!kept.cardMounts || MountsMayHaveChanged(kept.mountInfo)) {
    kept.cardMounts.emplace();
    if (!kept.judge) kept.judge = CardJudge(paths_);
    std::optional<std::string> text = kept.mountInfo.Read(kMaxMountTableBytes);
    if (text && *kept.judge != nullptr) {
      if (auto found = (*kept.judge)(*text, kept.mountInfo.path(), paths_.sysRoot))
        *kept.cardMounts = std::move(*found);
    }
  }
  std::vector<StorageMedium> media;
  for (const std::string& target : *kept.cardMounts)
    media.push_back({CardName(media.size()), target});
  return media;
}

// Only a card that is still mounted is measured: once it is removed, its empty mount point
// would report the space of the file system beneath it.
std::optional<DiskSpace> HostDevice::MediumSpace(const StorageMedium& medium) const {
  bool mounted = false;
  for (const StorageMedium& current : Media())
    mounted = mounted || current.source == medium.source;
  if (!mounted) return std::nullopt;
  // The mount point itself, not a link that may have taken its place.
  const UniqueFd folder(
      ::open(medium.source.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct statvfs space {};
  if (!folder.valid() || ::fstatvfs(folder.get(), &space) != 0) return std::nullopt;
  return DiskSpace{Bytes(space.f_bavail, space.f_frsize), Bytes(space.f_blocks, space.f_frsize),
                   Bytes(space.f_bfree, space.f_frsize)};
}

}  // namespace kv
