// Input: where taps and keys go (activation, capture, disabled windows, the focus), the
// characters made from keys, and accelerators.
#include <gtest/gtest.h>

#include "tests/platform/user/user_fixture.h"

namespace kv::user::testing {
namespace {

using Type = InputEvent::Type;

class InputTest : public UserTest {
 protected:
  void Tap(int x, int y) {
    Input({Pointer(Type::PointerDown, x, y), Pointer(Type::PointerUp, x, y)});
  }
  std::vector<UINT> PointerMessages(HWND w) const {
    return Got(w, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE});
  }
  static POINT Where(const Call& c) { return {GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)}; }
};

const std::vector<UINT> kTapped{WM_LBUTTONDOWN, WM_LBUTTONUP};

TEST_F(InputTest, ATapActivatesItsWindowAndGoesToTheWindowUnderIt) {
  HWND back = Create(WS_POPUP | WS_CAPTION | WS_VISIBLE, {100, 50, 400, 200});
  HWND child = Create(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, back);  // (111, 79) on the screen
  HWND front = Create(WS_POPUP | WS_VISIBLE, {0, 0, 120, 200});
  ASSERT_EQ(GetActiveWindow(), front);
  calls_.clear();

  Tap(115, 100);  // child's place, but front covers it there
  EXPECT_EQ(PointerMessages(front), kTapped);
  EXPECT_TRUE(PointerMessages(child).empty());
  EXPECT_EQ(GetActiveWindow(), front);

  calls_.clear();
  Tap(140, 100);
  EXPECT_EQ(GetActiveWindow(), back);
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), back);
  EXPECT_EQ(GetFocus(), back);  // a tap activates; it does not give the child the focus
  ASSERT_EQ(PointerMessages(child), kTapped);
  POINT p = Where(CallsOf(WM_LBUTTONDOWN).front());
  EXPECT_EQ(p.x, 29);
  EXPECT_EQ(p.y, 21);
  EXPECT_TRUE(PointerMessages(back).empty());
  EXPECT_EQ(Got(front, {WM_ACTIVATE}).size(), 1u);

  // The caption activates but is not the client's to hear.
  SetForegroundWindow(front);
  calls_.clear();
  Tap(300, 55);
  EXPECT_EQ(GetActiveWindow(), back);
  EXPECT_TRUE(PointerMessages(back).empty());
}

TEST_F(InputTest, TheCaptureGetsThePointerEvenOutside) {
  HWND w = Create(WS_POPUP | WS_VISIBLE, {100, 100, 200, 200});
  HWND other = Create(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  answer_ = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == w && m == WM_LBUTTONDOWN) SetCapture(w);
    if (h == w && m == WM_LBUTTONUP) ReleaseCapture();
    return std::nullopt;
  };
  calls_.clear();
  Input({Pointer(Type::PointerDown, 150, 150), Pointer(Type::PointerMove, 10, 20),
         Pointer(Type::PointerUp, 10, 20)});
  EXPECT_EQ(PointerMessages(w), (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
  EXPECT_TRUE(PointerMessages(other).empty());
  POINT up = Where(CallsOf(WM_LBUTTONUP).front());
  EXPECT_EQ(up.x, -90);
  EXPECT_EQ(up.y, -80);
  EXPECT_EQ(GetCapture(), nullptr);

  Input({Pointer(Type::PointerMove, 10, 20)});
  EXPECT_EQ(PointerMessages(other), (std::vector<UINT>{WM_MOUSEMOVE}));
}

TEST_F(InputTest, DisabledWindowsGetNoPointerInput) {
  HWND main = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  HWND off = Create(WS_CHILD | WS_VISIBLE | WS_DISABLED, {10, 10, 60, 60}, main);
  HWND dialog = Create(WS_POPUP | WS_VISIBLE, {350, 0, 600, 200});
  HWND inDialog = Create(WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, dialog);
  EnableWindow(dialog, FALSE);
  SetForegroundWindow(main);
  calls_.clear();

  Tap(20, 20);  // a disabled child leaves the tap to its parent
  EXPECT_TRUE(PointerMessages(off).empty());
  EXPECT_EQ(PointerMessages(main), kTapped);

  Tap(360, 10);  // a disabled window is not activated, nor is anything in it reached
  EXPECT_TRUE(PointerMessages(dialog).empty());
  EXPECT_TRUE(PointerMessages(inDialog).empty());
  EXPECT_EQ(GetActiveWindow(), main);
}

TEST_F(InputTest, KeysGoToTheFocusOrElseTheActiveWindow) {
  HWND main = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  HWND field = Create(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, main);
  SetFocus(field);
  calls_.clear();
  Input(Press('K'));
  EXPECT_EQ(Got(field, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
            (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  Input(Press(VK_F4, InputEvent::kAlt));
  EXPECT_EQ(Got(field, {WM_SYSKEYDOWN, WM_SYSKEYUP}),
            (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP}));
  EXPECT_TRUE(Got(main, {WM_KEYDOWN, WM_SYSKEYDOWN}).empty());

  SetFocus(nullptr);
  calls_.clear();
  Input(Press(VK_RETURN));
  EXPECT_EQ(Got(main, {WM_KEYDOWN}).size(), 1u);
  EXPECT_TRUE(Got(field, {WM_KEYDOWN}).empty());
}

TEST_F(InputTest, TranslateMessageMakesCharactersOfAUsKeyboard) {
  HWND w = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  struct Case {
    unsigned vk, modifiers;
    UINT message;  // 0: no character
    char16_t ch;
  };
  constexpr unsigned kShift = InputEvent::kShift, kCtrl = InputEvent::kControl;
  const Case cases[] = {
      {'A', 0, WM_CHAR, u'a'},
      {'A', kShift, WM_CHAR, u'A'},
      {'7', 0, WM_CHAR, u'7'},
      {'1', kShift, WM_CHAR, u'!'},
      {'0', kShift, WM_CHAR, u')'},
      {VK_OEM_2, 0, WM_CHAR, u'/'},
      {VK_OEM_2, kShift, WM_CHAR, u'?'},
      {VK_OEM_7, kShift, WM_CHAR, u'"'},
      {VK_OEM_MINUS, kShift, WM_CHAR, u'_'},
      {VK_SPACE, 0, WM_CHAR, u' '},
      {VK_RETURN, 0, WM_CHAR, u'\r'},
      {'C', kCtrl, WM_CHAR, 3},
      {'X', InputEvent::kAlt, WM_SYSCHAR, u'x'},
      {VK_OEM_2, InputEvent::kAlt, WM_SYSCHAR, u'/'},
      {'1', kCtrl, 0, 0},
      {VK_F1, 0, 0, 0},
      {VK_LEFT, kShift, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "vk " << c.vk << " modifiers " << c.modifiers);
    calls_.clear();
    Input(Press(c.vk, c.modifiers));
    std::vector<Call> chars = CallsOf(WM_CHAR);
    for (const Call& s : CallsOf(WM_SYSCHAR))
      chars.push_back(s);
    if (c.message == 0) {
      EXPECT_TRUE(chars.empty());
      continue;
    }
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].window, w);
    EXPECT_EQ(chars[0].message, c.message);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(c.ch));
  }
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

class AcceleratorTest : public InputTest {
 protected:
  AcceleratorTest() {
    const ACCEL entries[] = {
        {FALT, '/', 7},
        {FVIRTKEY | FCONTROL, 'C', 8},
        {FVIRTKEY, VK_F5, 9},
        {FVIRTKEY | FSHIFT, VK_F5, 10},
        {FVIRTKEY | FALT, VK_F4, 11},
    };
    table_ = CreateAcceleratorTableW(entries, 5);
    main_ = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    field_ = Create(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, main_);
    SetFocus(field_);
  }
  ~AcceleratorTest() override { DestroyAcceleratorTable(table_); }

  // Presses the key under a loop that translates the main window's accelerators, and gives
  // the commands that reached the main window.
  std::vector<WORD> Commands(unsigned vk, unsigned modifiers) {
    calls_.clear();
    for (const InputEvent& e : Press(vk, modifiers)) {
      user_->HandleInput(e);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (TranslateAcceleratorW(main_, table_, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    std::vector<WORD> out;
    for (const Call& c : CallsOf(WM_COMMAND)) {
      EXPECT_EQ(c.window, main_);
      EXPECT_EQ(HIWORD(c.wParam), 1);  // from an accelerator
      out.push_back(LOWORD(c.wParam));
    }
    return out;
  }

  HACCEL table_ = nullptr;
  HWND main_ = nullptr;
  HWND field_ = nullptr;
};

TEST_F(AcceleratorTest, EntriesMatchTheirKeyAndModifiers) {
  // What a match consumes: the key of a virtual-key entry, the character of a character entry.
  enum class Consumed { Nothing, Key, Character };
  struct Case {
    unsigned vk, modifiers;
    std::vector<WORD> commands;
    Consumed consumed;
  };
  constexpr unsigned kShift = InputEvent::kShift, kCtrl = InputEvent::kControl,
                     kAlt = InputEvent::kAlt;
  const Case cases[] = {
      {VK_OEM_2, kAlt, {7}, Consumed::Character},
      {VK_OEM_2, 0, {}, Consumed::Nothing},
      {'C', kCtrl, {8}, Consumed::Key},
      {'C', 0, {}, Consumed::Nothing},
      {'C', kCtrl | kShift, {}, Consumed::Nothing},
      {VK_F5, 0, {9}, Consumed::Key},
      {VK_F5, kShift, {10}, Consumed::Key},
      {VK_F5, kCtrl, {}, Consumed::Nothing},
      {VK_F4, kAlt, {11}, Consumed::Key},
      {VK_F4, 0, {}, Consumed::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "vk " << c.vk << " modifiers " << c.modifiers);
    EXPECT_EQ(Commands(c.vk, c.modifiers), c.commands);
    // The focused child hears whatever was not consumed.
    bool heardKey = false;
    for (const Call& k : calls_) {
      heardKey = heardKey || (k.window == field_ && k.wParam == c.vk &&
                              (k.message == WM_KEYDOWN || k.message == WM_SYSKEYDOWN));
    }
    bool heardCharacter = !Got(field_, {WM_CHAR, WM_SYSCHAR}).empty();
    EXPECT_EQ(heardKey, c.consumed != Consumed::Key);
    if (c.consumed == Consumed::Character) {
      EXPECT_FALSE(heardCharacter);
    }
  }
}

TEST_F(AcceleratorTest, ADisabledWindowConsumesNothing) {
  EnableWindow(main_, FALSE);
  EXPECT_TRUE(Commands(VK_F5, 0).empty());
  EXPECT_EQ(Got(main_, {WM_KEYDOWN}).size(), 1u);  // dispatched as an ordinary key
  EnableWindow(main_, TRUE);
  EXPECT_EQ(Commands(VK_F5, 0), std::vector<WORD>{9});
  MSG m{};
  m.message = WM_KEYDOWN;
  m.wParam = VK_F5;
  EXPECT_EQ(TranslateAcceleratorW(main_, nullptr, &m), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
}

}  // namespace
}  // namespace kv::user::testing
