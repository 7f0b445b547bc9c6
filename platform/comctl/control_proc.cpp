#include "comctl/control_proc.h"

namespace kv::comctl {

LRESULT NotifyParent(HWND window, NMHDR& header, UINT code) {
  header.hwndFrom = window;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  header.code = code;
  HWND parent = GetParent(window);
  if (parent == nullptr) return 0;
  return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

int FontLineHeight(HWND window, int fallback) {
  HDC dc = GetDC(window);
  TEXTMETRICW tm{};
  bool measured = dc != nullptr && GetTextMetricsW(dc, &tm) != FALSE;
  if (dc != nullptr) ReleaseDC(window, dc);
  return measured && tm.tmHeight > 0 ? tm.tmHeight : fallback;
}

}  // namespace kv::comctl
