#include "device/host_mounts.h"

#include <libmount.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

#include "device/host_files.h"

namespace kv::host {
namespace {

namespace stdfs = std::filesystem;

// Containers can have thousands of mounts; past this many the table is not read further.
constexpr std::size_t kMaxMounts = 8192;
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
  return ReadAttribute((DiskOf(device) / "removable").string()) == "1";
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

// The cards' mount points in mount order. A mount over a card's mount point hides the card.
std::vector<std::string> CardMountsOf(libmnt_table* table, const std::string& sysRoot) {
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

}  // namespace

std::optional<std::vector<std::string>> CardMountPoints(std::string& mountInfo,
                                                        const std::string& path,
                                                        const std::string& sysRoot) {
  const Table table = ParseMountTable(mountInfo, path);
  if (!table) return std::nullopt;
  return CardMountsOf(table.get(), sysRoot);
}

}  // namespace kv::host
