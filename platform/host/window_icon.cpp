#include "host/window_icon.h"

#include <cstddef>

namespace kv {

namespace {

WindowIconImage Enlarged(const WindowIconImage& image, int side) {
  const int factor = side / image.width;
  WindowIconImage out{side, side, {}};
  out.argb.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      out.argb.push_back(
          image.argb[static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(image.width) +
                     static_cast<std::size_t>(x / factor)]);
    }
  }
  return out;
}

bool IsSquareImage(const WindowIconImage& image) {
  return image.width > 0 && image.width == image.height &&
         image.argb.size() ==
             static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.width);
}

}  // namespace

std::vector<WindowIconImage> WindowIconImages(
    const std::vector<WindowIconImage>& drawn) {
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
