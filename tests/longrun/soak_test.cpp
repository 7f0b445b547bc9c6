// The short soak: every page refreshed on the timer, every menu, the language switch and
// every dialog opened and closed, on the host's device; no handle of any kind is left
// behind and memory stays flat. `make soak` runs the long one.
#include <gtest/gtest.h>

#include "base/handles.h"
#include "longrun/soak.h"

namespace kv::test {
namespace {

TEST(ShortSoak, HandlesEndWhereTheyStartedAndMemoryStaysFlat) {
  ProgramHarness h;
  StartOptions start;
  start.hostDevice = true;
  h.Start(start);
  SoakOptions options;
  options.refreshesPerPage = 500;
  options.cyclesPerScreen = 50;
  SoakResult r = RunSoak(h, options);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.refreshes, 500 * 6);
  // Every kind is counted, so a leak of any kind shows.
  EXPECT_EQ(r.before.size(), kHandleKindCount - 1);
  EXPECT_EQ(r.after, r.before);
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer holds freed memory back in its quarantine, so there memory is not flat.
  EXPECT_LT(r.rssAfterKb - r.rssBeforeKb, 1024);
#endif
  EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
}  // namespace kv::test
