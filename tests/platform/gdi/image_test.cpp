// Icons and bitmaps: decoding resource DIBs and PNGs defensively, drawing icons, and writing the
// screen as PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace kv::gdi::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = (v >> (8 * i)) & 0xFF;
}

Bytes InfoHeader(int width, int height, int bits, std::uint32_t colours = 0) {
  Bytes b(40, 0);
  Put32(b, 0, 40);
  Put32(b, 4, static_cast<std::uint32_t>(width));
  Put32(b, 8, static_cast<std::uint32_t>(height));
  Put16(b, 12, 1);
  Put16(b, 14, static_cast<std::uint16_t>(bits));
  Put32(b, 32, colours);
  return b;
}

void AddColour(Bytes& b, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
  b.insert(b.end(), {bl, g, r, 0});
}

constexpr std::uint32_t kRedArgb = 0xFFFF0000;
constexpr std::uint32_t kBlueArgb = 0xFF0000FF;

// A 16 x 16, 4-bit icon: colour 1 (red) in the left half, colour 2 (blue) in the right half;
// the mask makes the top image row and the left-most column transparent.
Bytes SixteenColourIcon() {
  Bytes b = InfoHeader(16, 32, 4);
  AddColour(b, 0, 0, 0);
  AddColour(b, 255, 0, 0);
  AddColour(b, 0, 0, 255);
  for (int i = 3; i < 16; ++i)
    AddColour(b, 9, 9, 9);
  for (int stored = 0; stored < 16; ++stored) {  // bottom-up, 8 bytes a row
    for (int pair = 0; pair < 8; ++pair)
      b.push_back(pair < 4 ? 0x11 : 0x22);
  }
  for (int stored = 0; stored < 16; ++stored) {  // 16 mask bits padded to 4 bytes
    bool topRow = stored == 15;
    b.insert(b.end(), {static_cast<std::uint8_t>(topRow ? 0xFF : 0x80),
                       static_cast<std::uint8_t>(topRow ? 0xFF : 0x00), 0, 0});
  }
  return b;
}

std::uint32_t PixelOf(const Image& image, int x, int y) {
  return image.argb[static_cast<std::size_t>(y) * image.width + x];
}

TEST(DecodeIconImage, ReadsAFourBitIconAndHonoursItsMask) {
  Image image;
  ASSERT_TRUE(DecodeIconImage(SixteenColourIcon(), image));
  EXPECT_EQ(image.width, 16);
  EXPECT_EQ(image.height, 16);
  EXPECT_EQ(PixelOf(image, 5, 0) >> 24, 0u);  // top row
  EXPECT_EQ(PixelOf(image, 0, 9) >> 24, 0u);  // left column
  EXPECT_EQ(PixelOf(image, 1, 1), kRedArgb);
  EXPECT_EQ(PixelOf(image, 7, 15), kRedArgb);
  EXPECT_EQ(PixelOf(image, 8, 1), kBlueArgb);
  EXPECT_EQ(PixelOf(image, 15, 15), kBlueArgb);
}

TEST(DecodeIconImage, RefusesMalformedData) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"truncated header", [](Bytes& b) { b.resize(20); }},
      {"header size past the end", [](Bytes& b) { Put32(b, 0, 5000); }},
      {"header size too small", [](Bytes& b) { Put32(b, 0, 12); }},
      {"huge width", [](Bytes& b) { Put32(b, 4, 100000); }},
      {"negative width", [](Bytes& b) { Put32(b, 4, 0xFFFFFFF0); }},
      {"zero height", [](Bytes& b) { Put32(b, 8, 0); }},
      {"odd height", [](Bytes& b) { Put32(b, 8, 31); }},
      {"huge height", [](Bytes& b) { Put32(b, 8, 0x7FFFFFFE); }},
      {"bad bit count", [](Bytes& b) { Put16(b, 14, 3); }},
      {"sixteen bits", [](Bytes& b) { Put16(b, 14, 16); }},
      {"two planes", [](Bytes& b) { Put16(b, 12, 2); }},
      {"compressed", [](Bytes& b) { Put32(b, 16, 2); }},
      {"more colours than the depth holds", [](Bytes& b) { Put32(b, 32, 17); }},
      {"huge colour count", [](Bytes& b) { Put32(b, 32, 0xFFFFFFFF); }},
      {"short mask", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"short pixel data", [](Bytes& b) { b.resize(40 + 64 + 100); }},
      {"empty", [](Bytes& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    Bytes data = SixteenColourIcon();
    c.damage(data);
    Image image;
    EXPECT_FALSE(DecodeIconImage(data, image)) << c.what;
  }
}

TEST(DecodeIconImage, ThirtyTwoBitIconsUseTheirAlpha) {
  Bytes b = InfoHeader(2, 4, 32);
  b.insert(b.end(), {0, 0, 255, 255, 0, 0, 255, 0});    // bottom row: opaque red, clear red
  b.insert(b.end(), {255, 0, 0, 255, 255, 0, 0, 255});  // top row: opaque blue
  b.insert(b.end(), 8, 0xFF);  // a mask saying "all transparent" loses to the alpha channel
  Image image;
  ASSERT_TRUE(DecodeIconImage(b, image));
  EXPECT_EQ(PixelOf(image, 0, 0), kBlueArgb);
  EXPECT_EQ(PixelOf(image, 0, 1), kRedArgb);
  EXPECT_EQ(PixelOf(image, 1, 1) >> 24, 0u);
}

Bytes EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  EXPECT_NE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr), 0);
  Bytes out(size);
  EXPECT_NE(png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr), 0);
  out.resize(size);
  return out;
}

TEST(DecodeIconImage, ReadsPngStreamsAndRefusesBrokenOnes) {
  Bytes png = EncodePng(2, 1, {255, 0, 0, 255, 0, 0, 255, 0});
  Image image;
  ASSERT_TRUE(DecodeIconImage(png, image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(PixelOf(image, 0, 0), kRedArgb);
  EXPECT_EQ(PixelOf(image, 1, 0) >> 24, 0u);

  Bytes truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  EXPECT_FALSE(DecodeIconImage(truncated, image));
  Bytes signatureOnly(png.begin(), png.begin() + 8);
  EXPECT_FALSE(DecodeIconImage(signatureOnly, image));
  std::vector<std::uint8_t> wide(std::size_t{300} * 4, 255);
  EXPECT_FALSE(DecodeIconImage(EncodePng(300, 1, wide), image));
}

TEST(DecodeBitmap, ReadsBottomUpAndTopDownRows) {
  auto twoByTwo = [](int height) {
    Bytes b = InfoHeader(2, height, 24);
    b.insert(b.end(), {0, 0, 255, 255, 0, 0, 0, 0});      // first stored row: red, blue, padding
    b.insert(b.end(), {0, 255, 0, 255, 255, 255, 0, 0});  // second: green, white
    return b;
  };
  Image up;
  ASSERT_TRUE(DecodeBitmap(twoByTwo(2), up));
  EXPECT_EQ(PixelOf(up, 0, 1), kRedArgb);
  EXPECT_EQ(PixelOf(up, 1, 1), kBlueArgb);
  EXPECT_EQ(PixelOf(up, 0, 0), 0xFF00FF00u);
  Image down;
  ASSERT_TRUE(DecodeBitmap(twoByTwo(-2), down));
  EXPECT_EQ(PixelOf(down, 0, 0), kRedArgb);
  EXPECT_EQ(PixelOf(down, 1, 1), 0xFFFFFFFFu);

  // An 8-bit bitmap with a two-entry palette; an index past the palette reads as black.
  Bytes b = InfoHeader(3, 1, 8, 2);
  AddColour(b, 255, 0, 0);
  AddColour(b, 0, 0, 255);
  b.insert(b.end(), {1, 0, 200, 0});
  Image paletted;
  ASSERT_TRUE(DecodeBitmap(b, paletted));
  EXPECT_EQ(PixelOf(paletted, 0, 0), kBlueArgb);
  EXPECT_EQ(PixelOf(paletted, 1, 0), kRedArgb);
  EXPECT_EQ(PixelOf(paletted, 2, 0), 0xFF000000u);

  b.resize(b.size() - 1);
  EXPECT_FALSE(DecodeBitmap(b, paletted));
  Bytes huge = InfoHeader(5000, 1, 1);
  huge.resize(huge.size() + 8 + 1000, 0);
  EXPECT_FALSE(DecodeBitmap(huge, paletted));
  Bytes lowest = InfoHeader(1, static_cast<int>(0x80000000u), 1);
  EXPECT_FALSE(DecodeBitmap(lowest, paletted));
}

class IconDrawingTest : public GdiTest {
 protected:
  // 2 x 2: red, transparent / blue, red.
  Image Sample() { return Image{2, 2, {kRedArgb, 0x0000FF00, kBlueArgb, kRedArgb}}; }
};

TEST_F(IconDrawingTest, TransparentPixelsLeaveTheScreenAlone) {
  Clear(RGB(0, 255, 0));
  HICON icon = gdi_.CreateIconFromImage(Sample());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(Live(HandleKind::Icon), 1u);
  ASSERT_TRUE(DrawIconEx(dc_, 10, 10, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(At(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(At(11, 10), RGB(0, 255, 0));
  EXPECT_EQ(At(10, 11), RGB(0, 0, 255));
  EXPECT_EQ(At(12, 12), RGB(0, 255, 0));

  // Scaled to 4 x 4, each pixel covers 2 x 2; the mask alone blackens the opaque ones.
  ASSERT_TRUE(DrawIconEx(dc_, 20, 20, icon, 4, 4, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(At(21, 21), RGB(255, 0, 0));
  EXPECT_EQ(At(23, 21), RGB(0, 255, 0));
  EXPECT_EQ(At(21, 23), RGB(0, 0, 255));
  ASSERT_TRUE(DrawIconEx(dc_, 30, 30, icon, 0, 0, 0, nullptr, DI_MASK));
  EXPECT_EQ(At(30, 30), RGB(0, 0, 0));
  EXPECT_EQ(At(31, 30), RGB(0, 255, 0));
  // A flicker-free brush paints the background behind the icon.
  ASSERT_TRUE(DrawIconEx(dc_, 40, 40, icon, 0, 0, 0,
                         static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), DI_NORMAL));
  EXPECT_EQ(At(41, 40), RGB(255, 255, 255));

  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_EQ(Live(HandleKind::Icon), 0u);
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(platform_.lastError, static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(gdi_.IconImage(icon), nullptr);
}

TEST_F(IconDrawingTest, RefusesBadImagesAndArguments) {
  EXPECT_EQ(gdi_.CreateIconFromImage(Image{2, 2, {0}}), nullptr);
  EXPECT_EQ(gdi_.CreateIconFromImage(Image{}), nullptr);
  HICON icon = gdi_.CreateIconFromImage(Sample());
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, icon, -1, 2, 0, nullptr, DI_NORMAL));
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, icon, 2, 2, 0, nullptr, 0));
  EXPECT_TRUE(DrawIconEx(dc_, 2000000000, 2000000000, icon, 2000000000, 5, 0, nullptr, DI_NORMAL));
  DestroyIcon(icon);
}

// A screen of few colours goes as a palette, one of more than 256 as RGB; both read back as
// the same pixels.
TEST(Surface, WritesAPngThatReadsBackTheSame) {
  struct Case {
    int width, height;
    std::uint32_t step;  // between the colours of neighbouring pixels
  };
  for (const Case& c : {Case{5, 3, 0x102030u}, Case{20, 15, 0x010203u}, Case{16, 16, 0x010101u},
                        Case{17, 16, 0x010101u}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    Surface surface(c.width, c.height);
    const int n = c.width * c.height;
    for (int i = 0; i < n; ++i)
      surface.pixels()[i] = (c.step * static_cast<std::uint32_t>(i)) & 0xFFFFFF;
    std::string path = ::testing::TempDir() + "/gdi_surface_test.png";
    std::string error;
    ASSERT_TRUE(surface.WritePng(path, &error)) << error;

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, path.c_str()), 0) << png.message;
    EXPECT_EQ(png.width, static_cast<png_uint_32>(c.width));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(c.height));
    EXPECT_EQ((png.format & PNG_FORMAT_FLAG_COLORMAP) != 0, n <= 256) << "a palette when it fits";
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr), 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      std::uint32_t p = surface.pixels()[i];
      ASSERT_EQ(rgb[i * 3], (p >> 16) & 0xFF) << i;
      ASSERT_EQ(rgb[i * 3 + 1], (p >> 8) & 0xFF) << i;
      ASSERT_EQ(rgb[i * 3 + 2], p & 0xFF) << i;
    }
    std::remove(path.c_str());
  }
  Surface surface(2, 2);
  std::string error;
  EXPECT_FALSE(surface.WritePng("/nonexistent-dir/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

// A screenshot named onto a device is refused, and the device is neither written nor removed
// (a copy of /dev/full, where this process may make one).
TEST(Surface, APictureIsNeverWrittenOntoADevice) {
  const std::string device = ::testing::TempDir() + "/gdi_surface_full.png";
  std::remove(device.c_str());
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "this process may make no device";
  std::string error;
  EXPECT_FALSE(Surface(2, 2).WritePng(device, &error));
  EXPECT_EQ(error, "cannot write " + device + ": it is a device, not a file");
  struct stat st {};
  EXPECT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  std::remove(device.c_str());
}

TEST(Surface, ResizingClearsAndHoldsTheSize) {
  Surface surface(4, 4);
  surface.pixels()[5] = 0x123456;
  EXPECT_EQ(surface.Pixel(1, 1), 0x123456u);
  EXPECT_EQ(surface.Pixel(-1, 0), 0u);
  EXPECT_EQ(surface.Pixel(4, 0), 0u);
  surface.dirty = false;
  surface.Resize(6, 2);
  EXPECT_TRUE(surface.dirty);
  EXPECT_EQ(surface.Pixel(1, 1), 0u);
  EXPECT_EQ(surface.View().width, 6);
  surface.Resize(-5, 1 << 30);
  EXPECT_EQ(surface.width(), 0);
  EXPECT_EQ(surface.height(), Surface::kMaxSide);
}

}  // namespace
}  // namespace kv::gdi::testing
