// The short storm: a few thousand random events over several seeds, each seed in a process
// of its own so that the program starts from zero as at a real start. `make storm` runs the
// long one in the sanitizer build.
#include <gtest/gtest.h>

#include "longrun/storm.h"

namespace kv::test {
namespace {

constexpr int kEventsPerSeed = 1000;

class ShortStorm : public ::testing::TestWithParam<int> {};

TEST_P(ShortStorm, TheProgramSurvivesAndStillAnswersAClose) {
  ProgramHarness h;
  h.Start(StormStart());
  std::string last;
  StormOptions options;
  options.seed = static_cast<std::uint64_t>(GetParam());
  options.events = kEventsPerSeed;
  options.trace = [&](int index, const std::string& e) {
    last = "event " + std::to_string(index) + ": " + e;
  };
  StormResult r = RunStorm(h, options);
  SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", last " + last +
               " (replay: kestrovan_longrun storm --seed " + std::to_string(GetParam()) +
               " --events " + std::to_string(kEventsPerSeed) + " --trace)");
  EXPECT_TRUE(r.answeredClose || r.endedByItself);
  EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShortStorm, ::testing::Range(1, 9));

}  // namespace
}  // namespace kv::test
