// The host's processes: one pass over the numeric entries of /proc with one read of each stat
// file, and termination through a pidfd, which keeps pointing at the process it was opened on
// even when the number is given to another one.
#include "device/host_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "base/unique_fd.h"
#include "device/host_device.h"

namespace kv {
namespace host {
namespace {

// The fields after the name, counted from the state (field 3 of the line).
constexpr int kFlagsField = 9 - 3;
constexpr int kThreadsField = 20 - 3;
constexpr int kStartTimeField = 22 - 3;

template <typename Number>
bool ParseField(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && stop == end;
}

}  // namespace

std::optional<ProcStat> ParseProcStat(std::string_view line) {
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  ProcStat stat;
  stat.name = line.substr(open + 1, close - open - 1);
  std::string_view rest = line.substr(close + 1);
  for (int field = 0; field <= kStartTimeField; ++field) {
    if (rest.empty() || rest.front() != ' ') return std::nullopt;
    rest.remove_prefix(1);
    const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    const std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end);
    bool ok = !text.empty();
    if (field == 0) {
      ok = text.size() == 1;
      stat.state = text.empty() ? '?' : text.front();
    } else if (field == kFlagsField) {
      ok = ParseField(text, stat.flags);
    } else if (field == kThreadsField) {
      ok = ParseField(text, stat.threads);
    } else if (field == kStartTimeField) {
      ok = ParseField(text, stat.startTime);
    }
    if (!ok) return std::nullopt;
  }
  return stat;
}

std::string_view ExecutableName(std::string_view linkTarget) {
  // Deleted files and memfds end in " (deleted)"; anonymous ones have no absolute path.
  if (!linkTarget.starts_with('/') || linkTarget.ends_with(" (deleted)")) return {};
  return linkTarget.substr(linkTarget.rfind('/') + 1);
}

namespace {

// Through syscall(): this C library's header declares the wrappers without C linkage.
int OpenPidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int SendSignal(int pidfd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

bool IsProcessNumber(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

// Room for any stat line: the name is at most 64 bytes and the 50 numbers fit easily.
constexpr std::size_t kStatBytes = 1024;

// The stat line of a process under the /proc folder; empty when it cannot be read (the
// process ended since the folder was listed).
std::string_view ReadStat(int procFolder, const char* pid, char (&buffer)[kStatBytes]) {
  char path[32];
  std::snprintf(path, sizeof path, "%s/stat", pid);
  // Never follow a link or wait on a pipe that a planted tree might hold.
  const UniqueFd file(::openat(procFolder, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file.valid()) return {};
  ssize_t got;
  do {
    got = ::read(file.get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? std::string_view(buffer, static_cast<std::size_t>(got)) : std::string_view();
}

// The executable's file name, or empty when it cannot be shown (kernel threads have none).
std::string_view ReadExecutableName(int procFolder, const char* pid, char (&buffer)[4096]) {
  char path[32];
  std::snprintf(path, sizeof path, "%s/exe", pid);
  const ssize_t got = ::readlinkat(procFolder, path, buffer, sizeof buffer);
  if (got <= 0 || static_cast<std::size_t>(got) == sizeof buffer) return {};
  return ExecutableName(std::string_view(buffer, static_cast<std::size_t>(got)));
}

bool HasEnded(char state) {
  return state == 'Z' || state == 'X';
}

// The process is opened before its start time is checked, so the pidfd cannot belong to a
// later process with the number once the check has passed.
class HostProcess final : public OpenedProcess {
 public:
  HostProcess(UniqueFd pidfd, std::uint32_t id, bool kernelThread)
      : pidfd_(std::move(pidfd)), id_(id), kernelThread_(kernelThread) {}

  bool IsCurrent() const override { return id_ == static_cast<std::uint32_t>(::getpid()); }

  bool Terminate() override {
    // The kernel ignores a kill of its own threads and of init, though it reports success.
    if (kernelThread_ || id_ == 1 || IsCurrent()) return false;
    if (SendSignal(pidfd_.get(), SIGKILL) != 0) return errno == ESRCH;
    WaitForEnd();
    return true;
  }

 private:
  // A pidfd becomes readable when its process ends; after a second the kill still stands.
  void WaitForEnd() const {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
    pollfd wait{pidfd_.get(), POLLIN, 0};
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      const int ready = ::poll(&wait, 1, static_cast<int>(left));
      if (ready != 0 && !(ready < 0 && errno == EINTR)) return;
    }
  }

  UniqueFd pidfd_;
  std::uint32_t id_;
  bool kernelThread_;
};

}  // namespace
}  // namespace host

std::vector<ProcessInfo> HostDevice::Processes() const {
  std::vector<ProcessInfo> processes;
  const UniqueFd folder(::open(paths_.procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return processes;
  // The listing gets its own descriptor: closedir closes it.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(::dup(folder.get())), ::closedir);
  if (listing == nullptr) return processes;
  char stat[host::kStatBytes];
  char link[4096];
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!host::IsProcessNumber(entry->d_name)) continue;
    std::uint32_t id = 0;
    if (!host::ParseField(std::string_view(entry->d_name), id)) continue;
    const auto fields = host::ParseProcStat(host::ReadStat(folder.get(), entry->d_name, stat));
    if (!fields || host::HasEnded(fields->state)) continue;
    std::string_view name = host::ReadExecutableName(folder.get(), entry->d_name, link);
    if (name.empty()) name = fields->name;
    processes.push_back({id, fields->threads, std::string(name), fields->startTime});
  }
  return processes;
}

std::unique_ptr<OpenedProcess> HostDevice::OpenProcess(std::uint32_t id, std::uint64_t startTime) {
  if (id == 0 || id > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return nullptr;
  UniqueFd pidfd(host::OpenPidfd(static_cast<pid_t>(id)));
  if (!pidfd.valid()) return nullptr;
  const UniqueFd folder(::open(paths_.procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return nullptr;
  char stat[host::kStatBytes];
  const std::string number = std::to_string(id);
  const auto fields = host::ParseProcStat(host::ReadStat(folder.get(), number.c_str(), stat));
  if (!fields || host::HasEnded(fields->state) || fields->startTime != startTime) return nullptr;
  return std::make_unique<host::HostProcess>(std::move(pidfd), id,
                                             (fields->flags & host::kKernelThreadFlag) != 0);
}

}  // namespace kv
