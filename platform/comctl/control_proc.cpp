#include "comctl/control_proc.h"

#include <algorithm>
#include <climits>

#include "base/text.h"

namespace kv::comctl {

namespace {

constexpr std::size_t kMaxText = 1 << 15;

}  // namespace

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

int IndexOf(WPARAM wParam) {
  auto value = static_cast<INT_PTR>(wParam);
  return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : INT_MIN;
}

std::u16string ReadText(LPCWSTR text) {
  if (text == nullptr) return {};
  return {text, BoundedLength(text, kMaxText)};
}

int CopyText(std::u16string_view text, LPWSTR buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace kv::comctl
