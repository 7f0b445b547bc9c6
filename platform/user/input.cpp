// Input: pointer and keys from the presenter, focus, capture, key state, character
// translation and accelerators; the screen's size and the system parameters.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/text.h"
#include "device/device.h"
#include "gdi/gdi.h"
#include "user/tooltip.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

// The bound is inclusive: a second press exactly 500 ms after the first still counts.
constexpr std::uint64_t kDoubleTapMs = 500;
// Allowed drift on each axis separately, also inclusive, so a second press 4 pixels right and 4
// down still pairs up.
constexpr int kDoubleTapSlop = 4;

// One key that has a fixed pair of characters, chosen by Shift alone.
struct KeyChar {
  unsigned vk;
  char16_t plain;
  char16_t shifted;
};

// The characters of a US keyboard's keys; letters and digits are handled by rule.
constexpr std::array<KeyChar, 16> kKeyChars{{
    {VK_SPACE, u' ', u' '},
    {VK_OEM_1, u';', u':'},
    {VK_OEM_PLUS, u'=', u'+'},
    {VK_OEM_COMMA, u',', u'<'},
    {VK_OEM_MINUS, u'-', u'_'},
    {VK_OEM_PERIOD, u'.', u'>'},
    {VK_OEM_2, u'/', u'?'},
    {VK_OEM_3, u'`', u'~'},
    {VK_OEM_4, u'[', u'{'},
    {VK_OEM_5, u'\\', u'|'},
    {VK_OEM_6, u']', u'}'},
    {VK_OEM_7, u'\'', u'"'},
    {VK_RETURN, u'\r', u'\r'},
    {VK_ESCAPE, 0x1B, 0x1B},
    {VK_BACK, 0x08, 0x08},
    {VK_TAB, u'\t', u'\t'},
}};

// Indexed by the digit itself: Shift with '2' reads index 2 and gives '@'.
constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";

// Gives the character a key types, or 0 when it types none. Control is tested before Shift, so
// Ctrl+C and Ctrl+Shift+C both give 'C' - 'A' + 1 = 3.
char16_t CharForKey(unsigned vk, bool shift, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return static_cast<char16_t>(vk - 'A' + 1);
    return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
  }
  // Past the letters, Control suppresses the character altogether, even for keys in the table such
  // as Enter and Tab.
  if (control) return 0;
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<char16_t>(vk);
  for (const KeyChar& k : kKeyChars) {
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  }
  return 0;
}

// A window counts as disabled when it or any ancestor has WS_DISABLED. A handle that finds no
// window counts as enabled.
bool Disabled(const User& u, HWND window) {
  const Window* w = u.Find(window);
  while (w != nullptr) {
    if ((w->style & WS_DISABLED) != 0) return true;
    w = u.Find(w->parent);
  }
  return false;
}

UINT ButtonMessage(int button, bool down, bool dbl) {
  if (button == 1) return down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
  return down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
}

}  // namespace

// Pointer, key and character events become queued messages for one target window, picked by
// capture, hit test or focus. A screen resize and a close request go to their own methods.
void User::HandleInput(const InputEvent& e) {
  Impl& impl = *impl_;
  // Runs ahead of every early return below, so the tooltip code also hears events that a caption
  // or a disabled window swallows.
  TooltipPointer(e.type, e.x, e.y);
  // Reads the button state when called. The press case sets its bit first and the release case
  // clears it first, so WM_LBUTTONDOWN carries MK_LBUTTON and WM_LBUTTONUP does not.
  auto mouseFlags = [&] {
    WPARAM f = 0;
    if (impl.buttonDown[0]) f |= MK_LBUTTON;
    if (impl.buttonDown[1]) f |= MK_RBUTTON;
    if ((e.modifiers & InputEvent::kShift) != 0) f |= MK_SHIFT;
    if ((e.modifiers & InputEvent::kControl) != 0) f |= MK_CONTROL;
    return f;
  };
  // Positions are relative to the target's client area and can be negative under capture: a
  // pointer at x 10 over a client that starts at 30 is sent as -20.
  auto postPointer = [&](HWND target, UINT message) {
    Window* w = Find(target);
    if (w == nullptr) return;
    Rect c = ClientScreenRect(*w);
    impl.Post(target, message, mouseFlags(), MAKELPARAM(e.x - c.left, e.y - c.top));
  };
  // Moves and ups go to the capture, or else to the client area under the pointer: over a
  // caption or frame the client has nothing to hear.
  auto clientUnderPointer = [&]() -> HWND {
    // The capture handle may outlive its window, so it counts only while Find still knows it.
    if (Find(impl.capture) != nullptr) return impl.capture;
    HWND hit = HitTest(*this, impl.cursor, true);
    const Window* w = Find(hit);
    return w != nullptr && ClientScreenRect(*w).Contains(e.x, e.y) ? hit : nullptr;
  };

  switch (e.type) {
    case InputEvent::Type::PointerDown: {
      int b = e.button == 1 ? 1 : 0;
      impl.cursor = {e.x, e.y};
      impl.buttonDown[b] = true;
      // A press keeps the window that was hit even over its frame, unlike moves and ups, because
      // it must still activate the window and may start a caption drag.
      HWND target =
          Find(impl.capture) != nullptr ? impl.capture : HitTest(*this, impl.cursor, true);
      // The cursor and button state are already recorded here, so they stay right even when the
      // press itself is dropped.
      if (Disabled(*this, TopLevelOf(target)) || target == desktop_) return;
      HWND top = TopLevelOf(target);
      // Activation comes before the caption and client handling. Both tw and w are looked up after
      // it, so no Window pointer is held across the call.
      if (top != active_) impl.Activate(top);
      Window* tw = Find(top);
      // Only the left button is offered to the caption. A press taken there posts nothing and
      // leaves the double tap record alone.
      if (tw != nullptr && b == 0 && CaptionPointerDown(*this, *tw, impl.cursor)) return;
      Window* w = Find(target);
      // The capturing window also hears presses outside its client area; others hear only those
      // inside.
      if (w == nullptr || (target != impl.capture && !ClientScreenRect(*w).Contains(e.x, e.y)))
        return;
      std::uint64_t now = impl.Now();
      // A press that already completed a double cannot begin another. Presses at 0, 300 and 600 ms
      // in one spot give single, double, single, since lastDownWasDouble is set at the third.
      bool dbl = (w->cls != nullptr && (w->cls->style & CS_DBLCLKS) != 0) &&
                 impl.lastDownWindow == target && !impl.lastDownWasDouble &&
                 now - impl.lastDownTime <= kDoubleTapMs &&
                 std::abs(e.x - impl.lastDownPoint.x) <= kDoubleTapSlop &&
                 std::abs(e.y - impl.lastDownPoint.y) <= kDoubleTapSlop;
      impl.lastDownWindow = target;
      impl.lastDownTime = now;
      impl.lastDownPoint = impl.cursor;
      impl.lastDownWasDouble = dbl;
      postPointer(target, ButtonMessage(b, true, dbl));
      return;
    }
    case InputEvent::Type::PointerUp: {
      int b = e.button == 1 ? 1 : 0;
      impl.cursor = {e.x, e.y};
      // Cleared before the caption and target checks, so a release that no window hears still lets
      // go of the button.
      impl.buttonDown[b] = false;
      if (CaptionPointerUp(*this, impl.cursor)) return;
      HWND target = clientUnderPointer();
      if (target == desktop_ || Disabled(*this, TopLevelOf(target))) return;
      postPointer(target, ButtonMessage(b, false, false));
      return;
    }
    case InputEvent::Type::PointerMove: {
      impl.cursor = {e.x, e.y};
      if (CaptionPointerMove(*this, impl.cursor)) return;
      HWND target = clientUnderPointer();
      if (target == desktop_ || Disabled(*this, TopLevelOf(target))) return;
      // Only a move at the very end of the queue for the same window is replaced. Two moves in a
      // row shrink to one, but a move, a release and a move stay three, which keeps each button
      // message between its own positions.
      if (!impl.queue.empty() && impl.queue.back().message == WM_MOUSEMOVE &&
          impl.queue.back().hwnd == target) {
        impl.queue.pop_back();  // only the latest position matters
      }
      postPointer(target, WM_MOUSEMOVE);
      return;
    }
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp: {
      // Keys go to the focus window, or to the active one when the focus is gone; with neither,
      // the key is dropped.
      HWND target = Find(focus_) != nullptr ? focus_ : active_;
      if (Find(target) == nullptr) return;
      bool down = e.type == InputEvent::Type::KeyDown;
      // Alt's own key counts as Alt even if the modifiers do not say so, which makes its press and
      // release system keys.
      bool alt = (e.modifiers & InputEvent::kAlt) != 0 || e.vk == VK_MENU;
      auto vk = static_cast<std::size_t>(e.vk & 0xFF);
      // The low bits are a repeat count of 1. Bit 29 means Alt is held, bit 30 that the key was
      // down before, and bit 31 a release. A first press of Alt+F gives 0x20000001, and a release
      // without Alt gives 0xC0000001 in the low 32 bits.
      LPARAM lp = 1;
      if (alt) lp |= LPARAM{1} << 29;
      // A second press without a release is an auto-repeat and carries bit 30. The key table is
      // only read here, not updated.
      if (!down || impl.keyDown[vk]) lp |= LPARAM{1} << 30;
      if (!down) lp |= LPARAM{1} << 31;
      // F10 is the menu key: a system key without Alt, as on every Windows keyboard.
      bool sys = alt || e.vk == VK_F10;
      UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      impl.Post(target, message, e.vk & 0xFF, lp);
      return;
    }
    // Characters that come ready-made from the presenter go straight in as WM_CHAR and need no key
    // translation.
    case InputEvent::Type::Char: {
      HWND target = Find(focus_) != nullptr ? focus_ : active_;
      if (Find(target) != nullptr) impl.Post(target, WM_CHAR, e.ch, 1);
      return;
    }
    case InputEvent::Type::ScreenResize:
      ResizeScreen(e.width, e.height);
      return;
    case InputEvent::Type::CloseAll:
      CloseAll();
      return;
  }
}

// Does nothing without a gdi, for a size that is not positive or when the size is unchanged, so
// windows hear WM_DISPLAYCHANGE only for a real change.
void User::ResizeScreen(int width, int height) {
  gdi::Gdi* g = platform_.gdi;
  if (g == nullptr || width <= 0 || height <= 0) return;
  if (g->screen().width() == width && g->screen().height() == height) return;
  // Taken before the gdi resizes, since the work area is compared with the old size further down.
  Rect oldScreen{0, 0, g->screen().width(), g->screen().height()};
  g->ResizeScreen(width, height);
  Window* d = Find(desktop_);
  d->rect = {0, 0, width, height};
  impl_->InvalidateWhole(*d);
  // The work area follows the screen only if it covered all of it. One that had been made smaller
  // is left as it was.
  if (workArea_ == oldScreen) SetWorkArea({0, 0, width, height});
  // A copy, because a window may create or destroy others while it handles the message, which
  // would change the list being walked.
  std::vector<HWND> tops = d->children;
  for (HWND h : tops) {
    impl_->Send(h, WM_DISPLAYCHANGE, static_cast<WPARAM>(g->bitsPerPixel()),
                MAKELPARAM(width, height));
  }
}

// Asks each top-level window to close by posting WM_CLOSE, so the windows decide for themselves
// later. Shell windows, such as open menu popups, are passed over.
void User::CloseAll() {
  std::vector<HWND> tops = Find(desktop_)->children;
  for (HWND h : tops) {
    Window* w = Find(h);
    if (w != nullptr && !w->shellWindow) impl_->Post(h, WM_CLOSE, 0, 0);
  }
}

}  // namespace kv::user

using kv::SetError;
using kv::user::Current;
using kv::user::User;
using kv::user::Window;

// Returns the focus as it was before any activation. Null clears the focus without touching the
// active window; an unknown handle sets an error and changes nothing.
HWND SetFocus(HWND window) {
  User* u = Current();
  if (u == nullptr) return nullptr;
  HWND old = u->focus();
  if (window == nullptr) {
    u->impl().SetFocusTo(nullptr);
    return old;
  }
  Window* w = u->Find(window);
  if (w == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND top = u->TopLevelOf(window);
  // The window's top level is activated first and the focus set last, so the requested window wins
  // over any focus that activation may choose.
  if (top != u->active()) u->impl().Activate(top);
  u->impl().SetFocusTo(window);
  return old;
}

HWND GetFocus() {
  User* u = Current();
  return u != nullptr ? u->focus() : nullptr;
}

HWND SetCapture(HWND window) {
  User* u = Current();
  if (u == nullptr || u->Find(window) == nullptr) return nullptr;
  HWND old = u->impl().capture;
  // The new owner is stored before the old one is told, so a WM_CAPTURECHANGED handler that asks
  // GetCapture sees the window that took over.
  u->impl().capture = window;
  if (old != nullptr && old != window && u->Find(old) != nullptr) {
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  }
  return old;
}

BOOL ReleaseCapture() {
  User* u = Current();
  if (u == nullptr) return FALSE;
  HWND old = u->impl().capture;
  // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds no
  // capture and the calls do not recurse.
  u->impl().capture = nullptr;
  if (old != nullptr && u->Find(old) != nullptr) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// A capture whose window no longer exists is reported as none.
HWND GetCapture() {
  User* u = Current();
  return u != nullptr && u->Find(u->impl().capture) != nullptr ? u->impl().capture : nullptr;
}

// Only the high bit is ever set, so a key that is down reads as a negative SHORT. Mouse buttons
// come from the state HandleInput keeps, other keys from the key table.
SHORT GetKeyState(int virtualKey) {
  User* u = Current();
  if (u == nullptr || virtualKey < 0 || virtualKey > 255) return 0;
  auto& impl = u->impl();
  if (virtualKey == VK_LBUTTON) return impl.buttonDown[0] ? static_cast<SHORT>(0x8000) : 0;
  if (virtualKey == VK_RBUTTON) return impl.buttonDown[1] ? static_cast<SHORT>(0x8000) : 0;
  return impl.keyDown[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

// Has the same answer as GetKeyState: the low bit for a press since the last call is not reported.
SHORT GetAsyncKeyState(int virtualKey) {
  return GetKeyState(virtualKey);
}

BOOL GetCursorPos(LPPOINT point) {
  User* u = Current();
  if (u == nullptr || point == nullptr) return FALSE;
  *point = u->impl().cursor;
  return TRUE;
}

// Shift and Control are read from the key table at the time of the call, not from the message. A
// key without a character leaves the queue untouched and returns FALSE.
BOOL TranslateMessage(const MSG* msg) {
  User* u = Current();
  if (u == nullptr || msg == nullptr) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  auto& impl = u->impl();
  bool shift = impl.keyDown[VK_SHIFT];
  bool control = impl.keyDown[VK_CONTROL];
  char16_t ch = kv::user::CharForKey(static_cast<unsigned>(msg->wParam), shift, control);
  if (ch == 0) return FALSE;
  // The copy keeps the key's window, lParam, time and position; only the kind and the character
  // change.
  MSG m = *msg;
  m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  m.wParam = ch;
  // The character comes before anything queued after its key, as the key's own next message.
  impl.queue.push_front(m);
  return TRUE;
}

// Returns 1 when an entry matched and its command was sent, else 0, and then the caller goes on
// with the message. Entries are tried in table order and the first match ends the search.
int TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg) {
  User* u = Current();
  if (u == nullptr || msg == nullptr || u->Find(window) == nullptr) return 0;
  const kv::user::AcceleratorTable* accel = u->accelerators().Get(kv::FromHandle(table));
  if (accel == nullptr) {
    SetError(ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  UINT m = msg->message;
  bool keyMessage = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  bool charMessage = m == WM_CHAR || m == WM_SYSCHAR;
  if (!keyMessage && !charMessage) return 0;
  auto& impl = u->impl();
  bool alt = m == WM_SYSKEYDOWN || m == WM_SYSCHAR;
  bool shift = impl.keyDown[VK_SHIFT];
  bool control = impl.keyDown[VK_CONTROL];
  for (const ACCEL& a : accel->entries) {
    bool virtualKey = (a.fVirt & FVIRTKEY) != 0;
    // Entries with FVIRTKEY match key messages only and the others match character messages only,
    // so one keystroke cannot be compared with the wrong kind of code.
    if (virtualKey != keyMessage || a.key != (msg->wParam & 0xFFFF)) continue;
    if (((a.fVirt & FALT) != 0) != alt) continue;
    // Shift and Control must match exactly: an entry for Ctrl+S ignores Ctrl+Shift+S. Character
    // entries skip this, since the character already reflects both keys.
    if (virtualKey &&
        (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control))
      continue;
    // Commands belong to the top-level window: a key pressed while a child control has the
    // focus arrives at that control, which has no use for the menu's commands.
    HWND target = u->TopLevelOf(window);
    if (target == nullptr || !IsWindowEnabled(target)) return 0;
    // The 1 in the high word marks an accelerator; the menu loop posts its commands with 0 there.
    // The command is sent, so it has run by the time this returns.
    impl.Send(target, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// The screen size is read from the gdi on each call and so follows ResizeScreen, which the menu
// loop relies on to notice a change. An index not listed gives 0.
int GetSystemMetrics(int index) {
  kv::gdi::Gdi* g = kv::gdi::Current();
  switch (index) {
    case SM_CXSCREEN:
      return g != nullptr ? g->screen().width() : 0;
    case SM_CYSCREEN:
      return g != nullptr ? g->screen().height() : 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 13;
    case SM_CYCAPTION:
      return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 1;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    default:
      return 0;
  }
}

namespace {

BOOL ReadWorkArea(User& u, UINT, PVOID data) {
  const kv::Rect r = u.workArea();
  *static_cast<RECT*>(data) = kv::user::ToRECT(r);
  return TRUE;
}

// The device's facts now; none before a device is attached.
std::optional<kv::SystemFacts> DeviceSystemFacts() {
  const kv::Platform* platform = kv::CurrentPlatform();
  if (platform == nullptr || platform->device == nullptr) return std::nullopt;
  return platform->device->System();
}

// A device text into the caller's buffer of `capacity` characters, whole with its terminator
// or not at all.
template <std::optional<std::string> kv::SystemFacts::*Text>
BOOL ReadDeviceText(User&, UINT capacity, PVOID data) {
  // With no room at all, not even the terminator would fit.
  if (capacity == 0) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::optional<kv::SystemFacts> facts = DeviceSystemFacts();
  // A missing device and a device that does not know this text fail alike.
  if (!facts || !(*facts.*Text)) {
    SetError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const std::u16string text = kv::ToUtf16(*(*facts.*Text));
  // The terminator needs a place too: a text of 7 UTF-16 units needs a capacity of at least 8. On
  // failure the buffer is not touched.
  if (text.size() >= capacity) {
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(text.begin(), text.end(), static_cast<WCHAR*>(data));
  static_cast<WCHAR*>(data)[text.size()] = 0;
  return TRUE;
}

// The size argument is not looked at, so the caller's buffer must have room for a DWORD.
BOOL ReadBatteryIdleTimeout(User&, UINT, PVOID data) {
  const std::optional<kv::SystemFacts> facts = DeviceSystemFacts();
  if (!facts || !facts->batteryIdleTimeout) {
    SetError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  *static_cast<DWORD*>(data) = *facts->batteryIdleTimeout;
  return TRUE;
}

// The actions SystemParametersInfoW answers; each reads into the caller's non-null data.
struct SystemParameter {
  UINT action;
  BOOL (*read)(User& u, UINT param, PVOID data);
};
// Another action needs only a reader and a row here; the lookup below tests for null data before
// any reader runs.
constexpr SystemParameter kSystemParameters[] = {
    {SPI_GETWORKAREA, ReadWorkArea},
    {SPI_GETOEMINFO, ReadDeviceText<&kv::SystemFacts::oemInfo>},
    {SPI_GETPLATFORMTYPE, ReadDeviceText<&kv::SystemFacts::platformType>},
    {SPI_GETBATTERYIDLETIMEOUT, ReadBatteryIdleTimeout},
};

}  // namespace

// An unknown action and null data give the same error, and winIni has no effect.
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni) {
  User* u = Current();
  if (u == nullptr) return FALSE;
  const auto* it = std::find_if(std::begin(kSystemParameters), std::end(kSystemParameters),
                                [action](const SystemParameter& p) { return p.action == action; });
  if (it == std::end(kSystemParameters) || data == nullptr) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return it->read(*u, param, data);
}
