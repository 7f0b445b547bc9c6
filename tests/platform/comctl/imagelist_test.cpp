#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/comctl/control_fixture.h"

namespace kv::comctl {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kClear = 0x00000000;
constexpr COLORREF kGreen = RGB(0, 0xFF, 0);
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80);
constexpr std::uint32_t kGreenPixel = 0x00FF00, kGreyPixel = 0x808080;

// An icon of the given size: red on its left half, blue on its right, with its top row
// transparent.
gdi::Image TwoColourIcon(int side) {
  gdi::Image image;
  image.width = image.height = side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x)
      image.argb.push_back(y == 0 ? kClear : (x < side / 2 ? kRed : kBlue));
  }
  return image;
}

// A platform with a screen and the common controls; images are drawn through a screen DC
// onto a grey background and read back from the screen.
class ImageListTest : public ComctlTest {
 public:
  ImageListTest() : ComctlTest(320, 240) {}

  HICON MakeIcon(int side) { return gdi_->CreateIconFromImage(TwoColourIcon(side)); }

  // Draws the image at (x, y) over a grey square, as style says.
  bool Draw(HIMAGELIST list, int index, int x, int y, UINT style = ILD_NORMAL) {
    HDC dc = GetDC(nullptr);
    RECT back{x, y, x + 40, y + 40};
    HBRUSH grey = CreateSolidBrush(kGrey);
    FillRect(dc, &back, grey);
    DeleteObject(grey);
    BOOL drawn = ImageList_Draw(list, index, dc, x, y, style);
    ReleaseDC(nullptr, dc);
    return drawn != FALSE;
  }
  std::uint32_t At(int x, int y) const { return gdi_->screen().Pixel(x, y); }

  std::size_t LiveLists() const { return platform_.handles.Live(HandleKind::ImageList); }
};

TEST_F(ImageListTest, CreatesListsOfSidesOneTo256) {
  struct Case {
    int cx, cy;
    bool made;
  };
  for (const Case& c : {Case{16, 16, true}, Case{1, 256, true}, Case{0, 16, false},
                        Case{16, -1, false}, Case{257, 16, false}}) {
    SetLastError(0);
    HIMAGELIST list = ImageList_Create(c.cx, c.cy, ILC_COLORDDB, 4, 4);
    EXPECT_EQ(list != nullptr, c.made) << c.cx << " x " << c.cy;
    if (list == nullptr) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      continue;
    }
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, c.cx);
    EXPECT_EQ(cy, c.cy);
    EXPECT_FALSE(ImageList_GetIconSize(list, nullptr, &cy));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_EQ(ImageList_GetBkColor(list), CLR_NONE);
    EXPECT_TRUE(ImageList_Destroy(list));
  }
}

TEST_F(ImageListTest, SetBkColorAnswersWithThePreviousColour) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 0, 4);
  EXPECT_EQ(ImageList_SetBkColor(list, kGreen), CLR_NONE);
  EXPECT_EQ(ImageList_SetBkColor(list, kGrey), kGreen);
  EXPECT_EQ(ImageList_GetBkColor(list), kGrey);
  ImageList_Destroy(list);
}

TEST_F(ImageListTest, ReplaceIconAppendsAtMinusOneAndOtherwiseReplaces) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 2, 2);
  HICON icon = MakeIcon(16);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 0);
  EXPECT_EQ(ImageList_AddIcon(list, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 2, icon), -1) << "past the end";
  EXPECT_EQ(ImageList_ReplaceIcon(list, -2, icon), -1);
  DestroyIcon(icon);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), -1) << "a destroyed icon";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  ImageList_Destroy(list);
}

TEST_F(ImageListTest, KeepsItsCopyOfAnIconDestroyedRightAfterAndScalesItToTheListsSize) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 1, 1);
  HICON icon = MakeIcon(32);
  ASSERT_EQ(ImageList_AddIcon(list, icon), 0);
  ASSERT_TRUE(DestroyIcon(icon));
  ASSERT_TRUE(Draw(list, 0, 10, 10));
  EXPECT_EQ(At(10, 15), 0xFF0000u) << "left half red";
  EXPECT_EQ(At(17, 25), 0xFF0000u);
  EXPECT_EQ(At(18, 15), 0x0000FFu) << "right half blue, from x 8 of 16";
  EXPECT_EQ(At(25, 25), 0x0000FFu);
  EXPECT_EQ(At(26, 15), kGreyPixel) << "16 pixels wide, not the icon's 32";
  EXPECT_EQ(At(15, 26), kGreyPixel);
  ImageList_Destroy(list);
}

TEST_F(ImageListTest, WithoutAMaskTransparentPixelsTakeTheBackgroundColourTheIconWentInWith) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 2, 2);
  HICON icon = MakeIcon(16);
  ImageList_SetBkColor(list, kGreen);
  ImageList_AddIcon(list, icon);
  ImageList_SetBkColor(list, CLR_NONE);
  ImageList_AddIcon(list, icon);
  DestroyIcon(icon);
  for (UINT style : {ILD_NORMAL, ILD_TRANSPARENT}) {
    ASSERT_TRUE(Draw(list, 0, 0, 0, style));
    EXPECT_EQ(At(3, 0), kGreenPixel) << "style " << style;
    ASSERT_TRUE(Draw(list, 1, 0, 0, style));
    EXPECT_EQ(At(3, 0), 0u) << "no colour: the empty bitmap's black";
    EXPECT_EQ(At(3, 1), 0xFF0000u);
  }
  ImageList_Destroy(list);
}

TEST_F(ImageListTest, WithAMaskTransparentPixelsShowWhatIsUnderThemUnlessNormalAsksForTheColour) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1);
  HICON icon = MakeIcon(16);
  ImageList_AddIcon(list, icon);
  DestroyIcon(icon);
  struct Case {
    COLORREF background;
    UINT style;
    std::uint32_t top;
  };
  for (const Case& c :
       {Case{CLR_NONE, ILD_NORMAL, kGreyPixel}, Case{CLR_NONE, ILD_TRANSPARENT, kGreyPixel},
        Case{kGreen, ILD_TRANSPARENT, kGreyPixel}, Case{kGreen, ILD_NORMAL, kGreenPixel}}) {
    ImageList_SetBkColor(list, c.background);
    ASSERT_TRUE(Draw(list, 0, 0, 0, c.style));
    EXPECT_EQ(At(3, 0), c.top) << std::hex << c.background << " style " << c.style;
    EXPECT_EQ(At(12, 5), 0x0000FFu);
  }
  ImageList_Destroy(list);
}

TEST_F(ImageListTest, LiveListsAreCountedAndAStaleOrForeignHandleFailsEveryCall) {
  HIMAGELIST a = ImageList_Create(16, 16, ILC_COLORDDB, 0, 1);
  HIMAGELIST b = ImageList_Create(16, 16, ILC_COLORDDB, 0, 1);
  EXPECT_EQ(LiveLists(), 2u);
  HICON icon = MakeIcon(16);
  ImageList_AddIcon(a, icon);
  EXPECT_TRUE(ImageList_Destroy(a));
  EXPECT_TRUE(ImageList_Destroy(b));
  EXPECT_EQ(LiveLists(), 0u);

  HIMAGELIST foreign = reinterpret_cast<HIMAGELIST>(icon);
  for (HIMAGELIST bad : {a, foreign, static_cast<HIMAGELIST>(nullptr)}) {
    SetLastError(0);
    EXPECT_FALSE(ImageList_Destroy(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ImageList_GetImageCount(bad), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(bad, -1, icon), -1);
    EXPECT_EQ(ImageList_SetBkColor(bad, kGreen), CLR_NONE);
    EXPECT_EQ(ImageList_GetBkColor(bad), CLR_NONE);
    EXPECT_FALSE(Draw(bad, 0, 0, 0));
    int cx = 0, cy = 0;
    EXPECT_FALSE(ImageList_GetIconSize(bad, &cx, &cy));
  }
  HIMAGELIST c = ImageList_Create(16, 16, ILC_COLORDDB, 0, 1);
  EXPECT_NE(c, a) << "a reused slot gets a new generation";
  EXPECT_EQ(ImageList_GetImageCount(a), 0);
  EXPECT_FALSE(Draw(c, 0, 0, 0)) << "no image 0 in an empty list";
  ImageList_Destroy(c);
  DestroyIcon(icon);
}

}  // namespace
}  // namespace kv::comctl
