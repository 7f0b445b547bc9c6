// What a brush paints with, as the window manager reads it back for the UI dump.
#include <gtest/gtest.h>

#include "gdi_fixture.h"

namespace kv::gdi::testing {
namespace {

using BrushColourTest = GdiTest;

TEST_F(BrushColourTest, SolidSystemAndStockBrushesTellTheirColourHollowAndStaleOnesNone) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(BrushColour(brush), RGB(1, 2, 3));
  EXPECT_EQ(BrushColour(GetSysColorBrush(COLOR_HIGHLIGHT)), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(BrushColour(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), RGB(255, 255, 255));
  EXPECT_EQ(BrushColour(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), std::nullopt);
  DeleteObject(brush);
  EXPECT_EQ(BrushColour(brush), std::nullopt);
  EXPECT_EQ(BrushColour(nullptr), std::nullopt);
}

}  // namespace
}  // namespace kv::gdi::testing
