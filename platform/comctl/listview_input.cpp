// The list view's input: taps on rows and the scroll bars, double taps, the right button
// (which the platform also makes of a tap-and-hold), the keys, and the taps the header reports.
// Every notification may end with the parent having destroyed the list, so each one is
// followed by a check.
#include <algorithm>
#include <array>

#include "comctl/listview.h"

namespace kv::comctl {

namespace {

constexpr int kHorizontalLine = 8;  // pixels an arrow of the horizontal bar scrolls

POINT PointOf(LPARAM lParam) {
  return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// Scrolls one bar's way by delta of its units.
void ScrollBy(ListView& lv, const ScrollBar& bar, int delta) {
  if (bar.vertical) {
    ScrollTo(lv, lv.top + delta, lv.left);
  } else {
    ScrollTo(lv, lv.top, lv.left + delta);
  }
}

void PressScrollBar(ListView& lv, const ScrollBar& bar, POINT pt) {
  BarPress press = PressOn(bar, pt, bar.vertical ? 1 : kHorizontalLine);
  if (press.onThumb) {
    lv.hold.kind =
        bar.vertical ? PointerHold::Kind::VerticalThumb : PointerHold::Kind::HorizontalThumb;
    lv.hold.grab = Along(bar, pt);
    lv.hold.grabPos = bar.pos;
    SetCapture(lv.window);
  } else if (press.delta != 0) {
    ScrollBy(lv, bar, press.delta);
  }
}

// The thumb follows the pointer.
void DragThumb(ListView& lv, POINT pt) {
  ListGeometry g = GeometryOf(lv);
  const ScrollBar& bar =
      lv.hold.kind == PointerHold::Kind::VerticalThumb ? g.vertical : g.horizontal;
  if (auto pos = DraggedPos(bar, lv.hold.grab, lv.hold.grabPos, pt))
    ScrollBy(lv, bar, *pos - bar.pos);
}

NMITEMACTIVATE ActivationAt(const ListView& lv, const ListGeometry& g, int row, POINT pt) {
  NMITEMACTIVATE a{};
  a.iItem = row;
  a.iSubItem = std::max(0, ColumnAt(lv, g, pt.x));
  a.ptAction = pt;
  if (lv.ValidRow(row)) a.lParam = lv.rows[static_cast<std::size_t>(row)].param;
  return a;
}

// NM_DBLCLK, or NM_RETURN, then LVN_ITEMACTIVATE when there is a row to activate.
void Activate(ListView& lv, UINT code, int row, POINT pt) {
  ListGeometry g = GeometryOf(lv);
  NMITEMACTIVATE first = ActivationAt(lv, g, row, pt);
  NotifyParent(lv.window, first.hdr, code);
  if (lv.Gone() || !lv.ValidRow(row)) return;
  NMITEMACTIVATE activate = ActivationAt(lv, g, row, pt);
  NotifyParent(lv.window, activate.hdr, LVN_ITEMACTIVATE);
}

void PointerDown(ListView& lv, POINT pt, bool doubleTap) {
  SetFocus(lv.window);
  if (lv.Gone()) return;
  ListGeometry g = GeometryOf(lv);
  for (const ScrollBar* bar : {&g.vertical, &g.horizontal}) {
    if (bar->rect.Contains(pt.x, pt.y)) {
      PressScrollBar(lv, *bar, pt);
      return;
    }
  }
  if (!g.rows.Contains(pt.x, pt.y)) return;
  int row = RowAt(lv, g, pt);
  SelectOnly(lv, row);
  if (doubleTap && !lv.Gone()) Activate(lv, NM_DBLCLK, row, pt);
}

LRESULT OnLeftDown(ListView& lv, WPARAM, LPARAM lParam) {
  PointerDown(lv, PointOf(lParam), false);
  return 0;
}

LRESULT OnLeftDoubleTap(ListView& lv, WPARAM, LPARAM lParam) {
  PointerDown(lv, PointOf(lParam), true);
  return 0;
}

LRESULT OnMouseMove(ListView& lv, WPARAM, LPARAM lParam) {
  if (lv.hold.kind != PointerHold::Kind::None) DragThumb(lv, PointOf(lParam));
  return 0;
}

LRESULT OnLeftUp(ListView& lv, WPARAM, LPARAM) {
  lv.hold = {};
  if (GetCapture() == lv.window) ReleaseCapture();
  return 0;
}

LRESULT OnCaptureChanged(ListView& lv, WPARAM, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) != lv.window) lv.hold = {};
  return 0;
}

// The right button selects the row under it like a tap, then asks the parent for its menu.
LRESULT OnRightDown(ListView& lv, WPARAM, LPARAM lParam) {
  POINT pt = PointOf(lParam);
  SetFocus(lv.window);
  if (lv.Gone()) return 0;
  ListGeometry g = GeometryOf(lv);
  if (!g.rows.Contains(pt.x, pt.y)) return 0;
  int row = RowAt(lv, g, pt);
  SelectOnly(lv, row);
  if (lv.Gone()) return 0;
  NMITEMACTIVATE a = ActivationAt(lv, GeometryOf(lv), row, pt);
  NotifyParent(lv.window, a.hdr, NM_RCLICK);
  return 0;
}

// --- keys ---

struct Navigation {
  UINT vk;
  int (*target)(int current, int count, int perPage);
};

constexpr int PageStep(int perPage) {
  return std::max(1, perPage - 1);
}

constexpr std::array kNavigation{
    Navigation{VK_UP, [](int cur, int, int) { return cur < 0 ? 0 : cur - 1; }},
    Navigation{VK_DOWN, [](int cur, int, int) { return cur + 1; }},
    Navigation{VK_HOME, [](int, int, int) { return 0; }},
    Navigation{VK_END, [](int, int count, int) { return count - 1; }},
    Navigation{VK_PRIOR, [](int cur, int, int page) { return cur - PageStep(page); }},
    Navigation{VK_NEXT, [](int cur, int, int page) { return cur < 0 ? 0 : cur + PageStep(page); }},
};

void Navigate(ListView& lv, const Navigation& n) {
  if (lv.rows.empty()) return;
  int target = std::clamp(n.target(FocusedRow(lv), lv.RowCount(), GeometryOf(lv).perPage), 0,
                          lv.RowCount() - 1);
  SelectOnly(lv, target);
  if (!lv.Gone()) EnsureVisible(lv, target, false);
}

LRESULT OnKeyDown(ListView& lv, WPARAM wParam, LPARAM) {
  NMLVKEYDOWN key{};
  key.wVKey = static_cast<WORD>(wParam);
  NotifyParent(lv.window, key.hdr, LVN_KEYDOWN);
  if (lv.Gone()) return 0;
  if (wParam == VK_RETURN) {
    Activate(lv, NM_RETURN, FocusedRow(lv), POINT{});
    return 0;
  }
  if (wParam == VK_LEFT || wParam == VK_RIGHT) {
    ScrollTo(lv, lv.top, lv.left + (wParam == VK_LEFT ? -kHorizontalLine : kHorizontalLine));
    return 0;
  }
  for (const Navigation& n : kNavigation) {
    if (n.vk == wParam) Navigate(lv, n);
  }
  return 0;
}

LRESULT OnGetDialogCode(ListView&, WPARAM, LPARAM) {
  return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

constexpr std::array kMessages{
    MessageEntry{WM_LBUTTONDOWN, OnLeftDown},
    MessageEntry{WM_LBUTTONDBLCLK, OnLeftDoubleTap},
    MessageEntry{WM_MOUSEMOVE, OnMouseMove},
    MessageEntry{WM_LBUTTONUP, OnLeftUp},
    MessageEntry{WM_CAPTURECHANGED, OnCaptureChanged},
    MessageEntry{WM_RBUTTONDOWN, OnRightDown},
    MessageEntry{WM_KEYDOWN, OnKeyDown},
    MessageEntry{WM_GETDLGCODE, OnGetDialogCode},
};

}  // namespace

void ColumnClicked(ListView& lv, int column) {
  SetFocus(lv.window);
  if (lv.Gone()) return;
  NMLISTVIEW n{};
  n.iItem = -1;
  n.iSubItem = column;
  NotifyParent(lv.window, n.hdr, LVN_COLUMNCLICK);
}

std::span<const MessageEntry> InputMessages() {
  return kMessages;
}

}  // namespace kv::comctl
