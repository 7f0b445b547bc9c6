// The short soak: every page refreshed on the timer, every menu, the language switch and
// every dialog opened and closed, on the host's device; no handle of any kind is left
// behind and memory stays flat. `make soak` runs the long one.
#include <gtest/gtest.h>

#include "base/handles.h"
#include "helpers/pid_namespace.h"
#include "longrun/soak.h"

namespace kv::test {
namespace {

// Among processes of its own where the machine allows: the machine's other processes coming
// and going would move the memory it measures, the Processes page's rows with them.
TEST(ShortSoak, HandlesEndWhereTheyStartedAndMemoryStaysFlat) {
  const std::string result = testing::WithOwnProcesses([]() -> std::string {
    ProgramHarness h;
    StartOptions start;
    start.hostDevice = true;
    h.Start(start);
    SoakOptions options;
    options.refreshesPerPage = 500;
    options.cyclesPerScreen = 50;
    SoakResult r = RunSoak(h, options);
    if (!r.failure.empty()) return r.failure;
    if (r.refreshes != 500 * 6) return std::to_string(r.refreshes) + " refreshes";
    // Every kind is counted, so a leak of any kind shows.
    if (r.before.size() != kHandleKindCount - 1) return "not every kind of handle is counted";
    if (r.after != r.before) return "live handles changed";
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer holds freed memory back in its quarantine, so there memory is not flat.
    if (r.rssAfterKb - r.rssBeforeKb >= 1024)
      return "resident memory grew by " + std::to_string(r.rssAfterKb - r.rssBeforeKb) + " KB";
#endif
    return h.Finish() == 0 ? "" : "the program did not end well";
  });
  EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace kv::test
