// The parsers behind the host's process list, apart from the reading, so that tests and
// fuzzers can hand them any bytes. Internal to the device library.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv::host {

// What a process list needs of one /proc/<pid>/stat line.
struct ProcStat {
  std::string_view name;  // the kernel's name for it, a view into the line
  char state = '?';       // R, S, D, Z, ...
  std::uint32_t flags = 0;
  std::uint32_t threads = 0;
  std::uint64_t startTime = 0;  // clock ticks after boot
};

// The kernel marks its own threads with this flag.
constexpr std::uint32_t kKernelThreadFlag = 0x00200000;

// The fields of a stat line; nullopt when the line is cut short or a field is not a number.
// The name is everything between the first '(' and the last ')', since a process may put
// spaces and parentheses in it.
std::optional<ProcStat> ParseProcStat(std::string_view line);

// The file name of an executable from the target of its /proc/<pid>/exe link; empty when the
// link names no file that can be shown (a deleted file, an anonymous one, a bare directory).
std::string_view ExecutableName(std::string_view linkTarget);

}  // namespace kv::host
