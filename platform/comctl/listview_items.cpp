// The list view's content: columns and their titles in the header, rows and their cells, row
// states with their notifications, finding and sorting. Each message checks what it is given
// and answers as the real control does for out-of-range rows, columns and missing records.
#include <algorithm>
#include <array>
#include <numeric>

#include "base/text.h"
#include "comctl/drawing.h"
#include "comctl/listview.h"

namespace kv::comctl {

namespace {

// There is no bounds check here: callers pass a row that ValidRow accepted or that their own loop
// or clamp keeps in range. The reference does not survive an insertion, deletion or sort, so
// ChangeState asks for the row again after notifying the parent.
ListRow& RowOf(ListView& lv, int row) {
  return lv.rows[static_cast<std::size_t>(row)];
}

// --- columns ---

// What the header shows of a column: its title, width and justification; the first column's
// title is always left-aligned, as its cells are.
HDITEMW TitleOf(const ListView& lv, int index) {
  const ListColumn& column = lv.columns[static_cast<std::size_t>(index)];
  HDITEMW item{};
  item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  item.pszText = const_cast<LPWSTR>(column.text.c_str());
  item.cxy = column.width;
  item.fmt = HDF_STRING | (index == 0 ? HDF_LEFT : column.format & HDF_JUSTIFYMASK);
  return item;
}

// message: HDM_INSERTITEMW for a new column, HDM_SETITEMW for a changed one.
void ShowTitle(const ListView& lv, int index, UINT message) {
  if (lv.header == nullptr) return;
  HDITEMW item = TitleOf(lv, index);
  SendMessageW(lv.header, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Takes the fields the mask names; true when any of them changed.
bool ApplyColumn(ListColumn& column, const LVCOLUMNW& c) {
  ListColumn old = column;
  if ((c.mask & LVCF_FMT) != 0) column.format = c.fmt;
  if ((c.mask & LVCF_WIDTH) != 0) column.width = std::max(0, c.cx);
  if ((c.mask & LVCF_TEXT) != 0) column.text = ReadText(c.pszText);
  if ((c.mask & LVCF_SUBITEM) != 0) column.subItem = std::max(0, c.iSubItem);
  return !(column == old);
}

bool ValidColumn(const ListView& lv, int column) {
  return column >= 0 && column < lv.ColumnCount();
}

// The columns from this one to the right, down to the last row; the header repaints its own.
void InvalidateColumnsFrom(const ListView& lv, int column) {
  ListGeometry g = GeometryOf(lv);
  int x = std::max(g.rows.left, ColumnLeft(lv, g, column));
  Invalidate(lv.window, {x, g.rows.top, g.rows.right, RowsBottom(lv, g)});
}

// A change to a column, from a message to the list or from its header.
void ChangeColumn(ListView& lv, int index, const ListColumn& changed) {
  ListColumn& column = lv.columns[static_cast<std::size_t>(index)];
  ListGeometry before = GeometryOf(lv);
  column = changed;
  InvalidateColumnsFrom(lv, index);
  Reflow(lv, before);
}

LRESULT InsertColumn(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const auto* c = RecordOf<const LVCOLUMNW>(lParam);
  int index = IndexOf(wParam);
  if (c == nullptr || index < 0) return -1;
  index = std::min(index, lv.ColumnCount());
  ListColumn column;
  column.subItem = index;  // unless the record names one
  ApplyColumn(column, *c);
  ListGeometry before = GeometryOf(lv);
  lv.columns.insert(lv.columns.begin() + index, std::move(column));
  InvalidateColumnsFrom(lv, index);
  Reflow(lv, before);
  ShowTitle(lv, index, HDM_INSERTITEMW);
  // The old first column's title keeps its own justification now that it is not the first.
  if (index == 0 && lv.ColumnCount() > 1) ShowTitle(lv, 1, HDM_SETITEMW);
  return index;
}

// Column 0 holds the rows' labels and stays.
LRESULT DeleteColumn(ListView& lv, WPARAM wParam, LPARAM) {
  int index = IndexOf(wParam);
  if (index <= 0 || index >= lv.ColumnCount()) return FALSE;
  ListGeometry before = GeometryOf(lv);
  InvalidateColumnsFrom(lv, index);
  lv.columns.erase(lv.columns.begin() + index);
  Reflow(lv, before);
  if (lv.header != nullptr) SendMessageW(lv.header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
  return TRUE;
}

LRESULT GetColumn(ListView& lv, WPARAM wParam, LPARAM lParam) {
  auto* c = RecordOf<LVCOLUMNW>(lParam);
  int index = IndexOf(wParam);
  if (c == nullptr || !ValidColumn(lv, index)) return FALSE;
  const ListColumn& column = lv.columns[static_cast<std::size_t>(index)];
  if ((c->mask & LVCF_FMT) != 0) c->fmt = column.format;
  if ((c->mask & LVCF_WIDTH) != 0) c->cx = column.width;
  if ((c->mask & LVCF_TEXT) != 0) CopyText(column.text, c->pszText, c->cchTextMax);
  if ((c->mask & LVCF_SUBITEM) != 0) c->iSubItem = column.subItem;
  return TRUE;
}

LRESULT SetColumn(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const auto* c = RecordOf<const LVCOLUMNW>(lParam);
  int index = IndexOf(wParam);
  if (c == nullptr || !ValidColumn(lv, index)) return FALSE;
  ListColumn changed = lv.columns[static_cast<std::size_t>(index)];
  if (!ApplyColumn(changed, *c)) return TRUE;
  ChangeColumn(lv, index, changed);
  ShowTitle(lv, index, HDM_SETITEMW);
  return TRUE;
}

LRESULT SetColumnWidth(ListView& lv, WPARAM wParam, LPARAM lParam) {
  int index = IndexOf(wParam);
  int width = GET_X_LPARAM(lParam);
  if (!ValidColumn(lv, index) || width < 0) return FALSE;
  ListColumn changed = lv.columns[static_cast<std::size_t>(index)];
  if (changed.width == width) return TRUE;
  changed.width = width;
  ChangeColumn(lv, index, changed);
  ShowTitle(lv, index, HDM_SETITEMW);
  return TRUE;
}

// An item changed in the header by another hand than the list's (a program holding the
// header from LVM_GETHEADER): its column follows, as far as the header knows it.
void FollowTitle(ListView& lv, const NMHEADERW& n) {
  if (n.pitem == nullptr || !ValidColumn(lv, n.iItem)) return;
  const HDITEMW& item = *n.pitem;
  ListColumn changed = lv.columns[static_cast<std::size_t>(n.iItem)];
  if ((item.mask & HDI_WIDTH) != 0) changed.width = std::max(0, item.cxy);
  if ((item.mask & HDI_TEXT) != 0) changed.text = ReadText(item.pszText);
  if ((item.mask & HDI_FORMAT) != 0 && n.iItem > 0)
    changed.format = (changed.format & ~LVCFMT_JUSTIFYMASK) | (item.fmt & HDF_JUSTIFYMASK);
  if (!(changed == lv.columns[static_cast<std::size_t>(n.iItem)]))
    ChangeColumn(lv, n.iItem, changed);
}

// What the header tells the list: a change to an item, a tap on one.
LRESULT OnNotify(ListView& lv, WPARAM, LPARAM lParam) {
  const auto* n = RecordOf<const NMHEADERW>(lParam);
  if (n == nullptr || lv.header == nullptr || n->hdr.hwndFrom != lv.header) return 0;
  if (n->hdr.code == HDN_ITEMCHANGEDW) FollowTitle(lv, *n);
  if (n->hdr.code == HDN_ITEMCLICKW) ColumnClicked(lv, n->iItem);
  return 0;
}

LRESULT GetColumnWidth(ListView& lv, WPARAM wParam, LPARAM) {
  int index = IndexOf(wParam);
  return ValidColumn(lv, index) ? lv.columns[static_cast<std::size_t>(index)].width : 0;
}

// --- rows and cells ---

bool SetCellText(ListView& lv, int row, int subItem, LPCWSTR text) {
  auto& cells = RowOf(lv, row).cells;
  auto at = static_cast<std::size_t>(subItem);
  std::u16string value = ReadText(text);
  if (at < cells.size() && cells[at] == value) return true;
  if (at >= cells.size()) {
    // Cells grow on demand. Clearing one that was never stored needs no storage, while setting
    // subitem 3 in a row with one cell grows it to four, with empty strings at 1 and 2.
    if (value.empty()) return true;
    cells.resize(at + 1);
  }
  cells[at] = std::move(value);
  InvalidateRow(lv, row);
  return true;
}

// A row gaining the focus on insertion takes it from the one that had it.
void TakeFocusFromOthers(ListView& lv, int row) {
  // The bit is cleared directly, without LVN_ITEMCHANGING or LVN_ITEMCHANGED, so the parent cannot
  // refuse or edit the list halfway through an insertion. It keeps at most one row focused, which
  // FocusedRow relies on when it stops at the first match.
  for (int r = 0; r < lv.RowCount(); ++r) {
    if (r == row || (RowOf(lv, r).state & LVIS_FOCUSED) == 0) continue;
    RowOf(lv, r).state &= ~LVIS_FOCUSED;
    InvalidateRow(lv, r);
  }
}

LRESULT InsertItem(ListView& lv, WPARAM, LPARAM lParam) {
  const auto* item = RecordOf<const LVITEMW>(lParam);
  if (item == nullptr || item->iSubItem != 0 || item->iItem < 0) return -1;
  int at = std::min(item->iItem, lv.RowCount());
  ListRow row;
  if ((item->mask & LVIF_TEXT) != 0) row.cells.push_back(ReadText(item->pszText));
  if ((item->mask & LVIF_PARAM) != 0) row.param = item->lParam;
  // A state is taken when the record's own mask and kRowStates both include it; other bits are
  // dropped and no notification is sent.
  if ((item->mask & LVIF_STATE) != 0) row.state = item->state & item->stateMask & kRowStates;
  ListGeometry before = GeometryOf(lv);
  lv.rows.insert(lv.rows.begin() + at, std::move(row));
  // The revision counts changes to the number or order of rows. SortItems compares it to learn
  // whether a comparison callback moved rows under it; text, parameter and state changes leave it
  // alone.
  ++lv.revision;
  // The mark stays with its row: with the mark at 4, inserting at 2 makes it 5, while inserting at
  // 5 leaves it. An unset mark of -1 is below any insertion index.
  if (lv.mark >= at) ++lv.mark;
  if ((RowOf(lv, at).state & LVIS_FOCUSED) != 0) TakeFocusFromOthers(lv, at);
  // This comes after the insertion so that the repainted area reaches down to the new last row.
  InvalidateRowsFrom(lv, at);
  Reflow(lv, before);
  return at;
}

LRESULT SetItem(ListView& lv, WPARAM, LPARAM lParam) {
  const auto* item = RecordOf<const LVITEMW>(lParam);
  if (item == nullptr || !lv.ValidRow(item->iItem) || !lv.ValidSubItem(item->iSubItem))
    return FALSE;
  LVITEMW copy = *item;  // the parent may change the caller's record while it is notified
  // The text goes first because it needs no notification: the caller's string is read before
  // ChangeState lets the parent run.
  if ((copy.mask & LVIF_TEXT) != 0) SetCellText(lv, copy.iItem, copy.iSubItem, copy.pszText);
  // The parameter and the states belong to the whole row, so a record for a subitem sets text
  // alone.
  if (copy.iSubItem != 0) return TRUE;
  if ((copy.mask & LVIF_PARAM) != 0) RowOf(lv, copy.iItem).param = copy.lParam;
  if ((copy.mask & LVIF_STATE) != 0) ChangeState(lv, copy.iItem, copy.state, copy.stateMask);
  // A change the parent refused still answers TRUE; FALSE here means that the list was destroyed
  // during the notification.
  return lv.Gone() ? FALSE : TRUE;
}

LRESULT GetItem(ListView& lv, WPARAM, LPARAM lParam) {
  auto* item = RecordOf<LVITEMW>(lParam);
  if (item == nullptr || !lv.ValidRow(item->iItem) || !lv.ValidSubItem(item->iSubItem))
    return FALSE;
  const ListRow& row = RowOf(lv, item->iItem);
  if ((item->mask & LVIF_TEXT) != 0)
    CopyText(lv.Cell(item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
  if ((item->mask & LVIF_PARAM) != 0) item->lParam = row.param;
  if ((item->mask & LVIF_STATE) != 0) item->state = row.state & item->stateMask;
  return TRUE;
}

LRESULT SetItemText(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const auto* item = RecordOf<const LVITEMW>(lParam);
  // The row comes from wParam; the record's own iItem is not looked at.
  int row = IndexOf(wParam);
  if (item == nullptr || !lv.ValidRow(row) || !lv.ValidSubItem(item->iSubItem)) return FALSE;
  return SetCellText(lv, row, item->iSubItem, item->pszText) ? TRUE : FALSE;
}

LRESULT GetItemText(ListView& lv, WPARAM wParam, LPARAM lParam) {
  auto* item = RecordOf<LVITEMW>(lParam);
  if (item == nullptr) return 0;
  int row = IndexOf(wParam);
  bool valid = lv.ValidRow(row) && lv.ValidSubItem(item->iSubItem);
  static const std::u16string kNothing;
  // A bad row or subitem copies empty text, so the caller's buffer ends up as an empty string
  // instead of keeping its old content.
  return CopyText(valid ? lv.Cell(row, item->iSubItem) : kNothing, item->pszText, item->cchTextMax);
}

LRESULT SetItemState(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const auto* item = RecordOf<const LVITEMW>(lParam);
  int row = IndexOf(wParam);
  // Row -1 stands for all rows; other invalid rows are refused.
  if (item == nullptr || (row != -1 && !lv.ValidRow(row))) return FALSE;
  UINT state = item->state, mask = item->stateMask;
  if (row != -1) {
    ChangeState(lv, row, state, mask);
    return lv.Gone() ? FALSE : TRUE;
  }
  // Every row; the count is read again each time, as the parent may edit the list meanwhile.
  for (int r = 0; r < lv.RowCount() && !lv.Gone(); ++r)
    ChangeState(lv, r, state, mask);
  return lv.Gone() ? FALSE : TRUE;
}

LRESULT GetItemState(ListView& lv, WPARAM wParam, LPARAM lParam) {
  int row = IndexOf(wParam);
  return lv.ValidRow(row) ? RowOf(lv, row).state & static_cast<UINT>(lParam) : 0;
}

LRESULT GetItemCount(ListView& lv, WPARAM, LPARAM) {
  return lv.RowCount();
}

LRESULT GetSelectedCount(ListView& lv, WPARAM, LPARAM) {
  // The selection is counted afresh on each call, so there is no stored count for the state
  // changes to keep in step.
  return std::count_if(lv.rows.begin(), lv.rows.end(),
                       [](const ListRow& r) { return (r.state & LVIS_SELECTED) != 0; });
}

LRESULT DeleteItem(ListView& lv, WPARAM wParam, LPARAM) {
  int row = IndexOf(wParam);
  if (!lv.ValidRow(row)) return FALSE;
  ListGeometry before = GeometryOf(lv);
  // The area is invalidated while the row still exists; after the erase it would end one row
  // higher and the old last row would stay on the screen.
  InvalidateRowsFrom(lv, row);
  lv.rows.erase(lv.rows.begin() + row);
  ++lv.revision;
  // The mark is lost with its row and otherwise follows it: with the mark at 5, deleting row 2
  // makes it 4. Once set to -1 it cannot pass the second test, as row is at least 0.
  if (lv.mark == row) lv.mark = -1;
  if (lv.mark > row) --lv.mark;
  Reflow(lv, before);
  return TRUE;
}

LRESULT DeleteAllItems(ListView& lv, WPARAM, LPARAM) {
  lv.mark = -1;
  if (lv.rows.empty()) return TRUE;
  ListGeometry before = GeometryOf(lv);
  InvalidateRowsFrom(lv, lv.top);
  // Its storage goes too: a list of thousands emptied for a few rows keeps no room for them.
  std::vector<ListRow>().swap(lv.rows);
  ++lv.revision;
  lv.top = 0;
  Reflow(lv, before);
  return TRUE;
}

// The first row after start (-1: from the first) with all the states asked for.
LRESULT GetNextItem(ListView& lv, WPARAM wParam, LPARAM lParam) {
  int start = IndexOf(wParam);
  // Other flags are masked off; if neither state is asked for, wanted is 0 and the row right after
  // start matches.
  UINT wanted = static_cast<UINT>(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
  // The flags are compared with the row's state bits directly, which works only while the two sets
  // of constants agree.
  static_assert(LVNI_SELECTED == LVIS_SELECTED && LVNI_FOCUSED == LVIS_FOCUSED);
  for (int r = start < 0 ? 0 : start + 1; r < lv.RowCount(); ++r) {
    if ((RowOf(lv, r).state & wanted) == wanted) return r;
  }
  return -1;
}

bool Matches(const ListRow& row, const LVFINDINFOW& find) {
  // A search by parameter ignores the text, even if text flags are set as well.
  if ((find.flags & LVFI_PARAM) != 0) return row.param == find.lParam;
  std::u16string label = row.cells.empty() ? std::u16string() : row.cells.front();
  std::u16string wanted = ReadText(find.psz);
  // For a prefix search the label is cut to the wanted length: "app" finds "Apple" through "App".
  // A wanted text longer than the label leaves it whole, and the lengths then differ.
  if ((find.flags & LVFI_PARTIAL) != 0 && wanted.size() <= label.size())
    label.resize(wanted.size());
  return EqualsNoCase(label, wanted);
}

LRESULT FindItem(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const auto* find = RecordOf<const LVFINDINFOW>(lParam);
  if (find == nullptr || (find->flags & (LVFI_PARAM | LVFI_STRING)) == 0) return -1;
  int start = IndexOf(wParam);
  for (int r = start < 0 ? 0 : start + 1; r < lv.RowCount(); ++r) {
    if (Matches(RowOf(lv, r), *find)) return r;
  }
  return -1;
}

// --- sorting ---

// A stable merge sort of the rows' positions by the caller's comparison of their parameters.
// It never reads the list, so a comparison may (it only sees the old order until the end),
// and it stays in bounds whatever the comparison answers.
std::vector<int> SortedOrder(const std::vector<LPARAM>& params, PFNLVCOMPARE compare,
                             LPARAM value) {
  std::size_t n = params.size();
  std::vector<int> order(n), merged(n);
  std::iota(order.begin(), order.end(), 0);
  // Sorted runs of 1, 2, 4 and so on are merged in pairs. For parameters 3, 1, 2 in ascending
  // order the positions go from 0,1,2 to 1,0,2 after width 1, and to 1,2,0 after width 2.
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) {
        // The right run goes first only on a strictly positive answer, so equal rows keep their
        // earlier order.
        bool rightFirst = compare(params[static_cast<std::size_t>(order[a])],
                                  params[static_cast<std::size_t>(order[b])], value) > 0;
        merged[out++] = rightFirst ? order[b++] : order[a++];
      }
      while (a < mid)
        merged[out++] = order[a++];
      while (b < hi)
        merged[out++] = order[b++];
    }
    // Each pass fills every slot of merged, so the swapped-out vector can be reused without
    // clearing.
    order.swap(merged);
  }
  return order;
}

LRESULT SortItems(ListView& lv, WPARAM wParam, LPARAM lParam) {
  auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
  if (compare == nullptr) return FALSE;
  // The parameters are copied out because the comparison is the caller's code and may change
  // lv.rows while the sort runs.
  std::vector<LPARAM> params(lv.rows.size());
  std::transform(lv.rows.begin(), lv.rows.end(), params.begin(),
                 [](const ListRow& r) { return r.param; });
  unsigned revision = lv.revision;
  std::vector<int> order = SortedOrder(params, compare, static_cast<LPARAM>(wParam));
  // A comparison that edited the list or destroyed it leaves the order meaningless.
  if (lv.Gone() || lv.revision != revision) return FALSE;
  std::vector<ListRow> sorted;
  sorted.reserve(order.size());
  int mark = -1;
  bool moved = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto from = static_cast<std::size_t>(order[i]);
    // order[i] is the old position of the row that lands at i, so the mark is translated on the
    // way: with order 2,0,1 and the mark at 0, the new mark is 1.
    if (order[i] == lv.mark) mark = static_cast<int>(i);
    moved = moved || from != i;
    sorted.push_back(std::move(lv.rows[from]));
  }
  // The rows were moved out above, so they have to be put back even when the order did not change;
  // that case skips just the revision and the repaint.
  lv.rows = std::move(sorted);
  lv.mark = mark;
  if (!moved) return TRUE;
  ++lv.revision;
  InvalidateRowsFrom(lv, lv.top);
  return TRUE;
}

// --- styles and the selection mark ---

LRESULT SetExtendedStyle(ListView& lv, WPARAM wParam, LPARAM lParam) {
  DWORD old = lv.exStyle;
  // A zero mask means all bits. With a mask, bits outside it survive: old 0x21, mask 0x20 and
  // value 0 give 0x01.
  auto mask = static_cast<DWORD>(wParam != 0 ? wParam : ~DWORD{0});
  lv.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
  return static_cast<LRESULT>(old);
}

LRESULT GetExtendedStyle(ListView& lv, WPARAM, LPARAM) {
  return static_cast<LRESULT>(lv.exStyle);
}

LRESULT GetSelectionMark(ListView& lv, WPARAM, LPARAM) {
  return lv.mark;
}

LRESULT SetSelectionMark(ListView& lv, WPARAM, LPARAM lParam) {
  int row = IndexOf(static_cast<WPARAM>(lParam));
  if (row != -1 && !lv.ValidRow(row)) return -1;
  int old = lv.mark;
  lv.mark = row;
  return old;
}

constexpr std::array kMessages{
    MessageEntry{LVM_INSERTCOLUMNW, InsertColumn},
    MessageEntry{LVM_DELETECOLUMN, DeleteColumn},
    MessageEntry{LVM_GETCOLUMNW, GetColumn},
    MessageEntry{LVM_SETCOLUMNW, SetColumn},
    MessageEntry{LVM_SETCOLUMNWIDTH, SetColumnWidth},
    MessageEntry{LVM_GETCOLUMNWIDTH, GetColumnWidth},
    MessageEntry{LVM_INSERTITEMW, InsertItem},
    MessageEntry{LVM_SETITEMW, SetItem},
    MessageEntry{LVM_GETITEMW, GetItem},
    MessageEntry{LVM_SETITEMTEXTW, SetItemText},
    MessageEntry{LVM_GETITEMTEXTW, GetItemText},
    MessageEntry{LVM_SETITEMSTATE, SetItemState},
    MessageEntry{LVM_GETITEMSTATE, GetItemState},
    MessageEntry{LVM_GETITEMCOUNT, GetItemCount},
    MessageEntry{LVM_GETSELECTEDCOUNT, GetSelectedCount},
    MessageEntry{LVM_DELETEITEM, DeleteItem},
    MessageEntry{LVM_DELETEALLITEMS, DeleteAllItems},
    MessageEntry{LVM_GETNEXTITEM, GetNextItem},
    MessageEntry{LVM_FINDITEMW, FindItem},
    MessageEntry{LVM_SORTITEMS, SortItems},
    MessageEntry{LVM_SETEXTENDEDLISTVIEWSTYLE, SetExtendedStyle},
    MessageEntry{LVM_GETEXTENDEDLISTVIEWSTYLE, GetExtendedStyle},
    MessageEntry{LVM_GETSELECTIONMARK, GetSelectionMark},
    MessageEntry{LVM_SETSELECTIONMARK, SetSelectionMark},
    MessageEntry{WM_NOTIFY, OnNotify},
};

}  // namespace

// --- notifications and selection ---

int FocusedRow(const ListView& lv) {
  auto it = std::find_if(lv.rows.begin(), lv.rows.end(),
                         [](const ListRow& r) { return (r.state & LVIS_FOCUSED) != 0; });
  return it != lv.rows.end() ? static_cast<int>(it - lv.rows.begin()) : -1;
}

// Runs one state change as a small transaction: ask the parent, take the focus from its old
// holder, store the bits, then report. Either notification may edit or destroy the list, so what
// was read before one is checked or read again after it. The result is false for an invalid row, a
// refusal or a destroyed list, and true when nothing needed changing.
bool ChangeState(ListView& lv, int row, UINT state, UINT mask) {
  mask &= kRowStates;
  if (!lv.ValidRow(row)) return false;
  UINT old = RowOf(lv, row).state;
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  NMLISTVIEW n{};
  n.iItem = row;
  n.uOldState = old;
  n.uNewState = now;
  n.uChanged = LVIF_STATE;
  n.lParam = RowOf(lv, row).param;
  if (NotifyParent(lv.window, n.hdr, LVN_ITEMCHANGING) != 0 || lv.Gone() || !lv.ValidRow(row))
    return false;
  bool gainsFocus = (now & LVIS_FOCUSED) != 0 && (old & LVIS_FOCUSED) == 0;
  // The holder is looked up after LVN_ITEMCHANGING, as the parent may have moved the focus during
  // it. The nested call only removes the focus, so it cannot recurse further.
  int other = gainsFocus ? FocusedRow(lv) : -1;
  if (other >= 0 && other != row) {
    // The row that had the focus gives it up first; if that is refused, the focus stays.
    if (!ChangeState(lv, other, 0, LVIS_FOCUSED)) now &= ~LVIS_FOCUSED;
    if (lv.Gone() || !lv.ValidRow(row)) return false;
  }
  old = RowOf(lv, row).state;
  // Bits outside the mask come from the state as it is now, so changes the parent made to them
  // during the notifications are kept.
  now = (old & ~mask) | (now & mask);
  if (now == old) return true;  // the parent made the change itself meanwhile
  RowOf(lv, row).state = now;
  // Only a row that newly becomes selected moves the mark; SelectOnly sets it itself for a row
  // that was selected already.
  if ((now & LVIS_SELECTED) != 0 && (old & LVIS_SELECTED) == 0) lv.mark = row;
  InvalidateRow(lv, row);
  n = {};
  n.iItem = row;
  n.uOldState = old;
  n.uNewState = now;
  n.uChanged = LVIF_STATE;
  n.lParam = RowOf(lv, row).param;
  NotifyParent(lv.window, n.hdr, LVN_ITEMCHANGED);
  return !lv.Gone();
}

void SelectOnly(ListView& lv, int row) {
  // A tap elsewhere takes the selection and the focus from every other row; a tap on no row
  // leaves the focus where it was.
  UINT dropped = row >= 0 ? kRowStates : LVIS_SELECTED;
  for (int r = 0; r < lv.RowCount(); ++r) {
    if (r == row || (RowOf(lv, r).state & dropped) == 0) continue;
    // The others are cleared first, so the tapped row normally finds no focus holder left. A
    // refusal is passed over and the loop goes on.
    ChangeState(lv, r, 0, dropped);
    if (lv.Gone()) return;
  }
  // Row -1 ends here, and so does a row that the parent's edits during the loop put out of range.
  if (!lv.ValidRow(row)) return;
  ChangeState(lv, row, kRowStates, kRowStates);
  // The mark moves only if the row ended up selected, so a refused selection leaves it where it
  // was.
  if (!lv.Gone() && lv.ValidRow(row) && (RowOf(lv, row).state & LVIS_SELECTED) != 0) lv.mark = row;
}

std::span<const MessageEntry> ItemMessages() {
  return kMessages;
}

}  // namespace kv::comctl
