// The soak: every page refreshed many times on the program's own timer, and every menu and
// dialog opened and closed many times, by taps and keys as a user would, on the host's
// device (the Processes page at the host's real process count). What it watches: the live
// handle counts of the UI dump, kind by kind, and the process's resident memory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "harness/program_harness.h"

namespace kv::test {

struct SoakOptions {
  int refreshesPerPage = 1000;
  int cyclesPerScreen = 100;
  // Told of each phase as it starts, for a long run's progress.
  std::function<void(const std::string& phase)> progress;
};

using HandleCounts = std::map<std::string, std::size_t>;

struct SoakResult {
  HandleCounts before, after;  // after the first round of everything, and at the end
  long rssBeforeKb = 0, rssAfterKb = 0;
  int refreshes = 0;    // timer refreshes seen by the program's window
  int cycles = 0;       // menus and dialogs opened and closed
  std::string failure;  // what did not open or close as it should; empty when all did
};

// The live handle counts, kind by kind, as the UI dump gives them.
HandleCounts LiveHandles(ProgramHarness& h);
long ResidentKb();

SoakResult RunSoak(ProgramHarness& h, const SoakOptions& options);

}  // namespace kv::test
