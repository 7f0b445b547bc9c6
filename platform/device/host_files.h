// Reading the host's small kernel files (sysfs attributes, /proc tables, /etc texts): bounded,
// plain files only, never trusted. Internal to the device library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

std::string_view TrimTrailingSpace(std::string_view text);
// The text without white space at either end.
std::string_view TrimSpace(std::string_view text);

// A decimal whole number that is the whole text and lies from min to max; nullopt otherwise.
std::optional<std::int64_t> ParseNumber(std::string_view text, std::int64_t min, std::int64_t max);

}  // namespace kv::host
