// The host's storage cards: the mounts of removable or external media, read from the mount
// table with libmount and judged by the block device behind each one in sysfs.
//
// A mount counts as a card when its disk says it is removable, when its device hangs off a USB
// or MMC bus (card readers and sticks often claim to be fixed), or when the desktop mounted it
// where removable media go (/media, /run/media). The first mount of a source decides; later
// mounts of it (bind mounts, a second mount point) are the same card, or the same non-card.
// A card mounted over is out of reach, and so no longer a card.
#include <fcntl.h>
#include <libmount.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/unique_fd.h"
#include "device/host_device.h"
#include "device/host_files.h"
#include "device/host_kept.h"

namespace kv {
namespace {

namespace stdfs = std::filesystem;

// Containers can have thousands of mounts; past this many the table is not read further.
constexpr std::size_t kMaxMounts = 8192;
// As many mounts with long paths; a table beyond this is not read.
constexpr std::size_t kMaxMountTableBytes = std::size_t{8} << 20;
// Deeper than any sysfs device path: a bound on walking up a strange tree.
constexpr int kMaxDeviceDepth = 64;

// Buses whose disks are cards or sticks, whatever their removable flag says.
constexpr std::string_view kRemovableBuses[] = {"usb", "mmc"};
// Where desktops mount removable media.
constexpr std::string_view kRemovableMountRoots[] = {"/media/", "/run/media/"};

struct TableFree {
  void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterFree {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using Table = std::unique_ptr<libmnt_table, TableFree>;

// A broken line is skipped; the rest of the table still counts.
int SkipBrokenLine(libmnt_table*, const char*, int) {
  return 1;
}

// The mount table in the text of a mountinfo file, or null when it cannot be parsed.
Table ParseMountTable(std::string& text, const std::string& path) {
  // A stream over no bytes is refused; a table of no mounts needs none.
  if (text.empty()) text = "\n";
  const std::unique_ptr<std::FILE, FileClose> file(::fmemopen(text.data(), text.size(), "r"));
  Table table(file ? mnt_new_table() : nullptr);
  if (!table) return nullptr;
  mnt_table_set_parser_errcb(table.get(), SkipBrokenLine);
  if (mnt_table_parse_stream(table.get(), file.get(), path.c_str()) != 0) return nullptr;
  return table;
}

// Whether the kernel's mount table held open in `file` may have changed since it was last
// asked: the kernel marks a mount or an unmount as a priority event on the open table.
bool MountsMayHaveChanged(const host::KernelFile& file) {
  if (file.kept() < 0) return true;
  pollfd watch{file.kept(), POLLPRI, 0};
  // Ready means changed (POLLPRI and POLLERR, which clears the mark); an error counts as a
  // change too.
  return ::poll(&watch, 1, 0) != 0;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool UnderRemovableMountRoot(std::string_view target) {
  for (std::string_view root : kRemovableMountRoots) {
    if (StartsWith(target, root)) return true;
  }
  return false;
}

// The sysfs folder of the block device with this number, inside the sysfs tree (sysTop, its
// canonical path); empty when there is none (a file system without a block device has a
// number sysfs does not list).
stdfs::path BlockDeviceFolder(const stdfs::path& sysTop, dev_t devno) {
  const stdfs::path link = sysTop / "dev" / "block" /
                           (std::to_string(major(devno)) + ":" + std::to_string(minor(devno)));
  std::error_code ec;
  stdfs::path folder = stdfs::canonical(link, ec);
  if (ec || !StartsWith(folder.native(), sysTop.native() + "/")) return {};
  return folder;
}

// The disk a block device is on: a partition's folder sits in its disk's.
stdfs::path DiskOf(const stdfs::path& device) {
  std::error_code ec;
  return stdfs::exists(device / "partition", ec) ? device.parent_path() : device;
}

// A partition's removable flag is its disk's.
bool DiskIsRemovable(const stdfs::path& device) {
  return host::ReadAttribute((DiskOf(device) / "removable").string()) == "1";
}

bool IsRemovableBus(const stdfs::path& subsystem) {
  for (std::string_view bus : kRemovableBuses) {
    if (subsystem.filename() == bus) return true;
  }
  return false;
}

// Whether some device above this one (the folders up the sysfs path) sits on a removable bus,
// as each device's subsystem link tells.
bool OnRemovableBus(const stdfs::path& device, const stdfs::path& sysTop) {
  stdfs::path folder = device;
  for (int depth = 0; depth < kMaxDeviceDepth && folder != sysTop && folder.has_relative_path();
       ++depth) {
    std::error_code ec;
    const stdfs::path subsystem = stdfs::read_symlink(folder / "subsystem", ec);
    if (!ec && IsRemovableBus(subsystem)) return true;
    folder = folder.parent_path();
  }
  return false;
}

// A removable disk, but not the one the system runs from: a board that boots from its SD card
// has its root file system (and its boot partition) on an MMC disk, which is no storage card.
bool IsRemovableDevice(const stdfs::path& sysTop, dev_t devno, const stdfs::path& systemDisk) {
  const stdfs::path device = BlockDeviceFolder(sysTop, devno);
  if (device.empty() || (!systemDisk.empty() && DiskOf(device) == systemDisk)) return false;
  return DiskIsRemovable(device) || OnRemovableBus(device, sysTop);
}

// The disk holding the root file system, or empty when it has none in sysfs.
stdfs::path SystemDisk(libmnt_table* table, const stdfs::path& sysTop) {
  libmnt_fs* root = mnt_table_find_target(table, "/", MNT_ITER_FORWARD);
  if (root == nullptr || sysTop.empty()) return {};
  const stdfs::path device = BlockDeviceFolder(sysTop, mnt_fs_get_devno(root));
  return device.empty() ? device : DiskOf(device);
}

// An entry the parser read as a mount-table line, for a full path.
bool IsMount(libmnt_fs* fs) {
  const char* target = mnt_fs_get_target(fs);
  return mnt_fs_is_kernel(fs) != 0 && target != nullptr && target[0] == '/';
}

// A real local file system: neither a kernel pseudo file system, nor a network share, nor swap.
bool IsLocalFileSystem(libmnt_fs* fs) {
  return mnt_fs_is_pseudofs(fs) == 0 && mnt_fs_is_netfs(fs) == 0 && mnt_fs_is_swaparea(fs) == 0 &&
         mnt_fs_get_source(fs) != nullptr;
}

std::string CardName(std::size_t place) {
  return place == 0 ? std::string("Storage Card") : "Storage Card" + std::to_string(place + 1);
}

// The cards' mount points in mount order. A mount over a card's mount point hides the card.
std::vector<std::string> CardMountPoints(libmnt_table* table, const std::string& sysRoot) {
  std::vector<std::string> targets;
  std::unique_ptr<libmnt_iter, IterFree> iter(mnt_new_iter(MNT_ITER_FORWARD));
  if (!iter) return targets;
  std::error_code ec;
  const stdfs::path sysTop = stdfs::canonical(sysRoot, ec);
  const stdfs::path systemDisk = SystemDisk(table, sysTop);
  std::set<std::string, std::less<>> sources;
  libmnt_fs* fs = nullptr;
  for (std::size_t read = 0; read < kMaxMounts && mnt_table_next_fs(table, iter.get(), &fs) == 0;
       ++read) {
    if (!IsMount(fs)) continue;
    const std::string target = mnt_fs_get_target(fs);
    std::erase(targets, target);
    if (!IsLocalFileSystem(fs) || !sources.emplace(mnt_fs_get_source(fs)).second) continue;
    if (UnderRemovableMountRoot(target) ||
        (!sysTop.empty() && IsRemovableDevice(sysTop, mnt_fs_get_devno(fs), systemDisk)))
      targets.push_back(target);
  }
  return targets;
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
    std::optional<std::string> text = kept.mountInfo.Read(kMaxMountTableBytes);
    if (const Table table = text ? ParseMountTable(*text, kept.mountInfo.path()) : nullptr)
      *kept.cardMounts = CardMountPoints(table.get(), paths_.sysRoot);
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
