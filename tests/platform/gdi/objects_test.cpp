// GDI objects: handle validation, live counts, stock objects, selection, device capabilities.
#include <gtest/gtest.h>

#include "gdi_fixture.h"

namespace kv::gdi::testing {
namespace {

using ObjectsTest = GdiTest;

TEST_F(ObjectsTest, CreatedObjectsAreCountedUntilDeletedAndStaleHandlesFail) {
  ASSERT_EQ(Live(HandleKind::Brush), 0u);
  ASSERT_EQ(Live(HandleKind::Pen), 0u);
  ASSERT_EQ(Live(HandleKind::Font), 0u);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
  LOGFONTW lf{};
  lf.lfHeight = -14;
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(pen, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Live(HandleKind::Brush), 1u);
  EXPECT_EQ(Live(HandleKind::Pen), 1u);
  EXPECT_EQ(Live(HandleKind::Font), 1u);

  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(Live(HandleKind::Brush), 0u);
  EXPECT_EQ(Live(HandleKind::Pen), 0u);
  EXPECT_EQ(Live(HandleKind::Font), 0u);

  // Deleted once, they are stale: a second delete, a select or a fill must refuse them, even
  // after the slot has been reused by a new object.
  HBRUSH reused = CreateSolidBrush(RGB(7, 8, 9));
  for (HGDIOBJ stale :
       {static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(font)}) {
    platform_.lastError = 0;
    EXPECT_FALSE(DeleteObject(stale));
    EXPECT_EQ(platform_.lastError, static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
    platform_.lastError = 0;
    EXPECT_EQ(SelectObject(dc_, stale), nullptr);
    EXPECT_EQ(platform_.lastError, static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
  }
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(dc_, &r, brush), 0);
  EXPECT_TRUE(DeleteObject(reused));
  EXPECT_EQ(Live(HandleKind::Brush), 0u);
}

TEST_F(ObjectsTest, ForeignAndNullHandlesAreRefused) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // A brush posing as a DC, a DC posing as a GDI object, made-up values and null.
  HDC brushAsDc = reinterpret_cast<HDC>(brush);
  HGDIOBJ dcAsObject = reinterpret_cast<HGDIOBJ>(dc_);
  HGDIOBJ madeUp = ToHandle<HGDIOBJ>(0x1234);
  platform_.lastError = 0;
  EXPECT_EQ(SetTextColor(brushAsDc, 0), CLR_INVALID);
  EXPECT_EQ(platform_.lastError, static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeleteObject(dcAsObject));
  EXPECT_FALSE(DeleteObject(madeUp));
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(SelectObject(dc_, dcAsObject), nullptr);
  EXPECT_EQ(SelectObject(nullptr, brush), nullptr);
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(nullptr, &r, brush), 0);
  EXPECT_EQ(FillRect(dc_, &r, reinterpret_cast<HBRUSH>(dc_)), 0);
  EXPECT_FALSE(LineTo(nullptr, 1, 1));
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(brush)));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(ObjectsTest, CallsWithoutAPlatformFailCleanly) {
  SetCurrentPlatform(nullptr);
  EXPECT_EQ(CreateSolidBrush(0), nullptr);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), nullptr);
  EXPECT_EQ(GetDeviceCaps(dc_, HORZRES), 0);
  EXPECT_FALSE(DeleteObject(nullptr));
  SetCurrentPlatform(&platform_);
}

TEST_F(ObjectsTest, StockObjectsAndSystemBrushesSurviveDeleteObject) {
  struct Case {
    int index;
    COLORREF colour;
  };
  const Case brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)},
                          {LTGRAY_BRUSH, RGB(0xC0, 0xC0, 0xC0)},
                          {GRAY_BRUSH, RGB(0x80, 0x80, 0x80)},
                          {DKGRAY_BRUSH, RGB(0x40, 0x40, 0x40)},
                          {BLACK_BRUSH, RGB(0, 0, 0)}};
  RECT r{0, 0, 2, 2};
  for (const Case& c : brushes) {
    SCOPED_TRACE(c.index);
    HGDIOBJ stock = GetStockObject(c.index);
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(c.index), stock);
    EXPECT_NE(FillRect(dc_, &r, static_cast<HBRUSH>(stock)), 0);
    EXPECT_EQ(At(1, 1), c.colour);
  }
  for (int index : {NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT}) {
    HGDIOBJ stock = GetStockObject(index);
    ASSERT_NE(stock, nullptr) << index;
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_NE(SelectObject(dc_, stock), nullptr) << index;
  }
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  EXPECT_TRUE(DeleteObject(face));
  EXPECT_NE(FillRect(dc_, &r, face), 0);
  EXPECT_EQ(At(0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(Live(HandleKind::Brush), 0u);
  EXPECT_EQ(Live(HandleKind::Pen), 0u);
  EXPECT_EQ(Live(HandleKind::Font), 0u);
}

TEST_F(ObjectsTest, SelectObjectReturnsWhatWasInEffect) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ before = SelectObject(dc_, red);
  EXPECT_EQ(before, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc_, before), red);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  EXPECT_EQ(SelectObject(dc_, pen), GetStockObject(BLACK_PEN));
  // Deleted while selected: the DC falls back to its default and says so.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(dc_, GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(red));
}

TEST_F(ObjectsTest, CreatePenTakesSolidAndNullStylesOnly) {
  EXPECT_EQ(CreatePen(1, 1, 0), nullptr);
  EXPECT_EQ(platform_.lastError, static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
  HPEN none = CreatePen(PS_NULL, 1, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(DeleteObject(none));
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST_F(ObjectsTest, DcAttributesReturnTheirPreviousValues) {
  EXPECT_EQ(GetTextColor(dc_), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc_), RGB(255, 255, 255));
  EXPECT_EQ(SetTextColor(dc_, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc_, RGB(4, 5, 6)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc_, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc_, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetBkMode(dc_, 7), 0);
  POINT previous{-1, -1};
  EXPECT_TRUE(MoveToEx(dc_, 5, 6, &previous));
  EXPECT_EQ(previous.x, 0);
  EXPECT_TRUE(MoveToEx(dc_, 1, 1, &previous));
  EXPECT_EQ(previous.x, 5);
  EXPECT_EQ(previous.y, 6);
}

TEST_F(ObjectsTest, WindowDcsAreTrackedAndReleasedOnce) {
  HWND window = ToHandle<HWND>(0x7777);
  std::size_t before = Live(HandleKind::Dc);
  HDC dc = gdi_.CreateWindowDc(window, 3, 4, Region(Rect{0, 0, 10, 10}));
  EXPECT_EQ(Live(HandleKind::Dc), before + 1);
  EXPECT_EQ(gdi_.DcWindow(dc), window);
  EXPECT_TRUE(gdi_.DeleteWindowDc(dc));
  EXPECT_FALSE(gdi_.DeleteWindowDc(dc));
  EXPECT_EQ(gdi_.DcWindow(dc), nullptr);
  EXPECT_FALSE(gdi_.SetDcClip(dc, Region()));
  EXPECT_EQ(Live(HandleKind::Dc), before);
}

TEST_F(ObjectsTest, DeviceCapsDescribeTheScreen) {
  struct Case {
    int index;
    int value;
  };
  const Case cases[] = {
      {HORZRES, kWidth},
      {VERTRES, kHeight},
      {BITSPIXEL, 16},
      {PLANES, 1},
      {NUMCOLORS, -1},
      {DRIVERVERSION, 0x0300},
      {TECHNOLOGY, DT_RASDISPLAY},
      {LOGPIXELSX, 96},
      {LOGPIXELSY, 96},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetDeviceCaps(dc_, c.index), c.value) << c.index;

  Gdi paletted(platform_, 320, 240, 8);
  platform_.gdi = &paletted;
  HDC dc = paletted.CreateWindowDc(nullptr, 0, 0, Region(Rect{0, 0, 320, 240}));
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 256);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 320);
  paletted.DeleteWindowDc(dc);
  platform_.gdi = &gdi_;

  platform_.lastError = 0;
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
  EXPECT_EQ(platform_.lastError, static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace kv::gdi::testing
