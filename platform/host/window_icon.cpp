#include "host/window_icon.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

namespace {

// Each pixel a factor x factor square: a row of the image widened once, then repeated (a
// division for every pixel of the larger sizes was a noticeable part of a window's start).
WindowIconImage Enlarged(const WindowIconImage& image, int side) {
  const auto factor = static_cast<std::size_t>(side / image.width);
  const auto width = static_cast<std::size_t>(image.width);
  WindowIconImage out{side, side, {}};
  out.argb.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  std::vector<std::uint32_t> row;
  row.reserve(static_cast<std::size_t>(side));
  for (std::size_t y = 0; y < width; ++y) {
    row.clear();
    for (std::size_t x = 0; x < width; ++x)
      row.insert(row.end(), factor, image.argb[y * width + x]);
    for (std::size_t copy = 0; copy < factor; ++copy)
      out.argb.insert(out.argb.end(), row.begin(), row.end());
  }
  return out;
}

bool IsSquareImage(const WindowIconImage& image) {
  return image.width > 0 && image.width == image.height &&
         image.argb.size() ==
             static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.width);
}

}  // namespace

std::vector<WindowIconImage> WindowIconImages(const std::vector<WindowIconImage>& drawn) {
  std::vector<WindowIconImage> images;
  for (int side : kWindowIconSizes) {
    const WindowIconImage* source = nullptr;
    for (const WindowIconImage& image : drawn) {
      if (IsSquareImage(image) && side % image.width == 0 &&
          (source == nullptr || image.width > source->width))
        source = &image;
    }
    if (source != nullptr) images.push_back(Enlarged(*source, side));
  }
  return images;
}

}  // namespace kv
