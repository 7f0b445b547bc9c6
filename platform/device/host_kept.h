// What a HostDevice keeps between its queries: facts that cannot change while the machine runs,
// read at the first query that needs them, and the kernel files that every query reads again
// (held open, see KernelFile). Each query's part has its own lock, so that queries from several
// threads stay safe. Internal to the device library.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/host_device.h"
#include "device/host_files.h"
#include "device/host_mounts.h"
#include "device/host_processes.h"

namespace kv {

struct HostDevice::Kept {
  explicit Kept(const HostPaths& paths) : system(paths), memory(paths), media(paths) {}

  // The processor, the address space, the page size and the firmware's and the distribution's
  // names. The host name, the processors online and the lowest mapping address can change and
  // are read at every query.
  struct System {
    explicit System(const HostPaths& paths)
        : hostName(paths.procRoot + "/sys/kernel/hostname"),
          mmapMinAddr(paths.procRoot + "/sys/vm/mmap_min_addr"),
          cpusOnline(paths.sysRoot + "/devices/system/cpu/online") {}
    std::once_flag read;
    SystemFacts fixed;
    std::uint64_t userSpace = 0;
    bool modelFromFirmware = false;  // else the distribution's name and the host name
    std::optional<std::string> osName;
    std::mutex lock;
    host::KernelFile hostName, mmapMinAddr, cpusOnline;
  } system;

  // A cgroup folder with a memory limit file, and its usage.
  struct CgroupLevel {
    host::KernelFile limit, usage;
  };
  // The cgroups this process is in are read at every query; the folders with a limit are looked
  // up again whenever that membership changes. Limits and usage are read at every query.
  struct Memory {
    explicit Memory(const HostPaths& paths)
        : meminfo(paths.procRoot + "/meminfo"),
          statm(paths.procRoot + "/self/statm"),
          membership(paths.procRoot + "/self/cgroup") {}
    std::mutex lock;
    host::KernelFile meminfo, statm, membership;
    std::optional<std::string> membershipSeen;
    std::vector<CgroupLevel> levels;
  } memory;

  // The cards' mount points, worked out again whenever the kernel says the mount table has
  // changed (and at every query when the table is not the kernel's own, as in a test's tree),
  // by the media module's entry, looked up at the first query (null: no module, no cards).
  struct Media {
    explicit Media(const HostPaths& paths)
        : mountInfo(paths.procRoot + "/self/mountinfo", host::KernelFile::Text::Records) {}
    std::mutex lock;
    host::KernelFile mountInfo;
    std::optional<std::vector<std::string>> cardMounts;
    std::optional<host::CardMountPointsFunction*> judge;
  } media;

  // The executable's name of each process the last list showed, by number: its link is read
  // again only for a process with another identity under the number.
  struct Processes {
    struct Known {
      ProcessIdentity identity;
      host::CodeRange code;    // where its program's code lay when its link was read
      std::string executable;  // empty: none that can be shown, the kernel's name stands
      std::uint32_t pass = 0;  // the last list that showed it
    };
    // Drops the processes the list of this pass (which showed `listed`) did not show.
    void Forget(std::uint32_t pass, std::size_t listed);
    std::mutex lock;
    std::unordered_map<std::uint32_t, Known> names;
    std::uint32_t pass = 0;
  } processes;

  // The process's locale is the one its environment named at start; it is read once.
  struct Locale {
    std::once_flag read;
    LocaleFacts facts;
  } locale;
};

}  // namespace kv
