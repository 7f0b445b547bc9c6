// The header control on its own, under a frame that records what it is told: its items, the
// changes it reports before and after (and lets its parent refuse), the taps on its items, and
// where it lays itself out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/comctl/control_fixture.h"

namespace kv::comctl {
namespace {

// Drives a header control with messages and pointer events and compares what it tells its parent
// with expected lists. Tests begin with Make, which puts the window on the fixture's frame; the
// frame passes notifications to OnNotify, which appends a Note to notes_ and returns what answer_
// decides. Since notes_ keeps growing, a test clears it before a later step it wants to compare.
// Pump handles pending paints, so it comes before a check of pixels or of the update region.
constexpr int kHeaderX = 10, kHeaderY = 20, kWidth = 300, kHeight = 20;

// A notification as the parent saw it: the item and, where the header says, its width.
struct Note {
  UINT code;
  int item = -1;
  // Stays -1 unless the notification has an item record whose mask includes HDI_WIDTH, so an
  // expected {HDN_ITEMCLICKW, 1} also requires that a tap reports no width.
  int width = -1;
  bool operator==(const Note&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{code " << static_cast<int>(n.code) << ", item " << n.item << ", width " << n.width
            << "}";
}

class HeaderTest : public ControlTest {
 public:
  HWND Control() const override { return header_; }

  LRESULT OnNotify(NMHDR& h) override {
    EXPECT_EQ(h.hwndFrom, header_);
    // The cast relies on the header sending NMHEADERW records, which begin with the NMHDR.
    const auto& n = reinterpret_cast<const NMHEADERW&>(h);
    Note note{h.code, n.iItem};
    if (n.pitem != nullptr && (n.pitem->mask & HDI_WIDTH) != 0) note.width = n.pitem->cxy;
    notes_.push_back(note);
    return answer_ ? answer_(n) : 0;
  }

  void Make(DWORD style) {
    header_ = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | WS_VISIBLE | style, kHeaderX, kHeaderY,
                              kWidth, kHeight, frame_, nullptr, nullptr, nullptr);
    ASSERT_NE(header_, nullptr);
  }
  LRESULT Send(UINT message, WPARAM wParam, const void* record) const {
    return SendMessageW(header_, message, wParam,
                        reinterpret_cast<LPARAM>(const_cast<void*>(record)));
  }
  int Insert(int at, const char16_t* text, int width) const {
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = const_cast<LPWSTR>(text);
    item.cxy = width;
    item.fmt = HDF_STRING | HDF_LEFT;
    // An at of -1 becomes the largest WPARAM, so the control must read it as signed to refuse it
    // instead of appending.
    return static_cast<int>(Send(HDM_INSERTITEMW, static_cast<WPARAM>(at), &item));
  }
  bool SetWidth(int index, int width) const {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    return Send(HDM_SETITEMW, static_cast<WPARAM>(index), &item) != FALSE;
  }
  int Width(int index) const {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    return Send(HDM_GETITEMW, static_cast<WPARAM>(index), &item) != FALSE ? item.cxy : -1;
  }
  RECT ItemRect(int index) const {
    RECT r{};
    Send(HDM_GETITEMRECT, static_cast<WPARAM>(index), &r);
    return r;
  }
  POINT Middle(int index) const {
    RECT r = ItemRect(index);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  HWND header_ = nullptr;
  std::vector<Note> notes_;
  std::function<LRESULT(const NMHEADERW&)> answer_;
};

TEST_F(HeaderTest, ItemsLieSideBySideByTheirWidths) {
  Make(HDS_BUTTONS);
  EXPECT_EQ(Insert(0, u"Value", 80), 0);
  // Pushes "Value" to index 1, so with "Last" the items begin at 0, 100 and 180.
  EXPECT_EQ(Insert(0, u"Name", 100), 0);
  EXPECT_EQ(Insert(9, u"Last", 50), 2) << "past the end appends";
  EXPECT_EQ(Insert(-1, u"Refused", 50), -1);
  EXPECT_EQ(SendMessageW(header_, HDM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Send(HDM_INSERTITEMW, 0, nullptr), -1);

  WCHAR text[4] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT | HDI_FORMAT;
  item.pszText = text;
  item.cchTextMax = 4;
  ASSERT_TRUE(Send(HDM_GETITEMW, 1, &item));
  EXPECT_EQ(std::u16string(text), u"Val") << "cut to the caller's buffer";
  EXPECT_EQ(item.fmt, HDF_STRING | HDF_LEFT);
  EXPECT_FALSE(Send(HDM_GETITEMW, 3, &item));
  EXPECT_FALSE(Send(HDM_GETITEMW, 0, nullptr));

  EXPECT_EQ(ItemRect(1).left, 100);
  EXPECT_EQ(ItemRect(1).right, 180);
  EXPECT_EQ(ItemRect(2).top, 0);
  EXPECT_EQ(ItemRect(2).bottom, kHeight);
  RECT r{};
  EXPECT_FALSE(Send(HDM_GETITEMRECT, 3, &r));

  EXPECT_TRUE(SendMessageW(header_, HDM_DELETEITEM, 0, 0));
  EXPECT_FALSE(SendMessageW(header_, HDM_DELETEITEM, 2, 0));
  // "Last" is now item 1 and begins where the 80 pixels of "Value" end.
  EXPECT_EQ(ItemRect(1).left, 80);
  EXPECT_TRUE(notes_.empty()) << "inserting and deleting tell the parent nothing";
}

TEST_F(HeaderTest, AChangeIsToldBeforeAndAfterAndTheParentMayRefuseIt) {
  Make(HDS_BUTTONS);
  Insert(0, u"Name", 100);
  Insert(1, u"Value", 80);
  // Clears the update region left by creation and insertion, so that the rectangle read below
  // comes from the new width alone.
  Pump();
  ASSERT_TRUE(SetWidth(0, 60));
  EXPECT_EQ(notes_, (std::vector<Note>{{HDN_ITEMCHANGINGW, 0, 60}, {HDN_ITEMCHANGEDW, 0, 60}}));
  EXPECT_EQ(Width(0), 60);
  RECT dirty;
  ASSERT_TRUE(GetUpdateRect(header_, &dirty, FALSE));
  EXPECT_EQ(dirty.left, 0) << "the item and all to its right";
  EXPECT_EQ(dirty.right, kWidth);
  Pump();

  notes_.clear();
  // Returns 1 to HDN_ITEMCHANGINGW, which refuses the change; no HDN_ITEMCHANGEDW follows and the
  // width stays 80.
  answer_ = [](const NMHEADERW& n) -> LRESULT { return n.hdr.code == HDN_ITEMCHANGINGW; };
  EXPECT_FALSE(SetWidth(1, 10));
  EXPECT_EQ(notes_, (std::vector<Note>{{HDN_ITEMCHANGINGW, 1, 10}}));
  EXPECT_EQ(Width(1), 80);
  EXPECT_FALSE(Dirty());
  EXPECT_FALSE(SetWidth(5, 10));
}

TEST_F(HeaderTest, ATapIsReportedWhenThePointerComesUpOverTheItemItWentDownOn) {
  for (DWORD style : {static_cast<DWORD>(HDS_BUTTONS), DWORD{0}}) {
    SCOPED_TRACE(style);
    Make(style);
    Insert(0, u"Name", 100);
    Insert(1, u"Value", 80);
    Pump();
    bool buttons = style != 0;
    EXPECT_EQ(At({5, 1}), SysPixel(buttons ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE)) << "raised";
    notes_.clear();
    clock_.Advance(1000);
    Pointer(InputEvent::Type::PointerDown, Middle(1));
    // Item 1 begins at x 100, so 105 is five pixels inside its left edge. Without HDS_BUTTONS the
    // face colour is expected through the whole tap.
    EXPECT_EQ(At({105, 0}), SysPixel(buttons ? COLOR_BTNSHADOW : COLOR_BTNFACE)) << "pushed in";
    Pointer(InputEvent::Type::PointerMove, Middle(0));
    EXPECT_EQ(At({105, 1}), SysPixel(buttons ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE)) << "let go";
    // Leaving the item releases its pushed look but not the press: coming back and lifting there
    // still counts as a tap.
    Pointer(InputEvent::Type::PointerMove, Middle(1));
    EXPECT_TRUE(notes_.empty());
    Pointer(InputEvent::Type::PointerUp, Middle(1));
    EXPECT_EQ(notes_, (std::vector<Note>{{HDN_ITEMCLICKW, 1}}));
    EXPECT_EQ(At({105, 1}), SysPixel(buttons ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE)) << "out again";

    // Down on one item and up on another is no tap; nor is a tap beyond the items.
    notes_.clear();
    clock_.Advance(1000);
    Pointer(InputEvent::Type::PointerDown, Middle(0));
    Pointer(InputEvent::Type::PointerMove, Middle(1));
    Pointer(InputEvent::Type::PointerUp, Middle(1));
    // The items end at 180 and the header at 300, so x 250 is on the header but on no item.
    Tap({250, 10});
    EXPECT_TRUE(notes_.empty());
    DestroyWindow(header_);
  }
}

TEST_F(HeaderTest, TheLayoutTakesTheTopOfTheRectangleAsHighAsTheFontAsks) {
  Make(HDS_BUTTONS);
  const int height = FontHeight() + 6;
  struct Case {
    DWORD style;
    RECT area;
    int cy;
  };
  const Case cases[] = {
      {0, {5, 10, 205, 100}, height},
      {0, {5, 10, 205, 14}, 4},  // no higher than the rectangle
      {HDS_HIDDEN, {5, 10, 205, 100}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cy);
    // The call replaces the whole style, so the child and visible bits are given again with the
    // case's own.
    SetWindowLongW(header_, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | c.style));
    // HDM_LAYOUT moves the top of the rectangle it is given, so it gets a copy and c.area stays
    // for the comparison.
    RECT area = c.area;
    WINDOWPOS pos{};
    HDLAYOUT layout{&area, &pos};
    ASSERT_TRUE(Send(HDM_LAYOUT, 0, &layout));
    EXPECT_EQ(pos.hwnd, header_);
    EXPECT_EQ(pos.x, 5);
    EXPECT_EQ(pos.y, 10);
    EXPECT_EQ(pos.cx, 200);
    EXPECT_EQ(pos.cy, c.cy);
    // The header takes cy from the top: the second case, from 10 to 14, leaves nothing, and the
    // hidden header leaves all.
    EXPECT_EQ(area.top, 10 + c.cy);
    EXPECT_EQ(area.bottom, c.area.bottom);
  }
  HDLAYOUT empty{nullptr, nullptr};
  EXPECT_FALSE(Send(HDM_LAYOUT, 0, &empty));
}

}  // namespace
}  // namespace kv::comctl
