/*
 * Lays out a scroll bar's parts and turns presses and drags into position changes. Painting,
 * pressing and dragging all derive the same layout from the bar, so what is drawn matches what is
 * hit. No state is kept here: the caller holds the grab point and passes it to each drag.
 */
#include "comctl/scroll_bar.h"

#include <algorithm>

#include "comctl/drawing.h"

namespace kv::comctl {

namespace {

constexpr int kMinThumb = 8;

}  // namespace

ScrollParts PartsOf(const ScrollBar& bar) {
  const Rect& r = bar.rect;
  int length = bar.vertical ? r.Height() : r.Width();
  int thickness = bar.vertical ? r.Width() : r.Height();
  // On a short bar the arrows split the length: 20 long and 13 thick gives two of 10 and no track.
  int arrow = std::min(thickness, length / 2);
  // Positions along the bar, from its start.
  auto span = [&](int from, int to) {
    return bar.vertical ? Rect{r.left, r.top + from, r.right, r.top + to}
                        : Rect{r.left + from, r.top, r.left + to, r.bottom};
  };
  ScrollParts p;
  p.back = span(0, arrow);
  p.forward = span(length - arrow, length);
  p.track = span(arrow, length - arrow);
  int track = length - 2 * arrow;
  if (bar.range <= 0 || bar.MaxPos() == 0 || track <= 0) return p;
  // Track 100, page 10 and range 200 give 5, raised to 8; the minimum may exceed a tiny track,
  // hence the next check.
  int thumb =
      std::max(kMinThumb, Clamp(static_cast<long long>(track) * bar.page / bar.range, 0, track));
  if (thumb >= track) return p;
  int offset =
      Clamp(static_cast<long long>(track - thumb) * bar.pos / bar.MaxPos(), 0, track - thumb);
  p.thumb = span(arrow + offset, arrow + offset + thumb);
  return p;
}

void PaintScrollBar(HDC dc, const ScrollBar& bar) {
  if (!bar.Shown()) return;
  ScrollParts p = PartsOf(bar);
  FillSys(dc, p.track, COLOR_SCROLLBAR);
  RaisedFace(dc, p.back);
  RaisedFace(dc, p.forward);
  PaintArrowGlyph(dc, p.back, bar.vertical ? Arrow::Up : Arrow::Left);
  PaintArrowGlyph(dc, p.forward, bar.vertical ? Arrow::Down : Arrow::Right);
  if (!p.thumb.Empty()) RaisedFace(dc, p.thumb);
}

int Along(const ScrollBar& bar, POINT pt) {
  return bar.vertical ? pt.y : pt.x;
}

BarPress PressOn(const ScrollBar& bar, POINT pt, int line) {
  ScrollParts p = PartsOf(bar);
  // A zero page still moves by one.
  int page = std::max(1, bar.page);
  if (p.back.Contains(pt.x, pt.y)) return {false, -line};
  if (p.forward.Contains(pt.x, pt.y)) return {false, line};
  if (p.thumb.Contains(pt.x, pt.y)) return {true, 0};
  if (!p.track.Contains(pt.x, pt.y) || p.thumb.Empty()) return {};
  int thumbStart = bar.vertical ? p.thumb.top : p.thumb.left;
  return {false, Along(bar, pt) < thumbStart ? -page : page};
}

std::optional<int> DraggedPos(const ScrollBar& bar, int grab, int grabPos, POINT pt) {
  ScrollParts p = PartsOf(bar);
  int travel =
      bar.vertical ? p.track.Height() - p.thumb.Height() : p.track.Width() - p.thumb.Width();
  // Also keeps the division below from dividing by zero.
  if (!bar.Shown() || p.thumb.Empty() || travel <= 0) return std::nullopt;
  long long moved = static_cast<long long>(Along(bar, pt) - grab) * bar.MaxPos();
  // Rounds to nearest in both directions: moved 80 over travel 50 gives 2, and -80 gives -2. The
  // result is not clamped to the range.
  return grabPos + static_cast<int>((moved + (moved >= 0 ? travel : -travel) / 2) / travel);
}

}  // namespace kv::comctl
