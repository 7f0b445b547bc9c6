// The program's own costs on the emulated device, in-process: sorting 10,000 rows by column 0
// through the real decoder (the column click, the snapshot of the rows, the list's stable sort
// calling the comparison; target under 20 ms), and refreshing each information page from the
// host until the list is painted (target under 2 ms each).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "app/state.h"
#include "bench/list_stage.h"
#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/refresh.h"

namespace {

void Fill(int rows, std::mt19937& random) {
  MainList.Clear();
  MainList.AddColumn(u"Process", 50, 0, LVCFMT_LEFT);
  MainList.AddColumn(u"Threads", 50, 1, LVCFMT_LEFT);
  for (int i = 0; i < rows; ++i) {
    std::u16string name = u"process";
    for (int k = 0; k < 6; ++k)
      name += static_cast<char16_t>(u'a' + random() % 26);
    int row = MainList.AddRow(i, name.c_str(), i + 1);
    MainList.SetCell(row, 1, u"4");
  }
}

void SortByName(benchmark::State& state) {
  static kv::bench::ListStage stage("/tmp/kestrovan-sort-bench");
  std::mt19937 random(42);
  NMLISTVIEW click{};
  click.hdr.hwndFrom = MainList.window;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(static_cast<int>(state.range(0)), random);
    state.ResumeTiming();
    int action = 0, value = 0;
    MainList.DecodeNotification(&click.hdr, action, value);
  }
}
BENCHMARK(SortByName)->Arg(10000)->Unit(benchmark::kMillisecond);

// By page: 0 Power, 1 System, 2 Memory, 3 Storage cards, 4 Local settings.
void RefreshInformationPage(benchmark::State& state) {
  static kv::bench::ListStage stage("/tmp/kestrovan-sort-bench");
  LoadLabels(1);
  const int page = static_cast<int>(state.range(0));
  for (auto _ : state) {
    RefreshPage(page);
    UpdateWindow(MainList.window);
  }
}
BENCHMARK(RefreshInformationPage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
