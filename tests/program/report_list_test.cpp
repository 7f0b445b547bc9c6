// The report list in the running program: the wrapper's clearing and column rules, the pane
// layout, the notification decoder, and sorting by a tap on a column header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state.h"
#include "controls/report_list.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"

namespace kv::test {
namespace {

int ColumnCount(HWND list) {
  return ListColumnCount(list);
}
ListColumn ColumnAt(HWND list, int index) {
  return ListColumnAt(list, index);
}
std::u16string Cell(HWND list, int row, int column) {
  return ListCell(list, row, column);
}

class ReportListTest : public ::testing::Test {
 protected:
  void SetUp() override { h.Start(); }
  void TearDown() override { EXPECT_EQ(h.Finish(), 0); }
  ProgramHarness h;
};

TEST_F(ReportListTest, ClearingLeavesOnlyTheZeroWidthPlaceholderAfterThePagesColumns) {
  // A list that never had a column: one clear leaves the placeholder alone, and so does the next.
  ReportList fresh;
  ASSERT_TRUE(fresh.Create(h.MainWindow(), nullptr, 0, 0, 0));
  EXPECT_EQ(ColumnCount(fresh.window), 0);
  for (int round = 0; round < 2; ++round) {
    fresh.Clear();
    ASSERT_EQ(ColumnCount(fresh.window), 1);
    EXPECT_EQ(ColumnAt(fresh.window, 0).text, u"");
    EXPECT_EQ(ColumnAt(fresh.window, 0).width, 0);
    EXPECT_EQ(fresh.ColumnCount, 0);
  }
  // After a page of four columns, a page of two leaves three: its two and the placeholder.
  HWND list = MainList.window;
  MainList.Clear();
  for (int i = 0; i < 4; ++i)
    MainList.AddColumn(u"Four", 20, i, LVCFMT_LEFT);
  MainList.AddRow(0, u"row", 0);
  MainList.Clear();
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(MainList.AddColumn(u"One", 50, 0, LVCFMT_LEFT), 0);
  EXPECT_EQ(MainList.AddColumn(u"Two", 50, 1, LVCFMT_RIGHT), 1);
  ASSERT_EQ(ColumnCount(list), 3);
  EXPECT_EQ(ColumnAt(list, 0).text, u"One");
  EXPECT_EQ(ColumnAt(list, 1).text, u"Two");
  EXPECT_EQ(ColumnAt(list, 2).text, u"");
  EXPECT_EQ(ColumnAt(list, 2).width, 0);
  EXPECT_EQ(MainList.ColumnCount, 2);
}

TEST_F(ReportListTest, ColumnWidthsArePercentOfTheWidthInWholeHundredths) {
  // The list is 485 pixels wide: a percent is 4 pixels.
  ASSERT_EQ(MainList.width, 485);
  MainList.Clear();
  MainList.AddColumn(u"Half", 50, 0, LVCFMT_LEFT);
  EXPECT_EQ(ColumnAt(MainList.window, 0).width, 200);
  // Narrower than 100 pixels, every column is 0 wide.
  MainList.SetWidth(99);
  MainList.AddColumn(u"Narrow", 50, 1, LVCFMT_LEFT);
  EXPECT_EQ(ColumnAt(MainList.window, 1).width, 0);
}

TEST_F(ReportListTest, FillsTheRightOfTheWindowAsTheLayoutPlacesIt) {
  struct Case {
    int clientWidth;
    RECT list;
    int column0, column1;
  };
  // A 640-wide client: the list reaches 1 pixel past the right edge; 599: 65 pixels stay empty.
  for (const Case& c :
       {Case{599, {130, 25, 534, 213}, 140, 260}, Case{640, {156, 25, 641, 213}, 140, 260}}) {
    SendMessageW(h.MainWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.clientWidth, 214));
    RECT r = h.ScreenRect(MainList.window);
    EXPECT_EQ(r.left, c.list.left) << c.clientWidth;
    EXPECT_EQ(r.top, c.list.top);
    EXPECT_EQ(r.right, c.list.right) << c.clientWidth;
    EXPECT_EQ(r.bottom, c.list.bottom);
    EXPECT_EQ(ColumnAt(MainList.window, 0).width, c.column0);
    EXPECT_EQ(ColumnAt(MainList.window, 1).width, c.column1);
  }
  // A real resize of the screen lays the list out the same way, and the repaint that follows
  // refills the page with its own column widths.
  h.driver().Resize(599, 240);
  RECT r = h.ScreenRect(MainList.window);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.right, 534);
  EXPECT_EQ(ColumnAt(MainList.window, 0).width, 200);
}

TEST_F(ReportListTest, DecodesTheListsNotificationsAndNothingElse) {
  HWND list = MainList.window;
  NMITEMACTIVATE n{};
  n.hdr.hwndFrom = list;
  n.iItem = 7;
  struct Case {
    UINT code;
    int action;
    int value;
  };
  // No row is selected: the key reports the selection mark -1.
  for (const Case& c : {Case{LVN_ITEMACTIVATE, 1, 7}, Case{LVN_ITEMCHANGED, 5, 7},
                        Case{LVN_KEYDOWN, 2, -1}, Case{NM_RCLICK, 3, 7}, Case{NM_CLICK, 0, 0}}) {
    n.hdr.code = c.code;
    int action = 99, value = 99;
    EXPECT_TRUE(MainList.DecodeNotification(&n.hdr, action, value));
    EXPECT_EQ(action, c.action) << c.code;
    EXPECT_EQ(value, c.value) << c.code;
  }
  n.hdr.hwndFrom = CommandBarWindow;
  int action = 99, value = 98;
  EXPECT_FALSE(MainList.DecodeNotification(&n.hdr, action, value));
  EXPECT_EQ(action, 99);
  EXPECT_EQ(value, 98);
}

struct Row {
  LPARAM param;
  std::u16string cells[3];
};

struct SortCase {
  const char* name;
  int column;
  std::vector<Row> rows;
  std::vector<std::u16string> expected;  // column 0 of each row after the sort
};

void PrintTo(const SortCase& c, std::ostream* os) {
  *os << c.name;
}

class SortTest : public ReportListTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortTest, AHeaderTapSortsByTheColumnsRule) {
  const SortCase& c = GetParam();
  MainList.Clear();
  for (int i = 0; i < 3; ++i)
    MainList.AddColumn(u"Column", 30, i, LVCFMT_LEFT);
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    int row = MainList.AddRow(static_cast<int>(r), c.rows[r].cells[0].c_str(), c.rows[r].param);
    MainList.SetCell(row, 1, c.rows[r].cells[1].c_str());
    MainList.SetCell(row, 2, c.rows[r].cells[2].c_str());
  }
  h.display().Resume();
  // The header row is at the top of the list, each column 120 pixels wide.
  RECT list = h.ScreenRect(MainList.window);
  h.driver().Tap(list.left + 1 + c.column * 120 + 20, list.top + 6);
  std::vector<std::u16string> order;
  for (std::size_t r = 0; r < c.rows.size(); ++r)
    order.push_back(Cell(MainList.window, static_cast<int>(r), 0));
  EXPECT_EQ(order, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SortTest,
    ::testing::Values(
        SortCase{"names descend",
                 0,
                 {{1, {u"explorer", u"4", u"10"}},
                  {2, {u"taskmgr", u"2", u"20"}},
                  {3, {u"device", u"9", u"30"}}},
                 {u"taskmgr", u"explorer", u"device"}},
        SortCase{"thread counts as text",
                 1,
                 {{1, {u"a", u"12", u""}}, {2, {u"b", u"9", u""}}, {3, {u"c", u"3", u""}}},
                 {u"b", u"c", u"a"}},
        SortCase{"sizes stop at the comma and directories go last",
                 2,
                 {{1, {u"dir", u"", u"<DIR>"}},
                  {2, {u"big", u"", u"56"}},
                  {3, {u"comma", u"", u"1,234"}},
                  {4, {u"seven", u"", u"7"}}},
                 {u"comma", u"seven", u"big", u"dir"}},
        SortCase{"tagged rows first",
                 0,
                 {{1, {u"mike", u"", u""}},
                  {0x00440001, {u"alpha", u"", u""}},
                  {2, {u"zulu", u"", u""}}},
                 {u"alpha", u"zulu", u"mike"}},
        SortCase{"rows that all carry 0 keep their order",
                 0,
                 {{0, {u"b", u"", u""}}, {0, {u"a", u"", u""}}, {0, {u"c", u"", u""}}},
                 {u"b", u"a", u"c"}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

TEST_F(ReportListTest, ATapOnARowSelectsItAndTheSelectionTravelsWithTheSort) {
  MainList.Clear();
  for (int i = 0; i < 3; ++i)
    MainList.AddColumn(u"Column", 30, i, LVCFMT_LEFT);
  for (const char16_t* name : {u"bravo", u"alpha", u"charlie"}) {
    static LPARAM param = 1;
    MainList.AddRow(99, name, param++);
  }
  h.display().Resume();
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(MainList.window, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  RECT list = h.ScreenRect(MainList.window);
  h.driver().Tap(list.left + 1 + row.left + 10, list.top + 1 + (row.top + row.bottom) / 2);
  EXPECT_EQ(SendMessageW(MainList.window, LVM_GETSELECTIONMARK, 0, 0), 1);
  EXPECT_EQ(GetFocus(), MainList.window);
  h.driver().Tap(list.left + 20, list.top + 6);  // sort by names, descending
  EXPECT_EQ(Cell(MainList.window, 0, 0), u"charlie");
  EXPECT_EQ(SendMessageW(MainList.window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED),
            2);
  EXPECT_EQ(Cell(MainList.window, 2, 0), u"alpha");
}

}  // namespace
}  // namespace kv::test
