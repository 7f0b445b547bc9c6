// The header ("SysHeader32"): a row of items, the titles over the columns of the list view that
// owns it, laid out from the left by their widths. Under HDS_BUTTONS each item is a raised
// button that pushes in while the pointer holds it; otherwise the items are flat titles. It
// tells its parent of each change to an item (HDN_ITEMCHANGING, which may veto it, then
// HDN_ITEMCHANGED) and of a tap on one (HDN_ITEMCLICK), and says where it goes in its parent
// (HDM_LAYOUT).
//
// A tap on an item is reported whether or not the items look like buttons: on a touch screen a
// tap on a column's title means that column, and the list under it sorts by it.
#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "comctl/control_proc.h"
#include "comctl/drawing.h"
#include "commctrl.h"
#include "user/user.h"

namespace kv::comctl {

namespace {

// The font's line, with room above and below: a little taller than a list's row.
constexpr int kPadding = 6;
constexpr int kFallbackFontHeight = 11;

struct HeaderItem {
  std::u16string text;
  int width = 0;
  int format = HDF_LEFT;
  LPARAM lParam = 0;
  bool operator==(const HeaderItem&) const = default;
};

struct Header final : ControlState {
  explicit Header(HWND w) : window(w), height(FontLineHeight(w, kFallbackFontHeight) + kPadding) {}

  bool Gone() const { return IsWindow(window) == FALSE; }
  bool Buttons() const { return (GetWindowLongW(window, GWL_STYLE) & HDS_BUTTONS) != 0; }
  bool Hidden() const { return (GetWindowLongW(window, GWL_STYLE) & HDS_HIDDEN) != 0; }
  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }

  HWND window;
  std::vector<HeaderItem> items;
  int height;
  int pressed = -1;   // the item the pointer went down on
  bool over = false;  // whether the pointer is still over it
};

using Entry = ControlMessage<Header>;

Rect Client(const Header& h) {
  RECT c{};
  GetClientRect(h.window, &c);
  return {0, 0, static_cast<int>(c.right), static_cast<int>(c.bottom)};
}

int ItemLeft(const Header& h, int index) {
  long long x = 0;
  for (int i = 0; i < index && i < h.Count(); ++i)
    x += h.items[static_cast<std::size_t>(i)].width;
  return Clamp(x, 0, INT_MAX / 2);
}

Rect ItemRect(const Header& h, int index) {
  int left = ItemLeft(h, index);
  return {left, 0, left + h.items[static_cast<std::size_t>(index)].width, Client(h).bottom};
}

int ItemAt(const Header& h, int x) {
  int left = 0;
  for (int i = 0; i < h.Count(); ++i) {
    int width = h.items[static_cast<std::size_t>(i)].width;
    if (x >= left && x < left + width) return i;
    left += width;
  }
  return -1;
}

void InvalidateItem(const Header& h, int index) {
  if (h.Valid(index)) Invalidate(h.window, ItemRect(h, index));
}

// The item and every one to its right, which move when its width changes, and what is left of
// the row past the last.
void InvalidateFrom(const Header& h, int index) {
  Rect c = Client(h);
  Invalidate(h.window, {std::min(ItemLeft(h, index), c.right), 0, c.right, c.bottom});
}

// The item's look follows the pointer's hold, where the items are buttons.
void InvalidatePress(const Header& h) {
  if (h.Buttons()) InvalidateItem(h, h.pressed);
}

LRESULT Notify(const Header& h, UINT code, int index, HDITEMW* item) {
  NMHEADERW n{};
  n.iItem = index;
  n.iButton = 0;
  n.pitem = item;
  return NotifyParent(h.window, n.hdr, code);
}

// Takes the fields the mask names.
void Apply(HeaderItem& item, const HDITEMW& record) {
  if ((record.mask & HDI_WIDTH) != 0) item.width = std::max(0, record.cxy);
  if ((record.mask & HDI_TEXT) != 0) item.text = ReadText(record.pszText);
  if ((record.mask & HDI_FORMAT) != 0) item.format = record.fmt;
  if ((record.mask & HDI_LPARAM) != 0) item.lParam = record.lParam;
}

// --- items ---

LRESULT GetItemCount(Header& h, WPARAM, LPARAM) {
  return h.Count();
}

LRESULT InsertItem(Header& h, WPARAM wParam, LPARAM lParam) {
  const auto* record = RecordOf<const HDITEMW>(lParam);
  int index = IndexOf(wParam);
  if (record == nullptr || index < 0) return -1;
  index = std::min(index, h.Count());
  HeaderItem item;
  Apply(item, *record);
  h.items.insert(h.items.begin() + index, std::move(item));
  if (h.pressed >= index) ++h.pressed;
  InvalidateFrom(h, index);
  return index;
}

LRESULT DeleteItem(Header& h, WPARAM wParam, LPARAM) {
  int index = IndexOf(wParam);
  if (!h.Valid(index)) return FALSE;
  InvalidateFrom(h, index);
  h.items.erase(h.items.begin() + index);
  if (h.pressed == index) {
    h.pressed = -1;
    h.over = false;
  } else if (h.pressed > index) {
    --h.pressed;
  }
  return TRUE;
}

LRESULT GetItem(Header& h, WPARAM wParam, LPARAM lParam) {
  auto* record = RecordOf<HDITEMW>(lParam);
  int index = IndexOf(wParam);
  if (record == nullptr || !h.Valid(index)) return FALSE;
  const HeaderItem& item = h.items[static_cast<std::size_t>(index)];
  if ((record->mask & HDI_WIDTH) != 0) record->cxy = item.width;
  if ((record->mask & HDI_TEXT) != 0) CopyText(item.text, record->pszText, record->cchTextMax);
  if ((record->mask & HDI_FORMAT) != 0) record->fmt = item.format;
  if ((record->mask & HDI_LPARAM) != 0) record->lParam = item.lParam;
  return TRUE;
}

LRESULT SetItem(Header& h, WPARAM wParam, LPARAM lParam) {
  const auto* record = RecordOf<const HDITEMW>(lParam);
  int index = IndexOf(wParam);
  if (record == nullptr || !h.Valid(index)) return FALSE;
  HDITEMW change = *record;  // the parent may change the caller's record while it is told
  if (Notify(h, HDN_ITEMCHANGINGW, index, &change) != 0 || h.Gone() || !h.Valid(index))
    return FALSE;
  HeaderItem& item = h.items[static_cast<std::size_t>(index)];
  HeaderItem old = item;
  Apply(item, change);
  if (item.width != old.width) {
    InvalidateFrom(h, index);
  } else if (!(item == old)) {
    InvalidateItem(h, index);
  }
  Notify(h, HDN_ITEMCHANGEDW, index, &change);
  return h.Gone() ? FALSE : TRUE;
}

LRESULT GetItemRect(Header& h, WPARAM wParam, LPARAM lParam) {
  auto* rect = RecordOf<RECT>(lParam);
  int index = IndexOf(wParam);
  if (rect == nullptr || !h.Valid(index)) return FALSE;
  *rect = ToRECT(ItemRect(h, index));
  return TRUE;
}

// Takes the top of the rectangle for the header, as high as its font asks (none while hidden)
// and no higher than the rectangle, and says where the header goes.
LRESULT Layout(Header& h, WPARAM, LPARAM lParam) {
  auto* layout = RecordOf<HDLAYOUT>(lParam);
  if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) return FALSE;
  RECT& area = *layout->prc;
  int height = h.Hidden() ? 0 : Clamp(h.height, 0, static_cast<int>(area.bottom - area.top));
  *layout->pwpos = {h.window,
                    nullptr,
                    area.left,
                    area.top,
                    area.right - area.left,
                    height,
                    SWP_NOZORDER | SWP_NOACTIVATE};
  area.top += height;
  return TRUE;
}

// --- painting ---

// A raised button, pushed in while held; a flat face with shadow lines where the items are no
// buttons.
void PaintFace(HDC dc, const Header& h, const Rect& r, bool pressed) {
  if (!h.Buttons()) {
    FillSys(dc, r, COLOR_BTNFACE);
    FillSys(dc, {r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNSHADOW);
    FillSys(dc, {r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNSHADOW);
    return;
  }
  RaisedFace(dc, r, pressed ? EDGE_SUNKEN : EDGE_RAISED);
}

bool Pushed(const Header& h, int index) {
  return index == h.pressed && h.over && h.Buttons();
}

LRESULT OnPaint(Header& h, WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h.window, &ps);
  if (dc == nullptr) return 0;
  Rect c = Client(h);
  Rect dirty{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int x = 0;
  for (int i = 0; i < h.Count() && x < dirty.right; ++i) {
    const HeaderItem& item = h.items[static_cast<std::size_t>(i)];
    Rect cell{x, 0, x + item.width, c.bottom};
    x = cell.right;
    if (cell.right <= dirty.left || cell.Empty()) continue;
    bool pushed = Pushed(h, i);
    PaintFace(dc, h, cell, pushed);
    DrawCellText(dc, item.text, pushed ? cell.Offset(1, 1) : cell,
                 TextAlignment(item.format & HDF_JUSTIFYMASK));
  }
  if (x < c.right) PaintFace(dc, h, {x, 0, c.right, c.bottom}, false);
  EndPaint(h.window, &ps);
  return 0;
}

LRESULT OnEraseBackground(Header&, WPARAM, LPARAM) {
  return 1;  // the paint covers every pixel
}

// --- the pointer ---

POINT PointOf(LPARAM lParam) {
  return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

LRESULT OnLeftDown(Header& h, WPARAM, LPARAM lParam) {
  int index = ItemAt(h, PointOf(lParam).x);
  if (index < 0) return 0;
  h.pressed = index;
  h.over = true;
  SetCapture(h.window);
  InvalidatePress(h);
  return 0;
}

LRESULT OnMouseMove(Header& h, WPARAM, LPARAM lParam) {
  if (h.pressed < 0) return 0;
  POINT pt = PointOf(lParam);
  bool over = Client(h).Contains(pt.x, pt.y) && ItemAt(h, pt.x) == h.pressed;
  if (over == h.over) return 0;
  h.over = over;
  InvalidatePress(h);
  return 0;
}

LRESULT OnLeftUp(Header& h, WPARAM, LPARAM) {
  int index = h.pressed;
  bool over = h.over;
  InvalidatePress(h);
  h.pressed = -1;
  h.over = false;
  if (GetCapture() == h.window) ReleaseCapture();
  if (index >= 0 && over) Notify(h, HDN_ITEMCLICKW, index, nullptr);
  return 0;
}

LRESULT OnCaptureChanged(Header& h, WPARAM, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) == h.window) return 0;
  InvalidatePress(h);
  h.pressed = -1;
  h.over = false;
  return 0;
}

constexpr std::array kMessages{
    Entry{HDM_GETITEMCOUNT, GetItemCount},
    Entry{HDM_INSERTITEMW, InsertItem},
    Entry{HDM_DELETEITEM, DeleteItem},
    Entry{HDM_GETITEMW, GetItem},
    Entry{HDM_SETITEMW, SetItem},
    Entry{HDM_GETITEMRECT, GetItemRect},
    Entry{HDM_LAYOUT, Layout},
    Entry{WM_PAINT, OnPaint},
    Entry{WM_ERASEBKGND, OnEraseBackground},
    Entry{WM_LBUTTONDOWN, OnLeftDown},
    Entry{WM_MOUSEMOVE, OnMouseMove},
    Entry{WM_LBUTTONUP, OnLeftUp},
    Entry{WM_CAPTURECHANGED, OnCaptureChanged},
};

LRESULT HeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunControlMessage<Header>(window, message, wParam, lParam, {kMessages});
}

}  // namespace

// No double taps: a second tap soon after the first is another tap on its item.
void RegisterHeaderClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = HeaderProc;
  wc.lpszClassName = WC_HEADERW;
  user::RegisterBuiltInClass(wc);
}

}  // namespace kv::comctl
