/*
 * Sends the list view in report style the messages a program would, taps and types on it, and
 * checks return values, notifications and screen pixels. A test makes a list with MakeList, gives
 * it columns and rows, and acts on it through Send, Tap or Key. The list's notifications reach
 * OnNotify, which records a Note in notes_ and passes back the result of answer_, so a test can
 * refuse a change or destroy the list in the middle of one. notes_ grows from the list's creation
 * on, so tests clear it between steps. Pump handles pending paints before pixels are read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/comctl/control_fixture.h"

namespace kv::comctl {
namespace {

constexpr int kListId = 42;
constexpr int kListX = 10, kListY = 20;  // the list's place in the frame (at the screen's origin)

// A notification as the parent saw it.
struct Note {
  UINT code;
  // What it holds depends on the code: the row for changes and row actions, -1 for a column click,
  // the key code for LVN_KEYDOWN, and 0 for a notification OnNotify reads nothing further from,
  // such as NM_RETURN.
  int item = 0;
  int subItem = 0;
  UINT oldState = 0;
  UINT newState = 0;
  bool operator==(const Note&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{code " << static_cast<int>(n.code) << ", item " << n.item << ", sub " << n.subItem
            << ", " << n.oldState << "->" << n.newState << "}";
}

Note Changing(int item, UINT from, UINT to) {
  return {LVN_ITEMCHANGING, item, 0, from, to};
}
Note Changed(int item, UINT from, UINT to) {
  return {LVN_ITEMCHANGED, item, 0, from, to};
}
constexpr UINT kSel = LVIS_SELECTED, kFoc = LVIS_FOCUSED, kBoth = LVIS_SELECTED | LVIS_FOCUSED;

// A platform with a 640 x 240 screen, the window manager and the common controls, and a frame
// filling the screen that records the notifications its lists send and lets a test answer them.
class ListViewTest : public ControlTest {
 public:
  HWND Control() const override { return list_; }

  LRESULT OnNotify(NMHDR& h) override {
    // A header notification handed on unchanged by the list would fail here, since its sender
    // would be the header and not list_.
    EXPECT_EQ(h.hwndFrom, list_);
    EXPECT_EQ(h.idFrom, static_cast<UINT_PTR>(kListId));
    Note n{h.code};
    switch (h.code) {
      case LVN_ITEMCHANGING:
      case LVN_ITEMCHANGED:
      case LVN_COLUMNCLICK: {
        const auto& lv = reinterpret_cast<const NMLISTVIEW&>(h);
        n = {h.code, lv.iItem, lv.iSubItem, lv.uOldState, lv.uNewState};
        // A change may be reported for the state alone; LVN_ITEMCHANGED for a new text would carry
        // another flag and fail.
        if (h.code != LVN_COLUMNCLICK) {
          EXPECT_EQ(lv.uChanged, static_cast<UINT>(LVIF_STATE));
        }
        break;
      }
      case NM_DBLCLK:
      case NM_RCLICK:
      case LVN_ITEMACTIVATE:
        n.item = reinterpret_cast<const NMITEMACTIVATE&>(h).iItem;
        lastAction_ = reinterpret_cast<const NMITEMACTIVATE&>(h).ptAction;
        break;
      case LVN_KEYDOWN: n.item = reinterpret_cast<const NMLVKEYDOWN&>(h).wVKey; break;
      default: break;
    }
    // Recorded before answer_ runs, so a refused change, or one whose answer destroys the list,
    // still leaves its note.
    notes_.push_back(n);
    // The list takes the result as the parent's verdict: nonzero refuses an LVN_ITEMCHANGING, and
    // 0, given when no answer_ is set, lets it go ahead.
    return answer_ ? answer_(h) : 0;
  }

  // Points list_ at the new window and leaves an earlier list alive in the same place, so a test
  // that goes on tapping or reading pixels destroys the old one first.
  HWND MakeList(DWORD style = 0, int width = 200, int height = 120) {
    // For a child window the menu argument is its id, which the list gives back as idFrom in its
    // notifications.
    list_ = CreateWindowExW(
        0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, kListX, kListY, width,
        height, frame_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
    return list_;
  }

  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendMessageW(list_, message, wParam, lParam);
  }
  template <typename Record>
  LRESULT Send(UINT message, WPARAM wParam, Record* record) const {
    // Record is deduced from the pointer, so a null record has to be cast to a pointer type; a
    // plain 0 picks the LPARAM overload above.
    return SendMessageW(list_, message, wParam, reinterpret_cast<LPARAM>(record));
  }

  int AddColumn(int at, const char16_t* text, int width, int format = LVCFMT_LEFT,
                int subItem = -1) const {
    LVCOLUMNW c{};
    // With subItem left at -1 the mask omits LVCF_SUBITEM, and the -1 stored in iSubItem is not
    // for the control to use.
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | (subItem >= 0 ? LVCF_SUBITEM : 0);
    c.pszText = const_cast<LPWSTR>(text);
    c.cx = width;
    c.fmt = format;
    c.iSubItem = subItem;
    return static_cast<int>(Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), &c));
  }
  int AddRow(int at, const char16_t* text, LPARAM param = 0) const {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = param;
    return static_cast<int>(Send(LVM_INSERTITEMW, 0, &item));
  }
  bool SetCell(int row, int subItem, const char16_t* text) const {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text);
    return Send(LVM_SETITEMW, 0, &item) != 0;
  }
  // LVM_GETITEMTEXTW takes the row from wParam and only the sub-item and buffer from the record.
  // The buffer starts zeroed, so a read that writes nothing gives the same empty string as an
  // empty cell.
  std::u16string Cell(int row, int subItem = 0) const {
    WCHAR buffer[64] = {};
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = buffer;
    item.cchTextMax = 64;
    Send(LVM_GETITEMTEXTW, static_cast<WPARAM>(row), &item);
    return buffer;
  }
  std::u16string ColumnText(int column) const {
    WCHAR buffer[64] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = buffer;
    c.cchTextMax = 64;
    if (!Send(LVM_GETCOLUMNW, static_cast<WPARAM>(column), &c)) return u"<none>";
    return buffer;
  }
  int ColumnCount() const {
    LVCOLUMNW c{};
    c.mask = LVCF_WIDTH;
    int n = 0;
    // Asks for columns 0, 1, 2 and so on until one is refused, so the count depends on the list
    // failing an index past the end.
    while (Send(LVM_GETCOLUMNW, static_cast<WPARAM>(n), &c))
      ++n;
    return n;
  }
  // A list of two columns and rows "row 0" .. with params 100 + row.
  void Fill(int rows, int width0 = 100, int width1 = 80) {
    AddColumn(0, u"Name", width0);
    AddColumn(1, u"Value", width1);
    for (int r = 0; r < rows; ++r) {
      // The digit repeats every ten rows: row 12 reads "row 2" again, and its param, 112, tells it
      // from row 2.
      std::u16string text = u"row " + std::u16string(1, static_cast<char16_t>(u'0' + r % 10));
      AddRow(r, text.c_str(), 100 + r);
    }
  }
  void SelectRow(int row, UINT state = kBoth) const {
    LVITEMW item{};
    item.state = state;
    // The mask covers both bits whatever state holds, so a state of 0 would clear the selection
    // and the focus.
    item.stateMask = kBoth;
    Send(LVM_SETITEMSTATE, static_cast<WPARAM>(row), &item);
  }
  int Selected(int from = -1) const {
    // The search begins after from, and -1 begins it at the first row. Selected(3) returning -1
    // therefore shows that no row after row 3 is selected.
    return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(from), LVNI_SELECTED));
  }
  RECT ItemRect(int row) const {
    // LVM_GETITEMRECT reads the part it is asked for from left before it writes the rectangle over
    // it.
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    Send(LVM_GETITEMRECT, static_cast<WPARAM>(row), &r);
    return r;
  }
  // The middle of a row, in the list's client coordinates.
  POINT RowPoint(int row, int x = 20) const {
    RECT r = ItemRect(row);
    return {x, (r.top + r.bottom) / 2};
  }

  // The leftmost and rightmost columns of a client rectangle with a pixel other than back.
  std::pair<int, int> InkSpan(RECT client, std::uint32_t back) const {
    // Both stay -1 when the whole rectangle has the background colour, which is how a test shows
    // that a cell is empty.
    int lo = -1, hi = -1;
    for (int x = client.left; x < client.right; ++x) {
      for (int y = client.top; y < client.bottom; ++y) {
        if (At({x, y}) == back) continue;
        if (lo < 0) lo = x;
        hi = x;
        break;
      }
    }
    return {lo, hi};
  }
  HWND Header() const { return reinterpret_cast<HWND>(Send(LVM_GETHEADER)); }

  HWND list_ = nullptr;
  std::vector<Note> notes_;
  std::function<LRESULT(const NMHDR&)> answer_;
  POINT lastAction_{};
};

// --- columns and rows ---

TEST_F(ListViewTest, InsertsColumnsBeforeTheIndexAndKeepsColumnZero) {
  MakeList();
  EXPECT_EQ(AddColumn(0, u"B", 50), 0);
  EXPECT_EQ(AddColumn(9, u"D", 50), 1) << "past the end appends";
  EXPECT_EQ(AddColumn(0, u"A", 50), 0) << "goes before the column that was at 0";
  // The order is A, B, D by now, so index 2 puts C between B and D.
  EXPECT_EQ(AddColumn(2, u"C", 50), 2);
  EXPECT_EQ(AddColumn(-1, u"X", 50), -1);
  EXPECT_EQ(Send(LVM_INSERTCOLUMNW, 0, static_cast<LVCOLUMNW*>(nullptr)), -1);
  ASSERT_EQ(ColumnCount(), 4);
  EXPECT_EQ(ColumnText(0) + ColumnText(1) + ColumnText(2) + ColumnText(3), u"ABCD");

  EXPECT_FALSE(Send(LVM_DELETECOLUMN, 0)) << "column 0 cannot be deleted";
  EXPECT_FALSE(Send(LVM_DELETECOLUMN, 4));
  EXPECT_TRUE(Send(LVM_DELETECOLUMN, 1));
  ASSERT_EQ(ColumnCount(), 3);
  EXPECT_EQ(ColumnText(0) + ColumnText(1) + ColumnText(2), u"ACD") << "the later ones shift";

  EXPECT_TRUE(Send(LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(77, 0)));
  EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 2), 77);
  EXPECT_FALSE(Send(LVM_SETCOLUMNWIDTH, 3, MAKELPARAM(77, 0)));
  EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 3), 0);
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT;
  c.pszText = const_cast<LPWSTR>(u"Renamed");
  EXPECT_TRUE(Send(LVM_SETCOLUMNW, 1, &c));
  EXPECT_FALSE(Send(LVM_SETCOLUMNW, 3, &c));
  EXPECT_EQ(ColumnText(1), u"Renamed");
}

TEST_F(ListViewTest, InsertsRowsWhereAskedAndRefusesBadOnes) {
  MakeList();
  AddColumn(0, u"Name", 100);
  EXPECT_EQ(AddRow(100, u"first"), 0) << "past the end appends at the real index";
  EXPECT_EQ(AddRow(100, u"last"), 1);
  EXPECT_EQ(AddRow(0, u"top"), 0);
  EXPECT_EQ(AddRow(-1, u"nowhere"), -1);
  LVITEMW sub{};
  sub.mask = LVIF_TEXT;
  // Only a label, sub-item 0, can bring a row into being, so a record for sub-item 1 is refused.
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPWSTR>(u"sub");
  EXPECT_EQ(Send(LVM_INSERTITEMW, 0, &sub), -1);
  EXPECT_EQ(Send(LVM_INSERTITEMW, 0, static_cast<LVITEMW*>(nullptr)), -1);
  ASSERT_EQ(Send(LVM_GETITEMCOUNT), 3);
  EXPECT_EQ(Cell(0) + u"|" + Cell(1) + u"|" + Cell(2), u"top|first|last");

  EXPECT_FALSE(SetCell(0, 1, u"x")) << "no column 1 yet";
  EXPECT_FALSE(SetCell(3, 0, u"x"));
  // The rows were inserted before this column existed, yet they take a text for it from now on.
  AddColumn(1, u"Value", 80);
  EXPECT_TRUE(SetCell(0, 1, u"x"));
  EXPECT_EQ(Cell(0, 1), u"x");

  EXPECT_FALSE(Send(LVM_DELETEITEM, 3));
  EXPECT_TRUE(Send(LVM_DELETEITEM, 0));
  EXPECT_EQ(Cell(0), u"first");
  EXPECT_TRUE(Send(LVM_DELETEALLITEMS));
  EXPECT_EQ(Send(LVM_GETITEMCOUNT), 0);
}

TEST_F(ListViewTest, RefusesMissingRecordsAndOutOfRangeIndexes) {
  MakeList();
  Fill(2);
  struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT expected;
  };
  // The messages go out with a null record or, for LVM_SORTITEMS, no comparison. The failure value
  // differs by message: FALSE, -1 where an index is returned, 0 where a text length is.
  const Case cases[] = {
      {LVM_GETCOLUMNW, 0, FALSE},   {LVM_SETCOLUMNW, 0, FALSE},   {LVM_SETITEMW, 0, FALSE},
      {LVM_GETITEMW, 0, FALSE},     {LVM_SETITEMTEXTW, 0, FALSE}, {LVM_GETITEMTEXTW, 0, 0},
      {LVM_SETITEMSTATE, 0, FALSE}, {LVM_FINDITEMW, 0, -1},       {LVM_SORTITEMS, 0, FALSE},
      {LVM_GETITEMRECT, 0, FALSE},  {LVM_HITTEST, 0, -1},         {LVM_INSERTITEMW, 0, -1},
      {LVM_INSERTCOLUMNW, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Send(c.message, c.wParam, 0), c.expected) << "message " << c.message;

  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = 2;
  EXPECT_FALSE(Send(LVM_GETITEMW, 0, &item));
  item.iItem = 0;
  // Fill made two columns, so the sub-items are 0 and 1, and 2 is the first past the end.
  item.iSubItem = 2;
  EXPECT_FALSE(Send(LVM_GETITEMW, 0, &item));
  item.iSubItem = -1;
  EXPECT_FALSE(Send(LVM_SETITEMW, 0, &item));
  EXPECT_FALSE(Send(LVM_ENSUREVISIBLE, 2, 0));
  EXPECT_EQ(Send(LVM_GETITEMSTATE, 5, kBoth), 0);
  RECT r{LVIR_BOUNDS, 0, 0, 0};
  EXPECT_FALSE(Send(LVM_GETITEMRECT, 2, &r));
  EXPECT_EQ(Send(LVM_GETNEXTITEM, 1, LVNI_ALL), -1);
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_ALL), 0);
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
}

TEST_F(ListViewTest, CutsTextsToTheCallersBuffer) {
  MakeList();
  AddColumn(0, u"Header", 100);
  AddRow(0, u"Hello", 7);
  // The label has five letters: a capacity of 1 holds the terminator alone, 4 gives "Hel", 5 gives
  // "Hell", and 6 is the first to fit the whole.
  for (int capacity : {1, 4, 5, 6, 64}) {
    SCOPED_TRACE(capacity);
    std::u16string expected = std::u16string(u"Hello").substr(0, capacity - 1);
    // Two longer than the largest capacity, so buffer[64] can still be checked for an overrun.
    WCHAR buffer[66];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.pszText = buffer;
    item.cchTextMax = capacity;
    ASSERT_TRUE(Send(LVM_GETITEMW, 0, &item));
    EXPECT_EQ(std::u16string(buffer), expected);
    EXPECT_EQ(buffer[capacity], u'#') << "nothing written past the buffer";
    EXPECT_EQ(item.lParam, 7);

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The result is the length after the cut, 3 for a capacity of 4, not the length of the stored
    // text.
    EXPECT_EQ(Send(LVM_GETITEMTEXTW, 0, &item), static_cast<LRESULT>(expected.size()));
    EXPECT_EQ(std::u16string(buffer), expected);

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = buffer;
    c.cchTextMax = capacity;
    ASSERT_TRUE(Send(LVM_GETCOLUMNW, 0, &c));
    EXPECT_EQ(std::u16string(buffer), std::u16string(u"Header").substr(0, capacity - 1));
    EXPECT_EQ(buffer[capacity], u'#');
  }
}

// Each column shows the sub-item its iSubItem names: a column inserted at 0 for sub-item 0
// shows the labels of rows inserted before there were any columns.
TEST_F(ListViewTest, ColumnsShowTheSubItemTheyName) {
  MakeList();
  AddRow(0, u"HHHH");
  AddColumn(0, u"Label", 60, LVCFMT_LEFT, 0);
  // Column 0 now covers x 0 to 60 and shows sub-item 1; the label's column has moved to 60 to 120.
  AddColumn(0, u"Other", 60, LVCFMT_LEFT, 1);  // first on the screen, showing sub-item 1
  Pump();
  RECT row = ItemRect(0);
  std::uint32_t back = SysPixel(COLOR_WINDOW);
  EXPECT_EQ(InkSpan({row.left, row.top, row.left + 60, row.bottom}, back).first, -1)
      << "sub-item 1 is empty";
  EXPECT_NE(InkSpan({row.left + 60, row.top, row.left + 120, row.bottom}, back).first, -1)
      << "the label shows in the second column";
}

TEST_F(ListViewTest, AlignsCellsByTheirColumnAndCutsLongTextsWithinTheCell) {
  MakeList();
  AddColumn(0, u"A", 60, LVCFMT_RIGHT);  // the first column stays left-aligned
  AddColumn(1, u"B", 60, LVCFMT_RIGHT);
  AddColumn(2, u"C", 60, LVCFMT_CENTER);
  AddRow(0, u"HH");
  SetCell(0, 1, u"HH");
  SetCell(0, 2, u"HH");
  // The row has no text in its other columns, so ink past x 60 could only be the label spilling
  // over.
  AddRow(1, u"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH");
  Pump();
  RECT r = ItemRect(0);
  std::uint32_t back = SysPixel(COLOR_WINDOW);
  auto [left0, right0] = InkSpan({r.left, r.top, r.left + 60, r.bottom}, back);
  auto [left1, right1] = InkSpan({r.left + 60, r.top, r.left + 120, r.bottom}, back);
  auto [left2, right2] = InkSpan({r.left + 120, r.top, r.left + 180, r.bottom}, back);
  EXPECT_LT(left0 - r.left, 8);
  EXPECT_GT(right1 - r.left, 120 - 8);
  EXPECT_GT(left1 - r.left, 60 + 20) << "right-aligned, not stretched";
  EXPECT_NEAR((left2 + right2) / 2.0, r.left + 150, 3.0);

  RECT longRow = ItemRect(1);
  auto [longLeft, longRight] =
      InkSpan({longRow.left, longRow.top, longRow.left + 100, longRow.bottom}, back);
  EXPECT_GE(longLeft, longRow.left + 1);
  EXPECT_LT(longRight, longRow.left + 60) << "cut with an ellipsis inside its own cell";
}

// --- finding, sorting, the selection mark ---

TEST_F(ListViewTest, FindsRowsByParamAndByLabel) {
  MakeList();
  AddColumn(0, u"Name", 100);
  AddRow(0, u"Alpha", 10);
  AddRow(1, u"Beta", 20);
  AddRow(2, u"Gamma", 30);
  AddRow(3, u"beta two", 20);
  auto find = [&](int from, UINT flags, const char16_t* text, LPARAM param) {
    LVFINDINFOW f{};
    f.flags = flags;
    f.psz = text;
    f.lParam = param;
    return Send(LVM_FINDITEMW, static_cast<WPARAM>(from), &f);
  };
  EXPECT_EQ(find(-1, LVFI_PARAM, nullptr, 20), 1);
  EXPECT_EQ(find(1, LVFI_PARAM, nullptr, 20), 3) << "from the row after the start";
  EXPECT_EQ(find(3, LVFI_PARAM, nullptr, 20), -1);
  EXPECT_EQ(find(-1, LVFI_PARAM, nullptr, 99), -1);
  EXPECT_EQ(find(-1, LVFI_STRING, u"gamma", 0), 2);
  // LVFI_STRING compares whole labels, ignoring case, so "bet" does not match "Beta"; LVFI_PARTIAL
  // below accepts the beginning of one.
  EXPECT_EQ(find(-1, LVFI_STRING, u"bet", 0), -1);
  EXPECT_EQ(find(1, LVFI_STRING | LVFI_PARTIAL, u"BET", 0), 3);
}

int CALLBACK CompareParamsByGroup(LPARAM a, LPARAM b, LPARAM) {
  // Params 21 and 22 both give 2 and compare equal, so it takes a stable sort to keep b1 before
  // b2.
  return static_cast<int>(a / 10) - static_cast<int>(b / 10);
}

TEST_F(ListViewTest, SortsStablyAndTheSelectionMovesWithItsRow) {
  MakeList();
  AddColumn(0, u"Name", 100);
  // Groups by tens; within a group the rows keep their order.
  const struct {
    const char16_t* text;
    LPARAM param;
  } rows[] = {{u"b1", 21}, {u"a1", 11}, {u"b2", 22}, {u"a2", 12}, {u"c1", 31}, {u"a3", 13}};
  for (int i = 0; i < 6; ++i)
    AddRow(i, rows[i].text, rows[i].param);
  Tap(RowPoint(2));  // b2
  ASSERT_EQ(Selected(), 2);
  EXPECT_TRUE(Send(LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareParamsByGroup)));
  std::u16string order;
  for (int r = 0; r < 6; ++r)
    order += Cell(r) + u" ";
  EXPECT_EQ(order, u"a1 a2 a3 b1 b2 c1 ");
  // b2 stood at row 2 and ends up at row 4. Selection, focus and mark belong to the row and not to
  // the index, so all three are expected there.
  EXPECT_EQ(Selected(), 4);
  EXPECT_EQ(Selected(4), -1);
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 4);
  EXPECT_EQ(Send(LVM_GETSELECTIONMARK), 4);
}

// The fixture the comparison below reads the list through.
ListViewTest* Sorting;
// The labels before the sort, indexed by param. The test gives row i the param i, so a param is
// also the row's old index.
std::vector<std::u16string> OldOrder;
int Inconsistent;

int CALLBACK CompareReadingTheList(LPARAM a, LPARAM b, LPARAM) {
  for (LPARAM p : {a, b}) {
    LVFINDINFOW f{};
    f.flags = LVFI_PARAM;
    f.lParam = p;
    // LVM_FINDITEMW is sent to the list from inside its own LVM_SORTITEMS, and has to find param p
    // still at row p.
    int row = static_cast<int>(Sorting->Send(LVM_FINDITEMW, static_cast<WPARAM>(-1), &f));
    if (row != static_cast<int>(p) || Sorting->Cell(row) != OldOrder[static_cast<std::size_t>(p)])
      ++Inconsistent;
  }
  return static_cast<int>(b - a);  // descending
}

int CALLBACK CompareDeletingARow(LPARAM a, LPARAM b, LPARAM) {
  // Changes the rows in the middle of the sort, at each call, which must make LVM_SORTITEMS return
  // FALSE.
  Sorting->Send(LVM_DELETEITEM, 0);
  return static_cast<int>(a - b);
}

TEST_F(ListViewTest, AComparisonReadsTheOldOrderWhileTheListSorts) {
  MakeList();
  AddColumn(0, u"Name", 100);
  Sorting = this;
  OldOrder.clear();
  for (int i = 0; i < 40; ++i) {
    // The forty characters from 'A' on end at 'h', so the labels differ from one another.
    OldOrder.push_back(u"r" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    AddRow(i, OldOrder.back().c_str(), i);
  }
  Inconsistent = 0;
  EXPECT_TRUE(Send(LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareReadingTheList)));
  EXPECT_EQ(Inconsistent, 0);
  EXPECT_EQ(Cell(0), OldOrder.back());
  EXPECT_EQ(Cell(39), OldOrder.front());

  // A comparison that edits the list leaves it as the edits made it, in no sorted order.
  EXPECT_FALSE(Send(LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareDeletingARow)));
  EXPECT_LT(Send(LVM_GETITEMCOUNT), 40);
}

TEST_F(ListViewTest, TheSelectionMarkIsTheRowSelectedLast) {
  MakeList();
  Fill(5);
  EXPECT_EQ(Send(LVM_GETSELECTIONMARK), -1);
  Tap(RowPoint(3));
  EXPECT_EQ(Send(LVM_GETSELECTIONMARK), 3);
  SelectRow(1);
  EXPECT_EQ(Send(LVM_GETSELECTIONMARK), 1);
  AddRow(0, u"new");
  EXPECT_EQ(Send(LVM_GETSELECTIONMARK), 2) << "moves with its row";
  // LVM_SETSELECTIONMARK returns the mark it replaces, here 2, and takes the new one in lParam.
  EXPECT_EQ(Send(LVM_SETSELECTIONMARK, 0, 4), 2);
  EXPECT_EQ(Send(LVM_GETSELECTIONMARK), 4);
  EXPECT_TRUE(Send(LVM_DELETEALLITEMS));
  EXPECT_EQ(Send(LVM_GETSELECTIONMARK), -1);
}

// --- taps, keys and their notifications ---

TEST_F(ListViewTest, ATapSelectsOneRowWithChangingAndChangedForEachRowThatChanges) {
  MakeList();
  Fill(5);
  Tap(RowPoint(1));
  EXPECT_EQ(GetFocus(), list_);
  // notes_ has not been cleared, so this also shows that making and filling the list sent the
  // parent nothing. One pair covers selection and focus together.
  EXPECT_EQ(notes_, (std::vector<Note>{Changing(1, 0, kBoth), Changed(1, 0, kBoth)}));

  notes_.clear();
  Tap(RowPoint(3));
  // The old row is let go completely, with both notifications, before the new one is asked about.
  EXPECT_EQ(notes_, (std::vector<Note>{Changing(1, kBoth, 0), Changed(1, kBoth, 0),
                                       Changing(3, 0, kBoth), Changed(3, 0, kBoth)}));
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(Selected(3), -1);

  notes_.clear();
  Tap(RowPoint(3));
  EXPECT_TRUE(notes_.empty()) << "nothing changed";

  notes_.clear();
  RECT last = ItemRect(4);
  Tap({20, last.bottom + 5});
  EXPECT_EQ(notes_, (std::vector<Note>{Changing(3, kBoth, kFoc), Changed(3, kBoth, kFoc)}))
      << "a tap below the rows takes the selection, not the focus";
  EXPECT_EQ(Selected(), -1);
}

TEST_F(ListViewTest, TheParentCanVetoAChange) {
  MakeList();
  Fill(5);
  Tap(RowPoint(0));
  // Refuses changes to row 2 only, so the tap can still take the selection from row 0.
  answer_ = [](const NMHDR& h) -> LRESULT {
    return h.code == LVN_ITEMCHANGING && reinterpret_cast<const NMLISTVIEW&>(h).iItem == 2;
  };
  notes_.clear();
  Tap(RowPoint(2));
  // Row 0 has already lost its selection when row 2 is refused, and it is not given back: the list
  // ends with nothing selected.
  EXPECT_EQ(notes_, (std::vector<Note>{Changing(0, kBoth, 0), Changed(0, kBoth, 0),
                                       Changing(2, 0, kBoth)}));
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(Send(LVM_GETITEMSTATE, 2, kBoth), 0);
}

TEST_F(ListViewTest, ADoubleTapAndEnterActivateTheRow) {
  MakeList();
  Fill(5);
  DoubleTap(RowPoint(2));
  ASSERT_GE(notes_.size(), 2U);
  EXPECT_EQ(notes_[notes_.size() - 2], (Note{NM_DBLCLK, 2}));
  EXPECT_EQ(notes_.back(), (Note{LVN_ITEMACTIVATE, 2}));

  notes_.clear();
  Key(VK_RETURN);
  // Return is reported three times over: as a key, as NM_RETURN, and as the activation of the row
  // the double tap selected.
  EXPECT_EQ(notes_,
            (std::vector<Note>{{LVN_KEYDOWN, VK_RETURN}, {NM_RETURN}, {LVN_ITEMACTIVATE, 2}}));
}

TEST_F(ListViewTest, KeysMoveTheSelectionAfterReportingTheKey) {
  MakeList();
  Fill(30);
  Tap(RowPoint(0));
  notes_.clear();
  Key(VK_DOWN);
  EXPECT_EQ(notes_, (std::vector<Note>{{LVN_KEYDOWN, VK_DOWN},
                                       Changing(0, kBoth, 0),
                                       Changed(0, kBoth, 0),
                                       Changing(1, 0, kBoth),
                                       Changed(1, 0, kBoth)}));
  Key(VK_END);
  EXPECT_EQ(Selected(), 29);
  int perPage = static_cast<int>(Send(LVM_GETCOUNTPERPAGE));
  // With row 29 on the last line of a page, the first is 30 - perPage.
  EXPECT_EQ(Send(LVM_GETTOPINDEX), 30 - perPage) << "scrolled into view";
  Key(VK_UP);
  EXPECT_EQ(Selected(), 28);
  Key(VK_HOME);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Send(LVM_GETTOPINDEX), 0);
  Key(VK_NEXT);
  // From row 0, a page down stops at the last whole row in view, not a full perPage rows further
  // on.
  EXPECT_EQ(Selected(), perPage - 1) << "to the bottom of the page";
  Key(VK_PRIOR);
  EXPECT_EQ(Selected(), 0);
  notes_.clear();
  Key('A');
  EXPECT_EQ(notes_, (std::vector<Note>{{LVN_KEYDOWN, 'A'}}));
  // Tells a dialog that the list wants the arrow keys and characters itself; Tab is not among
  // them.
  EXPECT_EQ(Send(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(ListViewTest, TheRightButtonSelectsTheRowUnderItAndAsksForAMenu) {
  MakeList();
  Fill(5);
  POINT on = RowPoint(3, 30);
  Tap(on, 1);
  EXPECT_EQ(Selected(), 3);
  ASSERT_FALSE(notes_.empty());
  EXPECT_EQ(notes_.back(), (Note{NM_RCLICK, 3}));
  EXPECT_EQ(lastAction_.x, on.x);
  EXPECT_EQ(lastAction_.y, on.y);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, ToScreen(on).x);

  RECT last = ItemRect(4);
  Tap({30, last.bottom + 5}, 1);
  // A tap below the rows still sends NM_RCLICK, with -1 for the row, so a parent has to check the
  // item before using it.
  EXPECT_EQ(notes_.back(), (Note{NM_RCLICK, -1}));
  EXPECT_EQ(Selected(), -1);
}

// --- the header ---

TEST_F(ListViewTest, TheHeaderIsAChildThatHoldsTheColumnsTitles) {
  MakeList(0, 200, 120);
  HWND header = Header();
  ASSERT_NE(header, nullptr);
  WCHAR name[16] = {};
  GetClassNameW(header, name, 16);
  EXPECT_EQ(std::u16string(name), u"SysHeader32");
  EXPECT_EQ(GetWindow(list_, GW_CHILD), header);
  EXPECT_EQ(GetParent(header), list_);
  EXPECT_TRUE(IsWindowVisible(header));

  AddColumn(0, u"Value", 100, LVCFMT_RIGHT);
  AddColumn(0, u"Name", 50, LVCFMT_RIGHT);
  AddColumn(2, u"Unit", 30, LVCFMT_CENTER);
  Send(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(60, 0));
  // Added and deleted again, so that a title left behind in the header would show up as a fourth.
  AddColumn(3, u"Gone", 10);
  Send(LVM_DELETECOLUMN, 3);
  struct Title {
    std::u16string text;
    int width, format, left;
    bool operator==(const Title&) const = default;
  };
  std::vector<Title> titles;
  const auto count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR text[16] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = 16;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    RECT r{};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    // Only the alignment bits are kept, so others such as HDF_STRING do not matter. The left edges
    // follow from the widths: 0, 60 and 60 + 100 = 160.
    titles.push_back({text, item.cxy, item.fmt & HDF_JUSTIFYMASK, static_cast<int>(r.left)});
  }
  // The first title is left-aligned, as its cells are; the one it pushed along keeps its own.
  EXPECT_EQ(titles, (std::vector<Title>{{u"Name", 60, HDF_LEFT, 0},
                                        {u"Value", 100, HDF_RIGHT, 60},
                                        {u"Unit", 30, HDF_CENTER, 160}}));

  // It lies along the top of the list, as wide as the rows, as high as it asks.
  RECT r;
  GetWindowRect(header, &r);
  // A null source means screen coordinates, and the rectangle is mapped as its two corner points.
  MapWindowPoints(nullptr, list_, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 200);
  AddRow(0, u"row");
  EXPECT_EQ(r.bottom, ItemRect(0).top);
  EXPECT_EQ(r.bottom - r.top, FontHeight() + 6);

  MakeList(LVS_NOCOLUMNHEADER);
  ASSERT_NE(Header(), nullptr);
  EXPECT_FALSE(IsWindowVisible(Header()));
}

// A program that holds the header may change a title itself; its column follows.
TEST_F(ListViewTest, AColumnFollowsItsTitleChangedInTheHeader) {
  MakeList(0, 200, 120);
  Fill(3, 100, 80);
  HDITEMW item{};
  item.mask = HDI_WIDTH | HDI_TEXT;
  item.cxy = 60;
  item.pszText = const_cast<LPWSTR>(u"Key");
  // Goes to the header directly and not through the list, so the list has to learn of it from the
  // header.
  ASSERT_TRUE(SendMessageW(Header(), HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 0), 60);
  EXPECT_EQ(ColumnText(0), u"Key");
  EXPECT_EQ(ItemRect(0).right, 140) << "the rows' second column moved with it";
}

// Scrolled sideways, the titles stay over their columns.
TEST_F(ListViewTest, TheHeaderScrollsWithTheColumns) {
  MakeList(0, 200, 120);
  Fill(3, 100, 300);
  Pump();
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  Tap({200 - bar - bar / 2, 120 - bar / 2});  // the horizontal bar's right arrow
  ASSERT_LT(ItemRect(0).left, 0);
  RECT title{};
  SendMessageW(Header(), HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&title));
  MapWindowPoints(Header(), list_, reinterpret_cast<POINT*>(&title), 2);
  EXPECT_EQ(title.left, ItemRect(0).left + 100);
  RECT header;
  GetWindowRect(Header(), &header);
  MapWindowPoints(nullptr, list_, reinterpret_cast<POINT*>(&header), 2);
  EXPECT_EQ(header.right, 200) << "still as wide as the rows";
}

TEST_F(ListViewTest, AHeaderTapReportsItsColumnWhetherOrNotTheHeaderLooksLikeButtons) {
  for (DWORD style : {DWORD{0}, static_cast<DWORD>(LVS_NOSORTHEADER)}) {
    SCOPED_TRACE(style);
    MakeList(style);
    Fill(3, 100, 80);
    notes_.clear();
    RECT row = ItemRect(0);
    bool buttons = style == 0;
    Pump();
    EXPECT_EQ(At({5, 1}), SysPixel(buttons ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE)) << "raised";
    clock_.Advance(1000);
    // Half of row.top is the header's middle, because the rows begin right under it; x 150 falls
    // in column 1, which runs from 100 to 180.
    Pointer(InputEvent::Type::PointerDown, {150, row.top / 2});
    EXPECT_TRUE(notes_.empty()) << "a column is clicked when the pointer comes up";
    EXPECT_EQ(At({105, 0}), SysPixel(buttons ? COLOR_BTNSHADOW : COLOR_BTNFACE)) << "pushed in";
    Pointer(InputEvent::Type::PointerUp, {150, row.top / 2});
    EXPECT_EQ(notes_, (std::vector<Note>{{LVN_COLUMNCLICK, -1, 1}}));
    EXPECT_EQ(At({105, 1}), SysPixel(buttons ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE)) << "out again";
    // Takes the focus away, so that the check further down shows the header tap bringing it back
    // to the list.
    SetFocus(frame_);
    Tap({50, row.top / 2});
    EXPECT_EQ(notes_.back(), (Note{LVN_COLUMNCLICK, -1, 0}));
    EXPECT_EQ(Selected(), -1) << "a header tap selects nothing";
    EXPECT_EQ(GetFocus(), list_) << "but it is a tap on the list";
    DestroyWindow(list_);
  }
}

TEST_F(ListViewTest, SurvivesAParentThatDestroysItFromANotification) {
  MakeList();
  Fill(5);
  Tap(RowPoint(0));
  answer_ = [this](const NMHDR& h) -> LRESULT {
    // The first change of the tap is row 0 losing its selection, so the window goes while row 2
    // still waits to be selected.
    if (h.code == LVN_ITEMCHANGED) DestroyWindow(list_);
    return 0;
  };
  Tap(RowPoint(2));
  EXPECT_FALSE(IsWindow(list_));
}

// --- geometry, scrolling, painting ---

TEST_F(ListViewTest, RowsAreTheFontsHeightPlusFourUnderATallerHeader) {
  MakeList(0, 200, 120);
  Fill(3, 100, 80);
  int rowHeight = FontHeight() + 4;
  RECT r0 = ItemRect(0), r1 = ItemRect(1);
  EXPECT_EQ(r0.bottom - r0.top, rowHeight);
  // The header is the font's height plus 6, two pixels more than a row.
  EXPECT_GT(r0.top, rowHeight) << "the header";
  EXPECT_EQ(r1.top, r0.bottom);
  EXPECT_EQ(r0.left, 0);
  // The row ends where the columns do, 100 + 80, and not at the list's width of 200.
  EXPECT_EQ(r0.right, 180);
  EXPECT_EQ(Send(LVM_GETCOUNTPERPAGE), (120 - r0.top) / rowHeight);

  LVHITTESTINFO hit{};
  hit.pt = RowPoint(1);
  EXPECT_EQ(Send(LVM_HITTEST, 0, &hit), 1);
  EXPECT_EQ(hit.iItem, 1);
  EXPECT_NE(hit.flags & LVHT_ONITEM, 0U);
  // Row 2 ends one row height under r1.bottom, so this point is two pixels below the last row.
  hit.pt = {20, r1.bottom + rowHeight + 2};
  EXPECT_EQ(Send(LVM_HITTEST, 0, &hit), -1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_NOWHERE));
  hit.pt = {190, r1.top + 2};
  EXPECT_EQ(Send(LVM_HITTEST, 0, &hit), -1) << "right of the columns";

  MakeList(LVS_NOCOLUMNHEADER);
  Fill(1);
  EXPECT_EQ(ItemRect(0).top, 0);
}

TEST_F(ListViewTest, ScrollBarsAppearWhenRowsOrColumnsOverflowAndScrollOnTaps) {
  MakeList(0, 200, 120);
  Fill(3, 100, 80);
  Pump();
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(bar, 13);
  EXPECT_EQ(At({195, 60}), SysPixel(COLOR_WINDOW)) << "everything fits: no bar";

  for (int r = 3; r < 40; ++r)
    AddRow(r, u"more", r);
  Pump();
  EXPECT_NE(At({200 - bar / 2, 60}), SysPixel(COLOR_WINDOW)) << "the vertical bar";
  // The columns end at 180, short of the bar at 187, so a vertical bar alone is enough.
  EXPECT_EQ(ItemRect(0).right, 180);

  // The down arrow at the bottom of the bar scrolls a row; the track below the thumb, a page.
  Tap({200 - bar / 2, 120 - bar / 2});
  EXPECT_EQ(Send(LVM_GETTOPINDEX), 1);
  EXPECT_EQ(At({200 - bar + 3, 120 - bar + 3}), SysPixel(COLOR_BTNFACE)) << "the arrow's face";
  int perPage = static_cast<int>(Send(LVM_GETCOUNTPERPAGE));
  // Four pixels above the down arrow, so in the track under the thumb.
  Tap({200 - bar / 2, 120 - bar - 4});
  EXPECT_EQ(Send(LVM_GETTOPINDEX), 1 + perPage);
  Tap({200 - bar / 2, bar / 2});  // the up arrow
  EXPECT_EQ(Send(LVM_GETTOPINDEX), perPage);
  EXPECT_EQ(ItemRect(perPage).top, ItemRect(0).top + perPage * (ItemRect(1).top - ItemRect(0).top));

  // Dragging the thumb down to the bottom shows the last rows.
  clock_.Advance(1000);
  int thumbY = -1;
  for (int y = bar; y < 120 - bar && thumbY < 0; ++y) {
    // The first highlighted pixel under the up arrow is the thumb's upper edge; three pixels
    // further down, the press lands inside the thumb.
    if (At({200 - bar / 2, y}) == SysPixel(COLOR_BTNHIGHLIGHT)) thumbY = y + 3;
  }
  ASSERT_GT(thumbY, 0) << "the thumb's raised edge";
  Pointer(InputEvent::Type::PointerDown, {200 - bar / 2, thumbY});
  // Pulls past the end of the track, onto the list's last line of pixels; the list stops at the
  // last full page.
  Pointer(InputEvent::Type::PointerMove, {200 - bar / 2, 119});
  Pointer(InputEvent::Type::PointerUp, {200 - bar / 2, 119});
  EXPECT_EQ(Send(LVM_GETTOPINDEX), 40 - perPage);

  // Columns wider than the list bring the horizontal bar; its right arrow scrolls a few pixels.
  Send(LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(300, 0));
  Pump();
  // Steps left over the corner where the bars meet: the arrow's middle is one and a half bar
  // widths from the edge.
  Tap({200 - bar - bar / 2, 120 - bar / 2});
  EXPECT_LT(ItemRect(0).left, 0);
  EXPECT_GT(ItemRect(0).left, -20);
}

TEST_F(ListViewTest, EnsureVisibleScrollsOnlyWhenTheRowIsOutOfView) {
  MakeList(0, 200, 120);
  Fill(40);
  int perPage = static_cast<int>(Send(LVM_GETCOUNTPERPAGE));
  Pump();
  EXPECT_TRUE(Send(LVM_ENSUREVISIBLE, 3, FALSE));
  EXPECT_EQ(Send(LVM_GETTOPINDEX), 0);
  EXPECT_FALSE(Dirty()) << "nothing moved";
  EXPECT_TRUE(Send(LVM_ENSUREVISIBLE, 25, FALSE));
  // Scrolls just far enough: row 25 becomes the last whole row of the page. Going back up to row 2
  // makes that row the first.
  EXPECT_EQ(Send(LVM_GETTOPINDEX), 25 - perPage + 1);
  EXPECT_TRUE(Send(LVM_ENSUREVISIBLE, 2, FALSE));
  EXPECT_EQ(Send(LVM_GETTOPINDEX), 2);
}

TEST_F(ListViewTest, HighlightsTheSelectedRowByTheFocus) {
  struct Case {
    DWORD style;
    bool focus;
    int back;  // a system colour, or -1 for the list's own
  };
  const Case cases[] = {
      {0, true, COLOR_HIGHLIGHT},
      {LVS_SHOWSELALWAYS, true, COLOR_HIGHLIGHT},
      {LVS_SHOWSELALWAYS, false, COLOR_BTNFACE},
      {0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " focus " << c.focus);
    MakeList(c.style);
    Fill(4);
    // A colour of the list's own, so that an unfocused row without LVS_SHOWSELALWAYS can be told
    // from a highlighted one.
    Send(LVM_SETTEXTBKCOLOR, 0, RGB(250, 240, 200));
    Tap(RowPoint(1));
    if (!c.focus) SetFocus(frame_);
    Pump();
    RECT r = ItemRect(1);
    POINT empty{r.right - 10, (r.top + r.bottom) / 2};  // no text there
    EXPECT_EQ(At(empty), c.back >= 0 ? SysPixel(c.back) : PixelOf(RGB(250, 240, 200)));
    EXPECT_EQ(At({empty.x, ItemRect(2).top + 3}), PixelOf(RGB(250, 240, 200)));
    if (c.focus) {
      RECT cell{r.left, r.top + 1, r.left + 100, r.bottom - 1};
      EXPECT_GT(CountNear(cell, SysPixel(COLOR_HIGHLIGHTTEXT)), 0) << "the text in its colour";
    }
    DestroyWindow(list_);
  }
}

TEST_F(ListViewTest, PaintsInTheColoursItIsGiven) {
  MakeList();
  Fill(2);
  EXPECT_EQ(Send(LVM_GETTEXTCOLOR), static_cast<LRESULT>(GetSysColor(COLOR_WINDOWTEXT)));
  EXPECT_EQ(Send(LVM_GETTEXTBKCOLOR), static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(Send(LVM_GETBKCOLOR), static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)));
  const COLORREF text = RGB(0, 160, 0), cell = RGB(255, 0, 0), empty = RGB(0, 0, 255);
  SetCell(0, 0, u"EEEEEEEE");
  EXPECT_TRUE(Send(LVM_SETTEXTCOLOR, 0, text));
  EXPECT_TRUE(Send(LVM_SETTEXTBKCOLOR, 0, cell));
  EXPECT_TRUE(Send(LVM_SETBKCOLOR, 0, empty));
  EXPECT_EQ(Send(LVM_GETTEXTCOLOR), static_cast<LRESULT>(text));
  EXPECT_EQ(Send(LVM_GETTEXTBKCOLOR), static_cast<LRESULT>(cell));
  EXPECT_EQ(Send(LVM_GETBKCOLOR), static_cast<LRESULT>(empty));
  Pump();
  RECT r = ItemRect(0);
  EXPECT_EQ(At({r.right - 5, (r.top + r.bottom) / 2}), PixelOf(cell));
  EXPECT_GT(CountNear({r.left, r.top, r.left + 100, r.bottom}, PixelOf(text)), 0);
  EXPECT_EQ(At({50, ItemRect(1).bottom + 5}), PixelOf(empty)) << "below the rows";
  EXPECT_EQ(At({190, r.top + 3}), PixelOf(empty)) << "right of the columns";

  // The same colours again change nothing, and repaint nothing.
  EXPECT_FALSE(Dirty());
  Send(LVM_SETTEXTCOLOR, 0, text);
  Send(LVM_SETTEXTBKCOLOR, 0, cell);
  Send(LVM_SETBKCOLOR, 0, empty);
  EXPECT_FALSE(Dirty());
}

TEST_F(ListViewTest, AChangeRepaintsOnlyWhatItChanges) {
  MakeList(0, 200, 120);
  Fill(40);
  Pump();
  ASSERT_FALSE(Dirty());
  SetCell(2, 1, u"new");
  RECT dirty;
  ASSERT_TRUE(GetUpdateRect(list_, &dirty, FALSE));
  RECT row = ItemRect(2);
  EXPECT_EQ(dirty.top, row.top);
  EXPECT_EQ(dirty.bottom, row.bottom);
  Pump();

  SetCell(2, 1, u"new");
  EXPECT_FALSE(Dirty()) << "the same text";
  SetCell(35, 1, u"out of view");
  EXPECT_FALSE(Dirty()) << "a row that does not show";
  // Fill already made column 1 80 wide, so this sets nothing new.
  Send(LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(80, 0));
  // Selects a row out of view, which neither scrolls the list nor repaints anything.
  SelectRow(35);
  EXPECT_FALSE(Dirty());
  // The first value says which bits to change and the second what to set them to; the result is
  // the style before, 0.
  EXPECT_EQ(Send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT), 0);
  EXPECT_EQ(Send(LVM_GETEXTENDEDLISTVIEWSTYLE), LVS_EX_FULLROWSELECT);
  EXPECT_FALSE(Dirty());
}

// Below the last row the list shows its background whatever its rows and columns hold: refilling
// a list (as each page of the program does) repaints down to the lower of the last rows only.
TEST_F(ListViewTest, RefillingRepaintsNothingBelowTheRows) {
  MakeList(0, 200, 120);
  Fill(4);
  Pump();
  // Read now, because the row is gone when the update region is checked.
  const int fourRowsBottom = ItemRect(3).bottom;
  Send(LVM_DELETEALLITEMS);
  // Ends when column 1 no longer exists. Column 0 cannot be deleted, so it is kept and given its
  // new width.
  while (Send(LVM_DELETECOLUMN, 1) != FALSE) {
  }
  Send(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(120, 0));
  AddColumn(1, u"Other", 60);
  AddRow(0, u"one", 0);
  AddRow(1, u"two", 0);
  RECT dirty;
  ASSERT_TRUE(GetUpdateRect(list_, &dirty, FALSE));
  EXPECT_EQ(dirty.top, ItemRect(0).top);
  // Two rows stand where four stood, so the repaint has to reach the old bottom to wipe out rows 2
  // and 3.
  EXPECT_EQ(dirty.bottom, fourRowsBottom);
  EXPECT_TRUE(GetUpdateRect(Header(), nullptr, FALSE)) << "the new titles";
  Pump();
  EXPECT_EQ(At({50, ItemRect(1).bottom + 5}), SysPixel(COLOR_WINDOW)) << "the old rows' place";
}

}  // namespace
}  // namespace kv::comctl
