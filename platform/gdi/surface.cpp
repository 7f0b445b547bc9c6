#include <algorithm>

#include "gdi/gdi.h"
#include "gdi/png_writer.h"

namespace kv::gdi {

namespace {

int HeldSide(int side) {
  return std::clamp(side, 0, Surface::kMaxSide);
}

}  // namespace

Surface::Surface(int width, int height)
    : width_(HeldSide(width)),
      height_(HeldSide(height)),
      pixels_(static_cast<std::size_t>(width_) * height_) {}

void Surface::Resize(int width, int height) {
  width_ = HeldSide(width);
  height_ = HeldSide(height);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
  dirty = true;
}

std::uint32_t Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

bool Surface::WritePng(const std::string& path, std::string* error) const {
  return WritePngFile(path, pixels_, width_, height_, error);
}

}  // namespace kv::gdi
