// The tray's seven battery gauges, as the program's compiled resources hold them: each one
// 16 x 16 image of a disc whose coloured sector starts at the top and grows anticlockwise to
// the step's share of the disc, with the figure written across its middle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gdi/gdi.h"
#include "kernel/resources.h"
#include "platform/user/program_icons_fixture.h"

namespace kv::user {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kYellow = 0xFFFFFF00;
constexpr std::uint32_t kGreen = 0xFF00FF00;

struct Gauge {
  WORD id;
  double share;  // of the disc that the sector covers
  std::uint32_t sector;
  std::uint32_t figure;
};

constexpr Gauge kGauges[] = {
    {147, 1.0, kRed, kWhite},        {144, 1.0 / 6, kRed, kBlack},
    {143, 1.0 / 3, kYellow, kBlack}, {142, 1.0 / 2, kYellow, kBlack},
    {141, 2.0 / 3, kGreen, kBlack},  {140, 5.0 / 6, kGreen, kBlack},
    {135, 1.0, kGreen, kBlack},
};

// The band across the middle that the figure is written in.
bool InFigureBand(int x, int y) {
  return y >= 5 && y <= 9 && x >= 2 && x <= 13;
}

class GaugeIconsTest : public ProgramIconsTest {
 protected:
  // The gauge's picture at its own size; empty when the resource is not one 16 x 16 image.
  gdi::Image Picture(WORD id) {
    std::vector<kernel::GroupIconEntry> entries;
    auto group = kernel_->modules().Data(program_, RT_GROUP_ICON, MAKEINTRESOURCE(id));
    if (!kernel::ParseGroupIcon(group, entries) || entries.size() != 1 || entries[0].width != 16 ||
        entries[0].height != 16 || entries[0].bitCount != 4)
      return {};
    auto icon =
        static_cast<HICON>(LoadImageW(program_, MAKEINTRESOURCE(id), IMAGE_ICON, 16, 16, 0));
    gdi::Image image = *gdi_->IconImage(icon);
    DestroyIcon(icon);
    return image;
  }
};

std::uint32_t At(const gdi::Image& image, int x, int y) {
  return image.argb[static_cast<std::size_t>(y) * 16 + x];
}

TEST_F(GaugeIconsTest, EachIsADiscFilledAnticlockwiseFromTheTopWithItsFigureOnIt) {
  for (const Gauge& g : kGauges) {
    SCOPED_TRACE(testing::Message() << "icon " << g.id);
    gdi::Image image = Picture(g.id);
    ASSERT_EQ(image.width, 16);
    EXPECT_EQ(At(image, 0, 0) >> 24, 0u) << "transparent around the disc";
    EXPECT_EQ(At(image, 15, 15) >> 24, 0u);

    // Round the disc inside its outline, away from the figure: the sector's colour up to its
    // angle, white beyond it. Angles near the sector's edge are not judged.
    for (int degrees = 0; degrees < 360; degrees += 10) {
      double a = degrees * std::numbers::pi / 180;
      int x = static_cast<int>(std::lround(7.5 - 5.5 * std::sin(a)));
      int y = static_cast<int>(std::lround(7.5 - 5.5 * std::cos(a)));
      double edge = g.share * 360;
      if (InFigureBand(x, y) || std::abs(degrees - edge) < 15 || (g.share < 1 && degrees < 8))
        continue;
      EXPECT_EQ(At(image, x, y), degrees < edge ? g.sector : kWhite)
          << degrees << " degrees, pixel " << x << "," << y;
    }

    int figure = 0;
    for (int y = 5; y <= 9; ++y) {
      for (int x = 2; x <= 13; ++x)
        figure += At(image, x, y) == g.figure;
    }
    EXPECT_GE(figure, 12) << "the figure is written in its colour";
  }
}

}  // namespace
}  // namespace kv::user
