// The host's memory as a CE program would see its device's: physical memory is what this
// process may use (the machine's, or less under a cgroup limit), virtual memory is the
// process's own address space, and the object store is the file system under the root.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <mutex>
#include <vector>

#include "device/host_device.h"
#include "device/host_facts.h"
#include "device/host_files.h"
#include "device/host_kept.h"

namespace kv {
namespace host {
namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
// meminfo and status are a few KiB; the bound only stops a strange tree.
constexpr std::size_t kMaxProcTextBytes = 1 << 20;
// Deeper than any cgroup tree a system manager builds.
constexpr std::size_t kMaxCgroupDepth = 64;
// v1 writes "no limit" as the largest page-aligned count below 2^63; no machine has 2^62 bytes.
constexpr std::uint64_t kNoLimitFrom = std::uint64_t{1} << 62;
// A cgroup attribute or statm is one short line.
constexpr std::size_t kMaxAttributeBytes = 256;

std::uint64_t SaturatedProduct(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? kMost : product;
}

std::uint64_t SaturatedSum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? kMost : sum;
}

// A cgroup hierarchy as systemd and container runtimes mount it under /sys/fs/cgroup: unified
// (v2) at the top, v2 beside v1 controllers ("hybrid") under unified/, or v1's memory
// controller in its own folder.
struct Hierarchy {
  std::string_view controller;  // "" for v2
  const char* mount;            // under the sys root
  const char* limitFile;        // bytes, or a word ("max") for no limit
  const char* usageFile;        // bytes in use
};
constexpr Hierarchy kHierarchies[] = {
    {"", "/fs/cgroup", "memory.max", "memory.current"},
    {"", "/fs/cgroup/unified", "memory.max", "memory.current"},
    {"memory", "/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes"},
};

// What the cgroups this process is in allow: the tightest limit, and the least room left under
// any limit.
struct CgroupBound {
  std::optional<std::uint64_t> limit;
  std::optional<std::uint64_t> room;

  void Tighten(std::uint64_t limitHere, std::optional<std::uint64_t> usageHere) {
    limit = std::min(limit.value_or(kMost), limitHere);
    if (!usageHere) return;
    const std::uint64_t roomHere = limitHere > *usageHere ? limitHere - *usageHere : 0;
    room = std::min(room.value_or(kMost), roomHere);
  }
};

// The folders from a cgroup up to its hierarchy's root, relative to the mount. A limit on any
// ancestor holds for its descendants. Without a cgroup namespace a container sees its own cgroup
// at the mount while the path still names it from the host's root; walking up reaches it.
// None for a path that would step outside the hierarchy.
std::vector<std::string> CgroupFolders(std::string_view path) {
  std::vector<std::string> folders{""};
  std::string folder;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, slash - at);
    at = slash + 1;
    if (part.empty()) continue;
    if (part == "." || part == ".." || folders.size() > kMaxCgroupDepth) return {};
    folder.append("/").append(part);
    folders.push_back(folder);
  }
  return folders;
}

std::optional<std::uint64_t> ByteCount(KernelFile& file) {
  const std::optional<std::string> text = file.Read(kMaxAttributeBytes);
  if (!text) return std::nullopt;
  const std::optional<std::int64_t> value = ParseNumber(TrimSpace(*text), 0, kLargest);
  if (!value) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

using CgroupLevel = HostDevice::Kept::CgroupLevel;

// The root of a whole hierarchy, as opposed to the top a cgroup namespace or a container shows:
// only there does the kernel list cgroup.sane_behavior (v1). The kernel refuses a memory limit
// on that root, so it never has one to read.
bool IsHierarchyRoot(const std::string& folder) {
  struct stat info {};
  return ::stat((folder + "cgroup.sane_behavior").c_str(), &info) == 0;
}

// The folders of the cgroups in `membership` that have a memory limit file.
std::vector<CgroupLevel> LimitedLevels(const HostPaths& paths, std::string_view membership) {
  std::vector<CgroupLevel> levels;
  for (const Hierarchy& hierarchy : kHierarchies) {
    const std::optional<std::string> path = CgroupPath(membership, hierarchy.controller);
    if (!path) continue;
    for (const std::string& folder : CgroupFolders(*path)) {
      const std::string at = paths.sysRoot + hierarchy.mount + folder + "/";
      if (IsHierarchyRoot(at)) continue;
      CgroupLevel level{KernelFile(at + hierarchy.limitFile), KernelFile(at + hierarchy.usageFile)};
      if (level.limit.Read(kMaxAttributeBytes)) levels.push_back(std::move(level));
    }
  }
  return levels;
}

CgroupBound CgroupMemoryBound(const HostPaths& paths, HostDevice::Kept::Memory& kept) {
  CgroupBound bound;
  std::optional<std::string> membership = kept.membership.Read(kMaxProcTextBytes);
  if (membership != kept.membershipSeen) {
    kept.levels = membership ? LimitedLevels(paths, *membership) : std::vector<CgroupLevel>{};
    kept.membershipSeen = std::move(membership);
  }
  for (CgroupLevel& level : kept.levels) {
    // "max", v2's word for no limit, is no number, and so no limit here.
    const std::optional<std::uint64_t> limit = ByteCount(level.limit);
    if (limit && *limit < kNoLimitFrom) bound.Tighten(*limit, ByteCount(level.usage));
  }
  return bound;
}

std::uint64_t PhysicalTotal(std::string_view meminfo, const CgroupBound& bound) {
  const std::optional<std::uint64_t> total = KilobyteField(meminfo, "MemTotal");
  if (!total) return 0;
  return std::min(*total, bound.limit.value_or(kMost));
}

// MemAvailable is the kernel's own estimate of what can be had without swapping; kernels before
// 3.14 lack it, and free memory plus the caches it could drop is the next best.
std::uint64_t PhysicalAvailable(std::string_view meminfo, const CgroupBound& bound,
                                std::uint64_t total) {
  std::optional<std::uint64_t> available = KilobyteField(meminfo, "MemAvailable");
  if (!available) {
    available = KilobyteField(meminfo, "MemFree");
    if (!available) return 0;
    for (const std::string_view cache : {"Buffers", "Cached"})
      available = SaturatedSum(*available, KilobyteField(meminfo, cache).value_or(0));
  }
  return std::min({*available, bound.room.value_or(kMost), total});
}

std::uint64_t PageBytes() {
  static const std::uint64_t bytes = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
  }();
  return bytes;
}

std::uint64_t VirtualTotal() {
  // The machine does not change while it runs.
  static const std::uint64_t space = UserAddressSpaceSize();
  rlimit limit{};
  const bool limited = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  return limited ? std::min<std::uint64_t>(space, limit.rlim_cur) : space;
}

// What the process maps, from statm: its pages are as many as status's VmSize, at a fraction
// of the kernel's work.
std::uint64_t VirtualAvailable(KernelFile& statm, std::uint64_t total) {
  const std::optional<std::string> text = statm.Read(kMaxAttributeBytes);
  const std::optional<std::uint64_t> pages = text ? StatmSize(*text) : std::nullopt;
  if (!pages) return 0;
  const std::uint64_t used = SaturatedProduct(*pages, PageBytes());
  return total > used ? total - used : 0;
}

}  // namespace

std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key) {
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    if (!line.starts_with(key) || !line.substr(key.size()).starts_with(':')) continue;
    std::string_view value = TrimSpace(line.substr(key.size() + 1));
    if (!value.ends_with("kB")) return std::nullopt;
    value = TrimSpace(value.substr(0, value.size() - 2));
    std::uint64_t kilobytes = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, kilobytes);
    if (value.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return SaturatedProduct(kilobytes, 1024);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> StatmSize(std::string_view text) {
  const std::size_t end = std::min(text.find_first_of(" \n"), text.size());
  const std::optional<std::int64_t> pages = ParseNumber(text.substr(0, end), 0, kLargest);
  if (!pages) return std::nullopt;
  return static_cast<std::uint64_t>(*pages);
}

std::optional<std::string> CgroupPath(std::string_view text, std::string_view controller) {
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    // hierarchy-id:controller,controller:path; the path may itself hold colons.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = TrimSpace(line.substr(second + 1));
    bool matches = controller.empty() && id == "0" && controllers.empty();
    for (std::size_t at = 0; !controller.empty() && !matches && at <= controllers.size();) {
      const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
      matches = controllers.substr(at, comma - at) == controller;
      at = comma + 1;
    }
    if (matches && path.starts_with('/')) return std::string(path);
  }
  return std::nullopt;
}

}  // namespace host

MemoryFacts HostDevice::Memory() const {
  Kept::Memory& kept = kept_->memory;
  const std::lock_guard<std::mutex> hold(kept.lock);
  const std::string meminfo = kept.meminfo.Read(host::kMaxProcTextBytes).value_or("");
  const host::CgroupBound bound = host::CgroupMemoryBound(paths_, kept);
  MemoryFacts facts;
  facts.totalPhys = host::PhysicalTotal(meminfo, bound);
  facts.availPhys = host::PhysicalAvailable(meminfo, bound, facts.totalPhys);
  facts.physicalKnown = facts.totalPhys != 0;
  facts.totalVirtual = host::VirtualTotal();
  facts.availVirtual = host::VirtualAvailable(kept.statm, facts.totalVirtual);
  return facts;
}

std::optional<StoreFacts> HostDevice::ObjectStore(const std::string& rootHostPath) const {
  struct statvfs store {};
  if (::statvfs(rootHostPath.c_str(), &store) != 0) return std::nullopt;
  // f_frsize is the unit of the counts; a file system that leaves it 0 counts in f_bsize.
  const std::uint64_t unit = store.f_frsize != 0 ? store.f_frsize : store.f_bsize;
  return StoreFacts{host::SaturatedProduct(store.f_blocks, unit),
                    host::SaturatedProduct(store.f_bavail, unit)};
}

}  // namespace kv
