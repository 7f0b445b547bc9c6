// DC attributes, fills, pixels, lines, rectangles and the device's capabilities.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "gdi/canvas.h"
#include "gdi/gdi_impl.h"

using kv::Rect;
using kv::SetError;
using kv::gdi::Canvas;
using kv::gdi::DcRef;
using kv::gdi::FindDc;
using kv::gdi::ToColorRef;
using kv::gdi::ToPixel;

namespace {

constexpr int kDriverVersion = 0x0300;
constexpr int kDotsPerInch = 96;
constexpr double kMillimetresPerInch = 25.4;

__int128 FloorDiv(__int128 n, __int128 d) {
  __int128 q = n / d;
  if (n % d != 0 && (n < 0) != (d < 0)) --q;
  return q;
}

// Calls plot(x, y) for each point of the line from (x0, y0) towards (x1, y1), the end point
// excluded, as Bresenham would choose them. Only the steps whose major coordinate falls inside
// bounds are walked, so a line to a far-away point costs no more than one across the screen.
template <class Plot>
void WalkLine(int x0, int y0, int x1, int y1, const Rect& bounds, Plot&& plot) {
  long long dx = static_cast<long long>(x1) - x0;
  long long dy = static_cast<long long>(y1) - y0;
  bool xMajor = std::llabs(dx) >= std::llabs(dy);
  long long steps = xMajor ? std::llabs(dx) : std::llabs(dy);
  if (steps == 0) return;
  long long major0 = xMajor ? x0 : y0;
  long long minor0 = xMajor ? y0 : x0;
  long long minorDelta = xMajor ? dy : dx;
  int direction = (xMajor ? dx : dy) > 0 ? 1 : -1;
  long long lo = xMajor ? bounds.left : bounds.top;
  long long hi = xMajor ? bounds.right : bounds.bottom;
  long long first = direction > 0 ? lo - major0 : major0 - hi + 1;
  long long last = direction > 0 ? hi - major0 : major0 - lo + 1;
  first = std::max(first, 0LL);
  last = std::min(last, steps);
  for (long long i = first; i < last; ++i) {
    long long major = major0 + direction * i;
    // i and minorDelta both reach 2^32: their product needs more than 64 bits.
    __int128 twiceSteps = static_cast<__int128>(steps) * 2;
    __int128 twice = static_cast<__int128>(i) * minorDelta * 2 + steps;
    long long minor = minor0 + static_cast<long long>(FloorDiv(twice, twiceSteps));
    int x = kv::gdi::Held(xMajor ? major : minor);
    int y = kv::gdi::Held(xMajor ? minor : major);
    plot(x, y);
  }
}

void DrawLine(Canvas& canvas, const kv::gdi::Pen& pen, POINT from, POINT to) {
  if (pen.hollow) return;
  int before = (pen.width - 1) / 2;
  Rect reach = canvas.ClientBounds();
  reach = {reach.left - pen.width, reach.top - pen.width, reach.right + pen.width,
           reach.bottom + pen.width};
  WalkLine(from.x, from.y, to.x, to.y, reach, [&](int x, int y) {
    if (pen.width == 1) {
      canvas.Plot(x, y, pen.pixel);
    } else {
      canvas.Fill({x - before, y - before, x - before + pen.width, y - before + pen.width},
                  pen.pixel);
    }
  });
}

int Millimetres(int pixels) {
  return static_cast<int>(std::lround(pixels * kMillimetresPerInch / kDotsPerInch));
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  DcRef target = FindDc(hdc);
  if (!target) return CLR_INVALID;
  return std::exchange(target.dc->textColour, colour & 0xFFFFFF);
}

COLORREF GetTextColor(HDC hdc) {
  DcRef target = FindDc(hdc);
  return target ? target.dc->textColour : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  DcRef target = FindDc(hdc);
  if (!target) return CLR_INVALID;
  return std::exchange(target.dc->bkColour, colour & 0xFFFFFF);
}

COLORREF GetBkColor(HDC hdc) {
  DcRef target = FindDc(hdc);
  return target ? target.dc->bkColour : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  DcRef target = FindDc(hdc);
  if (!target) return 0;
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(target.dc->bkMode, mode);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DcRef target = FindDc(hdc);
  if (!target) return 0;
  const kv::gdi::Brush* b = kv::gdi::FindBrush(*target.state, brush);
  if (b == nullptr) return 0;
  if (rect == nullptr) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Canvas canvas(target.state->screen, *target.dc);
  if (!b->hollow) canvas.Fill(kv::gdi::Held(*rect), b->pixel);
  return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  DcRef target = FindDc(hdc);
  if (!target) return CLR_INVALID;
  Canvas canvas(target.state->screen, *target.dc);
  return canvas.Plot(x, y, ToPixel(colour)) ? colour & 0xFFFFFF : CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DcRef target = FindDc(hdc);
  if (!target) return CLR_INVALID;
  // Reading changes nothing, so it looks at the surface directly rather than through a Canvas,
  // which would mark the screen dirty.
  long long sx = static_cast<long long>(x) + target.dc->originX;
  long long sy = static_cast<long long>(y) + target.dc->originY;
  const kv::gdi::Surface& screen = target.state->screen;
  if (sx < 0 || sy < 0 || sx >= screen.width() || sy >= screen.height()) return CLR_INVALID;
  for (const Rect& r : target.dc->clip.rects()) {
    if (r.Contains(static_cast<int>(sx), static_cast<int>(sy))) {
      return ToColorRef(screen.Pixel(static_cast<int>(sx), static_cast<int>(sy)));
    }
  }
  return CLR_INVALID;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  if (previous != nullptr) *previous = target.dc->position;
  target.dc->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  Canvas canvas(target.state->screen, *target.dc);
  DrawLine(canvas, target.state->PenOf(*target.dc), target.dc->position, {x, y});
  target.dc->position = {x, y};
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  Rect box = kv::gdi::Held(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                                std::max(top, bottom)});
  const kv::gdi::Pen& pen = target.state->PenOf(*target.dc);
  const kv::gdi::Brush& brush = target.state->BrushOf(*target.dc);
  Canvas canvas(target.state->screen, *target.dc);
  int w = pen.hollow ? 0 : pen.width;
  Rect inside{box.left + w, box.top + w, box.right - w, box.bottom - w};
  if (!brush.hollow) canvas.Fill(inside, brush.pixel);
  if (w == 0) return TRUE;
  if (inside.Empty()) {
    canvas.Fill(box, pen.pixel);
    return TRUE;
  }
  canvas.Fill({box.left, box.top, box.right, inside.top}, pen.pixel);
  canvas.Fill({box.left, inside.bottom, box.right, box.bottom}, pen.pixel);
  canvas.Fill({box.left, inside.top, inside.left, inside.bottom}, pen.pixel);
  canvas.Fill({inside.right, inside.top, box.right, inside.bottom}, pen.pixel);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  DcRef target = FindDc(hdc);
  if (!target) return 0;
  const kv::gdi::Surface& screen = target.state->screen;
  int bpp = target.state->bitsPerPixel;
  switch (index) {
    case DRIVERVERSION:
      return kDriverVersion;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      return Millimetres(screen.width());
    case VERTSIZE:
      return Millimetres(screen.height());
    case HORZRES:
      return screen.width();
    case VERTRES:
      return screen.height();
    case BITSPIXEL:
      return bpp;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return bpp >= 1 && bpp <= 8 ? 1 << bpp : -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kDotsPerInch;
    default:
      return 0;
  }
}
