// Opening and closing a menu and each dialog through the real program, as a user does: Alt+P
// opens the Program menu and Esc closes it; the Options, About and Colours commands open their
// dialogs and Esc closes them. The handheld profile at 640 x 240, so that no host query hides
// the work. Each case is one open and close, in microseconds.
#include <benchmark/benchmark.h>

#include <string>

#include "app/state.h"
#include "harness/program_harness.h"

namespace {

kv::test::StartOptions Handheld() {
  kv::test::StartOptions options;
  options.profileJson = R"({"name": "Bench handheld", "screen": {"width": 640, "height": 240,
                           "bitsPerPixel": 16}})";
  return options;
}

void BM_OpenAndCloseTheProgramMenu(benchmark::State& state) {
  kv::test::ProgramHarness harness;
  harness.Start(Handheld());
  for (auto _ : state) {
    harness.driver().Key("alt+p");
    harness.driver().Key("escape");
    harness.driver().Key("escape");  // off the menu bar too
  }
  if (harness.FindTopLevel(u"#32768") != nullptr) state.SkipWithError("the menu stayed open");
  harness.Finish();
}
BENCHMARK(BM_OpenAndCloseTheProgramMenu)->Unit(benchmark::kMicrosecond);

void BM_OpenAndCloseADialog(benchmark::State& state) {
  const WPARAM command = static_cast<WPARAM>(state.range(0));
  kv::test::ProgramHarness harness;
  harness.Start(Handheld());
  for (auto _ : state) {
    PostMessageW(harness.MainWindow(), WM_COMMAND, command, 0);
    harness.display().Resume();
    if (harness.FindTopLevel(WC_DIALOG) == nullptr) {
      state.SkipWithError("the dialog did not open");
      break;
    }
    harness.driver().Key("escape");
  }
  harness.Finish();
}
BENCHMARK(BM_OpenAndCloseADialog)
    ->Arg(CmdOptions)
    ->Arg(CmdAbout)
    ->Arg(CmdColours)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
