// Shell_NotifyIcon: the tray's entries. The record's size is checked before any other field is
// read, so a short record is never read past its end.
#include "shell/tray.h"

#include <algorithm>
#include <iterator>

#include "base/platform.h"
#include "base/text.h"
#include "shell/shell.h"

namespace kv::shell {

std::vector<TrayEntry>::iterator Tray::Find(HWND window, UINT id) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const TrayEntry& e) { return e.window == window && e.id == id; });
}

void Tray::Take(TrayEntry& entry, const NOTIFYICONDATA& data) {
  if ((data.uFlags & NIF_MESSAGE) != 0) entry.callbackMessage = data.uCallbackMessage;
  if ((data.uFlags & NIF_ICON) != 0) entry.icon = data.hIcon;
  if ((data.uFlags & NIF_TIP) != 0) {
    // A tip that fills its array without a zero is cut to the characters it has room for.
    std::size_t length = BoundedLength(data.szTip, std::size(data.szTip));
    entry.tip.assign(data.szTip, std::min(length, kMaxTipLength));
  }
}

bool Tray::Apply(DWORD message, const NOTIFYICONDATA& data) {
  auto found = Find(data.hWnd, data.uID);
  switch (message) {
    case NIM_ADD:
    case NIM_MODIFY:
      if (!IsWindow(data.hWnd)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
      }
      if ((message == NIM_ADD) != (found == entries_.end())) {
        SetError(message == NIM_ADD ? ERROR_ALREADY_EXISTS : ERROR_INVALID_PARAMETER);
        return false;
      }
      if (message == NIM_ADD) {
        entries_.push_back({data.hWnd, data.uID, 0, nullptr, {}});
        found = std::prev(entries_.end());
      }
      Take(*found, data);
      return true;
    case NIM_DELETE:
      if (found == entries_.end()) {
        SetError(ERROR_INVALID_PARAMETER);
        return false;
      }
      entries_.erase(found);
      return true;
    default: SetError(ERROR_INVALID_PARAMETER); return false;
  }
}

bool Tray::DropOrphans() {
  return std::erase_if(entries_, [](const TrayEntry& e) { return !IsWindow(e.window); }) > 0;
}

}  // namespace kv::shell

BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATA data) {
  kv::shell::Shell* shell = kv::shell::Current();
  if (shell == nullptr) {
    kv::SetError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (data == nullptr || data->cbSize != sizeof(NOTIFYICONDATA)) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return shell->Notify(message, *data) ? TRUE : FALSE;
}
