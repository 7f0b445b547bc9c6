// The picker's colour grids (the basic and the custom colours: cells in rows of eight, one of
// them selected, chosen by a tap or the arrow keys) and its swatch of the chosen colour.
#include <algorithm>

#include "commdlg/commdlg.h"
#include "user/extra_state.h"

namespace kv::commdlg {

namespace {

struct GridState {
  COLORREF colours[kBasicCount];
  int count;
  int selected;  // -1: none
};

int Rows(const GridState& s) {
  return std::max(1, (s.count + kGridColumns - 1) / kGridColumns);
}

RECT CellRect(HWND grid, const GridState& s, int cell) {
  RECT c;
  GetClientRect(grid, &c);
  int w = c.right / kGridColumns, h = c.bottom / Rows(s);
  int x = (cell % kGridColumns) * w, y = (cell / kGridColumns) * h;
  return {x, y, x + w, y + h};
}

int CellAt(HWND grid, const GridState& s, int x, int y) {
  RECT c;
  GetClientRect(grid, &c);
  int w = std::max(1, static_cast<int>(c.right) / kGridColumns);
  int h = std::max(1, static_cast<int>(c.bottom) / Rows(s));
  if (x < 0 || y < 0 || x >= w * kGridColumns) return -1;
  int cell = (y / h) * kGridColumns + x / w;
  return cell < s.count ? cell : -1;
}

void Frame(HDC dc, const RECT& r, int thickness, HBRUSH brush) {
  RECT sides[4] = {{r.left, r.top, r.right, r.top + thickness},
                   {r.left, r.bottom - thickness, r.right, r.bottom},
                   {r.left, r.top, r.left + thickness, r.bottom},
                   {r.right - thickness, r.top, r.right, r.bottom}};
  for (const RECT& side : sides)
    FillRect(dc, &side, brush);
}

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void PaintGrid(HWND grid) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(grid, &ps);
  if (dc == nullptr) return;
  GridState s = user::LoadExtra<GridState>(grid).value_or(GridState{});
  RECT client;
  GetClientRect(grid, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  for (int i = 0; i < s.count; ++i) {
    RECT cell = CellRect(grid, s, i);
    RECT well{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    DrawEdge(dc, &well, EDGE_SUNKEN, BF_RECT);
    RECT inside{well.left + 2, well.top + 2, well.right - 2, well.bottom - 2};
    FillColour(dc, inside, s.colours[i]);
    if (i == s.selected) Frame(dc, cell, 2, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  if (GetFocus() == grid && s.count > 0) {
    RECT cell = CellRect(grid, s, std::max(0, s.selected));
    RECT focus{cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1};
    DrawFocusRect(dc, &focus);
  }
  EndPaint(grid, &ps);
}

void Select(HWND grid, int cell, bool byUser) {
  auto s = user::LoadExtra<GridState>(grid);
  if (!s || cell < -1 || cell >= s->count || cell == s->selected) return;
  s->selected = cell;
  user::StoreExtra(grid, *s);
  InvalidateRect(grid, nullptr, FALSE);
  if (byUser) {
    SendMessageW(GetParent(grid), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(grid), kChanged),
                 reinterpret_cast<LPARAM>(grid));
  }
}

// The cell an arrow key moves to, staying inside the grid.
int Moved(const GridState& s, WPARAM vk) {
  int from = std::max(0, s.selected);
  if (s.selected < 0) return 0;
  int to = from;
  if (vk == VK_LEFT) to = from - 1;
  if (vk == VK_RIGHT) to = from + 1;
  if (vk == VK_UP) to = from - kGridColumns;
  if (vk == VK_DOWN) to = from + kGridColumns;
  return to >= 0 && to < s.count ? to : from;
}

void SetColours(HWND grid, WPARAM count, const COLORREF* colours) {
  GridState s{};
  s.count = colours != nullptr ? static_cast<int>(std::min<WPARAM>(count, kBasicCount)) : 0;
  std::copy_n(colours, s.count, s.colours);
  s.selected = -1;
  user::StoreExtra(grid, s);
  InvalidateRect(grid, nullptr, FALSE);
}

LRESULT GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      GridState s{};
      s.selected = -1;
      user::StoreExtra(grid, s);
      return 0;
    }
    case WM_PAINT: PaintGrid(grid); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(grid);
      auto s = user::LoadExtra<GridState>(grid);
      if (s) Select(grid, CellAt(grid, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
      return 0;
    }
    case WM_KEYDOWN:
      if (auto s = user::LoadExtra<GridState>(grid); s && s->count > 0)
        Select(grid, Moved(*s, wParam), true);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(grid, nullptr, FALSE); return 0;
    case kGridSetColours:
      SetColours(grid, wParam, reinterpret_cast<const COLORREF*>(lParam));
      return 0;
    case kGridSetSelection:
      Select(grid, static_cast<int>(static_cast<LONG>(wParam)), false);
      return 0;
    case kGridChoose: {
      auto s = user::LoadExtra<GridState>(grid);
      if (!s || wParam >= static_cast<WPARAM>(s->count)) return FALSE;
      Select(grid, static_cast<int>(wParam), true);
      return TRUE;
    }
    case kGridGetSelection: {
      auto s = user::LoadExtra<GridState>(grid);
      return s ? s->selected : -1;
    }
    case kGridGetColour: {
      auto s = user::LoadExtra<GridState>(grid);
      COLORREF c = s && wParam < static_cast<WPARAM>(s->count) ? s->colours[wParam] : CLR_INVALID;
      return static_cast<LRESULT>(c);
    }
    case kGridGetCount: {
      auto s = user::LoadExtra<GridState>(grid);
      return s ? s->count : 0;
    }
    default: return DefWindowProcW(grid, message, wParam, lParam);
  }
}

void PaintSwatch(HWND swatch) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(swatch, &ps);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(swatch, &client);
  FillColour(dc, client, user::LoadExtra<COLORREF>(swatch).value_or(0));
  Frame(dc, client, 1, GetSysColorBrush(COLOR_WINDOWFRAME));
  EndPaint(swatch, &ps);
}

LRESULT SwatchProc(HWND swatch, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintSwatch(swatch); return 0;
    case WM_ERASEBKGND: return 1;
    case kSwatchSetColour:
      if (user::LoadExtra<COLORREF>(swatch) != static_cast<COLORREF>(lParam)) {
        user::StoreExtra(swatch, static_cast<COLORREF>(lParam));
        InvalidateRect(swatch, nullptr, FALSE);
      }
      return 0;
    case kSwatchGetColour: return user::LoadExtra<COLORREF>(swatch).value_or(0);
    default: return DefWindowProcW(swatch, message, wParam, lParam);
  }
}

}  // namespace

void RegisterGridClasses() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GridProc;
  wc.cbWndExtra = sizeof(GridState);
  wc.lpszClassName = kGridClass;
  user::RegisterBuiltInClass(wc);
  wc.style = 0;
  wc.lpfnWndProc = SwatchProc;
  wc.cbWndExtra = sizeof(COLORREF);
  wc.lpszClassName = kSwatchClass;
  user::RegisterBuiltInClass(wc);
}

}  // namespace kv::commdlg
