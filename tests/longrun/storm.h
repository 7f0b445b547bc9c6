// The input storm: random taps, holds, pointer moves, keys, text, waits and screen resizes
// thrown at the real program, partly as uniform noise and partly aimed at what the screen
// shows (menu titles and rows, buttons, list rows, tree nodes, dialog controls, the taskbar
// and its tray), so that it reaches the deep screens too. A run is fully determined by its
// seed, so a failing one is replayed by running that seed again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "harness/program_harness.h"

namespace kv::test {

struct StormOptions {
  std::uint64_t seed = 1;
  int events = 1000;
  // Called before each event with its index and a description, for tracing a failing seed.
  std::function<void(int index, const std::string& event)> trace;
};

struct StormResult {
  int eventsRun = 0;
  // The program ended before the storm did, through its own Exit (a tap the noise aimed).
  bool endedByItself = false;
  // Whether the program ended on the closing request at the end, and with what code.
  bool answeredClose = false;
  int exitCode = -1;
  // After how many events each kind of top-level window was in view (by class), to show
  // how deep the storm went.
  std::map<std::string, int> screens;
};

// The profile the storm runs on: the handheld's, so that nothing on the host is touched
// (its processes are the profile's; ending one ends nothing real).
StartOptions StormStart();

// Throws the storm at a started program, then asks it to close as switching the device off
// does and reports whether it ended, and how.
StormResult RunStorm(ProgramHarness& h, const StormOptions& options);

}  // namespace kv::test
