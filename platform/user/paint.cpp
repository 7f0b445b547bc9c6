// Update regions, painting and device contexts of windows.
#include "gdi/gdi.h"
#include "user/user_impl.h"

namespace kv::user {

Region VisibleWindow(const User& u, const Window& w) {
  if (!u.IsVisible(w)) return {};
  Region region(u.ScreenRect(w));
  const Window* cur = &w;
  while (cur != nullptr && !region.Empty()) {
    const Window* parent = u.Find(cur->parent);
    if (parent == nullptr) break;
    region.Intersect(u.ClientScreenRect(*parent));
    for (HWND s : parent->children) {
      if (s == cur->handle) break;
      const Window* sw = u.Find(s);
      if (sw != nullptr && (sw->style & WS_VISIBLE) != 0) region.Subtract(u.ScreenRect(*sw));
    }
    cur = parent;
  }
  return region;
}

namespace {

Region IntersectRegions(const Region& a, const Region& b) {
  Region out;
  for (const Rect& ra : a.rects()) {
    for (const Rect& rb : b.rects())
      out.Add(ra.Intersect(rb));
  }
  return out;
}

// The caption shows active when the window, or a window it owns, is the active one.
bool CaptionActive(const User& u, const Window& w) {
  const Window* a = u.Find(u.active());
  while (a != nullptr) {
    if (a == &w) return true;
    a = u.Find(a->owner);
  }
  return false;
}

}  // namespace

void User::Impl::PaintFrame(Window& w) {
  gdi::Gdi* g = user.platform_.gdi;
  if (g == nullptr) return;
  Rect screen = user.ScreenRect(w);
  Region clip = VisibleWindow(user, w);
  clip.Subtract(user.ClientScreenRect(w));
  if (clip.Empty()) return;
  HDC dc = g->CreateWindowDc(w.handle, screen.left, screen.top, clip);
  if (dc == nullptr) return;
  RECT r{0, 0, screen.Width(), screen.Height()};
  if ((w.style & (WS_BORDER | WS_DLGFRAME)) != 0) {
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    RECT sides[4] = {{0, 0, r.right, 1},
                     {0, r.bottom - 1, r.right, r.bottom},
                     {0, 0, 1, r.bottom},
                     {r.right - 1, 0, r.right, r.bottom}};
    for (const RECT& s : sides)
      FillRect(dc, &s, frame);
    r = {1, 1, r.right - 1, r.bottom - 1};
  }
  int caption = CaptionHeight(w);
  if (caption > 0) {
    bool active = CaptionActive(user, w);
    RECT bar{r.left, r.top, r.right, r.top + caption};
    FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    Rect ok = OkBoxRect(user, w);
    int boxes = caption + (ok.Empty() ? 0 : ok.Width() + 2);
    RECT text{bar.left + 4, bar.top, bar.right - boxes - 2, bar.bottom};
    DrawTextW(dc, w.text.c_str(), static_cast<int>(w.text.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    Rect s = user.ScreenRect(w);
    auto drawBox = [&](const Rect& screenBox, const char16_t* label) {
      if (screenBox.Empty()) return;
      RECT box{screenBox.left - s.left, screenBox.top - s.top, screenBox.right - s.left,
               screenBox.bottom - s.top};
      FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextW(dc, label, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    drawBox(CloseBoxRect(user, w), u"\u00D7");
    drawBox(OkBoxRect(user, w), u"OK");
    r.top += caption;
  }
  if ((w.exStyle & WS_EX_CLIENTEDGE) != 0) {
    RECT edge{r.left, r.top, r.right, r.bottom};
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  g->DeleteWindowDc(dc);
}

// The caption's close box, in screen coordinates; empty when the window has none.
Rect CloseBoxRect(const User& u, const Window& w) {
  int caption = u.impl().CaptionHeight(w);
  if (caption == 0 || (w.style & WS_SYSMENU) == 0) return {};
  Rect s = u.ScreenRect(w);
  int b = (w.style & (WS_BORDER | WS_DLGFRAME)) != 0 ? 1 : 0;
  return {s.right - b - caption + 2, s.top + b + 2, s.right - b - 2, s.top + b + caption - 2};
}

// The caption's OK box of WS_EX_CAPTIONOKBTN, left of the close box; empty without it.
Rect OkBoxRect(const User& u, const Window& w) {
  constexpr int kOkWidth = 26;
  int caption = u.impl().CaptionHeight(w);
  if (caption == 0 || (w.exStyle & WS_EX_CAPTIONOKBTN) == 0) return {};
  Rect s = u.ScreenRect(w);
  int b = (w.style & (WS_BORDER | WS_DLGFRAME)) != 0 ? 1 : 0;
  int right = s.right - b - 2;
  Rect close = CloseBoxRect(u, w);
  if (!close.Empty()) right = close.left - 2;
  return {right - kOkWidth, s.top + b + 2, right, s.top + b + caption - 2};
}

// The caption bar on the screen; empty when the window has none.
Rect CaptionRect(const User& u, const Window& w) {
  int caption = u.impl().CaptionHeight(w);
  if (caption == 0) return {};
  Rect s = u.ScreenRect(w);
  int b = (w.style & (WS_BORDER | WS_DLGFRAME)) != 0 ? 1 : 0;
  return {s.left + b, s.top + b, s.right - b, s.top + b + caption};
}

}  // namespace kv::user

using kv::Rect;
using kv::Region;
using kv::SetError;
using kv::user::Current;
using kv::user::FindWindowOrFail;
using kv::user::User;
using kv::user::Window;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  User* u = Current();
  if (u == nullptr) return FALSE;
  if (window == nullptr) {
    u->ForEachWindow([&](Window& w, int) { u->impl().InvalidateWhole(w); });
    return TRUE;
  }
  Window* w = u->Find(window);
  if (w == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  kv::ReportAccess(kv::AccessChange::Look, window);
  Rect client = u->ClientRect(*w);
  Rect area = rect != nullptr
                  ? Rect{rect->left, rect->top, rect->right, rect->bottom}.Intersect(client)
                  : client;
  if (area.Empty()) return TRUE;
  w->update.Add(area);
  if (erase) w->erase = true;
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (rect == nullptr) {
    w->update = {};
    w->erase = false;
  } else {
    w->update.Subtract({rect->left, rect->top, rect->right, rect->bottom});
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr) return FALSE;
  Rect b = w->update.Bounds();
  if (rect != nullptr) *rect = kv::user::ToRECT(b);
  return w->update.Empty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return nullptr;
  kv::gdi::Gdi* g = kv::gdi::Current();
  if (paint == nullptr || g == nullptr) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& impl = u->impl();
  if (w->frameDirty) {
    w->frameDirty = false;
    impl.PaintFrame(*w);
  }
  Rect origin = u->ClientScreenRect(*w);
  Region update = w->update;
  update.Offset(origin.left, origin.top);
  Region clip = kv::user::IntersectRegions(u->VisibleClient(*w), update);
  Rect bounds = w->update.Bounds();
  bool erase = w->erase;
  w->update = {};
  w->erase = false;

  *paint = {};
  paint->hdc = g->CreateWindowDc(window, origin.left, origin.top, clip);
  paint->rcPaint = kv::user::ToRECT(bounds);
  if (paint->hdc != nullptr && erase) {
    paint->fErase = impl.Send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
  }
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  kv::gdi::Gdi* g = kv::gdi::Current();
  if (g == nullptr || paint == nullptr) return FALSE;
  return g->DeleteWindowDc(paint->hdc) ? TRUE : FALSE;
}

HDC GetDC(HWND window) {
  User* u = Current();
  kv::gdi::Gdi* g = kv::gdi::Current();
  if (u == nullptr || g == nullptr) return nullptr;
  if (window == nullptr) {
    Rect screen{0, 0, g->screen().width(), g->screen().height()};
    return g->CreateWindowDc(nullptr, 0, 0, Region(screen));
  }
  Window* w = u->Find(window);
  if (w == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Rect origin = u->ClientScreenRect(*w);
  return g->CreateWindowDc(window, origin.left, origin.top, u->VisibleClient(*w));
}

int ReleaseDC(HWND window, HDC dc) {
  kv::gdi::Gdi* g = kv::gdi::Current();
  if (g == nullptr || dc == nullptr || g->DcWindow(dc) != window) return 0;
  return g->DeleteWindowDc(dc) ? 1 : 0;
}

BOOL UpdateWindow(HWND window) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if ((!w->update.Empty() || w->frameDirty) && u->IsVisible(*w)) {
    u->impl().Send(window, WM_PAINT, 0, 0);
  }
  return TRUE;
}
