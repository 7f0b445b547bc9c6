// The platform booted on this machine's device, with the main window's report list laid out as
// on the 640-pixel screen: what a page filler sees, without the rest of the program.
#pragma once

#include <memory>
#include <string>

#include "app/state.h"
#include "base/clock.h"
#include "controls/report_list.h"
#include "device/device.h"
#include "host/boot.h"
#include "pages/labels.h"
#include "res/resources.h"

namespace kv::bench {

class ListStage {
 public:
  // rootDir: the host folder of the device's file system, the benchmark's own.
  explicit ListStage(const std::string& rootDir) {
    BootConfig config;
    config.device = MakeHostDevice(ScreenInfo{});
    config.kernel.rootDir = rootDir;
    config.resources = ProgramResources();
    system_ = std::make_unique<System>(std::move(config), clock_, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"BenchListParent";
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, u"BenchListParent", u"", WS_VISIBLE, 0, 0, 640, 214, nullptr,
                              nullptr, nullptr, nullptr);
    MainList.Create(parent_, nullptr, 156, 25, LVS_NOSORTHEADER | LVS_SHOWSELALWAYS);
    MainList.SetWidth(485);
    MainList.SetHeight(188);
    // The System page reads the display's capabilities through the main window.
    MainWindow = parent_;
    LoadLabels(LanguageEnglish);
  }

 private:
  static LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
  }

  ManualClock clock_;
  std::unique_ptr<System> system_;
  HWND parent_ = nullptr;
};

}  // namespace kv::bench
