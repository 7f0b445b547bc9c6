#include "host/profile_save.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/unique_fd.h"
#include "device/profile_device.h"

namespace kv {
namespace {

// The root, or its nearest folder that exists: the file system the root is or would be on.
std::filesystem::path ExistingFolderOf(std::filesystem::path folder) {
  std::error_code ec;
  folder = std::filesystem::absolute(folder, ec);
  while (!std::filesystem::is_directory(folder, ec) && folder.has_relative_path())
    folder = folder.parent_path();
  return folder;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes beside the target and renames over it, so a reader never sees half a profile.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error) {
  const std::filesystem::path target(path);
  std::string temporary =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkstemp(temporary.data()));
  if (fd.get() < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp keeps the file to its owner; a saved profile is an ordinary file of the user's.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const bool written =
      ::fchmod(fd.get(), 0666 & ~mask) == 0 && WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
  const int writeErrno = errno;
  fd.Reset();
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool SaveProfile(const Device& device, const std::string& rootDir, const std::string& path,
                 std::string& error) {
  const Profile profile = CaptureProfile(device, ExistingFolderOf(rootDir).string());
  const std::string text = ProfileJson(profile);
  if (text.size() > kMaxProfileBytes) {
    error = "the device's profile would be larger than a profile may be; nothing was written";
    return false;
  }
  // A fact this device reports that no profile can hold would make a file --device refuses.
  try {
    ParseProfile(text);
  } catch (const std::runtime_error& e) {
    error = std::string("the device reports what a profile cannot hold (") + e.what() +
            "); nothing was written";
    return false;
  }
  return ReplaceFile(path, text, error);
}

}  // namespace kv
