// The command bar: a strip as wide as its parent's client area along its top, holding a menu
// bar, flat image buttons and separators from the left. Items past its right edge are
// clipped, never wrapped.
//
// The parent's WM_SIZE goes to the parent, not to the bar, so the bar keeps its own width
// right: it takes its parent's client width when it is created, whenever it is shown, on
// TB_AUTOSIZE, and at the start of every paint. A parent that changes size repaints, and so
// repaints the bar, which then catches up.
#include "comctl/command_bar.h"

#include <algorithm>

#include "base/text.h"
#include "user/tooltip.h"
#include "user/user.h"

namespace kv::comctl {

namespace {

constexpr int kLeftMargin = 2;
constexpr int kTitlePadding = 9;  // each side of a menu title's text
constexpr int kItemTop = 2;
constexpr int kItemBottom = CMDBAR_HEIGHT - 2;

void FitToParent(HWND bar) {
  RECT parent, own;
  if (!GetClientRect(GetParent(bar), &parent) || !GetClientRect(bar, &own)) return;
  if (own.right == parent.right && own.bottom == CMDBAR_HEIGHT) return;
  MoveWindow(bar, 0, 0, parent.right, CMDBAR_HEIGHT, TRUE);
}

void FillLine(HDC dc, int left, int top, int right, int colour) {
  RECT line{left, top, right, top + 1};
  FillRect(dc, &line, GetSysColorBrush(colour));
}

// The bar's face; its items are drawn over it from the left.
void PaintStrip(HDC dc, const RECT& r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  FillLine(dc, r.left, r.top, r.right, COLOR_BTNHIGHLIGHT);
  FillLine(dc, r.left, r.bottom - 1, r.right, COLOR_BTNSHADOW);
}

std::u16string MenuText(HMENU menu, int index) {
  WCHAR text[128] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_TYPE;
  info.dwTypeData = text;
  info.cch = 128;
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &info)) return {};
  return text;
}

int TextWidth(const std::u16string& text) {
  HDC dc = GetDC(nullptr);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  ReleaseDC(nullptr, dc);
  return r.right - r.left;
}

// A title keeps the width it was measured at while its text stays the same (the bar lays out
// at every insertion and paint, and the system font it measures in never changes).
void LayOutTitles(BarItem& item, int x) {
  std::vector<Rect> before = std::move(item.titles);
  std::vector<std::u16string> textsBefore = std::move(item.titleTexts);
  item.titles.clear();
  item.titleTexts.clear();
  int count = std::max(0, GetMenuItemCount(item.menu));
  for (int i = 0; i < count; ++i) {
    std::u16string text = MenuText(item.menu, i);
    const auto at = static_cast<std::size_t>(i);
    int width = at < before.size() && textsBefore[at] == text ? before[at].right - before[at].left
                                                              : TextWidth(text) + 2 * kTitlePadding;
    item.titles.push_back({x, kItemTop, x + width, kItemBottom});
    item.titleTexts.push_back(std::move(text));
    x += width;
  }
}

COLORREF ColourOf(std::uint32_t argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

bool Opaque(std::uint32_t argb) {
  return (argb >> 24) != 0;
}

// A disabled button's image is embossed: its dark pixels as a shadow with a light copy one
// pixel down and right.
bool Dark(std::uint32_t argb) {
  int sum = static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF));
  return Opaque(argb) && sum < 3 * 200;
}

void DrawImage(HDC dc, const std::vector<std::uint32_t>& pixels, int x, int y, bool enabled) {
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  for (int pass = enabled ? 1 : 0; pass < 2; ++pass) {
    int shift = enabled ? 0 : 1 - pass;
    for (int row = 0; row < kBarImageSize; ++row) {
      for (int col = 0; col < kBarImageSize; ++col) {
        std::uint32_t p =
            pixels[static_cast<std::size_t>(row) * kBarImageSize + static_cast<std::size_t>(col)];
        if (enabled ? !Opaque(p) : !Dark(p)) continue;
        COLORREF c = enabled ? ColourOf(p) : (pass == 0 ? light : shadow);
        SetPixel(dc, x + col + shift, y + row + shift, c);
      }
    }
  }
}

void PaintButton(HDC dc, const CommandBar& bar, int index) {
  const BarItem& item = bar.items[static_cast<std::size_t>(index)];
  bool down = index == bar.pressed && bar.pressedInside && item.Enabled();
  RECT r{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom};
  if (down) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  int shift = down ? 1 : 0;
  if (item.image < 0 || static_cast<std::size_t>(item.image) >= bar.images.size()) return;
  int x = r.left + (kBarButtonWidth - kBarImageSize) / 2 + shift;
  int y = r.top + (r.bottom - r.top - kBarImageSize) / 2 + shift;
  DrawImage(dc, bar.images[static_cast<std::size_t>(item.image)], x, y, item.Enabled());
}

void PaintMenuBar(HDC dc, const CommandBar& bar, const BarItem& item) {
  SetBkMode(dc, TRANSPARENT);
  for (std::size_t i = 0; i < item.titles.size(); ++i) {
    const Rect& t = item.titles[i];
    RECT r{t.left, t.top, t.right, t.bottom};
    bool hot = static_cast<int>(i) == bar.hotTitle;
    if (hot) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    std::u16string text = MenuText(item.menu, static_cast<int>(i));
    RECT tr{r.left + (hot ? 1 : 0), r.top + (hot ? 1 : 0), r.right + (hot ? 1 : 0),
            r.bottom + (hot ? 1 : 0)};
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void Paint(HWND window) {
  FitToParent(window);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  std::shared_ptr<CommandBar> bar = BarOf(window);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(window, &r);
  PaintStrip(dc, r);
  if (bar != nullptr) {
    bar->LayOut();
    for (std::size_t i = 0; i < bar->items.size(); ++i) {
      const BarItem& item = bar->items[i];
      if (item.rect.left >= r.right) break;
      if (item.kind == BarItem::Kind::Button) PaintButton(dc, *bar, static_cast<int>(i));
      if (item.kind == BarItem::Kind::MenuBar) PaintMenuBar(dc, *bar, item);
    }
  }
  EndPaint(window, &ps);
}

void SetHotTitle(HWND window, int title) {
  std::shared_ptr<CommandBar> bar = BarOf(window);
  if (bar == nullptr || bar->hotTitle == title) return;
  bar->hotTitle = title;
  InvalidateRect(window, nullptr, FALSE);
}

// Runs the menu loop on the menu bar item; the bar may be gone when it returns.
void TrackMenu(CommandBar& bar, const BarItem& item, int title, bool open, bool keyboard) {
  user::MenuBarView view;
  view.menu = item.menu;
  RECT screen;
  GetWindowRect(bar.window, &screen);
  // The popups open under the whole bar, not under the titles' pressed edges.
  for (const Rect& t : item.titles)
    view.titles.push_back(Rect{t.left, 0, t.right, CMDBAR_HEIGHT}.Offset(screen.left, screen.top));
  HWND window = bar.window;
  view.showHot = [window](int hot) { SetHotTitle(window, hot); };
  user::TrackMenuBar(GetParent(window), view, title, open, keyboard);
}

// The item's tooltip after the hold or hover delay; the window manager takes it away when
// the pointer is released or leaves the item.
void ShowTip(CommandBar& bar, int index) {
  LPCWSTR tip = bar.TipOf(index);
  RECT screen;
  if (tip == nullptr || !GetWindowRect(bar.window, &screen)) return;
  const Rect& r = bar.items[static_cast<std::size_t>(index)].rect;
  user::ShowTooltip(r.Offset(screen.left, screen.top), tip);
  bar.tipShown = true;
}

void Press(CommandBar& bar, int index) {
  bar.pressed = index;
  bar.pressedInside = true;
  SetCapture(bar.window);
  InvalidateRect(bar.window, nullptr, FALSE);
}

void ButtonDown(CommandBar& bar, int x, int y) {
  int index = bar.ItemAt(x, y);
  if (index < 0) return;
  BarItem& item = bar.items[static_cast<std::size_t>(index)];
  if (item.kind == BarItem::Kind::MenuBar) {
    for (std::size_t t = 0; t < item.titles.size(); ++t) {
      if (item.titles[t].Contains(x, y)) {
        TrackMenu(bar, item, static_cast<int>(t), true, false);
        return;
      }
    }
    return;
  }
  if (item.kind != BarItem::Kind::Button) return;
  if (item.Enabled()) Press(bar, index);
  ShowTip(bar, index);
}

void PointerMove(CommandBar& bar, WPARAM buttons, int x, int y) {
  if ((buttons & (MK_LBUTTON | MK_RBUTTON)) == 0) {
    int index = bar.ItemAt(x, y);
    if (index >= 0) ShowTip(bar, index);  // hovering with a mouse
  }
  if (bar.pressed < 0) return;
  bool inside = bar.ItemAt(x, y) == bar.pressed;
  if (inside == bar.pressedInside) return;
  bar.pressedInside = inside;
  InvalidateRect(bar.window, nullptr, FALSE);
}

void Release(CommandBar& bar) {
  bar.pressed = -1;
  bar.pressedInside = false;
  if (GetCapture() == bar.window) ReleaseCapture();
  InvalidateRect(bar.window, nullptr, FALSE);
}

// A tap on an enabled button tells the parent; the parent may destroy the bar meanwhile.
void ButtonUp(CommandBar& bar, int x, int y) {
  if (bar.pressed < 0) return;
  int index = bar.pressed;
  bool inside = bar.ItemAt(x, y) == index;
  Release(bar);
  const BarItem& item = bar.items[static_cast<std::size_t>(index)];
  if (!inside || !item.Enabled()) return;
  SendMessageW(GetParent(bar.window), WM_COMMAND, MAKEWPARAM(item.command, 0),
               reinterpret_cast<LPARAM>(bar.window));
}

LRESULT MenuKey(CommandBar& bar, WPARAM character) {
  auto it = std::find_if(bar.items.begin(), bar.items.end(),
                         [](const BarItem& i) { return i.kind == BarItem::Kind::MenuBar; });
  if (it == bar.items.end() || it->titles.empty()) return 0;
  BarItem item = *it;
  if (character == 0) {
    TrackMenu(bar, item, 0, false, true);
    return 1;
  }
  char16_t wanted = FoldCase(std::u16string(1, static_cast<char16_t>(character)))[0];
  for (std::size_t t = 0; t < item.titles.size(); ++t) {
    if (user::MenuMnemonic(MenuText(item.menu, static_cast<int>(t))) == wanted) {
      TrackMenu(bar, item, static_cast<int>(t), true, true);
      return 1;
    }
  }
  return 0;
}

LRESULT InsertButton(CommandBar& bar, WPARAM wParam, const TBBUTTON* button) {
  auto index = static_cast<INT_PTR>(wParam);
  if (button == nullptr || index < -1) return FALSE;
  BarItem item;
  item.kind =
      (button->fsStyle & TBSTYLE_SEP) != 0 ? BarItem::Kind::Separator : BarItem::Kind::Button;
  item.image = button->iBitmap;
  item.command = button->idCommand;
  item.state = button->fsState;
  // -1 or a position past the end appends, as the real control does.
  std::size_t at =
      index < 0 ? bar.items.size() : std::min(static_cast<std::size_t>(index), bar.items.size());
  bar.items.insert(bar.items.begin() + static_cast<std::ptrdiff_t>(at), item);
  bar.LayOut();
  InvalidateRect(bar.window, nullptr, FALSE);
  return TRUE;
}

BarItem* ButtonByCommand(CommandBar& bar, WPARAM command) {
  for (BarItem& item : bar.items) {
    if (item.kind == BarItem::Kind::Button && item.command == static_cast<int>(command))
      return &item;
  }
  return nullptr;
}

LRESULT EnableButton(CommandBar& bar, WPARAM command, LPARAM enable) {
  BarItem* item = ButtonByCommand(bar, command);
  if (item == nullptr) return FALSE;
  auto state = static_cast<BYTE>(LOWORD(enable) != 0 ? item->state | TBSTATE_ENABLED
                                                     : item->state & ~TBSTATE_ENABLED);
  if (state != item->state) {
    item->state = state;
    InvalidateRect(bar.window, nullptr, FALSE);
  }
  return TRUE;
}

LRESULT GetButton(const CommandBar& bar, WPARAM index, TBBUTTON* out) {
  if (out == nullptr || index >= bar.items.size()) return FALSE;
  const BarItem& item = bar.items[index];
  *out = {};
  out->iBitmap = item.image;
  out->idCommand = item.command;
  out->fsState = item.state;
  out->fsStyle = item.kind == BarItem::Kind::Separator ? TBSTYLE_SEP : TBSTYLE_BUTTON;
  return TRUE;
}

LRESULT GetItemRect(CommandBar& bar, WPARAM index, RECT* out) {
  if (out == nullptr || index >= bar.items.size()) return FALSE;
  bar.LayOut();
  const Rect& r = bar.items[index].rect;
  *out = {r.left, r.top, r.right, r.bottom};
  return TRUE;
}

LRESULT SetTips(CommandBar& bar, WPARAM count, LPARAM table) {
  auto tips = reinterpret_cast<const LPCWSTR*>(table);
  if (tips == nullptr && count != 0) return FALSE;
  bar.tips = tips;
  bar.tipCount = static_cast<int>(std::min<WPARAM>(count, 0x7FFF));
  return TRUE;
}

LRESULT BarMessage(CommandBar& bar, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: ButtonDown(bar, at.x, at.y); return 0;
    case WM_MOUSEMOVE: PointerMove(bar, wParam, at.x, at.y); return 0;
    case WM_RBUTTONDOWN:
      // A hold: the tip without the command.
      if (int index = bar.ItemAt(at.x, at.y); index >= 0) ShowTip(bar, index);
      return 0;
    case WM_LBUTTONUP: ButtonUp(bar, at.x, at.y); return 0;
    case WM_CAPTURECHANGED:
      if (bar.pressed >= 0 && reinterpret_cast<HWND>(lParam) != bar.window) Release(bar);
      return 0;
    case user::kMenuKeyMessage: return MenuKey(bar, wParam);
    case TB_INSERTBUTTON:
      return InsertButton(bar, wParam, reinterpret_cast<const TBBUTTON*>(lParam));
    case TB_ENABLEBUTTON: return EnableButton(bar, wParam, lParam);
    case TB_ISBUTTONENABLED: {
      BarItem* item = ButtonByCommand(bar, wParam);
      return item != nullptr && item->Enabled() ? TRUE : FALSE;
    }
    case TB_GETSTATE: {
      BarItem* item = ButtonByCommand(bar, wParam);
      return item != nullptr ? item->state : -1;
    }
    case TB_COMMANDTOINDEX: {
      BarItem* item = ButtonByCommand(bar, wParam);
      return item != nullptr ? item - bar.items.data() : -1;
    }
    case TB_GETBUTTON: return GetButton(bar, wParam, reinterpret_cast<TBBUTTON*>(lParam));
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(bar.items.size());
    case TB_GETITEMRECT: return GetItemRect(bar, wParam, reinterpret_cast<RECT*>(lParam));
    case TB_SETTOOLTIPS: return SetTips(bar, wParam, lParam);
    default: return DefWindowProcW(bar.window, message, wParam, lParam);
  }
}

void DestroyBar(HWND window, CommandBar& bar) {
  if (GetCapture() == window) ReleaseCapture();
  if (bar.tipShown) user::HideTooltip();
  // The bar's menus die with it; one its owner destroyed already is refused harmlessly.
  for (const BarItem& item : bar.items) {
    if (item.menu != nullptr) DestroyMenu(item.menu);
  }
  Current()->Detach(window);
}

LRESULT CommandBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Comctl* comctl = Current();
  if (comctl == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_CREATE) {
    comctl->Attach(window, std::make_shared<CommandBar>(window));
    return 0;
  }
  // Held for the whole message: a command or a menu loop may end in the bar's destruction.
  std::shared_ptr<CommandBar> bar = BarOf(window);
  switch (message) {
    case WM_PAINT: Paint(window); return 0;
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_SHOWWINDOW:
      if (wParam != FALSE) FitToParent(window);
      return 0;
    case TB_AUTOSIZE: FitToParent(window); return 0;
    case WM_DESTROY:
      if (bar != nullptr) DestroyBar(window, *bar);
      return 0;
    default: break;
  }
  if (bar == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return BarMessage(*bar, message, wParam, lParam);
}

}  // namespace

std::shared_ptr<CommandBar> BarOf(HWND window) {
  Comctl* c = Current();
  return c != nullptr ? std::dynamic_pointer_cast<CommandBar>(c->StateOf(window)) : nullptr;
}

void CommandBar::LayOut() {
  int x = kLeftMargin;
  for (BarItem& item : items) {
    int width = kBarSeparatorWidth;
    if (item.kind == BarItem::Kind::Button) width = kBarButtonWidth;
    if (item.kind == BarItem::Kind::MenuBar) {
      LayOutTitles(item, x);
      width = item.titles.empty() ? 0 : item.titles.back().right - x;
    }
    item.rect = {x, kItemTop, x + width, kItemBottom};
    x += width;
  }
}

int CommandBar::ItemAt(int x, int y) const {
  RECT client;
  if (!GetClientRect(window, &client) || x < 0 || x >= client.right) return -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].rect.Contains(x, y)) return static_cast<int>(i);
  }
  return -1;
}

LPCWSTR CommandBar::TipOf(int item) const {
  if (tips == nullptr || item < 0 || static_cast<std::size_t>(item) >= items.size()) return nullptr;
  // A menu bar takes its entry of the table, as the buttons after it count on, but its
  // titles are read where they stand: it shows no tip.
  if (items[static_cast<std::size_t>(item)].kind != BarItem::Kind::Button) return nullptr;
  int entry = 0;
  for (int i = 0; i < item; ++i) {
    entry += items[static_cast<std::size_t>(i)].kind != BarItem::Kind::Separator;
  }
  return entry < tipCount ? tips[entry] : nullptr;
}

void RegisterCommandBarClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CommandBarProc;
  wc.lpszClassName = kCommandBarClass;
  user::RegisterBuiltInClass(wc);
}

}  // namespace kv::comctl
