#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gdi/gdi.h"

namespace kv::gdi {

namespace {

int HeldSide(int side) {
  return std::clamp(side, 0, Surface::kMaxSide);
}

void Report(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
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
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pixels_.size() * 3);
  for (std::uint32_t p : pixels_) {
    rgb.push_back(static_cast<std::uint8_t>(p >> 16));
    rgb.push_back(static_cast<std::uint8_t>(p >> 8));
    rgb.push_back(static_cast<std::uint8_t>(p));
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    Report(error, path + ": " + std::strerror(errno));
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGB;
  image.flags = PNG_IMAGE_FLAG_FAST;
  bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  std::string message = written ? std::string() : path + ": " + image.message;
  png_image_free(&image);
  if (std::fclose(file) != 0 && written) {
    written = false;
    message = path + ": " + std::strerror(errno);
  }
  if (!written) {
    std::remove(path.c_str());  // a half-written file would pass for a screenshot
    Report(error, message);
  }
  return written;
}

}  // namespace kv::gdi
