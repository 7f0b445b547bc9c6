// The shell: the taskbar along the bottom of the screen, with a button per visible top-level
// window of the program and the tray box on its right, which shows the entries of
// Shell_NotifyIcon. It sets the work area the program's default-placed windows fill, and
// follows the screen when its size changes.
#pragma once

#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/platform.h"
#include "shell/documents.h"
#include "shell/tray.h"
#include "windows.h"

namespace kv::shell {

// A task button as the taskbar shows it (for the UI dump and the tests).
struct TaskbarButton {
  HWND window = nullptr;
  std::u16string text;
  RECT rect{};  // taskbar client coordinates
  bool active = false;
};

// A tray entry as the taskbar shows it.
struct TrayIcon {
  TrayEntry entry;
  RECT rect{};  // taskbar client coordinates
};

class Shell {
 public:
  static constexpr char16_t kTaskbarClass[] = u"HHTaskBar";

  explicit Shell(Platform& platform);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Creates the taskbar. Called once the platform context points at the platform and the
  // window manager's own classes are registered.
  void Start();

  HWND taskbar() const { return taskbar_; }
  std::vector<TaskbarButton> Buttons() const { return buttons_; }
  RECT TrayRect() const;
  std::vector<TrayIcon> TrayIcons() const;
  // Shell_NotifyIcon on a record whose size has been checked.
  bool Notify(DWORD message, const NOTIFYICONDATA& data);
  // ShellExecuteEx's documents.
  DocumentOpener& documents() { return documents_; }

 private:
  static LRESULT TaskbarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam);
  bool Attach(HWND bar);
  void Detach();
  void FollowScreen(int width, int height);
  // Re-reads the top-level windows and lays the buttons out again; repaints only when what
  // the taskbar shows has changed.
  void Refresh();
  void Paint();
  void PressAt(POINT point);
  void ReleaseAt(POINT point);
  void ClearPress();
  HWND ButtonAt(POINT point) const;
  const TrayIcon* TrayIconAt(POINT point) const;
  void PostTrayTap(const TrayEntry& entry, UINT mouseMessage) const;
  // The tip of the entry at the point, held or hovered.
  void ShowTrayTipAt(POINT point) const;

  Platform& platform_;
  HWND taskbar_ = nullptr;
  std::vector<TaskbarButton> buttons_;
  Rect tray_;
  Tray trayEntries_;
  std::vector<TrayIcon> trayIcons_;  // as last laid out
  HWND pressed_ = nullptr;           // the window whose button the pointer went down on
  // The tray entry the pointer went down on: its window and identifier.
  HWND pressedTrayWindow_ = nullptr;
  UINT pressedTrayId_ = 0;
  DocumentOpener documents_;
};

Shell* Current();

}  // namespace kv::shell
