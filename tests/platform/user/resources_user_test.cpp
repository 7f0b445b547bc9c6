#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "kernel/resources.h"
#include "platform/kernel/res_builder.h"
#include "platform/user/program_icons_fixture.h"

namespace kv::user {
namespace {

// Resource ordinals and made-up handles are integers in pointers, as the API defines them.

using kernel::testing::ResBuilder;

constexpr std::uint32_t kTransparent = 0x00000000;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

class IconsTest : public ProgramIconsTest {
 protected:
  const gdi::Image* Image(HANDLE icon) { return gdi_->IconImage(static_cast<HICON>(icon)); }

  static std::uint32_t At(const gdi::Image& image, int x, int y) {
    return image.argb[static_cast<std::size_t>(y) * image.width + x];
  }
};

TEST_F(IconsTest, LoadIconGivesTheProgramIcon) {
  HICON icon = LoadIconW(program_, MAKEINTRESOURCE(101));
  ASSERT_NE(icon, nullptr);
  const gdi::Image* image = Image(icon);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(image->height, 32);
  // Pixels of icons/app.txt: outside the body, its outline, the screen.
  EXPECT_EQ(At(*image, 0, 0), kTransparent);
  EXPECT_EQ(At(*image, 5, 10), kBlack);
  EXPECT_EQ(At(*image, 10, 6), kWhite);
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(IconsTest, LoadImageChoosesAndScalesBySize) {
  struct Case {
    int cx, cy;
    UINT flags;
    int width, height;
  };
  const Case cases[] = {
      {16, 16, 0, 16, 16},
      {32, 32, 0, 32, 32},
      {24, 24, 0, 24, 24},  // from the 32 x 32 image
      {64, 48, 0, 64, 48},
      {0, 0, 0, 32, 32},               // the image's own size
      {0, 0, LR_DEFAULTSIZE, 32, 32},  // the system's icon size
      {16, 0, 0, 16, 16},
      {0, 16, LR_DEFAULTSIZE, 32, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy << " flags " << c.flags);
    HANDLE icon = LoadImageW(program_, MAKEINTRESOURCE(101), IMAGE_ICON, c.cx, c.cy, c.flags);
    ASSERT_NE(icon, nullptr);
    const gdi::Image* image = Image(icon);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(At(*image, 0, 0), kTransparent);
    DestroyIcon(static_cast<HICON>(icon));
  }
  EXPECT_EQ(platform_.handles.Live(HandleKind::Icon), 0u);
}

TEST_F(IconsTest, LoadImageRefusesWhatItCannotLoad) {
  EXPECT_EQ(LoadImageW(program_, MAKEINTRESOURCE(101), IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(LoadImageW(program_, MAKEINTRESOURCE(101), IMAGE_ICON, -1, 16, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LoadIconW(program_, MAKEINTRESOURCE(999)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(IconsTest, CorruptIconsFail) {
  auto group = [](WORD count, WORD iconId) {
    std::vector<std::uint8_t> out = ResBuilder::Words({0, 1, count});
    out.insert(out.end(), {32, 32, 16, 0});
    auto rest = ResBuilder::Words({1, 4, 100, 0, iconId});
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  };
  ResBuilder b;
  b.Add(14, 1, 0, group(1, 50));  // its image is missing
  b.Add(14, 2, 0, group(3, 51));  // lists more images than it holds
  b.Add(14, 3, 0, group(1, 52));
  b.Add(3, 52, 0, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'});
  HINSTANCE module = kernel_->modules().Load(b.bytes, u"\\broken.dll");
  ASSERT_NE(module, nullptr);
  const std::pair<WORD, DWORD> cases[] = {
      {1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {2, ERROR_INVALID_DATA},
      {3, ERROR_INVALID_DATA},
  };
  for (const auto& [name, error] : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCE(name)), nullptr) << name;
    EXPECT_EQ(GetLastError(), error) << name;
  }
  EXPECT_EQ(platform_.handles.Live(HandleKind::Icon), 0u);
}

}  // namespace
}  // namespace kv::user
