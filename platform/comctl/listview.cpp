// The list view's class and window procedure: the state is made with the window and dropped
// with it; every other message goes to the handler one of the listview*.cpp tables names.
#include <climits>

#include "comctl/listview.h"
#include "user/user.h"

namespace kv::comctl {

namespace {

// The font's line, with room above and below; the header a little taller than a row.
constexpr int kRowPadding = 4;
constexpr int kHeaderPadding = 6;

int FontHeight(HWND window) {
  HDC dc = GetDC(window);
  TEXTMETRICW tm{};
  bool measured = dc != nullptr && GetTextMetricsW(dc, &tm) != FALSE;
  if (dc != nullptr) ReleaseDC(window, dc);
  constexpr int kFallback = 11;
  return measured && tm.tmHeight > 0 ? tm.tmHeight : kFallback;
}

MessageHandler HandlerFor(UINT message) {
  for (auto table : {ItemMessages(), ViewMessages(), InputMessages()}) {
    for (const MessageEntry& e : table) {
      if (e.message == message) return e.handler;
    }
  }
  return nullptr;
}

std::shared_ptr<ControlState> StateOf(HWND window) {
  Comctl* c = Current();
  return c != nullptr ? c->StateOf(window) : nullptr;
}

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Comctl* comctl = Current();
  if (comctl == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_CREATE) {
    comctl->Attach(window, std::make_shared<ListView>(window));
    return 0;
  }
  // Held for the whole message: a notification sent from it may end in the window's
  // destruction, and the handler still has to unwind through the state.
  std::shared_ptr<ControlState> held = StateOf(window);
  auto* lv = dynamic_cast<ListView*>(held.get());
  if (lv == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_DESTROY) {
    comctl->Detach(window);
    return 0;
  }
  MessageHandler handler = HandlerFor(message);
  if (handler == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return handler(*lv, wParam, lParam);
}

}  // namespace

ListView::ListView(HWND w)
    : window(w),
      textColour(GetSysColor(COLOR_WINDOWTEXT)),
      textBkColour(GetSysColor(COLOR_WINDOW)),
      bkColour(GetSysColor(COLOR_WINDOW)) {
  int font = FontHeight(w);
  rowHeight = font + kRowPadding;
  headerHeight = font + kHeaderPadding;
}

const std::u16string& ListView::Cell(int row, int subItem) const {
  static const std::u16string kEmpty;
  if (!ValidRow(row) || subItem < 0) return kEmpty;
  const auto& cells = rows[static_cast<std::size_t>(row)].cells;
  return static_cast<std::size_t>(subItem) < cells.size() ? cells[static_cast<std::size_t>(subItem)]
                                                          : kEmpty;
}

int IndexOf(WPARAM wParam) {
  auto value = static_cast<INT_PTR>(wParam);
  return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : INT_MIN;
}

void RegisterListViewClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ListViewProc;
  wc.lpszClassName = WC_LISTVIEWW;
  user::RegisterBuiltInClass(wc);
}

}  // namespace kv::comctl
