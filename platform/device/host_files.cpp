#include "device/host_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "base/unique_fd.h"

namespace kv::host {

namespace {

enum class Overlong { Refuse, Cut };

// A plain file opened for reading, or an invalid descriptor.
UniqueFd OpenPlainFile(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (file.valid() && (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))) file.Reset();
  return file;
}

// The file systems whose files the kernel writes anew whenever they are read from the start.
bool IsKernelFileSystem(int fd) {
  struct statfs where {};
  if (::fstatfs(fd, &where) != 0) return false;
  for (const auto magic : {PROC_SUPER_MAGIC, SYSFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC})
    if (where.f_type == static_cast<decltype(where.f_type)>(magic)) return true;
  return false;
}

// Reads an open file to its end from `offset` on (the file's own position when offset is -1).
std::optional<std::string> ReadOpen(int fd, std::size_t maxBytes, Overlong overlong, off_t offset) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const std::size_t room = std::min(sizeof buffer, maxBytes + 1 - text.size());
    const ssize_t got = offset < 0
                            ? ::read(fd, buffer, room)
                            : ::pread(fd, buffer, room, offset + static_cast<off_t>(text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > maxBytes) {
      if (overlong == Overlong::Refuse) return std::nullopt;
      text.resize(maxBytes);
      return text;
    }
  }
}

std::optional<std::string> ReadBounded(const std::string& path, std::size_t maxBytes,
                                       Overlong overlong) {
  const UniqueFd file = OpenPlainFile(path);
  if (!file.valid()) return std::nullopt;
  return ReadOpen(file.get(), maxBytes, overlong, -1);
}

}  // namespace

std::optional<std::string> ReadHostFile(const std::string& path, std::size_t maxBytes) {
  return ReadBounded(path, maxBytes, Overlong::Refuse);
}

std::optional<std::string> ReadHostFileStart(const std::string& path, std::size_t maxBytes) {
  return ReadBounded(path, maxBytes, Overlong::Cut);
}

std::optional<std::string> KernelFile::Read(std::size_t maxBytes) {
  if (fd_.valid()) {
    if (std::optional<std::string> text = ReadKept(maxBytes)) return text;
    // A file the kernel has taken away (its device is gone) is looked up again.
    fd_.Reset();
  }
  UniqueFd file = OpenPlainFile(path_);
  if (!file.valid()) return std::nullopt;
  if (!IsKernelFileSystem(file.get())) return ReadOpen(file.get(), maxBytes, Overlong::Refuse, -1);
  fd_ = std::move(file);
  std::optional<std::string> text = ReadKept(maxBytes);
  if (!text) fd_.Reset();
  return text;
}

std::optional<std::string> KernelFile::ReadKept(std::size_t maxBytes) {
  if (text_ == Text::Whole) {
    char buffer[4096];
    const std::size_t room = std::min(sizeof buffer, maxBytes + 1);
    ssize_t got = 0;
    do {
      got = ::pread(fd_.get(), buffer, room, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::nullopt;
    const auto length = static_cast<std::size_t>(got);
    if (length < room) return std::string(buffer, length);
  }
  return ReadOpen(fd_.get(), maxBytes, Overlong::Refuse, 0);
}

std::string_view TrimTrailingSpace(std::string_view text) {
  while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  return text;
}

std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::optional<std::string> ReadAttribute(const std::string& path, std::size_t maxBytes) {
  std::optional<std::string> text = ReadHostFile(path, maxBytes);
  if (text) text->resize(TrimTrailingSpace(*text).size());
  return text;
}

std::optional<std::int64_t> ParseNumber(std::string_view text, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value < min || value > max)
    return std::nullopt;
  return value;
}

}  // namespace kv::host
