// Message boxes: a modal window with a caption, an optional icon, the text and a row of
// buttons. It runs its own message loop with its owner disabled, as the real one does.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text.h"
#include "gdi/gdi.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 20;
constexpr int kGap = 8;
constexpr int kIconSize = 32;

struct ButtonSpec {
  int id;
  const char16_t* text;
};

struct BoxLayout {
  std::vector<ButtonSpec> buttons;
  int cancelId;  // the answer of a close request or Escape
};

BoxLayout ButtonsFor(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return {{{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}}, IDCANCEL};
    case MB_YESNOCANCEL:
      return {{{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}}, IDCANCEL};
    case MB_YESNO:
      return {{{IDYES, u"Yes"}, {IDNO, u"No"}}, IDNO};
    default:
      return {{{IDOK, u"OK"}}, IDOK};
  }
}

// The icons are drawn, not loaded: the platform carries no resources of its own.
enum class IconKind { None, Stop, Question, Warning, Information };

IconKind IconFor(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONHAND:
      return IconKind::Stop;
    case MB_ICONQUESTION:
      return IconKind::Question;
    case MB_ICONEXCLAMATION:
      return IconKind::Warning;
    case MB_ICONASTERISK:
      return IconKind::Information;
    default:
      return IconKind::None;
  }
}

void DrawBoxIcon(HDC dc, IconKind kind, int x, int y) {
  if (kind == IconKind::None) return;
  struct Look {
    COLORREF fill, mark;
    const char16_t* glyph;
  };
  Look look = kind == IconKind::Stop       ? Look{RGB(255, 0, 0), RGB(255, 255, 255), u"\u00D7"}
              : kind == IconKind::Warning  ? Look{RGB(255, 255, 0), RGB(0, 0, 0), u"!"}
              : kind == IconKind::Question ? Look{RGB(255, 255, 255), RGB(0, 0, 255), u"?"}
                                           : Look{RGB(255, 255, 255), RGB(0, 0, 255), u"i"};
  const double c = (kIconSize - 1) / 2.0;
  for (int py = 0; py < kIconSize; ++py) {
    for (int px = 0; px < kIconSize; ++px) {
      bool inside;
      bool edge;
      if (kind == IconKind::Warning) {
        // A triangle standing on its base.
        double half = (py + 1) / 2.0;
        inside = std::abs(px - c) <= half && py >= 1 && py <= kIconSize - 2;
        edge = inside && (std::abs(px - c) > half - 1.5 || py >= kIconSize - 3);
      } else {
        double d = std::hypot(px - c, py - c);
        inside = d <= c;
        edge = inside && d > c - 1.2;
      }
      if (inside) SetPixel(dc, x + px, y + py, edge ? RGB(0, 0, 0) : look.fill);
    }
  }
  RECT r{x, y + (kind == IconKind::Warning ? 6 : 0), x + kIconSize, y + kIconSize};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look.mark);
  DrawTextW(dc, look.glyph, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

struct Box {
  std::u16string text;
  IconKind icon = IconKind::None;
  BoxLayout layout;
  RECT textRect{};
  int result = 0;
  bool done = false;
};

Box* BoxOf(HWND w) {
  return reinterpret_cast<Box*>(GetWindowLongPtrW(w, GWL_USERDATA));
}

void Finish(HWND w, int result) {
  Box* box = BoxOf(w);
  if (box == nullptr || box->done) return;
  box->result = result;
  box->done = true;
}

LRESULT BoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  Box* box = BoxOf(w);
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) Finish(w, LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      if (box != nullptr) Finish(w, box->layout.cancelId);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (dc != nullptr && box != nullptr) {
        DrawBoxIcon(dc, box->icon, kGap, kGap);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT t = box->textRect;
        DrawTextW(dc, box->text.c_str(), static_cast<int>(box->text.size()), &t,
                  DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
      }
      EndPaint(w, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(w, message, wParam, lParam);
  }
}

// Enter answers with the focused (or default) button, Escape as a close request would.
bool BoxKeys(HWND w, const MSG& m) {
  if (m.message != WM_KEYDOWN || (m.hwnd != w && GetParent(m.hwnd) != w)) return false;
  Box* box = BoxOf(w);
  if (m.wParam == VK_ESCAPE) {
    Finish(w, box->layout.cancelId);
    return true;
  }
  if (m.wParam == VK_RETURN) {
    HWND focus = GetFocus();
    int id = GetParent(focus) == w ? GetDlgCtrlID(focus) : box->layout.buttons.front().id;
    Finish(w, id);
    return true;
  }
  if (m.wParam == VK_TAB || m.wParam == VK_LEFT || m.wParam == VK_RIGHT) {
    // Moves the focus along the row of buttons.
    std::vector<HWND> buttons;
    for (const ButtonSpec& b : box->layout.buttons)
      buttons.push_back(GetDlgItem(w, b.id));
    auto it = std::find(buttons.begin(), buttons.end(), GetFocus());
    std::size_t at = it == buttons.end() ? 0 : static_cast<std::size_t>(it - buttons.begin());
    bool back = m.wParam == VK_LEFT || (m.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
    at = (at + (back ? buttons.size() - 1 : 1)) % buttons.size();
    SetFocus(buttons[at]);
    return true;
  }
  return false;
}

const Box* FindBox(HWND window) {
  User* u = Current();
  const Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || w->cls == nullptr || w->cls->name != WC_DIALOG || w->proc != BoxProc)
    return nullptr;
  return BoxOf(window);
}

}  // namespace

std::optional<std::u16string> MessageBoxMessage(HWND window) {
  const Box* box = FindBox(window);
  if (box == nullptr) return std::nullopt;
  return box->text;
}

std::optional<std::string_view> MessageBoxIcon(HWND window) {
  const Box* box = FindBox(window);
  if (box == nullptr) return std::nullopt;
  switch (box->icon) {
    case IconKind::Stop: return "stop";
    case IconKind::Question: return "question";
    case IconKind::Warning: return "warning";
    case IconKind::Information: return "information";
    case IconKind::None: break;
  }
  return "none";
}

}  // namespace kv::user

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  using namespace kv::user;
  User* u = Current();
  if (u == nullptr) return 0;
  if (owner != nullptr && u->Find(owner) == nullptr) {
    kv::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  HWND top = owner != nullptr ? u->TopLevelOf(owner) : nullptr;

  Box box;
  box.text = text != nullptr ? std::u16string(text, kv::BoundedLength(text, 4096)) : u"";
  box.icon = IconFor(type);
  box.layout = ButtonsFor(type);

  // Measure the text, wrapped to at most three quarters of the screen.
  kv::Rect work = u->workArea();
  int maxText = std::max(80, work.Width() * 3 / 4 - kIconSize - 3 * kGap);
  RECT measure{0, 0, maxText, 0};
  HDC screenDc = GetDC(nullptr);
  DrawTextW(screenDc, box.text.c_str(), static_cast<int>(box.text.size()), &measure,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ReleaseDC(nullptr, screenDc);
  int iconWidth = box.icon != IconKind::None ? kIconSize + kGap : 0;
  int buttonsWidth = static_cast<int>(box.layout.buttons.size()) * (kButtonWidth + kGap) - kGap;
  int clientW = std::max(iconWidth + measure.right, buttonsWidth) + 2 * kGap;
  int bodyH =
      std::max(static_cast<int>(measure.bottom), box.icon != IconKind::None ? kIconSize : 0);
  int clientH = kGap + bodyH + kGap + kButtonHeight + kGap;
  int frameW = clientW + 2;
  int frameH = clientH + 2 + GetSystemMetrics(SM_CYCAPTION);
  frameW = std::min(frameW, work.Width());
  frameH = std::min(frameH, work.Height());
  int x = work.left + (work.Width() - frameW) / 2;
  int y = work.top + (work.Height() - frameH) / 2;
  int textTop = kGap + (bodyH - measure.bottom) / 2;
  box.textRect = {kGap + iconWidth, textTop, kGap + iconWidth + measure.right,
                  textTop + measure.bottom};

  LPCWSTR title = caption != nullptr ? caption : u"Error";
  // A dialog, as every message box is, whose procedure is the box's own.
  HWND w = CreateWindowExW(0, WC_DIALOG, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, frameW,
                           frameH, top, nullptr, nullptr, nullptr);
  if (w == nullptr) return 0;
  SetWindowLongPtrW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(BoxProc));
  SetWindowLongPtrW(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&box));

  int defaultIndex = (type & MB_DEFBUTTON2) != 0 && box.layout.buttons.size() > 1 ? 1 : 0;
  RECT client;
  GetClientRect(w, &client);
  int bx = (client.right - buttonsWidth) / 2;
  int by = client.bottom - kGap - kButtonHeight;
  HWND defaultButton = nullptr;
  for (std::size_t i = 0; i < box.layout.buttons.size(); ++i) {
    const ButtonSpec& b = box.layout.buttons[i];
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                  (static_cast<int>(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND bw =
        CreateWindowExW(0, u"BUTTON", b.text, style, bx, by, kButtonWidth, kButtonHeight, w,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), nullptr, nullptr);
    if (static_cast<int>(i) == defaultIndex) defaultButton = bw;
    bx += kButtonWidth + kGap;
  }
  ShowWindow(w, SW_SHOW);
  if (defaultButton != nullptr) SetFocus(defaultButton);

  u->RunModalLoop(
      top, [&] { return box.done || !IsWindow(w); },
      [&](const MSG& m) { return IsWindow(w) && BoxKeys(w, m); });
  int result = box.done ? box.result : box.layout.cancelId;
  if (IsWindow(w)) {
    SetWindowLongPtrW(w, GWL_USERDATA, 0);
    DestroyWindow(w);
  }
  return result;
}
