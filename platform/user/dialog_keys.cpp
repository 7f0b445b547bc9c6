// The keyboard of a dialog: Tab and Shift+Tab through the tab stops, arrows within a group
// (marking the radio button they land on), Enter for the focused or default push button,
// Escape for Cancel. A control that asks for a key through WM_GETDLGCODE keeps it.
#include <algorithm>
#include <vector>

#include "user/dialogs.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    out.push_back(c);
  return out;
}

LONG Style(HWND c) {
  return GetWindowLongW(c, GWL_STYLE);
}

// A control of the dialog, at any depth (child windows only: an owned pop-up is not).
bool InDialog(HWND dialog, HWND window) {
  const User* u = Current();
  const Window* w = u->Find(window);
  while (w != nullptr && (w->style & WS_CHILD) != 0) {
    if (w->parent == dialog) return true;
    w = u->Find(w->parent);
  }
  return false;
}

// Shown and enabled itself (the dialog may still be hidden, as it is while it starts).
bool Usable(HWND c) {
  return (Style(c) & WS_VISIBLE) != 0 && (Style(c) & WS_DISABLED) == 0;
}

bool TakesFocus(HWND c) {
  return Usable(c) && (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) == 0;
}

bool IsRadio(HWND c) {
  return (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

// The first and one-past-last index of the group holding controls[at].
std::pair<std::size_t, std::size_t> GroupOf(const std::vector<HWND>& controls, std::size_t at) {
  std::size_t begin = at;
  while (begin > 0 && (Style(controls[begin]) & WS_GROUP) == 0)
    --begin;
  std::size_t end = at + 1;
  while (end < controls.size() && (Style(controls[end]) & WS_GROUP) == 0)
    ++end;
  return {begin, end};
}

// A radio group is one stop for Tab, taken at its marked button, or at its first when none
// is marked, whether or not the buttons carry WS_TABSTOP.
bool IsRadioStop(const std::vector<HWND>& controls, std::size_t at) {
  if (!IsRadio(controls[at])) return false;
  if (SendMessageW(controls[at], BM_GETCHECK, 0, 0) == BST_CHECKED) return true;
  auto [begin, end] = GroupOf(controls, at);
  HWND first = nullptr;
  for (std::size_t i = begin; i < end; ++i) {
    if (!IsRadio(controls[i]) || !Usable(controls[i])) continue;
    if (SendMessageW(controls[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return false;
    if (first == nullptr) first = controls[i];
  }
  return first == controls[at];
}

bool IsTabStop(const std::vector<HWND>& controls, std::size_t at) {
  HWND c = controls[at];
  if (!TakesFocus(c)) return false;
  return (Style(c) & WS_TABSTOP) != 0 || IsRadioStop(controls, at);
}

// Steps from `from` (or from the ends when it is not a control) to the next control, within
// [begin, end), wrapping, that satisfies ok.
template <typename Ok>
HWND Step(const std::vector<HWND>& controls, std::size_t begin, std::size_t end, std::size_t from,
          bool fromKnown, bool previous, Ok ok) {
  std::size_t n = end - begin;
  if (n == 0) return nullptr;
  for (std::size_t k = 1; k <= n; ++k) {
    std::size_t i;
    if (fromKnown) {
      std::size_t off = from - begin;
      i = begin + (previous ? (off + n - k % n) % n : (off + k) % n);
    } else {
      i = previous ? end - k : begin + k - 1;
    }
    if (ok(i)) return controls[i];
  }
  return nullptr;
}

void Press(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button != nullptr && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PressDefault(HWND dialog) {
  HWND focus = GetFocus();
  if (GetParent(focus) == dialog && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) &
                                     (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
    SendMessageW(focus, BM_CLICK, 0, 0);
    return;
  }
  LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  Press(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

void MoveInGroup(HWND dialog, bool previous) {
  HWND next = NextGroupItem(dialog, GetFocus(), previous);
  if (next == nullptr || next == GetFocus()) return;
  SetFocus(next);
  if (IsRadio(next)) SendMessageW(next, BM_CLICK, 0, 0);
}

}  // namespace

HWND NextGroupItem(HWND dialog, HWND from, bool previous) {
  std::vector<HWND> controls = Controls(dialog);
  auto it = std::find(controls.begin(), controls.end(), from);
  if (it == controls.end()) return nullptr;
  auto at = static_cast<std::size_t>(it - controls.begin());
  auto [begin, end] = GroupOf(controls, at);
  return Step(controls, begin, end, at, true, previous,
              [&](std::size_t i) { return TakesFocus(controls[i]); });
}

HWND NextTabItem(HWND dialog, HWND from, bool previous) {
  std::vector<HWND> controls = Controls(dialog);
  auto it = std::find(controls.begin(), controls.end(), from);
  bool known = it != controls.end();
  auto at = static_cast<std::size_t>(it - controls.begin());
  return Step(controls, 0, controls.size(), at, known, previous,
              [&](std::size_t i) { return IsTabStop(controls, i); });
}

bool DialogKey(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  if (msg.hwnd != dialog && !InDialog(dialog, msg.hwnd)) return false;
  LRESULT code = msg.hwnd == dialog ? 0
                                    : SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam,
                                                   reinterpret_cast<LPARAM>(&msg));
  if ((code & DLGC_WANTALLKEYS) != 0) return false;
  switch (msg.wParam) {
    case VK_TAB: {
      if ((code & DLGC_WANTTAB) != 0) return false;
      HWND next = NextTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
      if (next != nullptr) SetFocus(next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if ((code & DLGC_WANTARROWS) != 0) return false;
      MoveInGroup(dialog, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
      return true;
    case VK_RETURN: PressDefault(dialog); return true;
    case VK_ESCAPE: Press(dialog, IDCANCEL); return true;
    default: return false;
  }
}

}  // namespace kv::user
