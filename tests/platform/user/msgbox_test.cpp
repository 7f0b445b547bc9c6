// Message boxes: modal over their owner, answered by a tap on a button, by keys or by a close
// request, and ended by a quit that the outer loop then sees.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/user/user_fixture.h"

namespace kv::user::testing {
namespace {

using Type = InputEvent::Type;

class MessageBoxTest : public UserTest {
 protected:
  MessageBoxTest() : display_(clock_) {
    platform_.display = &display_;
    owner_ = Create(WS_POPUP | WS_VISIBLE, {0, 0, kScreenWidth, kScreenHeight});
    Pump();
  }
  ~MessageBoxTest() override { platform_.display = nullptr; }

  // The box on the screen: the active window while it runs.
  HWND Box() const { return GetActiveWindow(); }
  std::u16string Text(HWND w) const {
    WCHAR text[64] = {};
    GetWindowTextW(w, text, 64);
    return text;
  }
  // True when no quit is waiting: the box was answered, not ended for want of a script.
  static bool NoQuit() {
    MSG m;
    return !PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
  }

  ScriptedDisplay display_;
  HWND owner_ = nullptr;
};

TEST_F(MessageBoxTest, YesAndNoAreAnsweredByATapWhileTheOwnerWaitsDisabled) {
  HWND field = Create(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, owner_);
  for (int answer : {IDYES, IDNO}) {
    SetFocus(field);
    SCOPED_TRACE(answer);
    HWND box = nullptr;
    bool ownerEnabled = true;
    std::u16string caption;
    display_.Then([&] {
      box = Box();
      ownerEnabled = IsWindowEnabled(owner_);
      caption = Text(box);
      calls_.clear();
      return std::vector<InputEvent>{Pointer(Type::PointerDown, 20, 20),
                                     Pointer(Type::PointerUp, 20, 20)};
    });
    display_.Then([&] { return TapOn(GetDlgItem(box, answer)); });
    EXPECT_EQ(MessageBoxW(owner_, u"Leave?", u"Kestrovan", MB_YESNO | MB_ICONQUESTION), answer);
    EXPECT_TRUE(NoQuit());
    EXPECT_EQ(display_.stepsLeft(), 0u);

    ASSERT_NE(box, owner_);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_EQ(caption, u"Kestrovan");
    // The tap on the owner is lost.
    EXPECT_TRUE(Got(owner_, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    EXPECT_TRUE(Got(field, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(GetActiveWindow(), owner_);
    EXPECT_EQ(GetFocus(), field);  // back where it was
    EXPECT_EQ(LiveWindows(), baseWindows_ + 2);
  }
}

TEST_F(MessageBoxTest, ANullCaptionReadsErrorAndANullOwnerDisablesNothing) {
  std::u16string caption;
  HWND owner = owner_;
  display_.Then([&] {
    HWND box = Box();
    caption = Text(box);
    owner = GetWindow(box, GW_OWNER);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    return TapOn(GetDlgItem(box, IDOK));
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"Something failed.", nullptr, MB_OK | MB_ICONHAND), IDOK);
  EXPECT_TRUE(NoQuit());
  EXPECT_EQ(caption, u"Error");
  EXPECT_EQ(owner, nullptr);
}

// A message box is a dialog, as on Windows and CE, by the class any program reads.
TEST_F(MessageBoxTest, ABoxIsOfTheDialogClass) {
  std::u16string name;
  display_.Then([&] {
    WCHAR text[16] = {};
    GetClassNameW(Box(), text, 16);
    name = text;
    return Press(VK_ESCAPE);
  });
  MessageBoxW(owner_, u"Text", u"Caption", MB_OK);
  EXPECT_EQ(name, u"#32770");
}

// The box is a dialog made from a template, as CE makes it: its icon and its text are static
// controls before the answers, and a program walking its windows meets them in that order, the
// answers as the row shows them from left to right.
TEST_F(MessageBoxTest, ItsIconTextAndAnswersAreItsControlsInTemplateOrder) {
  struct Control {
    std::u16string className, text;
    int id;
    bool operator==(const Control&) const = default;
  };
  struct Case {
    UINT type;
    std::vector<Control> controls;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_ICONQUESTION,
       {{u"STATIC", u"", 20},
        {u"STATIC", u"Leave?", 0xFFFF},
        {u"BUTTON", u"Yes", IDYES},
        {u"BUTTON", u"No", IDNO},
        {u"BUTTON", u"Cancel", IDCANCEL}}},
      {MB_OK, {{u"STATIC", u"Leave?", 0xFFFF}, {u"BUTTON", u"OK", IDOK}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<Control> walked;
    std::vector<LONG> lefts;
    HICON icon = nullptr;
    RECT units{0, 0, 4, 8};
    BOOL mapped = FALSE;
    display_.Then([&] {
      HWND box = Box();
      for (HWND w = GetWindow(box, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        WCHAR name[16] = {};
        GetClassNameW(w, name, 16);
        walked.push_back({name, Text(w), GetDlgCtrlID(w)});
        RECT r;
        GetWindowRect(w, &r);
        if (std::u16string(name) == u"BUTTON") lefts.push_back(r.left);
      }
      icon = reinterpret_cast<HICON>(SendDlgItemMessageW(box, 20, STM_GETIMAGE, IMAGE_ICON, 0));
      mapped = MapDialogRect(box, &units);
      return Press(VK_ESCAPE);
    });
    MessageBoxW(owner_, u"Leave?", u"Caption", c.type);
    EXPECT_EQ(walked, c.controls);
    EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
    EXPECT_EQ(icon != nullptr, (c.type & MB_ICONQUESTION) != 0) << "the icon shows a picture";
    EXPECT_TRUE(mapped) << "it has the dialog units of its font";
    EXPECT_GT(units.right, 0);
  }
  EXPECT_EQ(platform_.handles.Live(HandleKind::Icon), 0u) << "the pictures go with their boxes";
}

TEST_F(MessageBoxTest, TheIconIsTheOneTheTypeAsksFor) {
  const std::pair<UINT, std::string_view> cases[] = {
      {MB_OK, "none"},
      {MB_YESNO | MB_ICONINFORMATION, "information"},
      {MB_YESNO | MB_ICONQUESTION, "question"},
      {MB_OK | MB_ICONEXCLAMATION, "warning"},
      {MB_OK | MB_ICONHAND, "stop"},
  };
  for (const auto& [type, icon] : cases) {
    SCOPED_TRACE(icon);
    std::optional<std::string_view> shown;
    display_.Then([&] {
      shown = MessageBoxIcon(Box());
      return Press(VK_ESCAPE);
    });
    MessageBoxW(owner_, u"Text", u"Caption", type);
    EXPECT_EQ(shown, icon);
  }
  EXPECT_EQ(MessageBoxIcon(owner_), std::nullopt);  // no box
}

TEST_F(MessageBoxTest, KeysAndCloseRequestsGiveTheirAnswers) {
  auto closeBox = [](HWND box) {
    RECT r;
    GetWindowRect(box, &r);
    int x = r.right - 10;  // the caption's close box
    int y = r.top + 10;
    return std::vector<InputEvent>{Pointer(Type::PointerDown, x, y),
                                   Pointer(Type::PointerUp, x, y)};
  };
  auto closeRequest = [](HWND box) {
    PostMessageW(box, WM_CLOSE, 0, 0);
    return std::vector<InputEvent>{};
  };
  auto key = [](unsigned vk) { return [vk](HWND) { return Press(vk); }; };
  struct Case {
    const char* name;
    UINT type;
    std::function<std::vector<InputEvent>(HWND)> act;
    int answer;
  };
  const Case cases[] = {
      {"escape ok", MB_OK, key(VK_ESCAPE), IDOK},
      {"escape yes/no", MB_YESNO, key(VK_ESCAPE), IDNO},
      {"escape ok/cancel", MB_OKCANCEL, key(VK_ESCAPE), IDCANCEL},
      {"close box ok", MB_OK, closeBox, IDOK},
      {"close box yes/no", MB_YESNO, closeBox, IDNO},
      {"close request yes/no", MB_YESNO, closeRequest, IDNO},
      {"close request yes/no/cancel", MB_YESNOCANCEL, closeRequest, IDCANCEL},
      {"enter on the default", MB_YESNOCANCEL | MB_DEFBUTTON2, key(VK_RETURN), IDNO},
      {"tab then enter", MB_OKCANCEL,
       [](HWND) {
         std::vector<InputEvent> keys = Press(VK_TAB);
         for (const InputEvent& e : Press(VK_RETURN))
           keys.push_back(e);
         return keys;
       },
       IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display_.Then([&] { return c.act(Box()); });
    EXPECT_EQ(MessageBoxW(owner_, u"Text", u"Caption", c.type), c.answer);
    EXPECT_TRUE(NoQuit());
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(LiveWindows(), baseWindows_ + 1);
  }
}

TEST_F(MessageBoxTest, SwitchingOffAnswersTheBoxFirstAndThenClosesItsOwner) {
  display_.Then([] {
    InputEvent e;
    e.type = Type::CloseAll;
    return std::vector<InputEvent>{e};
  });
  EXPECT_EQ(MessageBoxW(owner_, u"Text", u"Caption", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  Pump();
  EXPECT_FALSE(IsWindow(owner_));
  EXPECT_EQ(LiveWindows(), baseWindows_);
}

TEST_F(MessageBoxTest, AQuitEndsTheBoxAndReachesTheOuterLoop) {
  display_.Then([] {
    PostQuitMessage(3);
    return std::vector<InputEvent>{};
  });
  EXPECT_EQ(MessageBoxW(owner_, u"Text", u"Caption", MB_OKCANCEL), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(LiveWindows(), baseWindows_ + 1);
  MSG m;
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MessageBoxTest, ABoxOpenedInsideAProcedureReturnsThere) {
  int answer = 0;
  answer_ = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (w != owner_ || m != WM_COMMAND) return std::nullopt;
    answer = MessageBoxW(w, u"Nested", u"Caption", MB_YESNO);
    return 0;
  };
  display_.Then([&] { return TapOn(GetDlgItem(Box(), IDYES)); });
  SendMessageW(owner_, WM_COMMAND, 100, 0);
  EXPECT_EQ(answer, IDYES);
  EXPECT_TRUE(NoQuit());
}

}  // namespace
}  // namespace kv::user::testing
