// The colour picker's parts: the colour model, the grids, the hue-saturation field, the
// luminance bar and the swatch, each driven by taps and keys as the picker's user drives them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "commdlg/commdlg.h"
#include "tests/platform/user/user_fixture.h"

namespace kv::commdlg {
namespace {

using user::testing::Press;
using user::testing::UserTest;
using Type = InputEvent::Type;

TEST(ColourModel, ConvertsTheUsualColoursBothWays) {
  struct Case {
    COLORREF rgb;
    Hsl hsl;
  } cases[] = {
      {RGB(255, 0, 0), {0, 240, 120}},     {RGB(0, 255, 0), {80, 240, 120}},
      {RGB(0, 0, 255), {160, 240, 120}},   {RGB(255, 255, 0), {40, 240, 120}},
      {RGB(255, 0, 255), {200, 240, 120}}, {RGB(128, 0, 0), {0, 240, 60}},
      {RGB(255, 128, 128), {0, 240, 180}}, {RGB(255, 255, 255), {160, 0, 240}},
      {RGB(0, 0, 0), {160, 0, 0}},         {RGB(128, 128, 128), {160, 0, 120}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHsl(c.rgb), c.hsl) << std::hex << c.rgb;
    COLORREF back = FromHsl(c.hsl);
    EXPECT_LE(std::abs(GetRValue(back) - GetRValue(c.rgb)), 1) << std::hex << c.rgb;
    EXPECT_LE(std::abs(GetGValue(back) - GetGValue(c.rgb)), 1) << std::hex << c.rgb;
    EXPECT_LE(std::abs(GetBValue(back) - GetBValue(c.rgb)), 1) << std::hex << c.rgb;
  }
  // A grey keeps the hue it is given; values out of range are held to it.
  EXPECT_EQ(ToHsl(RGB(9, 9, 9), 33).hue, 33);
  EXPECT_EQ(FromHsl({-5, 999, 999}), RGB(255, 255, 255));
  EXPECT_EQ(FromHsl({500, 240, 120}), FromHsl({239, 240, 120}));
}

TEST(ColourModel, EveryColourSurvivesTheRoundTripWithinTheModelsResolution) {
  int worst = 0;
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 15) {
        COLORREF back = FromHsl(ToHsl(RGB(r, g, b)));
        worst = std::max({worst, std::abs(GetRValue(back) - r), std::abs(GetGValue(back) - g),
                          std::abs(GetBValue(back) - b)});
      }
    }
  }
  EXPECT_LE(worst, 3);  // 241 luminance steps for 256 levels
  EXPECT_EQ(UnpackHsl(PackHsl({239, 240, 7})), (Hsl{239, 240, 7}));
}

class ColourPartsTest : public UserTest {
 protected:
  ColourPartsTest() {
    Start();
    parent_ = Create(WS_POPUP | WS_VISIBLE, {0, 0, 400, 200});
  }
  HWND Make(const char16_t* cls, int id, RECT r) {
    HWND w = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, parent_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    Pump();
    calls_.clear();
    return w;
  }
  int Changes(HWND w) const {
    int n = 0;
    for (const user::testing::Call& c : CallsOf(WM_COMMAND))
      n += reinterpret_cast<HWND>(c.lParam) == w && HIWORD(c.wParam) == kChanged ? 1 : 0;
    return n;
  }
  void TapAt(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    Input({user::testing::Pointer(Type::PointerDown, p.x, p.y),
           user::testing::Pointer(Type::PointerUp, p.x, p.y)});
  }
  COLORREF ClientPixel(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return At(p.x, p.y);
  }
  static Hsl HslOf(HWND w) { return UnpackHsl(SendMessageW(w, kGetHsl, 0, 0)); }

  HWND parent_ = nullptr;
};

TEST_F(ColourPartsTest, AGridShowsItsColoursAndSelectsByTapAndArrowsWithinItsEdges) {
  HWND grid = Make(kGridClass, 5, {10, 10, 170, 106});  // 8 x 6 cells of 20 x 16
  SendMessageW(grid, kGridSetColours, kBasicCount, reinterpret_cast<LPARAM>(kBasicColours.data()));
  Pump();
  EXPECT_EQ(SendMessageW(grid, kGridGetSelection, 0, 0), -1);
  EXPECT_EQ(ClientPixel(grid, 10, 8), kBasicColours[0]);
  EXPECT_EQ(ClientPixel(grid, 3 * 20 + 10, 2 * 16 + 8), kBasicColours[19]);

  TapAt(grid, 3 * 20 + 10, 2 * 16 + 8);
  EXPECT_EQ(SendMessageW(grid, kGridGetSelection, 0, 0), 19);
  EXPECT_EQ(GetFocus(), grid);
  EXPECT_EQ(Changes(grid), 1);
  struct Step {
    unsigned vk;
    LRESULT cell;
  } steps[] = {{VK_RIGHT, 20}, {VK_DOWN, 28}, {VK_UP, 20},   {VK_LEFT, 19},
               {VK_DOWN, 27},  {VK_DOWN, 35}, {VK_DOWN, 43}, {VK_DOWN, 43}};
  for (const Step& s : steps) {
    Input(Press(s.vk));
    EXPECT_EQ(SendMessageW(grid, kGridGetSelection, 0, 0), s.cell) << s.vk;
  }
  EXPECT_EQ(Changes(grid), 8);  // the last key met the edge and changed nothing
  // A selection set by message is not the user's: no notification.
  SendMessageW(grid, kGridSetSelection, 0, 0);
  EXPECT_EQ(SendMessageW(grid, kGridGetSelection, 0, 0), 0);
  EXPECT_EQ(Changes(grid), 8);
  Input(Press(VK_LEFT));
  EXPECT_EQ(SendMessageW(grid, kGridGetSelection, 0, 0), 0);
  // One chosen by message is, as a tap's is; past the last cell nothing is.
  EXPECT_EQ(SendMessageW(grid, kGridChoose, 47, 0), TRUE);
  EXPECT_EQ(SendMessageW(grid, kGridGetSelection, 0, 0), 47);
  EXPECT_EQ(Changes(grid), 9);
  EXPECT_EQ(SendMessageW(grid, kGridChoose, 48, 0), FALSE);
  EXPECT_EQ(SendMessageW(grid, kGridGetSelection, 0, 0), 47);
  EXPECT_EQ(Changes(grid), 9);
}

TEST_F(ColourPartsTest, AGridTakesNoMoreColoursThanItHoldsAndAnswersOutsideWithInvalid) {
  HWND grid = Make(kGridClass, 5, {10, 10, 170, 42});
  std::vector<COLORREF> many(500, RGB(1, 2, 3));
  SendMessageW(grid, kGridSetColours, many.size(), reinterpret_cast<LPARAM>(many.data()));
  EXPECT_EQ(SendMessageW(grid, kGridGetCount, 0, 0), kBasicCount);
  EXPECT_EQ(SendMessageW(grid, kGridGetColour, 47, 0), RGB(1, 2, 3));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(grid, kGridGetColour, 48, 0)), CLR_INVALID);
  SendMessageW(grid, kGridSetColours, 16, 0);
  EXPECT_EQ(SendMessageW(grid, kGridGetCount, 0, 0), 0);
  SendMessageW(grid, kGridSetSelection, 3, 0);
  EXPECT_EQ(SendMessageW(grid, kGridGetSelection, 0, 0), -1);
  TapAt(grid, 5, 5);
  EXPECT_EQ(Changes(grid), 0);
}

TEST_F(ColourPartsTest, TheFieldPicksHueAcrossAndSaturationUpByTapDragAndKeys) {
  HWND field = Make(kFieldClass, 6, {10, 10, 10 + 241, 10 + 121});
  TapAt(field, 0, 0);
  EXPECT_EQ(HslOf(field), (Hsl{0, 240, 0}));  // luminance is not the field's
  EXPECT_EQ(GetFocus(), field);
  TapAt(field, 240, 120);
  EXPECT_EQ(HslOf(field), (Hsl{239, 0, 0}));
  POINT from{120, 60}, to{400, -50};  // dragged out past a corner: held at it
  ClientToScreen(field, &from);
  ClientToScreen(field, &to);
  Input({user::testing::Pointer(Type::PointerDown, from.x, from.y),
         user::testing::Pointer(Type::PointerMove, to.x, to.y),
         user::testing::Pointer(Type::PointerUp, to.x, to.y)});
  EXPECT_EQ(HslOf(field), (Hsl{239, 240, 0}));
  Input(Press(VK_LEFT));
  Input(Press(VK_DOWN));
  EXPECT_EQ(HslOf(field), (Hsl{235, 236, 0}));
  EXPECT_EQ(Changes(field), 6);

  SendMessageW(field, kSetHsl, 0, PackHsl({80, 240, 200}));
  EXPECT_EQ(Changes(field), 6);
  SetFocus(parent_);  // the focus frame is drawn over the field's edge
  Pump();
  // Drawn at middle luminance whatever the chosen one; the cross marks the choice.
  EXPECT_EQ(ClientPixel(field, 40, 0), FromHsl({40, 240, 120}));
  EXPECT_EQ(ClientPixel(field, 120, 60), FromHsl({120, 120, 120}));
  EXPECT_EQ(ClientPixel(field, 80 + 4, 0), GetSysColor(COLOR_WINDOWTEXT));
  // A new luminance changes nothing the field shows: it is not repainted.
  SendMessageW(field, kSetHsl, 0, PackHsl({80, 240, 30}));
  EXPECT_EQ(HslOf(field).lum, 30);
  EXPECT_FALSE(GetUpdateRect(field, nullptr, FALSE));
  SendMessageW(field, kSetHsl, 0, PackHsl({81, 240, 30}));
  EXPECT_TRUE(GetUpdateRect(field, nullptr, FALSE));
}

TEST_F(ColourPartsTest, TheBarPicksLuminanceAndShowsTheChosenHueFromWhiteToBlack) {
  HWND bar = Make(kLumBarClass, 7, {10, 10, 30, 10 + 121});
  SendMessageW(bar, kSetHsl, 0, PackHsl({0, 240, 120}));
  Pump();
  EXPECT_EQ(ClientPixel(bar, 3, 0), RGB(255, 255, 255));
  EXPECT_EQ(ClientPixel(bar, 3, 60), RGB(255, 0, 0));
  EXPECT_EQ(ClientPixel(bar, 3, 120), RGB(0, 0, 0));
  EXPECT_EQ(ClientPixel(bar, 14, 60), GetSysColor(COLOR_WINDOWTEXT));  // the arrow
  TapAt(bar, 3, 30);
  EXPECT_EQ(HslOf(bar), (Hsl{0, 240, 180}));
  Input(Press(VK_UP));
  EXPECT_EQ(HslOf(bar).lum, 184);
  TapAt(bar, 3, 120);
  Input(Press(VK_DOWN));
  EXPECT_EQ(HslOf(bar).lum, 0);
  EXPECT_EQ(Changes(bar), 3);
  // Set by message it is not the user's change; chosen by message it is, held to the bar.
  SendMessageW(bar, kSetHsl, 0, PackHsl({0, 240, 90}));
  EXPECT_EQ(Changes(bar), 3);
  SendMessageW(bar, kChooseHsl, 0, PackHsl({0, 240, 300}));
  EXPECT_EQ(HslOf(bar).lum, 240);
  EXPECT_EQ(Changes(bar), 4);
}

TEST_F(ColourPartsTest, TheSwatchShowsItsColour) {
  HWND swatch = Make(kSwatchClass, 8, {10, 10, 50, 40});
  SendMessageW(swatch, kSwatchSetColour, 0, RGB(12, 34, 56));
  Pump();
  EXPECT_EQ(ClientPixel(swatch, 20, 15), RGB(12, 34, 56));
  EXPECT_EQ(SendMessageW(swatch, kSwatchGetColour, 0, 0), RGB(12, 34, 56));
}

}  // namespace
}  // namespace kv::commdlg
