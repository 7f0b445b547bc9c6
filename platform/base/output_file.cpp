#include "base/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/unique_fd.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// As the kernel counts links on the way to a file before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool Fail(const std::string& path, const std::string& why, std::string& error) {
  error = "cannot write " + path + ": " + why;
  return false;
}

// A terminal, told by the kind of device alone so that no other device is ever opened: the
// virtual consoles and serial lines (4), the process's terminal and the console (5, 0 and 1),
// and pseudo-terminals (136 to 143).
bool IsTerminal(dev_t device) {
  const unsigned kind = major(device);
  return kind == 4 || (kind == 5 && minor(device) <= 1) || (kind >= 136 && kind <= 143);
}

bool IsWrittenInPlace(const struct stat& st) {
  return S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && IsTerminal(st.st_rdev));
}

// Writes into the pipe or terminal the name is; a pipe waits for its reader, as a shell's
// redirection does. Checked again once open, in case the name was given to something else.
bool WriteInPlace(const std::string& path, const std::string& bytes, std::string& error) {
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return Fail(path, std::strerror(errno), error);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !IsWrittenInPlace(st))
    return Fail(path, "it is no longer the pipe or terminal it was", error);
  if (!WriteAll(fd.get(), bytes)) return Fail(path, std::strerror(errno), error);
  return true;
}

// The name a chain of links ends at, when the last of them names no file yet; the path itself
// when it is no link.
std::optional<fs::path> EndOfLinks(const std::string& path) {
  fs::path current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) return std::nullopt;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::nullopt;
}

// Makes the file at path anew through a temporary file beside it, renamed over the old one, so
// that a reader never sees half of it and a failure leaves the old one whole. The new file
// takes the mode and, where this process may give it, the owner of the one it replaces.
bool Replace(const fs::path& path, const struct stat* replaced, const std::string& shown,
             const std::string& bytes, std::string& error) {
  std::string temporary =
      (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkstemp(temporary.data()));
  if (!fd.valid()) return Fail(shown, std::strerror(errno), error);
  mode_t mode = 0;
  if (replaced != nullptr) {
    mode = replaced->st_mode & 07777;
    // Only root may give a file away; anyone else keeps it as their own.
    (void)::fchown(fd.get(), replaced->st_uid, replaced->st_gid);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool written =
      ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  int why = errno;
  fd.Reset();
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    why = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return Fail(shown, std::strerror(why), error);
  }
  return true;
}

}  // namespace

bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& error) {
  if (path == "-") {
    if (WriteAll(STDOUT_FILENO, bytes)) return true;
    error = std::string("cannot write to standard output: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Fail(path, std::strerror(errno), error);
    const std::optional<fs::path> target = EndOfLinks(path);
    if (!target) return Fail(path, std::strerror(ELOOP), error);
    return Replace(*target, nullptr, path, bytes, error);
  }
  if (S_ISREG(st.st_mode)) {
    // A file this process could not write is kept, as a direct write would be refused.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      return Fail(path, std::strerror(errno), error);
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr) return Fail(path, std::strerror(errno), error);
    return Replace(real, &st, path, bytes, error);
  }
  if (IsWrittenInPlace(st)) return WriteInPlace(path, bytes, error);
  if (S_ISDIR(st.st_mode)) return Fail(path, "it is a folder", error);
  if (S_ISSOCK(st.st_mode)) return Fail(path, "it is a socket", error);
  return Fail(path, "it is a device, not a file", error);
}

}  // namespace kv
