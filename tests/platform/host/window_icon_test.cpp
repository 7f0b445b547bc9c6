// The window icon's sizes: the drawn 16 and 32 pixel images, and each larger size made from
// the largest drawn image that divides it, pixel for pixel.
#include "host/window_icon.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// A square image whose pixel at (x, y) tells its own place and the image's side.
WindowIconImage Drawn(int side) {
  WindowIconImage image{side, side, {}};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x)
      image.argb.push_back(0xFF000000u | static_cast<std::uint32_t>(side << 16 | y << 8 | x));
  }
  return image;
}

TEST(WindowIconImages, EachSizeEnlargesTheLargestDrawnImageThatDividesIt) {
  const std::vector<WindowIconImage> images = WindowIconImages({Drawn(32), Drawn(16)});
  const struct {
    int side;
    int source;
  } expected[] = {{16, 16}, {32, 32}, {48, 16}, {64, 32}, {128, 32}};
  ASSERT_EQ(images.size(), std::size(expected));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const WindowIconImage& image = images[i];
    const int side = expected[i].side, source = expected[i].source, factor = side / source;
    SCOPED_TRACE(side);
    ASSERT_EQ(image.width, side);
    ASSERT_EQ(image.height, side);
    ASSERT_EQ(image.argb.size(), static_cast<std::size_t>(side * side));
    for (int y = 0; y < side; y += 5) {
      for (int x = 0; x < side; x += 3) {
        EXPECT_EQ(image.argb[static_cast<std::size_t>(y * side + x)],
                  Drawn(source).argb[static_cast<std::size_t>(y / factor * source + x / factor)])
            << x << "," << y;
      }
    }
  }
}

TEST(WindowIconImages, ImagesThatAreNotWholeSquaresAreLeftOut) {
  WindowIconImage wide{32, 16, std::vector<std::uint32_t>(32 * 16)};
  WindowIconImage shortOfPixels{32, 32, std::vector<std::uint32_t>(100)};
  EXPECT_TRUE(WindowIconImages({wide, shortOfPixels}).empty());
  // With only the 32 pixel image, the sizes it does not divide are left out.
  const std::vector<WindowIconImage> images = WindowIconImages({Drawn(32)});
  std::vector<int> sides;
  for (const WindowIconImage& image : images)
    sides.push_back(image.width);
  EXPECT_EQ(sides, (std::vector<int>{32, 64, 128}));
}

}  // namespace
}  // namespace kv
