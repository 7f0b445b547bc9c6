// ChooseColor: the picker as a modal dialog over its owner, answered by taps and keys from a
// script: the colour chosen from the grids, the field and bar, or typed into the numeric
// fields; the custom colours written in place; cancelling in each way; requests refused.
#include <gtest/gtest.h>

#include <commdlg.h>

#include <array>
#include <functional>
#include <string>

#include "commdlg/commdlg.h"
#include "commdlg/picker.h"
#include "tests/platform/user/user_fixture.h"

namespace kv::commdlg {
namespace {

using user::testing::Press;
using user::testing::TapOn;
using Type = InputEvent::Type;
using Events = std::vector<InputEvent>;

// Digits are ASCII, so widening each char gives the same digit in the UTF-16 text that the fields
// hold.
std::u16string Decimal(int n) {
  std::u16string text;
  for (char c : std::to_string(n))
    text.push_back(static_cast<char16_t>(c));
  return text;
}

// ChooseColorW does not return until its dialog closes, so a test queues its steps first and then
// makes the call. The scripted display runs them in order while the dialog waits, and the events
// each one returns become the dialog's input. Checks on the open dialog belong inside a step, the
// others after the call.
class ChooseColourTest : public user::testing::UserTest {
 protected:
  ChooseColourTest() : display_(clock_) {
    Start();
    platform_.display = &display_;
    owner_ = Create(WS_POPUP | WS_VISIBLE, {0, 0, 640, 240});
    Pump();
    custom_.fill(RGB(0, 0, 0));
    request_.lStructSize = sizeof request_;
    request_.hwndOwner = owner_;
    request_.rgbResult = RGB(10, 20, 30);
    request_.lpCustColors = custom_.data();
    // Makes rgbResult the starting colour. With no flags the picker starts from black.
    request_.Flags = CC_RGBINIT;
  }
  // display_ is destroyed before the base class, so the platform must let go of its pointer first.
  ~ChooseColourTest() override { platform_.display = nullptr; }

  // The dialog is the active window only while it is open, so this and the helpers built on it
  // work only inside a step.
  static HWND Picker() { return GetActiveWindow(); }
  static HWND Part(int id) { return GetDlgItem(Picker(), id); }
  static std::u16string Text(HWND w) {
    WCHAR text[32] = {};
    GetWindowTextW(w, text, 32);
    return text;
  }
  static COLORREF Swatch() {
    return static_cast<COLORREF>(SendMessageW(Part(kSwatchId), kSwatchGetColour, 0, 0));
  }
  // A tap on a grid's cell, counted in rows of eight.
  static Events TapCell(int gridId, int cell, int rows) {
    RECT r;
    GetWindowRect(Part(gridId), &r);
    int w = (r.right - r.left) / kGridColumns, h = (r.bottom - r.top) / rows;
    int x = r.left + (cell % kGridColumns) * w + w / 2;
    int y = r.top + (cell / kGridColumns) * h + h / 2;
    return {user::testing::Pointer(Type::PointerDown, x, y),
            user::testing::Pointer(Type::PointerUp, x, y)};
  }
  // Sends characters without key presses, so keys such as Tab and Enter have to come from Press.
  static Events Typed(const std::u16string& text) {
    Events events;
    for (char16_t c : text) {
      InputEvent e;
      e.type = Type::Char;
      e.ch = c;
      events.push_back(e);
    }
    return events;
  }
  static Events Then(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  void Step(std::function<Events()> step) { display_.Then(std::move(step)); }

  user::testing::ScriptedDisplay display_;
  HWND owner_ = nullptr;
  std::array<COLORREF, kCustomCount> custom_{};
  CHOOSECOLORW request_{};
};

TEST_F(ChooseColourTest, ATappedBasicColourIsTheAnswerOfOk) {
  RECT place{};
  HWND shownOwner = nullptr;
  bool ownerEnabled = true;
  COLORREF preset = 0;
  std::u16string red;
  // Keeps what the dialog shows on opening, to be checked once it has closed.
  Step([&] {
    GetWindowRect(Picker(), &place);
    shownOwner = GetWindow(Picker(), GW_OWNER);
    ownerEnabled = IsWindowEnabled(owner_) != FALSE;
    preset = Swatch();
    red = Text(Part(kRedFieldId));
    return TapCell(kBasicGridId, 21, 6);
  });
  Step([&] {
    EXPECT_EQ(Swatch(), kBasicColours[21]);
    // The numeric fields follow a colour picked from the grid.
    EXPECT_EQ(Text(Part(kBlueFieldId)), u"255");
    return TapOn(Part(IDOK));
  });
  EXPECT_TRUE(ChooseColorW(&request_));
  // Shows that the dialog lived through every step and did not close early.
  EXPECT_EQ(display_.stepsLeft(), 0u);
  EXPECT_EQ(request_.rgbResult, kBasicColours[21]);
  EXPECT_EQ(preset, RGB(10, 20, 30));
  EXPECT_EQ(red, u"10");
  EXPECT_EQ(shownOwner, owner_);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_GE(place.left, 0);
  EXPECT_GE(place.top, 0);
  EXPECT_LE(place.right, 640);
  EXPECT_LE(place.bottom, 240);
  // Only the owner is left beyond the windows from before, so the dialog and its parts are all
  // destroyed.
  EXPECT_EQ(LiveWindows(), baseWindows_ + 1);
}

TEST_F(ChooseColourTest, TypedValuesSetTheColourAndAreHeldToTheirRangeWhenTheFieldIsLeft) {
  std::u16string redAfterLeaving, lumShown, pasted, hueAfterLeaving;
  COLORREF pastedColour = 0;
  // A double tap selects what the field holds, so typing replaces it.
  Step([&] {
    return Then(Then(TapOn(Part(kRedFieldId)), TapOn(Part(kRedFieldId))), Typed(u"300"));
  });
  Step([&] {
    EXPECT_EQ(Text(Part(kRedFieldId)), u"300");  // as typed until the field is left
    // The colour already uses the nearest allowed value, 255, while the field still shows 300.
    EXPECT_EQ(GetRValue(Swatch()), 255);
    return Press(VK_TAB);
  });
  Step([&] {
    redAfterLeaving = Text(Part(kRedFieldId));
    // Leaving red put the focus on green, which gets 0, and the next Tab moves to blue. There the
    // letter is dropped, so "1a28" becomes 128.
    return Then(Typed(u"0"), Then(Press(VK_TAB), Typed(u"1a28")));  // Tab selects a field's text
  });
  Step([&] {
    lumShown = Text(Part(kLumFieldId));
    // Text put in without typing is not held to digits: it counts for nothing, and leaving
    // the field shows the value in force again.
    HWND hue = Part(kHueFieldId);
    SetFocus(hue);
    // Selects all the text so that the replacement takes its place. The limit of three cuts
    // "x9999999" to "x99", which is no number and so does not change the colour.
    SendMessageW(hue, EM_SETSEL, 0, -1);
    SendMessageW(hue, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"x9999999"));
    pasted = Text(hue);
    pastedColour = Swatch();
    return Press(VK_TAB);
  });
  Step([&] {
    hueAfterLeaving = Text(Part(kHueFieldId));
    return Press(VK_RETURN);  // a field has no use for Enter: the default button takes it
  });
  EXPECT_TRUE(ChooseColorW(&request_));
  EXPECT_EQ(redAfterLeaving, u"255");
  EXPECT_EQ(request_.rgbResult, RGB(255, 0, 128));
  // Luminance goes up to 240, and this colour's strongest and weakest parts, 255 and 0, average to
  // half of that.
  EXPECT_EQ(lumShown, u"120");
  EXPECT_EQ(pasted, u"x99");  // the field's limit of three
  EXPECT_EQ(pastedColour, RGB(255, 0, 128));
  EXPECT_EQ(hueAfterLeaving, Decimal(ToHsl(RGB(255, 0, 128)).hue));
}

TEST_F(ChooseColourTest, AFieldLeftEmptyMeansZero) {
  std::u16string emptied, blueShown;
  Step([&] {
    return Then(Then(TapOn(Part(kBlueFieldId)), TapOn(Part(kBlueFieldId))), Typed(u"200"));
  });
  Step([&] {
    // The double tap selects 200, so one Backspace empties the field.
    return Then(Then(TapOn(Part(kBlueFieldId)), TapOn(Part(kBlueFieldId))), Press(VK_BACK));
  });
  Step([&] {
    emptied = Text(Part(kBlueFieldId));
    return Press(VK_TAB);
  });
  COLORREF swatch = 0;
  Step([&] {
    blueShown = Text(Part(kBlueFieldId));
    swatch = Swatch();
    return Press(VK_ESCAPE);
  });
  EXPECT_FALSE(ChooseColorW(&request_));
  EXPECT_EQ(emptied, u"");
  EXPECT_EQ(blueShown, u"0");
  // Red and green are as requested and blue went from 30 through 200 to 0. The colour is read
  // before Escape, since a cancelled dialog leaves no result.
  EXPECT_EQ(swatch, RGB(10, 20, 0));
}

TEST_F(ChooseColourTest, HueSatAndLumFieldsAndTheFieldAndBarChooseByHueSaturationAndLuminance) {
  COLORREF afterTyping = 0, afterBar = 0;
  int barLum = 0;
  // Without CC_RGBINIT the colour in the request is ignored.
  request_.Flags = 0;  // starts from black
  Step([&] {
    EXPECT_EQ(Swatch(), RGB(0, 0, 0));
    // Full luminance is white whatever the hue and saturation.
    return Then(Then(TapOn(Part(kLumFieldId)), TapOn(Part(kLumFieldId))), Typed(u"240"));
  });
  Step([&] {
    afterTyping = Swatch();
    RECT bar;
    GetWindowRect(Part(kLumBarId), &bar);
    int y = (bar.top + bar.bottom - 1) / 2;
    RECT field;
    GetWindowRect(Part(kFieldId), &field);
    // The corner of the field stands for hue 0 and saturation 240, and the bar's middle then sets
    // the luminance. Without that second tap it would stay at 240 and the result would be white.
    return Events{user::testing::Pointer(Type::PointerDown, field.left, field.top),
                  user::testing::Pointer(Type::PointerUp, field.left, field.top),
                  user::testing::Pointer(Type::PointerDown, bar.left + 2, y),
                  user::testing::Pointer(Type::PointerUp, bar.left + 2, y)};
  });
  Step([&] {
    afterBar = Swatch();
    barLum = UnpackHsl(SendMessageW(Part(kLumBarId), kGetHsl, 0, 0)).lum;
    return TapOn(Part(IDOK));
  });
  EXPECT_TRUE(ChooseColorW(&request_));
  EXPECT_EQ(afterTyping, RGB(255, 255, 255));
  EXPECT_NEAR(barLum, 120, 2);                     // the bar's middle
  // Calculated from the luminance the bar reports, because the tapped pixel may be a step or two
  // off 120.
  EXPECT_EQ(afterBar, FromHsl({0, 240, barLum}));  // the field's corner: red at full saturation
  EXPECT_EQ(request_.rgbResult, afterBar);
}

TEST_F(ChooseColourTest, CancelInEveryWayLeavesTheResultButAddedCustomColoursStay) {
  auto closeBox = [] {
    RECT r;
    GetWindowRect(Picker(), &r);
    int x = r.right - 10, y = r.top + 10;
    return Events{user::testing::Pointer(Type::PointerDown, x, y),
                  user::testing::Pointer(Type::PointerUp, x, y)};
  };
  struct Case {
    const char* name;
    std::function<Events()> cancel;
  } cases[] = {
      {"cancel button", [] { return TapOn(Part(IDCANCEL)); }},
      {"escape", [] { return Press(VK_ESCAPE); }},
      {"close box", closeBox},
  };
  // Each way of cancelling gets its own slot: 3, 4 and 5 are given basic colours 11, 12 and 13.
  // The steps read slot by reference while the call runs, so it may only be raised after the call
  // returns.
  int slot = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step([&] { return TapCell(kCustomGridId, slot, 2); });
    // The tap in the custom grid chose which slot to fill. The button then puts the current
    // colour, just taken from the basic grid, into it.
    Step([&] { return Then(TapCell(kBasicGridId, slot + 8, 6), TapOn(Part(kAddCustomId))); });
    Step([&] {
      EXPECT_EQ(SendMessageW(Part(kCustomGridId), kGridGetColour, slot, 0),
                kBasicColours[slot + 8]);
      return c.cancel();
    });
    EXPECT_FALSE(ChooseColorW(&request_));
    EXPECT_EQ(display_.stepsLeft(), 0u);
    EXPECT_EQ(request_.rgbResult, RGB(10, 20, 30));
    // Added colours are written straight into the caller's array, so cancelling does not take them
    // back.
    EXPECT_EQ(custom_[slot], kBasicColours[slot + 8]);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(LiveWindows(), baseWindows_ + 1);
    ++slot;
  }
  // The next opening shows the custom colours as they now are, and picks from them.
  Step([&] { return Then(TapCell(kCustomGridId, 4, 2), Press(VK_RETURN)); });
  EXPECT_TRUE(ChooseColorW(&request_));
  // Slot 4 was filled in the second round, with basic colour 4 + 8 = 12.
  EXPECT_EQ(request_.rgbResult, kBasicColours[12]);
}

TEST_F(ChooseColourTest, TheKeyboardReachesEveryPartAndArrowsMoveWithinAGrid) {
  std::vector<int> focusOrder;
  Step([&] {
    focusOrder.push_back(GetDlgCtrlID(GetFocus()));
    return Press(VK_RIGHT);  // the first basic colour is selected by the first arrow
  });
  // The first arrow only selected cell 0. Down adds a row of eight and Right one more, which gives
  // cell 9.
  Step([&] { return Then(Press(VK_DOWN), Press(VK_RIGHT)); });
  Step([&] {
    EXPECT_EQ(Swatch(), kBasicColours[9]);
    return Press(VK_TAB);
  });
  // The first step noted one part and these twelve note the rest. The last Tab moves on from
  // Cancel, so the Enter that follows accepts the colour instead of cancelling.
  for (int i = 0; i < 12; ++i) {
    Step([&] {
      focusOrder.push_back(GetDlgCtrlID(GetFocus()));
      return Press(VK_TAB);
    });
  }
  Step([&] { return Press(VK_RETURN); });
  EXPECT_TRUE(ChooseColorW(&request_));
  EXPECT_EQ(request_.rgbResult, kBasicColours[9]);
  const std::vector<int> expected{kBasicGridId,  kCustomGridId, kFieldId,     kLumBarId,
                                  kHueFieldId,   kSatFieldId,   kLumFieldId,  kRedFieldId,
                                  kGreenFieldId, kBlueFieldId,  kAddCustomId, IDOK,
                                  IDCANCEL};
  EXPECT_EQ(focusOrder, expected);
}

TEST_F(ChooseColourTest, ARequestThatIsNotValidIsRefusedWithoutADialog) {
  struct Case {
    const char* name;
    std::function<void(CHOOSECOLORW&)> spoil;
  } cases[] = {
      {"size too small", [](CHOOSECOLORW& c) { c.lStructSize = 36; }},
      {"size too large", [](CHOOSECOLORW& c) { c.lStructSize = sizeof c + 4; }},
      {"no custom colours", [](CHOOSECOLORW& c) { c.lpCustColors = nullptr; }},
      {"owner gone",
       [this](CHOOSECOLORW& c) {
         // The window is made and destroyed at once, which leaves a handle that was valid but no
         // longer names a window.
         c.hwndOwner = Create(WS_POPUP, {0, 0, 10, 10});
         DestroyWindow(c.hwndOwner);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a fresh copy, so exactly one thing is wrong with it.
    CHOOSECOLORW spoilt = request_;
    c.spoil(spoilt);
    // Cleared first, so the error found afterwards must come from the refusal.
    SetLastError(0);
    EXPECT_FALSE(ChooseColorW(&spoilt));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(spoilt.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(LiveWindows(), baseWindows_ + 1);
  }
  EXPECT_FALSE(ChooseColorW(nullptr));
  EXPECT_EQ(display_.stepsLeft(), 0u);
}

}  // namespace
}  // namespace kv::commdlg
