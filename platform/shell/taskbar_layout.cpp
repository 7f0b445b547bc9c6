#include "shell/taskbar_layout.h"

#include <algorithm>

namespace kv::shell {

namespace {

constexpr int kSideMargin = 2;  // between the taskbar's ends and its outermost parts
constexpr int kItemTop = 3;     // buttons and tray share one band below the highlight line
constexpr int kItemHeight = 21;
constexpr int kButtonGap = 2;
constexpr int kMaxButtonWidth = 120;
constexpr int kTrayEdge = 1;  // the box's sunken border
constexpr int kTrayPadding = 3;
constexpr int kTrayIconGap = 2;

int TrayWidth(int iconCount) {
  int icons = std::max(1, iconCount);
  return 2 * (kTrayEdge + kTrayPadding) + icons * kSmallIconSize + (icons - 1) * kTrayIconGap;
}

}  // namespace

TaskbarLayout LayOutTaskbar(int width, std::size_t buttonCount, int trayIconCount) {
  TaskbarLayout layout;
  int trayRight = width - kSideMargin;
  layout.tray = {trayRight - TrayWidth(trayIconCount), kItemTop, trayRight, kItemTop + kItemHeight};
  int iconTop = kItemTop + (kItemHeight - kSmallIconSize) / 2;
  int rowWidth = trayIconCount * kSmallIconSize + std::max(0, trayIconCount - 1) * kTrayIconGap;
  int iconLeft = trayRight - kTrayEdge - kTrayPadding - rowWidth;
  for (int i = 0; i < trayIconCount; ++i) {
    layout.trayIcons.push_back(
        {iconLeft, iconTop, iconLeft + kSmallIconSize, iconTop + kSmallIconSize});
    iconLeft += kSmallIconSize + kTrayIconGap;
  }
  if (buttonCount == 0) return layout;

  // Wide arithmetic: the count is whatever the window manager holds.
  auto count = static_cast<long long>(buttonCount);
  long long room = layout.tray.left - kButtonGap - kSideMargin - (count - 1) * kButtonGap;
  auto each =
      static_cast<int>(std::clamp(room / count, 0LL, static_cast<long long>(kMaxButtonWidth)));
  int x = kSideMargin;
  layout.buttons.reserve(buttonCount);
  for (std::size_t i = 0; i < buttonCount; ++i) {
    layout.buttons.push_back({x, kItemTop, x + each, kItemTop + kItemHeight});
    if (each > 0) x += each + kButtonGap;  // a button with no room takes none
  }
  return layout;
}

}  // namespace kv::shell
