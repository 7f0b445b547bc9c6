#include "shell/documents.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "base/text.h"
#include "base/unique_fd.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"

extern char** environ;

namespace kv::shell {

namespace {

constexpr std::array<std::u16string_view, 3> kHtmlExtensions = {u".htp", u".htm", u".html"};
// How long the type query may take before it is given up (and the fallback used).
constexpr int kTypeQueryMs = 2000;
constexpr std::size_t kTypeAnswerLimit = 256;
// The requests kept for the UI dump: the latest ones.
constexpr std::size_t kKeptRequests = 64;

bool IsHtmlDocument(std::u16string_view path) {
  std::u16string folded = FoldCase(path);
  for (std::u16string_view ext : kHtmlExtensions) {
    if (folded.size() >= ext.size() && folded.ends_with(ext)) return true;
  }
  return false;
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

// Starts program with the arguments, its standard input from /dev/null, in a session of its
// own so it outlives a closed terminal. The child's pid, or -1.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int stdoutFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// What `xdg-mime query filetype` says the file is; empty when it cannot say in time.
std::string QueryType(const std::string& xdgMime, const std::string& hostPath) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  UniqueFd readEnd(fds[0]);
  pid_t pid;
  {
    UniqueFd writeEnd(fds[1]);
    pid = Spawn(xdgMime, {"query", "filetype", hostPath}, writeEnd.get());
  }
  if (pid < 0) return {};
  std::string answer;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTypeQueryMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    pollfd p{readEnd.get(), POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      answer.clear();
      break;
    }
    char buffer[128];
    ssize_t n = read(readEnd.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
    if (answer.size() > kTypeAnswerLimit) break;
  }
  waitpid(pid, nullptr, 0);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' '))
    answer.pop_back();
  return answer;
}

}  // namespace

std::string HtmlHandler(const std::string& hostPath, const std::string& searchPath) {
  std::optional<std::string> xdgOpen = FindProgram("xdg-open", searchPath);
  std::optional<std::string> xdgMime = FindProgram("xdg-mime", searchPath);
  std::optional<std::string> browser = FindProgram("sensible-browser", searchPath);
  if (xdgOpen && xdgMime && QueryType(*xdgMime, hostPath) == "text/html") return *xdgOpen;
  if (browser) return *browser;
  return xdgOpen.value_or("");
}

DocumentOpener::~DocumentOpener() {
  Reap();
}

void DocumentOpener::Reap() {
  std::erase_if(children_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

DWORD DocumentOpener::Launch(const std::string& hostPath) {
  Reap();
  const char* path = std::getenv("PATH");
  std::string handler = HtmlHandler(hostPath, path != nullptr ? path : "/usr/bin:/bin");
  if (handler.empty()) return ERROR_NO_ASSOCIATION;
  pid_t pid = Spawn(handler, {hostPath}, -1);
  if (pid < 0) return ERROR_NO_ASSOCIATION;
  children_.push_back(pid);
  return 0;
}

DWORD DocumentOpener::Open(std::u16string_view verb, std::u16string_view devicePath) {
  DocumentRequest request{std::u16string(verb), std::u16string(devicePath), {}, 0, false};
  kernel::Kernel* k = kernel::Current();
  std::optional<std::string> host =
      k != nullptr ? k->fs().HostPath(devicePath) : std::optional<std::string>{};
  if (FoldCase(verb) != u"open") {
    request.error = ERROR_NO_ASSOCIATION;
  } else if (!host) {
    request.error = ERROR_FILE_NOT_FOUND;
  } else if (!IsHtmlDocument(devicePath)) {
    request.hostPath = *host;
    request.error = ERROR_NO_ASSOCIATION;
  } else {
    request.hostPath = *host;
    if (launching_) {
      request.error = Launch(*host);
      request.launched = request.error == 0;
    }
  }
  if (requests_.size() == kKeptRequests) requests_.erase(requests_.begin());
  requests_.push_back(request);
  return request.error;
}

}  // namespace kv::shell
