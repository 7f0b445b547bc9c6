#include "controls/report_list.h"

#include <string>
#include <unordered_map>
#include <vector>

ReportList MainList;
HWND SortListWindow;

namespace {

constexpr DWORD ListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT;
constexpr int SortTextCapacity = 254;
constexpr WCHAR DirectoryMarker[] = TEXT("<DIR>");
constexpr DWORD PinnedRowTag = 0x0044;

// The rows as they stood when the sort was asked for. The list does not promise consistent
// answers to requests made while it sorts, so the comparison reads this copy instead; it
// looks rows up as the list would (the first row carrying a parameter), in constant time.
struct SortSnapshot {
  std::unordered_map<LPARAM, std::basic_string<WCHAR>> firstTextByParam;

  void Take(HWND list, int column) {
    firstTextByParam.clear();
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      WCHAR text[SortTextCapacity] = {};
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = row;
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = SortTextCapacity;
      if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) continue;
      firstTextByParam.try_emplace(item.lParam, text);
    }
  }
  const std::basic_string<WCHAR>* Find(LPARAM param) const {
    auto it = firstTextByParam.find(param);
    return it == firstTextByParam.end() ? nullptr : &it->second;
  }
};

SortSnapshot Snapshot;

bool IsPinned(LPARAM param) {
  return (static_cast<DWORD>(param) >> 16) == PinnedRowTag;
}

int CompareTexts(const std::basic_string<WCHAR>& a, const std::basic_string<WCHAR>& b) {
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Leading white space, an optional sign, then decimal digits up to the first other character;
// no digits give 0. Saturates instead of overflowing.
long long LeadingNumber(const std::basic_string<WCHAR>& text) {
  std::size_t i = 0;
  while (i < text.size() &&
         (text[i] == TEXT(' ') || (text[i] >= TEXT('\t') && text[i] <= TEXT('\r'))))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == TEXT('+') || text[i] == TEXT('-')))
    negative = text[i++] == TEXT('-');
  long long n = 0;
  for (; i < text.size() && text[i] >= TEXT('0') && text[i] <= TEXT('9'); ++i) {
    if (n < 1'000'000'000'000LL) n = n * 10 + (text[i] - TEXT('0'));
  }
  return negative ? -n : n;
}

int CompareSizes(const std::basic_string<WCHAR>& a, const std::basic_string<WCHAR>& b) {
  bool aDir = a.find(DirectoryMarker) != std::basic_string<WCHAR>::npos;
  bool bDir = b.find(DirectoryMarker) != std::basic_string<WCHAR>::npos;
  if (aDir && !bDir) return 2;
  if (bDir && !aDir) return -1;
  if (aDir && bDir) return 0;
  long long na = LeadingNumber(a), nb = LeadingNumber(b);
  return na > nb ? 2 : na < nb ? -1 : 0;
}

}  // namespace

bool ReportList::Create(HWND parentWindow, HINSTANCE moduleInstance, int newX, int newY,
                        DWORD extraStyle) {
  CreateControl(WC_LISTVIEWW, ListStyle | extraStyle, parentWindow, moduleInstance, newX, newY);
  if (window == nullptr) return false;
  SendMessageW(window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  ColumnCount = 0;
  return true;
}

int ReportList::AddColumn(LPCWSTR text, int percent, int column, int format) {
  LVCOLUMNW c{};
  c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  c.fmt = format;
  c.cx = percent * (width / 100);
  c.pszText = Writable(text);
  c.iSubItem = column;
  int index = static_cast<int>(SendMessageW(window, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                                            reinterpret_cast<LPARAM>(&c)));
  if (index == -1) return -1;
  ++ColumnCount;
  return index;
}

int ReportList::AddRow(int row, LPCWSTR text, LPARAM param) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = Writable(text);
  item.cchTextMax = lstrlenW(text);
  item.lParam = param;
  return static_cast<int>(
      SendMessageW(window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

bool ReportList::SetCell(int row, int column, LPCWSTR text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = Writable(text);
  item.cchTextMax = lstrlenW(text);
  return SendMessageW(window, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

void ReportList::Clear() {
  SendMessageW(window, LVM_DELETEALLITEMS, 0, 0);
  for (int attempts = ColumnCount + 1; attempts > 0; --attempts) {
    if (SendMessageW(window, LVM_DELETECOLUMN, 1, 0) != 0) --ColumnCount;
  }
  AddColumn(TEXT(""), 0, 0, LVCFMT_LEFT);
  if (SendMessageW(window, LVM_DELETECOLUMN, 1, 0) != 0) --ColumnCount;
  ColumnCount = 0;
}

bool ReportList::DecodeNotification(const NMHDR* notification, int& action, int& value) {
  if (notification == nullptr || notification->hwndFrom != window) return false;
  action = ActionNone;
  value = 0;
  switch (notification->code) {
    case LVN_ITEMACTIVATE:
      action = ActionItemActivated;
      value = reinterpret_cast<const NMITEMACTIVATE*>(notification)->iItem;
      break;
    case LVN_ITEMCHANGED:
      action = ActionItemChanged;
      value = reinterpret_cast<const NMLISTVIEW*>(notification)->iItem;
      break;
    case LVN_KEYDOWN:
      action = ActionKeyDown;
      value = static_cast<int>(SendMessageW(window, LVM_GETSELECTIONMARK, 0, 0));
      break;
    case NM_RCLICK:
      action = ActionRightClick;
      value = reinterpret_cast<const NMITEMACTIVATE*>(notification)->iItem;
      break;
    case LVN_COLUMNCLICK: {
      int column = reinterpret_cast<const NMLISTVIEW*>(notification)->iSubItem;
      SortListWindow = window;
      Snapshot.Take(window, column);
      SendMessageW(window, LVM_SORTITEMS, static_cast<WPARAM>(column),
                   reinterpret_cast<LPARAM>(&CompareRows));
      break;
    }
    default: break;
  }
  return true;
}

int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM column) {
  if (IsPinned(first) && !IsPinned(second)) return -1;
  if (IsPinned(second) && !IsPinned(first)) return 1;
  const std::basic_string<WCHAR>* a = Snapshot.Find(first);
  const std::basic_string<WCHAR>* b = Snapshot.Find(second);
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  switch (column) {
    case 0:
    case 1: return -CompareTexts(*a, *b);
    case 2: return CompareSizes(*a, *b);
    default: return 0;
  }
}
