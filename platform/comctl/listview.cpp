// The list view's class and window procedure: the state is made with the window and dropped
// with it; every other message goes to the handler one of the listview*.cpp tables names.
#include <climits>

#include "comctl/control_proc.h"
#include "comctl/listview.h"
#include "user/user.h"

namespace kv::comctl {

namespace {

// The font's line, with room above and below; the header a little taller than a row.
constexpr int kRowPadding = 4;
constexpr int kHeaderPadding = 6;
constexpr int kFallbackFontHeight = 11;

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunControlMessage<ListView>(window, message, wParam, lParam,
                                     {ItemMessages(), ViewMessages(), InputMessages()});
}

}  // namespace

ListView::ListView(HWND w)
    : window(w),
      textColour(GetSysColor(COLOR_WINDOWTEXT)),
      textBkColour(GetSysColor(COLOR_WINDOW)),
      bkColour(GetSysColor(COLOR_WINDOW)) {
  int font = FontLineHeight(w, kFallbackFontHeight);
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
