// Drawing through a DC: origin, clipping, fills, pixels, lines, rectangles, edges, focus.
#include <gtest/gtest.h>

#include <chrono>

#include "gdi_fixture.h"

namespace kv::gdi::testing {
namespace {

using DrawingTest = GdiTest;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST_F(DrawingTest, FillLandsOnlyInsideTheClipRegionShiftedByTheOrigin) {
  Clear(kWhite);
  Region clip(Rect{10, 5, 30, 15});
  clip.Add(Rect{40, 20, 50, 30});
  clip.Add(Rect{60, 40, 90, 60});  // partly off the 64 x 48 screen
  HDC dc = gdi_.CreateWindowDc(nullptr, 10, 5, clip);
  gdi_.screen().dirty = false;
  HBRUSH red = CreateSolidBrush(kRed);
  RECT everything{-100, -100, 1000, 1000};
  EXPECT_NE(FillRect(dc, &everything, red), 0);
  EXPECT_TRUE(gdi_.screen().dirty);

  int filled = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool inside = clip.rects()[0].Contains(x, y) || clip.rects()[1].Contains(x, y) ||
                    clip.rects()[2].Contains(x, y);
      EXPECT_EQ(At(x, y), inside ? kRed : kWhite) << x << "," << y;
      filled += At(x, y) == kRed;
    }
  }
  EXPECT_EQ(filled, 20 * 10 + 10 * 10 + 4 * 8);

  // Client coordinates: (0, 0) is the origin, so this fill covers screen (12..14, 6..8) only.
  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT small{2, 1, 4, 3};
  FillRect(dc, &small, blue);
  EXPECT_EQ(At(12, 6), kBlue);
  EXPECT_EQ(At(13, 7), kBlue);
  EXPECT_EQ(At(14, 8), kRed);

  // A clip set later (in screen pixels, like the first) replaces it.
  EXPECT_TRUE(gdi_.SetDcClip(dc, Region(Rect{0, 0, 5, 5})));
  FillRect(dc, &everything, blue);
  EXPECT_EQ(At(4, 4), kBlue);
  EXPECT_EQ(At(5, 5), kWhite);
  EXPECT_EQ(At(20, 10), kRed);
  DeleteObject(red);
  DeleteObject(blue);
  gdi_.DeleteWindowDc(dc);
}

TEST_F(DrawingTest, SystemColourIndexPlusOneFillsWithThatColour) {
  RECT r{0, 0, 4, 4};
  EXPECT_NE(FillRect(dc_, &r, ToHandle<HBRUSH>(COLOR_HIGHLIGHT + 1)), 0);
  EXPECT_EQ(At(2, 2), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(DrawingTest, SetPixelWritesOnlyInsideTheClip) {
  Clear(kWhite);
  HDC dc = gdi_.CreateWindowDc(nullptr, 8, 8, Region(Rect{8, 8, 16, 16}));
  EXPECT_EQ(SetPixel(dc, 1, 2, kRed), kRed);
  EXPECT_EQ(At(9, 10), kRed);
  EXPECT_EQ(GetPixel(dc, 1, 2), kRed);
  EXPECT_EQ(SetPixel(dc, 9, 2, kRed), CLR_INVALID);
  EXPECT_EQ(At(17, 10), kWhite);
  EXPECT_EQ(GetPixel(dc, 9, 2), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, -100000, 2), CLR_INVALID);
  gdi_.DeleteWindowDc(dc);
}

TEST_F(DrawingTest, LinesRunFromThePenPositionAndLeaveOutTheEndPoint) {
  struct Case {
    POINT from, to;
    std::vector<POINT> drawn;
  };
  const Case cases[] = {
      {{2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {{4, 6}, {4, 2}, {{4, 6}, {4, 5}, {4, 4}, {4, 3}}},
      {{1, 1}, {5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
  };
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(dc_, pen);
  for (const Case& c : cases) {
    Clear(kWhite);
    MoveToEx(dc_, c.from.x, c.from.y, nullptr);
    EXPECT_TRUE(LineTo(dc_, c.to.x, c.to.y));
    int red = 0;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x)
        red += At(x, y) == kRed;
    }
    EXPECT_EQ(red, static_cast<int>(c.drawn.size()));
    for (POINT p : c.drawn)
      EXPECT_EQ(At(p.x, p.y), kRed) << p.x << "," << p.y;
    EXPECT_EQ(At(c.to.x, c.to.y), kWhite);
  }
  // The next line starts where the last one ended.
  Clear(kWhite);
  MoveToEx(dc_, 0, 10, nullptr);
  LineTo(dc_, 3, 10);
  LineTo(dc_, 3, 13);
  EXPECT_EQ(At(3, 10), kRed);
  EXPECT_EQ(At(3, 12), kRed);
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(DrawingTest, LinesToFarPointsAreClippedQuickly) {
  Clear(kWhite);
  auto start = std::chrono::steady_clock::now();
  MoveToEx(dc_, 0, 0, nullptr);
  EXPECT_TRUE(LineTo(dc_, 2000000000, 1000000000));
  MoveToEx(dc_, -2000000000, 20, nullptr);
  EXPECT_TRUE(LineTo(dc_, 2000000000, 20));
  MoveToEx(dc_, -2000000000, -1000000000, nullptr);
  EXPECT_TRUE(LineTo(dc_, 2000000000, 1000000000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(At(2, 1), RGB(0, 0, 0));
  EXPECT_EQ(At(kWidth - 1, 20), RGB(0, 0, 0));
}

TEST_F(DrawingTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  Clear(kWhite);
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(dc_, blue);
  EXPECT_TRUE(Rectangle(dc_, 2, 2, 8, 6));
  EXPECT_EQ(At(2, 2), RGB(0, 0, 0));
  EXPECT_EQ(At(7, 5), RGB(0, 0, 0));
  EXPECT_EQ(At(3, 3), kBlue);
  EXPECT_EQ(At(6, 4), kBlue);
  EXPECT_EQ(At(8, 6), kWhite);

  // A wide pen grows inwards; a hollow brush leaves the inside alone.
  HPEN wide = CreatePen(PS_SOLID, 2, kRed);
  SelectObject(dc_, wide);
  SelectObject(dc_, GetStockObject(NULL_BRUSH));
  Clear(kWhite);
  Rectangle(dc_, 10, 10, 20, 20);
  EXPECT_EQ(At(11, 11), kRed);
  EXPECT_EQ(At(12, 12), kWhite);
  EXPECT_EQ(At(18, 18), kRed);
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  DeleteObject(wide);
  DeleteObject(blue);
}

TEST_F(DrawingTest, EdgesUseTheButtonColoursRingByRing) {
  struct Case {
    UINT edge;
    int outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
  };
  const Case cases[] = {
      {EDGE_RAISED, COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW},
      {EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT},
      {EDGE_ETCHED, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Clear(kRed);
    RECT r{4, 4, 14, 12};
    EXPECT_TRUE(DrawEdge(dc_, &r, c.edge, BF_RECT));
    EXPECT_EQ(At(4, 6), GetSysColor(c.outerTopLeft));
    EXPECT_EQ(At(6, 4), GetSysColor(c.outerTopLeft));
    EXPECT_EQ(At(5, 6), GetSysColor(c.innerTopLeft));
    EXPECT_EQ(At(12, 6), GetSysColor(c.innerBottomRight));
    EXPECT_EQ(At(13, 6), GetSysColor(c.outerBottomRight));
    EXPECT_EQ(At(6, 11), GetSysColor(c.outerBottomRight));
    EXPECT_EQ(At(13, 4), GetSysColor(c.outerBottomRight));  // the far corners go dark
    EXPECT_EQ(At(7, 7), kRed);
  }
  // Only the sides asked for.
  Clear(kRed);
  RECT r{4, 4, 14, 12};
  DrawEdge(dc_, &r, BDR_SUNKENOUTER, BF_BOTTOM);
  EXPECT_EQ(At(6, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(4, 6), kRed);
  EXPECT_EQ(At(6, 4), kRed);
}

TEST_F(DrawingTest, FocusRectangleIsDottedAndDrawingItTwiceRemovesIt) {
  Clear(RGB(0xC0, 0xC0, 0xC0));
  RECT r{2, 2, 12, 9};
  EXPECT_TRUE(DrawFocusRect(dc_, &r));
  EXPECT_NE(At(2, 2), At(3, 2));
  EXPECT_NE(At(2, 4), At(2, 5));
  EXPECT_EQ(At(5, 5), RGB(0xC0, 0xC0, 0xC0));
  EXPECT_TRUE(DrawFocusRect(dc_, &r));
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 14; ++x)
      EXPECT_EQ(At(x, y), RGB(0xC0, 0xC0, 0xC0)) << x << "," << y;
  }
  RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
  EXPECT_TRUE(DrawFocusRect(dc_, &huge));
}

TEST_F(DrawingTest, SystemColoursFollowTheClassicScheme) {
  struct Case {
    int index;
    COLORREF colour;
  };
  const Case cases[] = {
      {COLOR_BACKGROUND, 0x808000},    {COLOR_WINDOW, 0xFFFFFF},
      {COLOR_WINDOWTEXT, 0},           {COLOR_HIGHLIGHT, 0x800000},
      {COLOR_HIGHLIGHTTEXT, 0xFFFFFF}, {COLOR_BTNFACE, 0xC0C0C0},
      {COLOR_BTNSHADOW, 0x808080},     {COLOR_BTNHIGHLIGHT, 0xFFFFFF},
      {COLOR_3DDKSHADOW, 0},           {COLOR_ACTIVECAPTION, 0x800000},
      {COLOR_CAPTIONTEXT, 0xFFFFFF},   {COLOR_INACTIVECAPTION, 0x808080},
      {COLOR_GRAYTEXT, 0x808080},      {COLOR_INFOBK, 0xE1FFFF},
  };
  RECT r{0, 0, 1, 1};
  for (const Case& c : cases) {
    EXPECT_EQ(GetSysColor(c.index), c.colour) << c.index;
    FillRect(dc_, &r, GetSysColorBrush(c.index));
    EXPECT_EQ(At(0, 0), c.colour) << c.index;
  }
  EXPECT_EQ(GetSysColorBrush(COLOR_STATICTEXT + 1), nullptr);
  EXPECT_EQ(GetSysColor(-1), 0u);
}

}  // namespace
}  // namespace kv::gdi::testing
