#include "comctl/control_proc.h"

namespace kv::comctl {

int FontLineHeight(HWND window, int fallback) {
  HDC dc = GetDC(window);
  TEXTMETRICW tm{};
  bool measured = dc != nullptr && GetTextMetricsW(dc, &tm) != FALSE;
  if (dc != nullptr) ReleaseDC(window, dc);
  return measured && tm.tmHeight > 0 ? tm.tmHeight : fallback;
}

}  // namespace kv::comctl
