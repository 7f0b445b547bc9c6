// Reading the host's small kernel files (sysfs attributes, /proc tables, /etc texts): bounded,
// plain files only, never trusted. Internal to the device library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/unique_fd.h"

namespace kv::host {

// The whole file, or nullopt when it is missing, unreadable, not a plain file (a pipe planted
// in a tree would otherwise block the read) or longer than maxBytes. The size a kernel file
// claims tells nothing (sysfs says a page, /proc says 0), so the bound is on what is read.
std::optional<std::string> ReadHostFile(const std::string& path, std::size_t maxBytes);

// The file's first maxBytes at most, for tables of which only the start is wanted (the first
// processor's block of /proc/cpuinfo, which the kernel generates as it is read); nullopt as
// above, except that a longer file is cut, not refused.
std::optional<std::string> ReadHostFileStart(const std::string& path, std::size_t maxBytes);

// A one-line attribute without its trailing white space.
std::optional<std::string> ReadAttribute(const std::string& path, std::size_t maxBytes = 256);

// A file that queries read again and again. A file of the kernel's own (/proc, sysfs, cgroups)
// is opened once and read from its start at each read, which makes the kernel write it anew: one
// pread in place of an open, a read and a close. Any other file (a test's tree) may be replaced
// between reads and is opened afresh each time. Not for concurrent use. A /proc/self file stays
// the opening process's: a process that forks and goes on without exec needs a reading of its
// own.
class KernelFile {
 public:
  // How the kernel hands the text out: a value or a single table written whole at each read
  // (one read that comes back short has it all), or a list of records that a read may cut
  // between records (read on to the end).
  enum class Text { Whole, Records };
  explicit KernelFile(std::string path, Text text = Text::Whole)
      : path_(std::move(path)), text_(text) {}
  // As ReadHostFile.
  std::optional<std::string> Read(std::size_t maxBytes);
  // The open descriptor of a kernel file after a successful Read; -1 for any other file.
  int kept() const { return fd_.get(); }
  const std::string& path() const { return path_; }

 private:
  std::optional<std::string> ReadKept(std::size_t maxBytes);

  std::string path_;
  Text text_;
  UniqueFd fd_;
};

std::string_view TrimTrailingSpace(std::string_view text);
// The text without white space at either end.
std::string_view TrimSpace(std::string_view text);

// A decimal whole number that is the whole text and lies from min to max; nullopt otherwise.
std::optional<std::int64_t> ParseNumber(std::string_view text, std::int64_t min, std::int64_t max);

}  // namespace kv::host
