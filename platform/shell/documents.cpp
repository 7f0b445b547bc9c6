#include "shell/documents.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/text.h"
#include "base/unique_fd.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"

extern char** environ;

namespace kv::shell {

namespace {

constexpr std::array<std::u16string_view, 3> kHtmlExtensions = {u".htp", u".htm", u".html"};
// The requests kept for the UI dump: the latest ones.
constexpr std::size_t kKeptRequests = 64;
// A help document is a few kilobytes; anything past this is not copied for a view.
constexpr off_t kLargestView = off_t{16} * 1024 * 1024;

bool HasExtension(std::u16string_view path, std::u16string_view ext) {
  std::u16string folded = FoldCase(path);
  return folded.size() >= ext.size() && folded.ends_with(ext);
}

bool IsHtmlDocument(std::u16string_view path) {
  for (std::u16string_view ext : kHtmlExtensions) {
    if (HasExtension(path, ext)) return true;
  }
  return false;
}

bool IsRegularFile(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> FindProgram(const std::string& name, const std::string& searchPath) {
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string dir = searchPath.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate = dir;
      candidate += '/';
      candidate += name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Starts program with one argument, its standard input from /dev/null, in a session of its
// own so it outlives a closed terminal, and as no child of this process: a go-between child
// starts it and exits at once, and is reaped here at once, so the program belongs to init
// (or the subreaper) and nothing of it stays behind when it ends. The wait is as short as
// posix_spawn's: until the program is executing, or its start has failed. 0 when it started,
// else the errno of the failure.
int SpawnDetached(const std::string& program, const std::string& argument) {
  std::string programArg = program;
  std::string documentArg = argument;
  char* argv[] = {programArg.data(), documentArg.data(), nullptr};
  UniqueFd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  int report[2];
  if (!input.valid() || ::pipe2(report, O_CLOEXEC) != 0) return errno;
  UniqueFd reportRead(report[0]);
  UniqueFd reportWrite(report[1]);
  const pid_t between = _Fork();
  if (between == 0) {
    // This process has other threads: the children make async-signal-safe calls only.
    const pid_t started = _Fork();
    if (started > 0) ::_exit(0);
    if (started == 0) {
      ::setsid();
      ::dup2(input.get(), STDIN_FILENO);
      ::execve(program.c_str(), argv, environ);
    }
    // The fork or the exec failed: the close-on-exec pipe tells why.
    const int error = errno;
    (void)!::write(reportWrite.get(), &error, sizeof error);
    ::_exit(1);
  }
  if (between < 0) return errno;
  reportWrite.Reset();
  while (::waitpid(between, nullptr, 0) < 0 && errno == EINTR) {
  }
  // The pipe ends when the program's exec closes its copy: nothing read means it started.
  int error = 0;
  ssize_t n;
  do {
    n = ::read(reportRead.get(), &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The whole of a regular file, read through an open descriptor so that what is checked is
// what is read (a FIFO of the name cannot stall the read: it is opened without waiting and
// refused); nothing for anything else or past the limit.
std::optional<std::string> ReadRegularFile(const std::string& path, int extraFlags) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags));
  struct stat st {};
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestView)
    return std::nullopt;
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > static_cast<std::size_t>(kLargestView)) return std::nullopt;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The user's cache folder for help views, made private when it is new; empty when neither
// XDG_CACHE_HOME nor HOME names one.
std::string ViewFolder() {
  std::filesystem::path base;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (cache != nullptr && cache[0] == '/') {
    base = cache;
  } else if (home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".cache";
  } else {
    return {};
  }
  std::filesystem::path folder = base / "kestrovan" / "help";
  for (const std::filesystem::path& dir : {base, base / "kestrovan", folder}) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  }
  return folder.string();
}

// The .html view of an .htp document: the copy under the cache folder, written (through a
// new temporary file renamed over it, so a reader never sees half of it and a planted link is
// replaced, not followed) unless it already holds the document's bytes. Empty when it cannot
// be made.
std::string HtmlView(const std::string& document) {
  std::optional<std::string> bytes = ReadRegularFile(document, 0);
  std::string folder = ViewFolder();
  if (!bytes || folder.empty()) return {};
  std::string view = folder + "/" + std::filesystem::path(document).stem().string() + ".html";
  if (ReadRegularFile(view, O_NOFOLLOW) == bytes) return view;
  std::string temporary = view + ".XXXXXX";
  UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return {};
  bool written = WriteAll(fd.get(), *bytes) && ::fchmod(fd.get(), 0644) == 0;
  fd.Reset();
  if (!written || ::rename(temporary.c_str(), view.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return {};
  }
  return view;
}

}  // namespace

std::string HtmlHandler(const std::string& searchPath) {
  std::optional<std::string> handler = FindProgram("xdg-open", searchPath);
  if (!handler) handler = FindProgram("sensible-browser", searchPath);
  return handler.value_or("");
}

DWORD DocumentOpener::Launch(DocumentRequest& request) {
  const char* path = std::getenv("PATH");
  std::string handler = HtmlHandler(path != nullptr ? path : "/usr/bin:/bin");
  if (handler.empty()) return ERROR_NO_ASSOCIATION;
  // Where no view can be made the document itself goes: a browser may still render it.
  if (HasExtension(request.file, u".htp")) request.handedOver = HtmlView(request.hostPath);
  if (request.handedOver.empty()) request.handedOver = request.hostPath;
  return SpawnDetached(handler, request.handedOver) == 0 ? 0 : ERROR_NO_ASSOCIATION;
}

DWORD DocumentOpener::Open(std::u16string_view verb, std::u16string_view devicePath) {
  DocumentRequest request;
  request.verb = verb;
  request.file = devicePath;
  kernel::Kernel* k = kernel::Current();
  std::optional<std::string> host =
      k != nullptr ? k->fs().HostPath(devicePath) : std::optional<std::string>{};
  if (host) request.hostPath = *host;
  if (FoldCase(verb) != u"open") {
    request.error = ERROR_NO_ASSOCIATION;
    request.hostPath.clear();
  } else if (!host || !IsRegularFile(*host)) {
    // Only a file is a document: a folder or a device of the name is not opened.
    request.error = ERROR_FILE_NOT_FOUND;
  } else if (!IsHtmlDocument(devicePath)) {
    request.error = ERROR_NO_ASSOCIATION;
  } else if (launching_) {
    request.error = Launch(request);
    request.launched = request.error == 0;
  }
  if (requests_.size() == kKeptRequests) requests_.erase(requests_.begin());
  requests_.push_back(request);
  return request.error;
}

}  // namespace kv::shell
