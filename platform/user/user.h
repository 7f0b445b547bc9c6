// The window manager: window classes, windows and their tree, the message queue, timers,
// update regions and painting, input and focus, accelerators, and modal loops. One GUI thread;
// SendMessageW calls window procedures directly, PostMessageW queues.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "base/handles.h"
#include "base/platform.h"
#include "display/display.h"
#include "user/accelerators.h"
#include "user/menus.h"
#include "windows.h"

namespace kv::user {

struct WindowClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HBRUSH background = nullptr;
  int wndExtra = 0;
  bool builtIn = false;  // registered by the platform: global, never unregistered
};

struct Window {
  HWND handle = nullptr;
  const WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  std::u16string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;       // the desktop for top-level windows
  HWND owner = nullptr;        // top-level windows only
  std::vector<HWND> children;  // z-order, topmost first
  Rect rect;                   // window rectangle in the parent's client coordinates
  int id = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<std::uint8_t> extra;  // the class's window extra bytes
  HICON iconSmall = nullptr;
  HICON iconBig = nullptr;
  Region update;  // client coordinates
  bool erase = false;
  bool frameDirty = false;
  bool defaultPlacement = false;  // CW_USEDEFAULT top-level: fills the work area
  bool destroying = false;
  // Desktop, taskbar and the platform's own popups (menus, tooltips): never activated, no
  // taskbar button, not closed by a device switch-off.
  bool shellWindow = false;
  // Made by the device's shell (the desktop, the taskbar and what they hold): a window of the
  // shell's process, not of the program's.
  bool ofDeviceShell = false;
  HWND lastFocus = nullptr;  // top-level windows: the child that had the focus
  std::uint64_t serial = 0;  // creation order, for the taskbar
};

class User {
 public:
  User(Platform& platform);
  ~User();
  User(const User&) = delete;
  User& operator=(const User&) = delete;

  Platform& platform() { return platform_; }
  // Registers the platform's own window classes (desktop, BUTTON, STATIC). Called once the
  // platform context points at this object.
  void RegisterPlatformClasses();

  // Windows.
  Window* Find(HWND window) const { return windows_.Get(FromHandle(window)); }
  HandleTable<Window>& windowsTable() { return windows_; }
  HWND desktop() const { return desktop_; }
  Rect ScreenRect(const Window& w) const;        // window rectangle on the screen
  Rect ClientScreenRect(const Window& w) const;  // client area on the screen
  Rect ClientRect(const Window& w) const;        // client area in the window's coordinates
  bool IsVisible(const Window& w) const;         // it and all its ancestors are shown
  HWND TopLevelOf(HWND window) const;
  // Visible part of the window's client area on the screen, less what covers it.
  Region VisibleClient(const Window& w) const;
  // Calls fn for each window of the tree, parents before children, topmost siblings first.
  void ForEachWindow(const std::function<void(Window&, int depth)>& fn) const;

  // The work area: the screen less the taskbar. The shell sets it.
  Rect workArea() const { return workArea_; }
  void SetWorkArea(const Rect& area);
  // The window told of changes to top-level windows (created, shown, hidden, retitled,
  // destroyed, activated) by a kShellChanged message; the taskbar.
  void SetShellWindow(HWND window) { shellObserver_ = window; }
  static constexpr UINT kShellChanged = 0x7F01;  // platform-private message

  // Input and focus.
  void HandleInput(const InputEvent& event);
  void ResizeScreen(int width, int height);
  // The device is being switched off: every top-level window of the program gets its close
  // request, the topmost (a modal box) first.
  void CloseAll();
  HWND focus() const { return focus_; }
  HWND active() const { return active_; }

  // Modal loops: a nested message loop that runs until done() is true or WM_QUIT arrives
  // (which is then posted again, for the outer loop). owner is disabled meanwhile.
  // filter, when given, sees each message first and returns true when it consumed it (the
  // dialog keys: Enter, Escape, Tab).
  void RunModalLoop(HWND owner, const std::function<bool()>& done,
                    const std::function<bool(const MSG&)>& filter = {});
  int modalDepth() const;

  // Accelerator tables.
  HandleTable<AcceleratorTable>& accelerators() { return accelerators_; }
  // Menus.
  HandleTable<Menu>& menus() { return menus_; }

  // Implementation of the API entry points; see the .cpp files.
  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  friend struct Impl;
  Platform& platform_;
  HandleTable<Window> windows_;
  HandleTable<AcceleratorTable> accelerators_;
  HandleTable<Menu> menus_;
  HWND desktop_ = nullptr;
  HWND focus_ = nullptr;
  HWND active_ = nullptr;
  HWND shellObserver_ = nullptr;
  Rect workArea_;
  std::unique_ptr<Impl> impl_;
};

User* Current();

// A platform rectangle as the API's RECT.
inline RECT ToRECT(const Rect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The current window manager and the window behind a handle; the window is null, with
// ERROR_INVALID_WINDOW_HANDLE set, where there is no such window or no window manager.
struct FoundWindow {
  User* user;
  Window* window;
};
FoundWindow FindWindowOrFail(HWND window);

// Registers a class the platform provides (BUTTON, STATIC, the common controls, the shell's
// windows). Built-in classes are global to every module.
bool RegisterBuiltInClass(const WNDCLASSW& wndClass);

// The text a message box shows, for the UI dump; nothing for other windows.
std::optional<std::u16string> MessageBoxMessage(HWND window);
// The icon a message box shows ("stop", "question", "warning", "information" or "none"), for
// the UI dump; nothing for other windows.
std::optional<std::string_view> MessageBoxIcon(HWND window);

// The boxes a top-level window's caption shows: the OK box of WS_EX_CAPTIONOKBTN and the
// close box.
enum class CaptionBox : std::uint8_t { Ok, Close };
// The box on the screen; empty when the window shows none.
Rect CaptionBoxRect(HWND window, CaptionBox box);
// What a tap on the box does: the window becomes the active one, and the OK box sends it
// IDOK, the close box its close request. False when the window shows no such box or is
// disabled.
bool PressCaptionBox(HWND window, CaptionBox box);

// The built-in controls (button.cpp, static.cpp).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();  // edit.cpp
// The colour a push button's face last painted in; none for other windows and before it paints.
std::optional<COLORREF> PushButtonFace(HWND button);

}  // namespace kv::user
