// The tray: the entries of Shell_NotifyIcon, each named by its window and identifier, in the
// order they were added. It keeps the icon handles it is given and never releases them; the
// taskbar draws them while they live.
#pragma once

#include <string>
#include <vector>

#include "shellapi.h"
#include "windows.h"

namespace kv::shell {

struct TrayEntry {
  HWND window = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;  // 0: the entry reports no taps
  HICON icon = nullptr;
  std::u16string tip;  // at most kMaxTipLength characters
};

class Tray {
 public:
  static constexpr std::size_t kMaxTipLength = 63;

  // One Shell_NotifyIcon call on a record whose size has been checked. Sets the last error
  // and returns false when the call cannot be done.
  bool Apply(DWORD message, const NOTIFYICONDATA& data);
  // Drops the entries of windows that no longer exist; true when any went.
  bool DropOrphans();

  const std::vector<TrayEntry>& entries() const { return entries_; }

 private:
  std::vector<TrayEntry>::iterator Find(HWND window, UINT id);
  static void Take(TrayEntry& entry, const NOTIFYICONDATA& data);

  std::vector<TrayEntry> entries_;
};

}  // namespace kv::shell
