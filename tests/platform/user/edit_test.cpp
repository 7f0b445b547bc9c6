// The EDIT control: typing and the number filter, Backspace and Delete, the selection by keys,
// taps and drags, the length limit, the parent's notifications, and how it draws.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/user/user_fixture.h"

namespace kv::user::testing {
namespace {

using Type = InputEvent::Type;

// Every field gets this same id, so tests with two fields tell them apart by window handle.
constexpr int kEditId = 77;

// Fixture with one parent window. Tests act on a field through input or messages, then compare its
// text and selection and the WM_COMMAND calls the base class recorded.
class EditTest : public UserTest {
 protected:
  EditTest() {
    parent_ = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 100});
    Pump();
  }

  // For a child window the menu argument carries the control id. Each field is placed 30 pixels
  // below the last, and with the one pixel border a 120 by 20 field has a client area of 118 by
  // 18.
  HWND MakeEdit(DWORD style, const char16_t* text = u"", int width = 120) {
    HWND e = CreateWindowExW(
        0, u"EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, nextY_, width, 20, parent_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
    nextY_ += 30;
    Pump();
    return e;
  }
  // Sends finished characters, bypassing the key translation that Keys and Press go through. Each
  // has its own Input call, so it is handled before the next one arrives.
  void Type(HWND e, const std::u16string& text) {
    SetFocus(e);
    for (char16_t c : text) {
      InputEvent ev;
      // Before a scope operator only types and namespaces are looked up, so this Type is the event
      // enum although the method has the same name.
      ev.type = Type::Char;
      ev.ch = c;
      Input({ev});
    }
  }
  void Keys(unsigned vk, unsigned modifiers = 0, int times = 1) {
    for (int i = 0; i < times; ++i)
      Input(Press(vk, modifiers));
  }
  static std::u16string Text(HWND e) {
    // Holds 255 characters and the terminator; tests with longer text compare its length instead.
    WCHAR buffer[256] = {};
    SendMessageW(e, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  static std::pair<DWORD, DWORD> Selection(HWND e) {
    // Starting at 99 makes an ignored message show up, since no test expects that position.
    DWORD start = 99, end = 99;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  // The notification codes the parent got from the field, in order.
  std::vector<WORD> Notifications(HWND e) const {
    std::vector<WORD> codes;
    for (const Call& c : CallsOf(WM_COMMAND)) {
      // The id alone would match every field, so the sender's handle in lParam is compared too.
      // The code itself is the high word of wParam.
      if (c.window == parent_ && reinterpret_cast<HWND>(c.lParam) == e &&
          LOWORD(c.wParam) == kEditId)
        codes.push_back(HIWORD(c.wParam));
    }
    return codes;
  }
  long Count(HWND e, WORD code) const {
    auto codes = Notifications(e);
    return std::count(codes.begin(), codes.end(), code);
  }
  // Screen point of a field's client pixel.
  static POINT OnScreen(HWND e, int x, int y) {
    POINT p{x, y};
    ClientToScreen(e, &p);
    return p;
  }
  // Does not advance the clock, so two calls at the same place count as a double tap unless the
  // test moves time on between them.
  void Tap(HWND e, int x, unsigned modifiers = 0) {
    POINT p = OnScreen(e, x, 8);
    InputEvent down = Pointer(Type::PointerDown, p.x, p.y);
    InputEvent up = Pointer(Type::PointerUp, p.x, p.y);
    down.modifiers = up.modifiers = modifiers;
    Input({down, up});
  }

  HWND parent_ = nullptr;
  int nextY_ = 10;
};

TEST_F(EditTest, TypingBackspaceAndDeleteEditAtTheCaretAndTellTheParent) {
  HWND e = MakeEdit(0);
  calls_.clear();
  Type(e, u"ab d");
  EXPECT_EQ(Text(e), u"ab d");
  // One notification for each character, the space included.
  EXPECT_EQ(Count(e, EN_CHANGE), 4);
  Keys(VK_LEFT);
  Input(Press('C', InputEvent::kShift));  // through the key and TranslateMessage
  EXPECT_EQ(Text(e), u"ab Cd");
  // The caret is behind the C, so the two presses remove the C and then the space: "ab Cd", "ab
  // d", "abd".
  Keys(VK_BACK);
  Keys(VK_BACK);
  EXPECT_EQ(Text(e), u"abd");
  Keys(VK_HOME);
  Keys(VK_DELETE);
  EXPECT_EQ(Text(e), u"bd");
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{0}, DWORD{0}));
  Keys(VK_END);
  calls_.clear();
  Keys(VK_DELETE);  // nothing after the caret: no change, no notification
  Keys(VK_HOME);
  Keys(VK_BACK);
  EXPECT_EQ(Text(e), u"bd");
  EXPECT_EQ(Count(e, EN_CHANGE), 0);
  // Control characters are not text.
  Type(e, u"\t\r\x1b\x7f");
  EXPECT_EQ(Text(e), u"bd");
}

TEST_F(EditTest, ANumberFieldTakesDigitsOnly) {
  HWND e = MakeEdit(ES_NUMBER);
  Type(e, u"1a2-3 .4");
  EXPECT_EQ(Text(e), u"1234");
  // The same kinds of character pass without ES_NUMBER, so the filter comes from the style.
  HWND plain = MakeEdit(0);
  Type(plain, u"1a-");
  EXPECT_EQ(Text(plain), u"1a-");
}

TEST_F(EditTest, ShiftWithArrowsHomeAndEndSelectsAndTypingReplacesTheSelection) {
  HWND e = MakeEdit(0, u"hello");
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 5, 5);
  // The selection keeps its anchor at 5 while the caret moves to 3. Home then takes the caret to 0
  // and the anchor still holds the other end.
  Keys(VK_LEFT, InputEvent::kShift, 2);
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{3}, DWORD{5}));
  Keys(VK_HOME, InputEvent::kShift);
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{0}, DWORD{5}));
  Keys(VK_RIGHT);  // an arrow without shift drops the selection at its end
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{5}, DWORD{5}));
  Keys(VK_HOME);
  Keys(VK_RIGHT);
  Keys(VK_END, InputEvent::kShift);
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{1}, DWORD{5}));
  // The selection from 1 to 5 is "ello", so the typed letter leaves "hi".
  Type(e, u"i");
  EXPECT_EQ(Text(e), u"hi");
  SendMessageW(e, EM_SETSEL, 0, -1);
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{0}, DWORD{2}));
  Keys(VK_BACK);
  EXPECT_EQ(Text(e), u"");
}

TEST_F(EditTest, SelectionMessagesClampAndReportBothEnds) {
  HWND e = MakeEdit(0, u"abcdef");
  // The cases cover a plain range, reversed ends that come back sorted, an end of -1 meaning the
  // end of the text, an end cut from 100 to 6, and a start of -1 that leaves an empty selection at
  // 6.
  struct Case {
    WPARAM start;
    LPARAM end;
    DWORD wantStart, wantEnd;
  } cases[] = {
      {1, 3, 1, 3}, {4, 2, 2, 4}, {0, -1, 0, 6}, {2, 100, 2, 6}, {static_cast<WPARAM>(-1), 0, 6, 6},
  };
  for (const Case& c : cases) {
    SendMessageW(e, EM_SETSEL, c.start, c.end);
    EXPECT_EQ(Selection(e), std::make_pair(c.wantStart, c.wantEnd)) << c.start << "," << c.end;
  }
  SendMessageW(e, EM_SETSEL, 1, 3);
  // Without pointers the answer is packed into the result, start in the low word and end in the
  // high one.
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELONG(1, 3));
  // Replacing text puts the caret at the start and tells the parent.
  calls_.clear();
  SetWindowTextW(e, u"xy");
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{0}, DWORD{0}));
  EXPECT_EQ(Count(e, EN_CHANGE), 1);
  EXPECT_EQ(SendMessageW(e, WM_GETTEXTLENGTH, 0, 0), 2);
  EXPECT_EQ(GetWindowTextLengthW(e), 2);
  // The same text and selection again change nothing: no repaint, no notification.
  Pump();
  SetWindowTextW(e, u"xy");
  SendMessageW(e, EM_SETSEL, 0, 0);
  // The Pump above cleared all pending painting, so any update region found now would come from
  // the two repeated calls.
  EXPECT_FALSE(GetUpdateRect(e, nullptr, FALSE));
  EXPECT_EQ(Count(e, EN_CHANGE), 1);
}

TEST_F(EditTest, TheLimitHoldsTypedAndReplacedTextButNotSetText) {
  HWND e = MakeEdit(0);
  SendMessageW(e, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 3);
  calls_.clear();
  Type(e, u"12345");
  EXPECT_EQ(Text(e), u"123");
  // The characters 4 and 5 are each turned away with a notification of their own.
  EXPECT_EQ(Count(e, EN_MAXTEXT), 2);
  // A selection makes room.
  SendMessageW(e, EM_SETSEL, 1, 2);
  Type(e, u"x");
  EXPECT_EQ(Text(e), u"1x3");
  // Pasted text goes in as far as it fits.
  SendMessageW(e, EM_SETSEL, 1, 1);
  SendMessageW(e, EM_LIMITTEXT, 5, 0);
  // Three of five places are taken, so "ab" goes in at position 1 and the rest is dropped; the
  // caret ends behind it at 3.
  SendMessageW(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"abcdef"));
  EXPECT_EQ(Text(e), u"1abx3");
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{3}, DWORD{3}));
  SetWindowTextW(e, u"longer than five");
  EXPECT_EQ(Text(e), u"longer than five");
  // A limit of 0 means the largest one, 32767.
  SendMessageW(e, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 32767);
  // An overlong text is cut to what a window holds; a null replacement is nothing.
  std::u16string huge(40000, u'9');
  SetWindowTextW(e, huge.c_str());
  EXPECT_EQ(GetWindowTextLengthW(e), 32767);
  SendMessageW(e, EM_SETSEL, 0, -1);
  // Everything is selected here, so treating null as an empty string would wipe the text.
  SendMessageW(e, EM_REPLACESEL, 0, 0);
  EXPECT_EQ(GetWindowTextLengthW(e), 32767);
}

TEST_F(EditTest, TapsPlaceTheCaretDragsAndShiftTapsSelectDoubleTapsSelectAll) {
  HWND e = MakeEdit(0, u"abcdef");
  HWND other = MakeEdit(0);
  // Focus starts on the other field so that the first tap has to move it and both notifications
  // are sent.
  SetFocus(other);
  calls_.clear();
  Tap(e, 1);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{0}, DWORD{0}));
  EXPECT_EQ(Count(e, EN_SETFOCUS), 1);
  EXPECT_EQ(Count(other, EN_KILLFOCUS), 1);
  Tap(e, 115);  // past the text's end
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{6}, DWORD{6}));
  clock_.Advance(1000);  // not a double tap
  // The caret was left at 6 and stays the anchor, so a shifted tap at the start selects all six
  // characters.
  Tap(e, 1, InputEvent::kShift);
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{0}, DWORD{6}));

  clock_.Advance(1000);
  POINT from = OnScreen(e, 1, 8), to = OnScreen(e, 200, 8);  // dragged out past the edge
  Input({Pointer(Type::PointerDown, from.x, from.y), Pointer(Type::PointerMove, to.x, to.y),
         Pointer(Type::PointerUp, to.x, to.y)});
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{0}, DWORD{6}));
  // The pointer was released outside the field; a capture still held would keep later taps from
  // other windows.
  EXPECT_EQ(GetCapture(), nullptr);

  clock_.Advance(1000);
  Tap(e, 2);
  Tap(e, 2);
  EXPECT_EQ(Selection(e), std::make_pair(DWORD{0}, DWORD{6}));
}

TEST_F(EditTest, TextWiderThanTheFieldScrollsToKeepTheCaretInView) {
  HWND e = MakeEdit(0, u"", 40);
  Type(e, u"0123456789012345678901234567890123456789");
  // After typing, the end is in view: a tap on the right edge lands at the end.
  Tap(e, 37);
  EXPECT_EQ(Selection(e).first, 40u);
  // Without the pause this could count as a double tap, which selects everything and would report
  // a start of 0.
  clock_.Advance(1000);
  Tap(e, 1);
  // The tap on the left edge hits a character beyond the tenth, so the start of the text has been
  // scrolled out.
  EXPECT_GT(Selection(e).first, 10u);
  Keys(VK_HOME);
  clock_.Advance(1000);
  Tap(e, 1);
  EXPECT_EQ(Selection(e).first, 0u);
}

TEST_F(EditTest, ItDrawsTheTextTheSelectionAndTheCaretOnlyWhileFocused) {
  HWND e = MakeEdit(0, u"WWWW");
  Pump();
  POINT origin = OnScreen(e, 0, 0);
  // Counts exact colour matches over the whole 118 by 18 client area.
  auto count = [&](COLORREF colour) {
    int n = 0;
    for (int y = 0; y < 18; ++y) {
      for (int x = 0; x < 118; ++x)
        n += At(origin.x + x, origin.y + y) == colour ? 1 : 0;
    }
    return n;
  };
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The baseline without focus: a focused field must show more of this colour because of the
  // caret, and must return to exactly this number afterwards.
  int unfocusedInk = count(text);
  EXPECT_GT(unfocusedInk, 0);
  EXPECT_EQ(count(highlight), 0);

  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, 2);
  Pump();
  EXPECT_GT(count(highlight), 0);
  // An empty selection at the end removes the highlight and leaves only the caret as the
  // difference.
  SendMessageW(e, EM_SETSEL, 4, 4);
  Pump();
  EXPECT_EQ(count(highlight), 0);
  EXPECT_GT(count(text), unfocusedInk);  // the caret

  SetFocus(parent_);
  Pump();
  EXPECT_EQ(count(text), unfocusedInk);
}

TEST_F(EditTest, ADisabledFieldIsGreyAndTakesNoTaps) {
  HWND e = MakeEdit(0, u"WWWW");
  EnableWindow(e, FALSE);
  Pump();
  POINT inside = OnScreen(e, 100, 10);
  EXPECT_EQ(At(inside.x, inside.y), GetSysColor(COLOR_BTNFACE));
  // Focus is put on the parent first, so a tap that wrongly reached the field would show as a
  // change of focus.
  SetFocus(parent_);
  Tap(e, 5);
  EXPECT_EQ(GetFocus(), parent_);
  EnableWindow(e, TRUE);
  Pump();
  EXPECT_EQ(At(inside.x, inside.y), GetSysColor(COLOR_WINDOW));
}

}  // namespace
}  // namespace kv::user::testing
