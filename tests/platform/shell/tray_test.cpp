// The tray: Shell_NotifyIcon's entries as the taskbar keeps, draws and taps them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/shell/shell_fixture.h"
#include "shellapi.h"
#include "user/tooltip.h"

namespace kv::shell {
namespace {

constexpr UINT kCallback = WM_APP + 7;

// The callback messages a window of the "Listener" class was posted.
struct Listener {
  static inline std::vector<MSG> heard;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m >= WM_APP) heard.push_back({w, m, wp, lp, 0, {}});
    return DefWindowProcW(w, m, wp, lp);
  }
};

class TrayTest : public TaskbarTest {
 protected:
  TrayTest() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Listener::Proc;
    wc.lpszClassName = u"Listener";
    RegisterClassW(&wc);
    Listener::heard.clear();
    owner_ = CreateWindowExW(0, u"Listener", u"Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
  }

  static NOTIFYICONDATA Record(HWND window, UINT id, UINT flags = 0, HICON icon = nullptr,
                               const char16_t* tip = u"") {
    NOTIFYICONDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    data.uFlags = flags;
    data.uCallbackMessage = (flags & NIF_MESSAGE) != 0 ? kCallback : 0;
    data.hIcon = icon;
    std::u16string text = tip;
    text.copy(data.szTip, 63);
    return data;
  }

  BOOL Call(DWORD message, NOTIFYICONDATA data) {
    BOOL ok = Shell_NotifyIcon(message, &data);
    Pump();
    return ok;
  }

  HICON SolidIcon(std::uint32_t rgb) {
    gdi::Image image{16, 16, std::vector<std::uint32_t>(256, 0xFF000000u | rgb)};
    return gdi_->CreateIconFromImage(image);
  }

  // The colour that fills an icon slot, or 0xFFFFFFFF when the slot is not one colour.
  std::uint32_t SlotColour(const RECT& slot) const {
    int top = TaskbarTop();
    std::uint32_t colour = ScreenAt(slot.left, top + slot.top);
    for (int y = slot.top; y < slot.bottom; ++y) {
      for (int x = slot.left; x < slot.right; ++x) {
        if (ScreenAt(x, top + y) != colour) return 0xFFFFFFFFu;
      }
    }
    return colour;
  }

  std::vector<UINT> Ids() const {
    std::vector<UINT> ids;
    for (const TrayIcon& icon : shell_->TrayIcons())
      ids.push_back(icon.entry.id);
    return ids;
  }

  HWND owner_ = nullptr;
};

TEST_F(TrayTest, EntriesAreNamedByWindowAndIdentifierAndAddedOrRemovedOnce) {
  HWND other = Open(u"Other");
  struct Step {
    DWORD message;
    HWND window;
    UINT id;
    BOOL result;
    DWORD error;
    std::vector<UINT> ids;  // the entries afterwards, in the order shown
  };
  const Step steps[] = {
      {NIM_ADD, owner_, 1, TRUE, 0, {1}},
      {NIM_ADD, owner_, 1, FALSE, ERROR_ALREADY_EXISTS, {1}},
      {NIM_ADD, owner_, 2, TRUE, 0, {1, 2}},
      {NIM_ADD, other, 1, TRUE, 0, {1, 2, 1}},
      {NIM_MODIFY, owner_, 3, FALSE, ERROR_INVALID_PARAMETER, {1, 2, 1}},
      {NIM_MODIFY, owner_, 2, TRUE, 0, {1, 2, 1}},
      {NIM_DELETE, owner_, 1, TRUE, 0, {2, 1}},
      {NIM_DELETE, owner_, 1, FALSE, ERROR_INVALID_PARAMETER, {2, 1}},
      {NIM_ADD, owner_, 1, TRUE, 0, {2, 1, 1}},  // a new entry goes last
      {3, owner_, 1, FALSE, ERROR_INVALID_PARAMETER, {2, 1, 1}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "message " << s.message << ", id " << s.id);
    SetLastError(0);
    EXPECT_EQ(Call(s.message, Record(s.window, s.id)), s.result);
    if (!s.result) {
      EXPECT_EQ(GetLastError(), s.error);
    }
    EXPECT_EQ(Ids(), s.ids);
  }
  EXPECT_EQ(shell_->TrayIcons()[1].entry.window, other);
}

TEST_F(TrayTest, ABadRecordFailsWithoutBeingReadPastItsSize) {
  // Only the size field exists: a call that read further would read past the allocation.
  auto sizeOnly = std::make_unique<DWORD>(sizeof(DWORD));
  SetLastError(0);
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, reinterpret_cast<PNOTIFYICONDATA>(sizeOnly.get())));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HWND gone = Open(u"Gone");
  DestroyWindow(gone);
  const struct {
    const char* what;
    DWORD size;
    HWND window;
    DWORD error;
  } cases[] = {
      {"a size of 0", 0, owner_, ERROR_INVALID_PARAMETER},
      {"the 32-bit record's size", 152, owner_, ERROR_INVALID_PARAMETER},
      {"one byte more", sizeof(NOTIFYICONDATA) + 1, owner_, ERROR_INVALID_PARAMETER},
      {"a null window", sizeof(NOTIFYICONDATA), nullptr, ERROR_INVALID_WINDOW_HANDLE},
      {"a destroyed window", sizeof(NOTIFYICONDATA), gone, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NOTIFYICONDATA data = Record(c.window, 1, NIF_TIP, nullptr, u"tip");
    data.cbSize = c.size;
    SetLastError(0);
    EXPECT_FALSE(Call(NIM_ADD, data));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
  EXPECT_TRUE(shell_->TrayIcons().empty());
}

TEST_F(TrayTest, ATipIsTakenOnlyWithItsFlagAndCutBeforeItsSixtyFourthCharacter) {
  NOTIFYICONDATA data = Record(owner_, 1, NIF_TIP);
  std::fill(std::begin(data.szTip), std::end(data.szTip), u'x');  // no zero anywhere
  ASSERT_TRUE(Call(NIM_ADD, data));
  EXPECT_EQ(shell_->TrayIcons()[0].entry.tip, std::u16string(63, u'x'));

  ASSERT_TRUE(Call(NIM_MODIFY, Record(owner_, 1, 0, nullptr, u"ignored")));
  EXPECT_EQ(shell_->TrayIcons()[0].entry.tip, std::u16string(63, u'x'));
  ASSERT_TRUE(Call(NIM_MODIFY, Record(owner_, 1, NIF_TIP, nullptr, u"Battery")));
  EXPECT_EQ(shell_->TrayIcons()[0].entry.tip, u"Battery");
}

TEST_F(TrayTest, IconsAreDrawnRightAlignedInTheOrderAddedAnIconlessEntryKeepingItsSlot) {
  HICON red = SolidIcon(0xFF0000);
  HICON blue = SolidIcon(0x0000FF);
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 1, NIF_ICON, red)));
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 2)));
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 3, NIF_ICON, blue)));
  std::vector<TrayIcon> icons = shell_->TrayIcons();
  ASSERT_EQ(icons.size(), 3u);
  RECT tray = shell_->TrayRect();
  EXPECT_EQ(icons[2].rect.right, tray.right - 4);
  EXPECT_LT(icons[0].rect.right, icons[1].rect.left);
  EXPECT_LT(icons[1].rect.right, icons[2].rect.left);
  EXPECT_EQ(SlotColour(icons[0].rect), 0xFF0000u);
  EXPECT_EQ(SlotColour(icons[1].rect), Pixel(COLOR_BTNFACE)) << "an empty slot";
  EXPECT_EQ(SlotColour(icons[2].rect), 0x0000FFu);

  // A changed icon is drawn at once; a removed entry gives its room back.
  ASSERT_TRUE(Call(NIM_MODIFY, Record(owner_, 1, NIF_ICON, blue)));
  EXPECT_EQ(SlotColour(icons[0].rect), 0x0000FFu);
  ASSERT_TRUE(Call(NIM_DELETE, Record(owner_, 2)));
  icons = shell_->TrayIcons();
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_GT(shell_->TrayRect().left, tray.left);
  EXPECT_EQ(SlotColour(icons[0].rect), 0x0000FFu);
  EXPECT_EQ(SlotColour(icons[1].rect), 0x0000FFu);
  DestroyIcon(red);
  DestroyIcon(blue);
}

TEST_F(TrayTest, IconsStayTheCallersAndAReleasedOneDrawsNothing) {
  HICON red = SolidIcon(0xFF0000);
  HICON stale = SolidIcon(0x00FF00);
  ASSERT_TRUE(DestroyIcon(stale));
  std::size_t icons = platform_.handles.Live(HandleKind::Icon);
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 1, NIF_ICON, red)));
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 2, NIF_ICON, stale)));
  EXPECT_EQ(SlotColour(shell_->TrayIcons()[0].rect), 0xFF0000u);
  EXPECT_EQ(SlotColour(shell_->TrayIcons()[1].rect), Pixel(COLOR_BTNFACE))
      << "a stale handle draws nothing";

  ASSERT_TRUE(Call(NIM_DELETE, Record(owner_, 1)));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Icon), icons) << "the tray released nothing";
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 1, NIF_ICON, red)));
  RECT slot = shell_->TrayIcons()[1].rect;
  EXPECT_EQ(SlotColour(slot), 0xFF0000u);

  // Released while shown: the next paint leaves the slot empty.
  ASSERT_TRUE(DestroyIcon(red));
  InvalidateRect(shell_->taskbar(), nullptr, TRUE);
  Pump();
  EXPECT_EQ(SlotColour(slot), Pixel(COLOR_BTNFACE));
}

TEST_F(TrayTest, ATapPostsTheCallbackWithTheIdentifierAndTheMouseMessages) {
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 5, NIF_MESSAGE)));
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 6)));  // asks to hear nothing
  std::vector<TrayIcon> icons = shell_->TrayIcons();
  Tap(Centre(icons[0].rect));
  ASSERT_EQ(Listener::heard.size(), 2u);
  for (const MSG& m : Listener::heard) {
    EXPECT_EQ(m.hwnd, owner_);
    EXPECT_EQ(m.message, kCallback);
    EXPECT_EQ(m.wParam, 5u);
  }
  EXPECT_EQ(Listener::heard[0].lParam, WM_LBUTTONDOWN);
  EXPECT_EQ(Listener::heard[1].lParam, WM_LBUTTONUP);

  Listener::heard.clear();
  Tap(Centre(icons[1].rect));
  EXPECT_TRUE(Listener::heard.empty());

  // Released off the entry: the press is reported, no release.
  POINT down = Centre(icons[0].rect);
  int top = TaskbarTop();
  user_->HandleInput({InputEvent::Type::PointerDown, down.x, down.y + top});
  user_->HandleInput({InputEvent::Type::PointerUp, 100, down.y + top});
  Pump();
  ASSERT_EQ(Listener::heard.size(), 1u);
  EXPECT_EQ(Listener::heard[0].lParam, WM_LBUTTONDOWN);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrayTest, AHeldEntryShowsItsOwnTipAndOneWithoutATipShowsNone) {
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 1, NIF_TIP, nullptr, u"First")));
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 2, NIF_TIP, nullptr, u"Second")));
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 3)));
  std::vector<TrayIcon> icons = shell_->TrayIcons();
  int top = TaskbarTop();
  auto hold = [&](const TrayIcon& icon) -> std::u16string {
    POINT at = Centre(icon.rect);
    user_->HandleInput({InputEvent::Type::PointerDown, at.x, at.y + top, 1});
    Pump();
    clock_.Advance(user::kTooltipDelayMs);
    Pump();
    HWND tip = FindWindowW(u"tooltips_class32", nullptr);
    std::u16string text;
    if (tip != nullptr && IsWindowVisible(tip)) {
      WCHAR buffer[64] = {};
      text.assign(buffer, static_cast<std::size_t>(GetWindowTextW(tip, buffer, 64)));
    }
    user_->HandleInput({InputEvent::Type::PointerUp, at.x, at.y + top, 1});
    Pump();
    return text;
  };
  EXPECT_EQ(hold(icons[1]), u"Second");
  EXPECT_EQ(hold(icons[0]), u"First");
  EXPECT_EQ(hold(icons[2]), u"");
  EXPECT_EQ(FindWindowW(u"tooltips_class32", nullptr), nullptr) << "gone on release";
  EXPECT_TRUE(Listener::heard.empty()) << "a hold is no tap";
}

TEST_F(TrayTest, AnEntryGoesWithItsWindow) {
  HWND other = Open(u"Other");
  ASSERT_TRUE(Call(NIM_ADD, Record(other, 1)));
  ASSERT_TRUE(Call(NIM_ADD, Record(owner_, 1)));
  DestroyWindow(other);
  Pump();
  ASSERT_EQ(shell_->TrayIcons().size(), 1u);
  EXPECT_EQ(shell_->TrayIcons()[0].entry.window, owner_);
}

TEST_F(TaskbarTest, HidingAWindowUncoversTheDesktopAndShowingItBringsItAllBack) {
  HWND main = Open(u"Main");
  Pump();
  ASSERT_EQ(ScreenAt(320, 120), Pixel(COLOR_WINDOW));
  ShowWindow(main, SW_HIDE);
  Pump();
  EXPECT_TRUE(shell_->Buttons().empty());
  EXPECT_EQ(ScreenAt(320, 120), Pixel(COLOR_BACKGROUND)) << "the desktop, not stale pixels";
  EXPECT_NE(GetForegroundWindow(), main);

  ShowWindow(main, SW_SHOW);
  SetForegroundWindow(main);
  Pump();
  ASSERT_EQ(shell_->Buttons().size(), 1u);
  EXPECT_TRUE(shell_->Buttons()[0].active);
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(ScreenAt(320, 120), Pixel(COLOR_WINDOW));
}

}  // namespace
}  // namespace kv::shell
