// The long runs: `kestrovan_longrun storm` throws random input at the program over many
// seeds, each seed in a child process of its own (the program's state is the process's, as
// at a real start); `kestrovan_longrun soak` refreshes every page and opens and closes every
// dialog and menu many times, watching handles and memory.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include "helpers/pid_namespace.h"
#include "longrun/soak.h"
#include "longrun/storm.h"

namespace {

using kv::test::ProgramHarness;
using kv::test::RunStorm;
using kv::test::StormOptions;
using kv::test::StormResult;

struct Options {
  std::string mode;
  long long events = 100000;
  long long perSeed = 2000;
  long long firstSeed = 1;
  long long oneSeed = -1;
  long long jobs = 1;
  bool trace = false;
  long long refreshes = 100000;
  long long cycles = 1000;
};

bool Number(const char* text, long long& out) {
  std::string_view s(text);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

bool Parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string_view a(argv[i]);
    bool hasValue = i + 1 < argc;
    if (a == "--trace") {
      o.trace = true;
    } else if (a == "--events" && hasValue) {
      if (!Number(argv[++i], o.events)) return false;
    } else if (a == "--per-seed" && hasValue) {
      if (!Number(argv[++i], o.perSeed) || o.perSeed == 0) return false;
    } else if (a == "--first-seed" && hasValue) {
      if (!Number(argv[++i], o.firstSeed)) return false;
    } else if (a == "--refreshes" && hasValue) {
      if (!Number(argv[++i], o.refreshes)) return false;
    } else if (a == "--cycles" && hasValue) {
      if (!Number(argv[++i], o.cycles)) return false;
    } else if (a == "--jobs" && hasValue) {
      if (!Number(argv[++i], o.jobs) || o.jobs == 0) return false;
    } else if (a == "--seed" && hasValue) {
      if (!Number(argv[++i], o.oneSeed)) return false;
    } else {
      return false;
    }
  }
  return o.mode == "storm" || o.mode == "soak";
}

// What a seed's child shares with the runner: the event it is at, so that a crash is named
// with the event that caused it, and how many it ran.
struct SeedProgress {
  int current = -1;
  int run = 0;
};

// One seed in this process: 0 when the program survived and answered the close with 0.
int StormSeed(std::uint64_t seed, int events, bool trace, SeedProgress& progress) {
  ProgramHarness h;
  h.Start(kv::test::StormStart());
  StormOptions options;
  options.seed = seed;
  options.events = events;
  options.trace = [&progress, trace](int index, const std::string& e) {
    progress.current = index;
    if (trace) std::fprintf(stderr, "event %d: %s\n", index, e.c_str());
  };
  StormResult r = RunStorm(h, options);
  progress.run = r.eventsRun;
  if (trace) {
    for (const auto& [screen, count] : r.screens)
      std::fprintf(stderr, "in view after %d events: %s\n", count, screen.c_str());
  }
  if (!r.answeredClose && !r.endedByItself) {
    std::fprintf(stderr, "seed %llu: the program did not end on the close request\n",
                 static_cast<unsigned long long>(seed));
    return 1;
  }
  if (r.exitCode != 0) {
    std::fprintf(stderr, "seed %llu: exit code %d\n", static_cast<unsigned long long>(seed),
                 r.exitCode);
    return 1;
  }
  return 0;
}

struct Child {
  std::uint64_t seed;
  int events;              // the events the seed was given
  SeedProgress* progress;  // shared with the child
};

// Starts one seed in a child process.
bool LaunchSeed(std::uint64_t seed, int events, std::map<pid_t, Child>& running) {
  void* shared = mmap(nullptr, sizeof(SeedProgress), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return false;
  auto* progress = new (shared) SeedProgress;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    munmap(shared, sizeof(SeedProgress));
    return false;
  }
  if (child == 0) std::exit(StormSeed(seed, events, false, *progress));
  running[child] = {seed, events, progress};
  return true;
}

// Waits for one child to end and reports it, adding the events it ran to total and taking
// those it was given from allotted; false when its seed failed.
bool CollectSeed(std::map<pid_t, Child>& running, long long& total, long long& allotted) {
  int status = 0;
  pid_t pid = waitpid(-1, &status, 0);
  auto it = running.find(pid);
  if (it == running.end()) return false;
  Child c = it->second;
  running.erase(it);
  allotted -= c.events;
  SeedProgress progress = *c.progress;
  munmap(c.progress, sizeof(SeedProgress));
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  total += ok ? progress.run : progress.current + 1;
  auto seed = static_cast<unsigned long long>(c.seed);
  if (ok) {
    std::printf("seed %llu: %d events, ok\n", seed, progress.run);
  } else {
    const char* how = WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "failed";
    std::printf("seed %llu: %s at event %d\n", seed, how, progress.current);
    std::printf("replay: kestrovan_longrun storm --seed %llu --events %d --trace\n", seed,
                std::min(c.events, progress.current + 1));
  }
  std::fflush(stdout);
  return ok;
}

int Storm(const Options& o) {
  if (o.oneSeed >= 0) {
    SeedProgress progress;
    int code = StormSeed(static_cast<std::uint64_t>(o.oneSeed), static_cast<int>(o.events), o.trace,
                         progress);
    std::printf("seed %lld: %d events, %s\n", o.oneSeed, progress.run, code == 0 ? "ok" : "failed");
    return code;
  }
  // Each seed is given --per-seed events, the last only what is left of the total; a seed
  // whose program ends early leaves its unrun events to another, so the seeds run the total.
  std::map<pid_t, Child> running;
  long long total = 0;
  long long allotted = 0;  // given to the seeds running
  bool ok = true;
  for (long long seed = o.firstSeed;;) {
    while (ok && static_cast<long long>(running.size()) < o.jobs && total + allotted < o.events) {
      const auto events = static_cast<int>(std::min(o.perSeed, o.events - total - allotted));
      if (!LaunchSeed(static_cast<std::uint64_t>(seed++), events, running)) {
        ok = false;
      } else {
        allotted += events;
      }
    }
    if (running.empty()) break;
    ok = CollectSeed(running, total, allotted) && ok;
  }
  if (!ok) return 1;
  std::printf("storm: %lld events, every seed survived and answered the close\n", total);
  return 0;
}

void PrintCounts(const char* when, const kv::test::HandleCounts& counts) {
  std::printf("%s:", when);
  for (const auto& [kind, count] : counts)
    std::printf(" %s %zu", kind.c_str(), count);
  std::printf("\n");
}

// The soak on the host's device, in this process.
bool SoakHere(const Options& o) {
  ProgramHarness h;
  kv::test::StartOptions start;
  start.hostDevice = true;
  h.Start(start);
  kv::test::SoakOptions options;
  options.refreshesPerPage = static_cast<int>(o.refreshes);
  options.cyclesPerScreen = static_cast<int>(o.cycles);
  options.progress = [](const std::string& phase) {
    std::printf("%s\n", phase.c_str());
    std::fflush(stdout);
  };
  kv::test::SoakResult r = kv::test::RunSoak(h, options);
  int code = h.Finish();
  PrintCounts("live handles before", r.before);
  PrintCounts("live handles after ", r.after);
  long grown = r.rssAfterKb - r.rssBeforeKb;
  std::printf(
      "%d timer refreshes, %d menu and dialog cycles; resident %ld KB -> %ld KB (%+ld KB)\n",
      r.refreshes, r.cycles, r.rssBeforeKb, r.rssAfterKb, grown);
  bool ok = true;
  auto check = [&](bool good, const std::string& what) {
    if (!good) std::printf("FAILED: %s\n", what.c_str());
    ok = ok && good;
  };
  check(r.failure.empty(), r.failure);
  check(r.refreshes == options.refreshesPerPage * 6, "not every refresh ran");
  check(r.after == r.before, "live handles changed");
  check(grown < 1024, "resident memory grew by 1 MB or more");
  check(code == 0, "exit code " + std::to_string(code));
  std::printf("soak: %s\n", ok ? "ok" : "failed");
  return ok;
}

// Among processes of its own where the machine allows: the machine's other processes coming
// and going would move the memory it measures, the Processes page's rows with them.
int Soak(const Options& o) {
  const std::string result =
      kv::testing::WithOwnProcesses([&o] { return SoakHere(o) ? "" : "failed"; });
  return result.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: kestrovan_longrun storm [--events TOTAL] [--per-seed N] "
                 "[--first-seed S] [--jobs N]\n"
                 "       kestrovan_longrun storm --seed S [--events N] [--trace]\n"
                 "       kestrovan_longrun soak [--refreshes PER_PAGE] [--cycles PER_SCREEN]\n");
    return 2;
  }
  return o.mode == "storm" ? Storm(o) : Soak(o);
}
