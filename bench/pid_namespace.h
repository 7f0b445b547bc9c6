// Runs a measurement inside a PID namespace of its own, with /proc mounted for it and a given
// number of sleeping processes in it, so that tools which walk /proc (ps) see the same count
// on every machine and in every run, however busy the host is. As root the namespaces are made
// directly; otherwise inside a user namespace of the caller's own.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kv::bench {

namespace detail {

inline bool WriteFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

inline bool EnterNamespaces() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  int flags = CLONE_NEWPID | CLONE_NEWNS;
  if (uid != 0) flags |= CLONE_NEWUSER;
  if (unshare(flags) != 0) return false;
  if (uid != 0) {
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  return true;
}

// In the namespace's first process: its own /proc, then the sleepers.
inline bool SetUpInside(int sleepers) {
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
    return false;
  for (int i = 0; i < sleepers; ++i) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (;;)
        pause();
    }
  }
  return true;
}

}  // namespace detail

// Runs body in the namespace (processes in all: the sleepers, the namespace's first process
// and whatever body starts) and returns the doubles it gives back; empty when the namespace
// cannot be made here.
inline std::vector<double> InPidNamespace(int sleepers,
                                          const std::function<std::vector<double>()>& body) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  const pid_t outer = fork();
  if (outer == 0) {
    close(ends[0]);
    if (!detail::EnterNamespaces()) _exit(1);
    const pid_t first = fork();  // PID 1 of the new namespace
    if (first == 0) {
      if (!detail::SetUpInside(sleepers)) _exit(1);
      const std::vector<double> values = body();
      const auto bytes = static_cast<ssize_t>(values.size() * sizeof(double));
      _exit(write(ends[1], values.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1);
    }
    int status = 0;
    waitpid(first, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  close(ends[1]);
  std::vector<double> values;
  double value = 0;
  while (outer > 0 && read(ends[0], &value, sizeof value) == sizeof value)
    values.push_back(value);
  close(ends[0]);
  int status = 0;
  if (outer > 0) waitpid(outer, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return values;
}

}  // namespace kv::bench
