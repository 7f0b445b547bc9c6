// The parsers behind the host's process list, apart from the reading, so that tests and
// fuzzers can hand them any bytes. Internal to the device library.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "device/device.h"

namespace kv::host {

// What a process list needs of one /proc/<pid>/stat line.
struct ProcStat {
  std::string_view name;  // the kernel's name for it, a view into the line
  char state = '?';       // R, S, D, Z, ...
  std::uint32_t parent = 0;
  std::uint32_t flags = 0;
  std::uint32_t threads = 0;
  std::uint64_t startTime = 0;  // clock ticks after boot
  // Where its program's code lies, which each exec moves; 0 and 0 where the kernel shows it
  // not (another user's process, a process without memory of its own).
  std::uint64_t codeStart = 0;
  std::uint64_t codeEnd = 0;
};

// Where a process's program's code lies (ProcStat's codeStart and codeEnd).
struct CodeRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const CodeRange&) const = default;
};

// The kernel marks its own threads with this flag.
constexpr std::uint32_t kKernelThreadFlag = 0x00200000;

// The fields of a stat line; nullopt when the line is cut short or a field it needs is not a
// number. The name is everything between the first '(' and the last ')', since a process may
// put spaces and parentheses in it. The fields the list does not use are skipped unread.
std::optional<ProcStat> ParseProcStat(std::string_view line);

// Whether the stat line is of a process that has ended. A zombie whose threads still run is
// a live process whose first thread has ended: the kernel counts that thread with the others
// until the last one ends.
bool HasEnded(const ProcStat& stat);

ProcessIdentity IdentityOf(const ProcStat& stat);

// The file name of an executable from the target of its /proc/<pid>/exe link; empty when the
// link names no file that can be shown (a deleted file, an anonymous one, a bare directory).
std::string_view ExecutableName(std::string_view linkTarget);

}  // namespace kv::host
