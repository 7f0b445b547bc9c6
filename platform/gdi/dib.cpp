// Decoding the device-independent bitmaps of icon and bitmap resources, and PNG icons. The bytes
// come from the resource file: every size, count and offset is checked against what is there
// before anything is read.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "gdi/gdi.h"

namespace kv::gdi {

namespace {

constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB
constexpr int kMaxIconSide = 256;
// Bitmaps hold button strips (16 pixels per button), so they may be wider than an icon.
constexpr int kMaxBitmapSide = 1024;
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr unsigned kAlphaThreshold = 128;

std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
         (static_cast<std::uint32_t>(d[at + 2]) << 16) |
         (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::int32_t S32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int32_t>(U32(d, at));
}

bool IsSupportedDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

std::size_t RowStride(int width, int bits) {
  return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
}

// A parsed header: the colour image's size and format, its palette, and the bytes from the
// first stored row on (the colour rows, then in an icon the mask rows).
struct Dib {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  bool topDown = false;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::span<const std::uint8_t> rows;
  std::size_t stride = 0;
  std::size_t ColourBytes() const { return stride * static_cast<std::size_t>(height); }
};

// An icon's header gives twice the image height: the colour rows and the mask rows.
bool ReadDib(std::span<const std::uint8_t> data, bool icon, int maxSide, Dib& dib) {
  if (data.size() < kInfoHeaderSize) return false;
  std::uint32_t headerSize = U32(data, 0);
  if (headerSize < kInfoHeaderSize || headerSize > data.size()) return false;
  std::int64_t width = S32(data, 4);
  std::int64_t height = S32(data, 8);
  dib.bitCount = U16(data, 14);
  if (U16(data, 12) != 1 || U32(data, 16) != kUncompressed || !IsSupportedDepth(dib.bitCount)) {
    return false;
  }
  if (icon) {
    if (height % 2 != 0) return false;
    height /= 2;
  } else if (height < 0) {
    dib.topDown = true;
    height = -height;
  }
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) return false;
  dib.width = static_cast<int>(width);
  dib.height = static_cast<int>(height);

  // Up to 8 bits the table is the palette; above, an optional list that can be skipped.
  std::uint64_t colours = U32(data, 32);
  if (dib.bitCount <= 8) {
    std::uint64_t most = 1u << dib.bitCount;
    if (colours == 0) colours = most;
    if (colours > most) return false;
  }
  std::uint64_t rowsAt = headerSize + colours * 4;
  if (rowsAt > data.size()) return false;
  if (dib.bitCount <= 8) {
    for (std::uint64_t i = 0; i < colours; ++i) {
      std::size_t at = headerSize + static_cast<std::size_t>(i) * 4;
      dib.palette.push_back((static_cast<std::uint32_t>(data[at + 2]) << 16) |
                            (static_cast<std::uint32_t>(data[at + 1]) << 8) | data[at]);
    }
  }
  dib.rows = data.subspan(static_cast<std::size_t>(rowsAt));
  dib.stride = RowStride(dib.width, dib.bitCount);
  return dib.ColourBytes() <= dib.rows.size();
}

std::uint32_t PaletteColour(const Dib& dib, unsigned index) {
  return kOpaque | (index < dib.palette.size() ? dib.palette[index] : 0);
}

// Pixel x of a stored row as 0xAARRGGBB; only 32-bit rows carry their own alpha.
std::uint32_t ReadPixel(const Dib& dib, const std::uint8_t* row, int x) {
  switch (dib.bitCount) {
    case 1:
      return PaletteColour(dib, (row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
      return PaletteColour(dib, (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0xF);
    case 8:
      return PaletteColour(dib, row[x]);
    case 24: {
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 3;
      return kOpaque | (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }
    default: {
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
      return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[2]) << 16) |
             (p[1] << 8) | p[0];
    }
  }
}

std::size_t StoredRow(const Dib& dib, int y) {
  return static_cast<std::size_t>(dib.topDown ? y : dib.height - 1 - y);
}

std::vector<std::uint32_t> ColourPixels(const Dib& dib) {
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(dib.width) * dib.height);
  for (int y = 0; y < dib.height; ++y) {
    const std::uint8_t* row = dib.rows.data() + StoredRow(dib, y) * dib.stride;
    for (int x = 0; x < dib.width; ++x) {
      argb[static_cast<std::size_t>(y) * dib.width + x] = ReadPixel(dib, row, x);
    }
  }
  return argb;
}

bool HasAlpha(const std::vector<std::uint32_t>& argb) {
  return std::any_of(argb.begin(), argb.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
}

std::uint32_t WithAlpha(std::uint32_t rgb, bool opaque) {
  return (rgb & 0xFFFFFF) | (opaque ? kOpaque : 0);
}

// Every icon carries an AND mask, where a set bit is a transparent pixel; a 32-bit icon with an
// alpha channel goes by its alpha instead.
bool ApplyTransparency(const Dib& dib, std::vector<std::uint32_t>& argb) {
  std::size_t maskStride = RowStride(dib.width, 1);
  std::span<const std::uint8_t> mask = dib.rows.subspan(dib.ColourBytes());
  if (mask.size() / maskStride < static_cast<std::size_t>(dib.height)) return false;
  if (dib.bitCount == 32 && HasAlpha(argb)) {
    for (auto& p : argb)
      p = WithAlpha(p, (p >> 24) >= kAlphaThreshold);
    return true;
  }
  for (int y = 0; y < dib.height; ++y) {
    const std::uint8_t* row = mask.data() + StoredRow(dib, y) * maskStride;
    for (int x = 0; x < dib.width; ++x) {
      bool transparent = ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
      auto& p = argb[static_cast<std::size_t>(y) * dib.width + x];
      p = WithAlpha(p, !transparent);
    }
  }
  return true;
}

bool IsPng(std::span<const std::uint8_t> data) {
  return data.size() >= sizeof kPngSignature &&
         std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool DecodePng(std::span<const std::uint8_t> data, Image& out) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, data.data(), data.size()) == 0) return false;
  if (png.width == 0 || png.height == 0 || png.width > kMaxIconSide || png.height > kMaxIconSide) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return false;
  }
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.argb.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < image.argb.size(); ++i) {
    const std::uint8_t* p = rgba.data() + i * 4;
    std::uint32_t rgb = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
    image.argb[i] = WithAlpha(rgb, p[3] >= kAlphaThreshold);
  }
  out = std::move(image);
  return true;
}

}  // namespace

bool DecodeIconImage(std::span<const std::uint8_t> data, Image& out) {
  if (IsPng(data)) return DecodePng(data, out);
  Dib dib;
  if (!ReadDib(data, true, kMaxIconSide, dib)) return false;
  std::vector<std::uint32_t> argb = ColourPixels(dib);
  if (!ApplyTransparency(dib, argb)) return false;
  out = Image{dib.width, dib.height, std::move(argb)};
  return true;
}

bool DecodeBitmap(std::span<const std::uint8_t> data, Image& out) {
  Dib dib;
  if (!ReadDib(data, false, kMaxBitmapSide, dib)) return false;
  std::vector<std::uint32_t> argb = ColourPixels(dib);
  for (auto& p : argb)
    p = WithAlpha(p, true);
  out = Image{dib.width, dib.height, std::move(argb)};
  return true;
}

}  // namespace kv::gdi
