// The tree's seven icons, as the program's compiled resources hold them: each a group of one
// 16 x 16, 16-colour image whose mask leaves the background showing around the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "kernel/resources.h"
#include "platform/kernel/booted_kernel.h"
#include "res/resources.h"

namespace kv::kernel::testing {
namespace {

struct TreeIcon {
  WORD id;
  const char* item;
};

constexpr std::array<TreeIcon, 7> kTreeIcons = {{
    {106, "PDA"},
    {112, "Power"},
    {133, "System"},
    {108, "Memory"},
    {111, "Storage cards"},
    {107, "Local settings"},
    {126, "Processes"},
}};

// A 16 x 16 4-bit icon image: BITMAPINFOHEADER, 16 palette entries, the colour rows (8 bytes
// each) and the mask rows (4 bytes each, padded to a DWORD).
constexpr std::size_t kSide = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPaletteBytes = kSide * 4;
constexpr std::size_t kColourBytes = kSide * kSide / 2;
constexpr std::size_t kMaskRowBytes = 4;
constexpr std::size_t kMaskBytes = kSide * kMaskRowBytes;
constexpr std::size_t kImageSize = kInfoHeaderSize + kPaletteBytes + kColourBytes + kMaskBytes;

template <typename T>
T ReadAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// How many of the image's pixels the mask marks transparent.
int TransparentPixels(std::span<const std::uint8_t> image) {
  int count = 0;
  std::span<const std::uint8_t> mask = image.subspan(kImageSize - kMaskBytes);
  for (std::size_t row = 0; row < kSide; ++row) {
    for (std::size_t byte = 0; byte < kSide / 8; ++byte) {
      count += std::popcount(mask[row * kMaskRowBytes + byte]);
    }
  }
  return count;
}

class TreeIconsTest : public BootedKernel {
 protected:
  void SetUp() override {
    BootedKernel::SetUp();
    program_ = kernel_->modules().Load(ProgramResources(), u"\\Windows\\kestrovan.exe");
    ASSERT_NE(program_, nullptr);
  }

  std::span<const std::uint8_t> Data(LPCWSTR type, WORD id) {
    return kernel_->modules().Data(program_, type, MAKEINTRESOURCE(id));
  }

  HINSTANCE program_ = nullptr;
};

TEST_F(TreeIconsTest, EachIsOneSixteenPixelSixteenColourImage) {
  for (const TreeIcon& icon : kTreeIcons) {
    SCOPED_TRACE(icon.item);
    std::vector<GroupIconEntry> entries;
    ASSERT_TRUE(ParseGroupIcon(Data(RT_GROUP_ICON, icon.id), entries));
    ASSERT_EQ(entries.size(), 1u);
    const GroupIconEntry& entry = entries.front();
    EXPECT_EQ(entry.width, 16);
    EXPECT_EQ(entry.height, 16);
    EXPECT_EQ(entry.bitCount, 4);

    std::span<const std::uint8_t> image = Data(RT_ICON, entry.iconId);
    ASSERT_EQ(image.size(), kImageSize);
    EXPECT_EQ(entry.bytesInResource, kImageSize);
    EXPECT_EQ(ReadAt<std::uint32_t>(image, 0), kInfoHeaderSize);
    EXPECT_EQ(ReadAt<std::int32_t>(image, 4), 16);
    EXPECT_EQ(ReadAt<std::int32_t>(image, 8), 32);  // the colour rows and the mask
    EXPECT_EQ(ReadAt<std::uint16_t>(image, 14), 4);
  }
}

TEST_F(TreeIconsTest, EachHasATransparentBackgroundAroundAPicture) {
  for (const TreeIcon& icon : kTreeIcons) {
    SCOPED_TRACE(icon.item);
    std::vector<GroupIconEntry> entries;
    ASSERT_TRUE(ParseGroupIcon(Data(RT_GROUP_ICON, icon.id), entries));
    std::span<const std::uint8_t> image = Data(RT_ICON, entries.front().iconId);
    ASSERT_EQ(image.size(), kImageSize);
    int transparent = TransparentPixels(image);
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, static_cast<int>(kSide * kSide));
  }
}

// Catches a script line naming another item's picture.
TEST_F(TreeIconsTest, NoTwoShowTheSamePicture) {
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const TreeIcon& icon : kTreeIcons) {
    std::vector<GroupIconEntry> entries;
    ASSERT_TRUE(ParseGroupIcon(Data(RT_GROUP_ICON, icon.id), entries));
    std::span<const std::uint8_t> image = Data(RT_ICON, entries.front().iconId);
    pictures.emplace_back(image.begin(), image.end());
  }
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(std::adjacent_find(pictures.begin(), pictures.end()), pictures.end());
}

}  // namespace
}  // namespace kv::kernel::testing
