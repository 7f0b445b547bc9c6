// The parsers behind the host's system and memory facts, apart from the reading, so that tests
// and fuzzers can hand them any bytes. Each takes the text of one host file and never trusts
// it. Internal to the device library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/host_files.h"

namespace kv::host {

// The lines of a text, one at a time, without their line ends.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return true;
  }

 private:
  std::string_view rest_;
};

// The processor family of a machine as uname() names it ("x86_64", "armv7l", "sh4").
struct Processor {
  std::uint16_t architecture = 0xFFFF;  // PROCESSOR_ARCHITECTURE_*
  std::uint32_t type = 0;               // PROCESSOR_*, 0 when CE has no name for it
};
Processor ProcessorOf(std::string_view machine);

// The processor's level and revision from /proc/cpuinfo, in the SYSTEM_INFO layout: the
// family (or architecture version) and 0xMMSS for model and stepping. Zeros where the machine's
// cpuinfo does not say.
struct ProcessorModel {
  std::uint16_t level = 0;
  std::uint16_t revision = 0;
};
ProcessorModel ProcessorModelOf(std::string_view machine, std::string_view cpuinfo);

// Bytes of address space a process of this build gets by default on that machine: its highest
// user address plus one.
std::uint64_t UserAddressSpaceSize(std::string_view machine);
// The same for the machine this runs on.
std::uint64_t UserAddressSpaceSize();

// The value of a "Key:   1234 kB" line (/proc/meminfo, /proc/<pid>/status) in bytes, saturated
// at the type's maximum; nullopt when the key is missing or its line is not a kB count.
std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key);

// How many processors a kernel CPU list names ("0-3,8,10-11" is 7, /sys/devices/system/cpu/
// online); nullopt for anything that is not such a list.
std::optional<std::uint32_t> CpuListCount(std::string_view text);

// The first field of /proc/<pid>/statm, the pages of the process's address space in use;
// nullopt when the text does not start with a number.
std::optional<std::uint64_t> StatmSize(std::string_view text);

// A variable of an os-release file with its quotes and escapes undone; the last well-formed
// assignment wins (one with an unclosed quote is skipped). nullopt when there is none.
std::optional<std::string> OsReleaseValue(std::string_view text, std::string_view key);

// The path a /proc/<pid>/cgroup text gives for a hierarchy: the unified (v2) one for an empty
// controller, else the v1 hierarchy that carries that controller. nullopt when none does or its
// path is not absolute.
std::optional<std::string> CgroupPath(std::string_view text, std::string_view controller);

}  // namespace kv::host
