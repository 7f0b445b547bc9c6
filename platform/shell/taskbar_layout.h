// Where the taskbar's parts sit: the task buttons from the left, the tray box on the right.
// Pure geometry, so the drawing, the hit testing and the tests agree on one answer.
#pragma once

#include <cstddef>
#include <vector>

#include "base/geometry.h"

namespace kv::shell {

constexpr int kTaskbarHeight = 26;
constexpr int kSmallIconSize = 16;

struct TaskbarLayout {
  std::vector<Rect> buttons;    // one per task, left to right
  Rect tray;                    // the sunken box, its edge included
  std::vector<Rect> trayIcons;  // one slot per tray entry, left to right in the box
};

// Lays out a taskbar width pixels wide with buttonCount task buttons and a tray holding
// trayIconCount icons in a row, right-aligned (the box keeps room for one when it holds none).
TaskbarLayout LayOutTaskbar(int width, std::size_t buttonCount, int trayIconCount);

}  // namespace kv::shell
