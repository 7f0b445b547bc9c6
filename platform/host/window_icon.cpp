#include "host/window_icon.h"

#include <cstddef>

namespace kv {

namespace {

SdlDisplay::IconImage Enlarged(const SdlDisplay::IconImage& image, int side) {
  const int factor = side / image.width;
  SdlDisplay::IconImage out{side, side, {}};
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

bool IsSquareImage(const SdlDisplay::IconImage& image) {
  return image.width > 0 && image.width == image.height &&
         image.argb.size() ==
             static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.width);
}

}  // namespace

std::vector<SdlDisplay::IconImage> WindowIconImages(
    const std::vector<SdlDisplay::IconImage>& drawn) {
  std::vector<SdlDisplay::IconImage> images;
  for (int side : kWindowIconSizes) {
    const SdlDisplay::IconImage* source = nullptr;
    for (const SdlDisplay::IconImage& image : drawn) {
      if (IsSquareImage(image) && side % image.width == 0 &&
          (source == nullptr || image.width > source->width))
        source = &image;
    }
    if (source != nullptr) images.push_back(Enlarged(*source, side));
  }
  return images;
}

}  // namespace kv
