// The icon and bitmap decoders on arbitrary bytes: they must refuse what is malformed without
// reading outside the input, and what they accept must be a consistent image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gdi/gdi.h"

namespace {

constexpr int kMaxSide = 1024;

void CheckConsistent(const kv::gdi::Image& image) {
  bool sane = image.width > 0 && image.height > 0 && image.width <= kMaxSide &&
              image.height <= kMaxSide &&
              image.argb.size() == static_cast<std::size_t>(image.width) * image.height;
  if (!sane) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  kv::gdi::Image icon;
  if (kv::gdi::DecodeIconImage(bytes, icon)) CheckConsistent(icon);
  kv::gdi::Image bitmap;
  if (kv::gdi::DecodeBitmap(bytes, bitmap)) CheckConsistent(bitmap);
  return 0;
}
