// The host's processes: one pass over the numeric entries of /proc with one read of each stat
// file, the executable's link read only for a process not seen under its number before, and
// termination through the process's own /proc folder, which keeps naming the process it was
// opened on even when the number passes to another one, in whatever process namespace that
// /proc belongs to.
#include "device/host_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "base/unique_fd.h"
#include "device/host_device.h"
#include "device/host_kept.h"

namespace kv {
namespace host {
namespace {

// What the parser takes from each field, by the field's number as proc(5) counts them (the
// state is field 3, right after the name); the fields between are stepped over unread.
enum class Use : std::uint8_t {
  Skip,
  State,
  Parent,
  Flags,
  Threads,
  StartTime,
  CodeStart,
  CodeEnd
};
constexpr int kStateField = 3;
constexpr int kLastField = 27;
constexpr std::array<Use, kLastField + 1> kUses = [] {
  std::array<Use, kLastField + 1> uses{};
  uses[kStateField] = Use::State;
  uses[4] = Use::Parent;
  uses[9] = Use::Flags;
  uses[20] = Use::Threads;
  uses[22] = Use::StartTime;
  uses[26] = Use::CodeStart;
  uses[kLastField] = Use::CodeEnd;
  return uses;
}();

template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && stop == end;
}

// Puts a field's text where its use says; false when it is not what that use needs.
bool Take(Use use, std::string_view text, ProcStat& stat) {
  switch (use) {
    case Use::Skip: return true;
    case Use::State: stat.state = text.front(); return text.size() == 1;
    case Use::Parent: return ParseWhole(text, stat.parent);
    case Use::Flags: return ParseWhole(text, stat.flags);
    case Use::Threads: return ParseWhole(text, stat.threads);
    case Use::StartTime: return ParseWhole(text, stat.startTime);
    case Use::CodeStart: return ParseWhole(text, stat.codeStart);
    case Use::CodeEnd: return ParseWhole(text, stat.codeEnd);
  }
  return false;
}

std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

std::optional<ProcStat> ParseProcStat(std::string_view line) {
  if (line.empty()) return std::nullopt;  // a text that could not be read has no bytes at all
  const auto* open = static_cast<const char*>(std::memchr(line.data(), '(', line.size()));
  const auto* close = static_cast<const char*>(::memrchr(line.data(), ')', line.size()));
  if (open == nullptr || close == nullptr || close < open) return std::nullopt;
  ProcStat stat;
  stat.name = std::string_view(open + 1, static_cast<std::size_t>(close - open - 1));
  // Each field is a space and a word, the last one ending the line.
  const char* at = close + 1;
  const char* const end = line.data() + line.size();
  for (int field = kStateField; field <= kLastField; ++field) {
    if (at == end || *at != ' ') return std::nullopt;
    const char* const from = ++at;
    while (at != end && *at != ' ' && *at != '\n')
      ++at;
    if (at == from || !Take(kUses[field], std::string_view(from, at - from), stat))
      return std::nullopt;
  }
  return stat;
}

bool HasEnded(const ProcStat& stat) {
  return stat.state == 'X' || (stat.state == 'Z' && stat.threads <= 1);
}

ProcessIdentity IdentityOf(const ProcStat& stat) {
  return {stat.startTime, stat.parent, NameHash(stat.name)};
}

std::string_view ExecutableName(std::string_view linkTarget) {
  // Deleted files and memfds end in " (deleted)"; anonymous ones have no absolute path.
  if (!linkTarget.starts_with('/') || linkTarget.ends_with(" (deleted)")) return {};
  return linkTarget.substr(linkTarget.rfind('/') + 1);
}

namespace {

// Through syscall(): this C library's header declares the wrapper without C linkage. The
// kernel takes a process's /proc folder as a pidfd here.
int SendSignal(int processFolder, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, processFolder, signal, nullptr, 0));
}

// A folder of /proc that is a process's: its number, and the path of one of its files below
// the /proc folder, made without formatting since a list makes one for every process.
class ProcessEntry {
 public:
  // False for any entry but a process's.
  bool Take(const char* name) {
    std::uint64_t number = 0;
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
      const char c = name[length];
      if (c < '0' || c > '9' || length == kMaxDigits) return false;
      number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (length == 0 || number > std::numeric_limits<std::uint32_t>::max()) return false;
    id_ = static_cast<std::uint32_t>(number);
    std::memcpy(path_, name, length);
    path_[length] = '/';
    folderLength_ = length + 1;
    return true;
  }
  std::uint32_t id() const { return id_; }
  // The path of the process's file of this name ("stat", "exe").
  const char* File(std::string_view file) {
    file.copy(path_ + folderLength_, kMaxFileName);
    path_[folderLength_ + std::min(file.size(), kMaxFileName)] = '\0';
    return path_;
  }

 private:
  static constexpr std::size_t kMaxDigits = 10;
  static constexpr std::size_t kMaxFileName = 8;
  std::uint32_t id_ = 0;
  std::size_t folderLength_ = 0;
  char path_[kMaxDigits + 1 + kMaxFileName + 1] = {};
};

// Room for any stat line: the name is at most 64 bytes and the 50 numbers fit easily.
constexpr std::size_t kStatBytes = 1024;

// Whether a failed open or read of a process's file only says the process is not there for
// us (it has ended, or the host hides it): the list is still whole without it.
bool IsAbsent(int error) {
  return error == ENOENT || error == ESRCH || error == EACCES || error == EPERM;
}

struct StatText {
  std::string_view line;  // empty when it could not be read
  bool absent = true;     // when it could not, whether only because the process is not there
};

// The stat file at path below the folder.
StatText ReadStat(int folder, const char* path, char (&buffer)[kStatBytes]) {
  // Never follow a link or wait on a pipe that a planted tree might hold.
  const UniqueFd file(::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file.valid()) return {{}, IsAbsent(errno)};
  ssize_t got;
  do {
    got = ::read(file.get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return {{}, got == 0 || IsAbsent(errno)};
  return {std::string_view(buffer, static_cast<std::size_t>(got)), true};
}

// The executable's file name, or empty when it cannot be shown (kernel threads have none).
std::string ReadExecutableName(int procFolder, const char* path) {
  char target[4096];
  const ssize_t got = ::readlinkat(procFolder, path, target, sizeof target);
  if (got <= 0 || static_cast<std::size_t>(got) == sizeof target) return {};
  return std::string(ExecutableName(std::string_view(target, static_cast<std::size_t>(got))));
}

// The number this process has in the namespace of the /proc folder; 0 when it has none there
// (a /proc of a namespace it is not in).
std::uint32_t OwnNumberIn(int procFolder) {
  char target[16];
  const ssize_t got = ::readlinkat(procFolder, "self", target, sizeof target);
  std::uint32_t id = 0;
  if (got <= 0 || !ParseWhole(std::string_view(target, static_cast<std::size_t>(got)), id))
    return 0;
  return id;
}

// Whether the folder is a process's and not one of its threads': /proc serves a thread under
// its own number too, though it lists none, and a thread can take an ended process's number.
bool IsProcessFolder(int folder, std::uint32_t id) {
  const UniqueFd file(::openat(folder, "status", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  char buffer[kStatBytes];
  const ssize_t got = file.valid() ? ::read(file.get(), buffer, sizeof buffer) : -1;
  if (got <= 0) return false;
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  constexpr std::string_view kTgid = "\nTgid:\t";
  const std::size_t at = text.find(kTgid);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = text.substr(at + kTgid.size());
  std::uint32_t group = 0;
  return ParseWhole(rest.substr(0, rest.find('\n')), group) && group == id;
}

// Whether the process of the folder has ended (or its folder cannot be read any more).
bool Ended(int processFolder) {
  char buffer[kStatBytes];
  const auto fields = ParseProcStat(ReadStat(processFolder, "stat", buffer).line);
  return !fields || HasEnded(*fields);
}

// Held through its /proc folder, checked to be the process the list saw: the folder names the
// process it was opened on until that one ends, never a later process with the number.
class HostProcess final : public OpenedProcess {
 public:
  HostProcess(UniqueFd folder, bool current, bool refused)
      : folder_(std::move(folder)), current_(current), refused_(refused) {}

  bool IsCurrent() const override { return current_; }

  bool Terminate() override {
    if (refused_ || current_) return false;
    if (SendSignal(folder_.get(), SIGKILL) != 0) return errno == ESRCH;
    WaitForEnd();
    return true;
  }

 private:
  // Looks at the process at growing intervals; after a second the kill still stands. A /proc
  // folder cannot be waited on, and a pidfd of this namespace might name another process.
  void WaitForEnd() const {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
    long pauseNs = 100'000;
    while (!Ended(folder_.get()) && Clock::now() < deadline) {
      const timespec pause{0, pauseNs};
      ::nanosleep(&pause, nullptr);
      pauseNs = std::min(pauseNs * 2, 20'000'000L);
    }
  }

  UniqueFd folder_;
  bool current_;
  bool refused_;
};

}  // namespace
}  // namespace host

void HostDevice::Kept::Processes::Forget(std::uint32_t current, std::size_t listed) {
  if (names.size() == listed) return;  // none has left the list
  std::erase_if(names, [current](const auto& known) { return known.second.pass != current; });
  // A long list that gave way to a short one leaves no table of its length behind.
  if (names.bucket_count() > 4 * names.size() + 64) names.rehash(0);
}

ProcessList HostDevice::Processes() const {
  ProcessList list;
  list.complete = false;
  const UniqueFd folder(::open(paths_.procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return list;
  // The listing gets its own descriptor: closedir closes it.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(::dup(folder.get())), ::closedir);
  if (listing == nullptr) return list;
  Kept::Processes& kept = kept_->processes;
  std::lock_guard lock(kept.lock);
  const std::uint32_t pass = ++kept.pass;
  list.complete = true;
  char stat[host::kStatBytes];
  host::ProcessEntry process;
  // About as many as the last list: the processes come and go by a few between refreshes.
  list.processes.reserve(kept.names.size() + kept.names.size() / 8 + 16);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) list.complete = false;
      break;
    }
    if (!process.Take(entry->d_name)) continue;
    const std::uint32_t id = process.id();
    const host::StatText text = host::ReadStat(folder.get(), process.File("stat"), stat);
    if (!text.absent) list.complete = false;
    const auto fields = host::ParseProcStat(text.line);
    if (!fields || host::HasEnded(*fields)) continue;
    const ProcessIdentity identity = host::IdentityOf(*fields);
    // An exec moves the program's code (and mostly renames the process), so the same identity
    // at the same code runs the same executable. Code the kernel does not show says nothing.
    const host::CodeRange code{fields->codeStart, fields->codeEnd};
    auto [known, added] = kept.names.try_emplace(id);
    if (added || known->second.identity != identity ||
        (code != host::CodeRange{} && known->second.code != code)) {
      known->second.identity = identity;
      known->second.code = code;
      known->second.executable = host::ReadExecutableName(folder.get(), process.File("exe"));
    }
    known->second.pass = pass;
    const std::string& executable = known->second.executable;
    list.processes.push_back({id, fields->threads,
                              executable.empty() ? std::string(fields->name) : executable,
                              identity});
  }
  kept.Forget(pass, list.processes.size());
  // A list far shorter than the last keeps no room for the long one.
  if (list.processes.capacity() > 2 * list.processes.size() + 64) list.processes.shrink_to_fit();
  return list;
}

std::unique_ptr<OpenedProcess> HostDevice::OpenProcess(std::uint32_t id,
                                                       const ProcessIdentity& identity) {
  if (id == 0 || id > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return nullptr;
  const UniqueFd procFolder(::open(paths_.procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!procFolder.valid()) return nullptr;
  const std::string number = std::to_string(id);
  // Opened before its identity is checked, so that the folder cannot belong to a later process
  // with the number once the check has passed.
  UniqueFd folder(
      ::openat(procFolder.get(), number.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return nullptr;
  char stat[host::kStatBytes];
  const auto fields = host::ParseProcStat(host::ReadStat(folder.get(), "stat", stat).line);
  if (!fields || host::HasEnded(*fields) || host::IdentityOf(*fields) != identity ||
      !host::IsProcessFolder(folder.get(), id))
    return nullptr;
  // The kernel ignores a kill of its own threads and of the namespace's init, though it
  // reports success.
  const bool refused = (fields->flags & host::kKernelThreadFlag) != 0 || id == 1;
  return std::make_unique<host::HostProcess>(std::move(folder),
                                             host::OwnNumberIn(procFolder.get()) == id, refused);
}

}  // namespace kv
