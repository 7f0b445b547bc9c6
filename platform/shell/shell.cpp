// The shell's taskbar: its window, its place on the screen and the work area, and the list of
// task buttons kept in step with the window manager's top-level windows.
#include "shell/shell.h"

#include <algorithm>

#include "base/access.h"
#include "shell/taskbar_layout.h"
#include "user/user.h"

namespace kv::shell {

using user::ToRECT;

namespace {

bool SameLook(const TaskbarButton& a, const TaskbarButton& b) {
  return a.window == b.window && a.text == b.text && a.active == b.active &&
         a.rect.left == b.rect.left && a.rect.top == b.rect.top && a.rect.right == b.rect.right &&
         a.rect.bottom == b.rect.bottom;
}

bool SameLook(const std::vector<TaskbarButton>& a, const std::vector<TaskbarButton>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TaskbarButton& x, const TaskbarButton& y) { return SameLook(x, y); });
}

// Tips are not drawn on the taskbar, so they play no part here.
bool SameLook(const std::vector<TrayIcon>& a, const std::vector<TrayIcon>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TrayIcon& x, const TrayIcon& y) {
                      return x.entry.icon == y.entry.icon && x.rect.left == y.rect.left &&
                             x.rect.top == y.rect.top && x.rect.right == y.rect.right &&
                             x.rect.bottom == y.rect.bottom;
                    });
}

}  // namespace

Shell* Current() {
  Platform* p = CurrentPlatform();
  return p != nullptr ? p->shell : nullptr;
}

Shell::Shell(Platform& platform) : platform_(platform) {}

RECT Shell::TrayRect() const {
  return ToRECT(tray_);
}

std::vector<TrayIcon> Shell::TrayIcons() const {
  return trayIcons_;
}

bool Shell::Notify(DWORD message, const NOTIFYICONDATA& data) {
  if (!trayEntries_.Apply(message, data)) return false;
  // A new tip alone shows nothing until it is asked for, but a screen reader reads it.
  ReportAccess(AccessChange::Look, taskbar_);
  Refresh();
  return true;
}

bool Shell::Attach(HWND bar) {
  user::User* u = platform_.user;
  user::Window* w = u != nullptr ? u->Find(bar) : nullptr;
  // One taskbar: a second window of its class is refused.
  if (w == nullptr || IsWindow(taskbar_)) return false;
  // Marked before it is shown, so it is never activated and the switch-off leaves it alone; and
  // as the device shell's own window, not the program's.
  w->shellWindow = true;
  w->ofDeviceShell = true;
  taskbar_ = bar;
  return true;
}

void Shell::Detach() {
  user::User* u = platform_.user;
  taskbar_ = nullptr;
  buttons_.clear();
  trayIcons_.clear();
  pressed_ = nullptr;
  pressedTrayWindow_ = nullptr;
  if (u == nullptr) return;
  u->SetShellWindow(nullptr);
  u->SetWorkArea({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

void Shell::FollowScreen(int width, int height) {
  user::User* u = platform_.user;
  if (u == nullptr || taskbar_ == nullptr) return;
  int top = std::max(0, height - kTaskbarHeight);
  MoveWindow(taskbar_, 0, top, width, height - top, TRUE);
  u->SetWorkArea({0, 0, width, top});
  Refresh();
}

void Shell::Refresh() {
  user::User* u = platform_.user;
  if (u == nullptr || taskbar_ == nullptr) return;
  // One button per shown window of the program, oldest first.
  std::vector<const user::Window*> tasks;
  for (HWND h : u->Find(u->desktop())->children) {
    const user::Window* w = u->Find(h);
    if (w != nullptr && !w->shellWindow && u->IsVisible(*w)) tasks.push_back(w);
  }
  std::sort(tasks.begin(), tasks.end(),
            [](const user::Window* a, const user::Window* b) { return a->serial < b->serial; });
  std::vector<TaskbarButton> next;
  for (const user::Window* w : tasks) {
    next.push_back({w->handle, w->text, {}, w->handle == u->active()});
  }
  // An entry whose window has gone can no longer be told of a tap.
  trayEntries_.DropOrphans();
  const std::vector<TrayEntry>& entries = trayEntries_.entries();
  RECT client;
  GetClientRect(taskbar_, &client);
  TaskbarLayout layout = LayOutTaskbar(client.right, next.size(), static_cast<int>(entries.size()));
  for (std::size_t i = 0; i < next.size(); ++i) {
    next[i].rect = ToRECT(layout.buttons[i]);
  }
  std::vector<TrayIcon> icons;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    icons.push_back({entries[i], ToRECT(layout.trayIcons[i])});
  }
  bool changed =
      !SameLook(next, buttons_) || !(layout.tray == tray_) || !SameLook(icons, trayIcons_);
  buttons_ = std::move(next);
  tray_ = layout.tray;
  trayIcons_ = std::move(icons);
  if (changed) InvalidateRect(taskbar_, nullptr, TRUE);
}

void Shell::Start() {
  user::User* u = platform_.user;
  if (u == nullptr || IsWindow(taskbar_)) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = TaskbarProc;
  wc.lpszClassName = kTaskbarClass;
  user::RegisterBuiltInClass(wc);
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  int top = std::max(0, height - kTaskbarHeight);
  CreateWindowExW(WS_EX_TOPMOST, kTaskbarClass, u"", WS_POPUP | WS_VISIBLE, 0, top, width,
                  height - top, nullptr, nullptr, nullptr, nullptr);
  if (taskbar_ == nullptr) return;
  u->SetShellWindow(taskbar_);
  FollowScreen(width, height);
}

}  // namespace kv::shell
