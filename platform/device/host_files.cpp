#include "device/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "base/unique_fd.h"

namespace kv::host {

namespace {

enum class Overlong { Refuse, Cut };

std::optional<std::string> ReadBounded(const std::string& path, std::size_t maxBytes,
                                       Overlong overlong) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const std::size_t room = std::min(sizeof buffer, maxBytes + 1 - text.size());
    const ssize_t got = ::read(file.get(), buffer, room);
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

}  // namespace

std::optional<std::string> ReadHostFile(const std::string& path, std::size_t maxBytes) {
  return ReadBounded(path, maxBytes, Overlong::Refuse);
}

std::optional<std::string> ReadHostFileStart(const std::string& path, std::size_t maxBytes) {
  return ReadBounded(path, maxBytes, Overlong::Cut);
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
