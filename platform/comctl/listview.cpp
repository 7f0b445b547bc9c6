// The list view's class and window procedure: the state is made with the window, with the
// header as its child, and dropped with it; every other message goes to the handler one of the
// listview*.cpp tables names.
#include <climits>

#include "comctl/control_proc.h"
#include "comctl/listview.h"
#include "user/user.h"

namespace kv::comctl {

namespace {

// The font's line, with room above and below; the header says how tall it is.
constexpr int kRowPadding = 4;
constexpr int kFallbackFontHeight = 11;

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunControlMessage<ListView>(window, message, wParam, lParam,
                                     {ItemMessages(), ViewMessages(), InputMessages()},
                                     {.created = MakeHeader});
}

}  // namespace

ListView::ListView(HWND w)
    : window(w),
      textColour(GetSysColor(COLOR_WINDOWTEXT)),
      textBkColour(GetSysColor(COLOR_WINDOW)),
      bkColour(GetSysColor(COLOR_WINDOW)) {
  rowHeight = FontLineHeight(w, kFallbackFontHeight) + kRowPadding;
}

// Under LVS_NOCOLUMNHEADER the header is there but hidden; under LVS_NOSORTHEADER its items
// are no buttons.
void MakeHeader(ListView& lv) {
  DWORD style = lv.Style();
  DWORD look = (style & LVS_NOCOLUMNHEADER) != 0 ? HDS_HIDDEN : WS_VISIBLE;
  if ((style & LVS_NOSORTHEADER) == 0) look |= HDS_BUTTONS;
  lv.header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_HORZ | look, 0, 0, 0, 0, lv.window,
                              nullptr, nullptr, nullptr);
  if (lv.header == nullptr) return;
  RECT area{0, 0, 0, INT_MAX / 2};
  WINDOWPOS pos{};
  HDLAYOUT layout{&area, &pos};
  SendMessageW(lv.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  if (pos.cy > 0) lv.headerHeight = pos.cy;
}

const std::u16string& ListView::Cell(int row, int subItem) const {
  static const std::u16string kEmpty;
  if (!ValidRow(row) || subItem < 0) return kEmpty;
  const auto& cells = rows[static_cast<std::size_t>(row)].cells;
  return static_cast<std::size_t>(subItem) < cells.size() ? cells[static_cast<std::size_t>(subItem)]
                                                          : kEmpty;
}

void RegisterListViewClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ListViewProc;
  wc.lpszClassName = WC_LISTVIEWW;
  user::RegisterBuiltInClass(wc);
}

}  // namespace kv::comctl
