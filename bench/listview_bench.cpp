// The list view at a large size: 10,000 rows of two cells inserted into a report list of the
// main window's size (485 x 188) and painted, and for reference a full-screen paint of a list
// full of rows. The platform runs in-process with a manual clock and no program.
// Target: insertion and paint together well under 20 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/platform.h"
#include "comctl/comctl.h"
#include "commctrl.h"
#include "gdi/gdi.h"
#include "user/user.h"

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 240;
constexpr int kRows = 10'000;

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// The window manager, GDI and the common controls on a 640 x 240 screen, and a frame window
// filling it to put lists on.
class Bench {
 public:
  Bench() {
    platform_.clock = &clock_;
    gdi_ = std::make_unique<kv::gdi::Gdi>(platform_, kScreenWidth, kScreenHeight, 16);
    platform_.gdi = gdi_.get();
    user_ = std::make_unique<kv::user::User>(platform_);
    platform_.user = user_.get();
    comctl_ = std::make_unique<kv::comctl::Comctl>(platform_);
    platform_.comctl = comctl_.get();
    kv::SetCurrentPlatform(&platform_);
    user_->RegisterPlatformClasses();
    comctl_->Start();
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"BenchFrame";
    RegisterClassW(&wc);
    frame_ = CreateWindowExW(0, u"BenchFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, kScreenWidth,
                             kScreenHeight, nullptr, nullptr, nullptr, nullptr);
    Pump();
  }
  ~Bench() { kv::SetCurrentPlatform(nullptr); }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  HWND MakeList(int x, int y, int width, int height) const {
    HWND list =
        CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, x, y,
                        width, height, frame_, nullptr, nullptr, nullptr);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    AddColumn(list, 0, u"Process", width / 2);
    AddColumn(list, 1, u"Memory", width / 2 - 20);
    return list;
  }

  static void FillRows(HWND list, int rows) {
    LVITEMW item{};
    for (int r = 0; r < rows; ++r) {
      std::u16string name = u"process " + Digits(r);
      std::u16string value = Digits(r * 37 % 100'000) + u" KB";
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = r;
      item.iSubItem = 0;
      item.pszText = name.data();
      item.lParam = r;
      int at =
          static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
      item.mask = LVIF_TEXT;
      item.iItem = at;
      item.iSubItem = 1;
      item.pszText = value.data();
      SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }

  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&m);
  }

 private:
  static void AddColumn(HWND list, int at, const char16_t* text, int width) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = const_cast<LPWSTR>(text);
    c.cx = width;
    c.iSubItem = at;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&c));
  }
  static std::u16string Digits(int n) {
    std::string s = std::to_string(n);
    return {s.begin(), s.end()};
  }

  kv::ManualClock clock_;
  kv::Platform platform_;
  std::unique_ptr<kv::gdi::Gdi> gdi_;
  std::unique_ptr<kv::user::User> user_;
  std::unique_ptr<kv::comctl::Comctl> comctl_;
  HWND frame_ = nullptr;
};

void InsertTenThousandRowsAndPaint(benchmark::State& state) {
  Bench bench;
  while (state.KeepRunning()) {
    HWND list = bench.MakeList(156, 25, 485, 188);
    Bench::FillRows(list, kRows);
    Bench::Pump();
    state.PauseTiming();
    DestroyWindow(list);
    Bench::Pump();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(InsertTenThousandRowsAndPaint)->Unit(benchmark::kMillisecond);

void FullScreenPaintOfAFullList(benchmark::State& state) {
  Bench bench;
  HWND list = bench.MakeList(0, 0, kScreenWidth, kScreenHeight);
  Bench::FillRows(list, kRows);
  SendMessageW(list, LVM_ENSUREVISIBLE, kRows / 2, FALSE);
  Bench::Pump();
  while (state.KeepRunning()) {
    InvalidateRect(list, nullptr, FALSE);
    UpdateWindow(list);
  }
}
BENCHMARK(FullScreenPaintOfAFullList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
